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
#include "texteditor.h"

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

// The document an editor shows, as searched: its text and the way between
// offsets in it and the editor's positions. Without display breaks the
// editor's own text, not copied.
class SearchedText {
 public:
  explicit SearchedText(QsciScintilla* editor) : editor_(TTextEditor::Of(editor)) {
    if (editor_->HasDisplayBreaks()) {
      copy_ = editor_->DocumentBytes();
      text_ = copy_;
      return;
    }
    const int length = static_cast<int>(editor->SendScintilla(Sci::SCI_GETLENGTH));
    const char* text = length > 0 ? reinterpret_cast<const char*>(editor->SendScintilla(Sci::SCI_GETCHARACTERPOINTER))
                                  : "";
    text_ = std::string_view(text, static_cast<size_t>(length));
  }
  std::string_view Text() const { return text_; }
  int ToDocument(long position) const { return static_cast<int>(editor_->ToDocument(position)); }
  // The editor's range of `length` bytes of the document from `offset`: from
  // its first character to just after its last one.
  std::pair<int, int> Range(int offset, int length) const {
    const auto begin = static_cast<int>(editor_->FromDocument(offset));
    return {begin, length > 0 ? static_cast<int>(editor_->FromDocument(offset + length - 1)) + 1 : begin};
  }
  // A search of the text for `pattern`, from its start.
  TFindRequest Request(const QByteArray& pattern, bool match_case, bool whole_word) const {
    TFindRequest request;
    request.text = text_;
    request.pattern = std::string_view(pattern.constData(), static_cast<size_t>(pattern.size()));
    request.match_case = match_case;
    request.whole_word = whole_word;
    return request;
  }

 private:
  const TTextEditor* editor_;
  std::string copy_;
  std::string_view text_;
};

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
  const SearchedText searched(editor);
  TFindRequest request = searched.Request(pattern, FindMatchCase, FindWholeWord);
  const int length = static_cast<int>(request.text.size());
  request.up = up;
  request.selection_start = searched.ToDocument(editor->SendScintilla(Sci::SCI_GETSELECTIONSTART));
  request.selection_length = searched.ToDocument(editor->SendScintilla(Sci::SCI_GETSELECTIONEND)) -
                             request.selection_start;
  request.caret = searched.ToDocument(editor->SendScintilla(Sci::SCI_GETCURRENTPOS));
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
  const auto [begin, end] = searched.Range(found, static_cast<int>(pattern.size()));
  editor->SendScintilla(Sci::SCI_SETSEL, begin, end);
  editor->SendScintilla(Sci::SCI_SCROLLRANGE, begin, end);
}

void TZuriveDuvoR::Replace(bool all) {
  QsciScintilla* editor = GetEditor();
  if (!editor->isEnabled() || editor->isReadOnly()) return;
  const QString what = fmFind->edFind->text();
  const QByteArray pattern = what.toUtf8();
  const QByteArray replacement = fmFind->edReplace->text().toUtf8();
  if (pattern.isEmpty()) return;
  std::vector<std::pair<int, int>> ranges;  // in the editor, left to right
  {
    const SearchedText searched(editor);
    TFindRequest request = searched.Request(pattern, FindMatchCase, FindWholeWord);
    if (!all) {
      // The selection is replaced only when it is a match by the options: the
      // search from its start finds it there, exactly as long.
      const int start = searched.ToDocument(editor->SendScintilla(Sci::SCI_GETSELECTIONSTART));
      const int end = searched.ToDocument(editor->SendScintilla(Sci::SCI_GETSELECTIONEND));
      request.caret = start;
      if (end - start == pattern.size() && FindNextMatch(request) == start)
        ranges.push_back(searched.Range(start, static_cast<int>(pattern.size())));
    } else {
      for (const int match : FindAllMatches(request))
        ranges.push_back(searched.Range(match, static_cast<int>(pattern.size())));
    }
  }
  if (!all) {
    if (!ranges.empty()) {
      const int start = ranges.front().first;
      editor->SendScintilla(Sci::SCI_SETTARGETRANGE, start, ranges.front().second);
      editor->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()),
                            replacement.constData());
      // The new text selected: the next search starts beyond it either way.
      editor->SendScintilla(Sci::SCI_SETSEL, start, start + static_cast<int>(replacement.size()));
    }
    Search(what, Searched.up);
    return;
  }
  if (ranges.empty()) {
    ShowFindMessage(QString::fromLatin1(msg::kCannotFind).arg(what));
    return;
  }
  // From the last match back, so the offsets of those before stay right;
  // one step of Undo takes it all back.
  editor->SendScintilla(Sci::SCI_BEGINUNDOACTION);
  for (auto m = ranges.rbegin(); m != ranges.rend(); ++m) {
    editor->SendScintilla(Sci::SCI_SETTARGETRANGE, m->first, m->second);
    editor->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()),
                          replacement.constData());
  }
  editor->SendScintilla(Sci::SCI_ENDUNDOACTION);
  const int count = static_cast<int>(ranges.size());
  ShowFindMessage(count == 1 ? QString::fromLatin1(msg::kReplacedOne).arg(what)
                             : QString::fromLatin1(msg::kReplacedMany).arg(what, QString::number(count)));
}

}  // namespace stylora
