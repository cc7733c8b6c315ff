// The main window's side of editing assistance: the completion shortcut,
// and Find and Replace with their dialog.
#include <Qsci/qsciscintilla.h>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>

#include "assist/find.h"
#include "frmFind.h"
#include "inputassist.h"
#include "mainwindow.h"
#include "messages.h"

namespace stylora {

using Sci = QsciScintillaBase;

void TZuriveDuvoR::ActShowAutoCompleteExecute() {
  // The list belongs to the Input editor, and only while it is in front.
  if (InputAssist == nullptr || GetEditor() != EditorSource || !EditorSource->isEnabled()) return;
  InputAssist->ShowAutoComplete();
}

void TZuriveDuvoR::cmdFindExecute() { OpenFindDialog(false); }

void TZuriveDuvoR::cmdReplaceExecute() { OpenFindDialog(true); }

void TZuriveDuvoR::OpenFindDialog(bool replacing) {
  if (fmFind == nullptr) {
    fmFind = new TfmFind(*this);
    fmFind->chFindCase->setChecked(FindMatchCase);
    fmFind->chWholeWord->setChecked(FindWholeWord);
    fmFind->chWrapAround->setChecked(FindWrapAround);
  }
  fmFind->SetReplacing(replacing);
  fmFind->TextToShow = GetEditor()->selectedText();
  fmFind->show();
  fmFind->raise();
  fmFind->activateWindow();
  // Open already: its text stays, ready to be typed over.
  fmFind->edFind->selectAll();
  fmFind->edFind->setFocus();
}

void TZuriveDuvoR::TakeFindOptions() {
  FindMatchCase = fmFind->chFindCase->isChecked();
  FindWholeWord = fmFind->chWholeWord->isChecked();
  FindWrapAround = fmFind->chWrapAround->isChecked();
}

void TZuriveDuvoR::FindNext(TFindAction action) {
  if (fmFind == nullptr) return;
  TakeFindOptions();
  switch (action) {
    case TFindAction::Close:
      fmFind->hide();
      fmFind->deleteLater();
      fmFind = nullptr;
      return;
    case TFindAction::Search:
      Searched = LastSearch{fmFind->edFind->text(), fmFind->rbFindUp->isChecked()};
      Search(Searched.text, Searched.up);
      return;
    case TFindAction::Replace:
    case TFindAction::ReplaceAll:
      Searched = LastSearch{fmFind->edFind->text(), fmFind->rbFindUp->isChecked()};
      Replace(action == TFindAction::ReplaceAll);
      return;
  }
}

void TZuriveDuvoR::FindAgain(bool up) {
  if (fmFind != nullptr && !fmFind->edFind->text().isEmpty()) {
    Searched = LastSearch{fmFind->edFind->text(), up};
    TakeFindOptions();
  }
  // Nothing searched yet: the dialog, as Ctrl+F.
  if (Searched.text.isEmpty()) {
    cmdFindExecute();
    return;
  }
  if (!GetEditor()->isEnabled()) return;
  Searched.up = up;
  Search(Searched.text, up);
}

namespace {

// The editor's whole text, as Scintilla holds it.
std::string_view EditorText(QsciScintilla* editor) {
  const int length = static_cast<int>(editor->SendScintilla(Sci::SCI_GETLENGTH));
  const char* text = length > 0 ? reinterpret_cast<const char*>(editor->SendScintilla(Sci::SCI_GETCHARACTERPOINTER))
                                : "";
  return std::string_view(text, static_cast<size_t>(length));
}

// A search of the editor's whole text for `pattern`, from its start.
TFindRequest RequestIn(QsciScintilla* editor, const QByteArray& pattern, bool match_case, bool whole_word) {
  TFindRequest request;
  request.text = EditorText(editor);
  request.pattern = std::string_view(pattern.constData(), static_cast<size_t>(pattern.size()));
  request.match_case = match_case;
  request.whole_word = whole_word;
  return request;
}

}  // namespace

void TZuriveDuvoR::ShowFindMessage(const QString& text) {
  // The message belongs to the dialog while it is open: shown above it,
  // and the focus goes back to it, so the search goes on from the keyboard.
  QWidget* parent = prompter_.Parent;
  if (fmFind != nullptr) prompter_.Parent = fmFind;
  prompter_.ShowMessage(text.toStdString(), MessageIcon::Information);
  prompter_.Parent = parent;
  if (fmFind != nullptr && fmFind->isVisible()) {
    fmFind->activateWindow();
    fmFind->edFind->setFocus();
  }
}

void TZuriveDuvoR::Search(const QString& what, bool up) {
  QsciScintilla* editor = GetEditor();
  const QByteArray pattern = what.toUtf8();
  if (pattern.isEmpty()) return;
  TFindRequest request = RequestIn(editor, pattern, FindMatchCase, FindWholeWord);
  const int length = static_cast<int>(request.text.size());
  request.up = up;
  request.selection_start = static_cast<int>(editor->SendScintilla(Sci::SCI_GETSELECTIONSTART));
  request.selection_length = static_cast<int>(editor->SendScintilla(Sci::SCI_GETSELECTIONEND)) -
                             request.selection_start;
  request.caret = static_cast<int>(editor->SendScintilla(Sci::SCI_GETCURRENTPOS));
  int found = FindNextMatch(request);
  if (found < 0 && FindWrapAround) {
    // From the other end, as if nothing were selected there.
    request.selection_start = 0;
    request.selection_length = 0;
    request.caret = up ? length : 0;
    found = FindNextMatch(request);
  }
  if (found < 0) {
    ShowFindMessage(QString::fromLatin1(msg::kCannotFind).arg(what));
    return;
  }
  const int end = found + static_cast<int>(pattern.size());
  editor->SendScintilla(Sci::SCI_SETSEL, found, end);
  editor->SendScintilla(Sci::SCI_SCROLLRANGE, found, end);
}

void TZuriveDuvoR::Replace(bool all) {
  QsciScintilla* editor = GetEditor();
  if (!editor->isEnabled() || editor->isReadOnly()) return;
  const QString what = fmFind->edFind->text();
  const QByteArray pattern = what.toUtf8();
  const QByteArray replacement = fmFind->edReplace->text().toUtf8();
  if (pattern.isEmpty()) return;
  TFindRequest request = RequestIn(editor, pattern, FindMatchCase, FindWholeWord);
  if (!all) {
    // The selection is replaced only when it is a match by the options: the
    // search from its start finds it there, exactly as long.
    const int start = static_cast<int>(editor->SendScintilla(Sci::SCI_GETSELECTIONSTART));
    const int end = static_cast<int>(editor->SendScintilla(Sci::SCI_GETSELECTIONEND));
    request.caret = start;
    if (end - start == pattern.size() && FindNextMatch(request) == start) {
      editor->SendScintilla(Sci::SCI_TARGETFROMSELECTION);
      editor->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()),
                            replacement.constData());
      // The new text selected: the next search starts beyond it either way.
      editor->SendScintilla(Sci::SCI_SETSEL, start, start + static_cast<int>(replacement.size()));
    }
    Search(what, Searched.up);
    return;
  }
  const std::vector<int> matches = FindAllMatches(request);
  if (matches.empty()) {
    ShowFindMessage(QString::fromLatin1(msg::kCannotFind).arg(what));
    return;
  }
  // From the last match back, so the offsets of those before stay right;
  // one step of Undo takes it all back.
  editor->SendScintilla(Sci::SCI_BEGINUNDOACTION);
  for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
    editor->SendScintilla(Sci::SCI_SETTARGETRANGE, *m, *m + static_cast<int>(pattern.size()));
    editor->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()),
                          replacement.constData());
  }
  editor->SendScintilla(Sci::SCI_ENDUNDOACTION);
  const int count = static_cast<int>(matches.size());
  ShowFindMessage(count == 1 ? QString::fromLatin1(msg::kReplacedOne).arg(what)
                             : QString::fromLatin1(msg::kReplacedMany).arg(what, QString::number(count)));
}

}  // namespace stylora
