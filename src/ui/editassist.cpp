// The main window's side of editing assistance: the completion shortcut,
// and Find with its dialog.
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

void TZuriveDuvoR::cmdFindExecute() {
  if (fmFind == nullptr) {
    fmFind = new TfmFind(*this);
    fmFind->chFindCase->setChecked(FindMatchCase);
    fmFind->chWrapAround->setChecked(FindWrapAround);
  }
  fmFind->TextToShow = GetEditor()->selectedText();
  fmFind->show();
  fmFind->raise();
  fmFind->activateWindow();
  // Open already: its text stays, ready to be typed over.
  fmFind->edFind->selectAll();
  fmFind->edFind->setFocus();
}

void TZuriveDuvoR::FindNext(TFindAction action) {
  if (fmFind == nullptr) return;
  if (action == TFindAction::Close) {
    FindMatchCase = fmFind->chFindCase->isChecked();
    FindWrapAround = fmFind->chWrapAround->isChecked();
    fmFind->hide();
    fmFind->deleteLater();
    fmFind = nullptr;
    return;
  }
  Searched = LastSearch{fmFind->edFind->text(), fmFind->rbFindUp->isChecked()};
  FindMatchCase = fmFind->chFindCase->isChecked();
  FindWrapAround = fmFind->chWrapAround->isChecked();
  Search(Searched.text, Searched.up);
}

void TZuriveDuvoR::FindAgain(bool up) {
  if (fmFind != nullptr && !fmFind->edFind->text().isEmpty()) {
    Searched = LastSearch{fmFind->edFind->text(), up};
    FindMatchCase = fmFind->chFindCase->isChecked();
    FindWrapAround = fmFind->chWrapAround->isChecked();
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

void TZuriveDuvoR::Search(const QString& what, bool up) {
  QsciScintilla* editor = GetEditor();
  const QByteArray pattern = what.toUtf8();
  if (pattern.isEmpty()) return;
  const int length = static_cast<int>(editor->SendScintilla(Sci::SCI_GETLENGTH));
  const char* text = length > 0 ? reinterpret_cast<const char*>(editor->SendScintilla(Sci::SCI_GETCHARACTERPOINTER))
                                : "";
  TFindRequest request;
  request.text = std::string_view(text, static_cast<size_t>(length));
  request.pattern = std::string_view(pattern.constData(), static_cast<size_t>(pattern.size()));
  request.match_case = FindMatchCase;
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
    // The message belongs to the dialog while it is open: shown above it,
    // and the focus goes back to it, so the search goes on from the keyboard.
    QWidget* parent = prompter_.Parent;
    if (fmFind != nullptr) prompter_.Parent = fmFind;
    prompter_.ShowMessage(QString::fromLatin1(msg::kCannotFind).arg(what).toStdString(), MessageIcon::Information);
    prompter_.Parent = parent;
    if (fmFind != nullptr && fmFind->isVisible()) {
      fmFind->activateWindow();
      fmFind->edFind->setFocus();
    }
    return;
  }
  const int end = found + static_cast<int>(pattern.size());
  editor->SendScintilla(Sci::SCI_SETSEL, found, end);
  editor->SendScintilla(Sci::SCI_SCROLLRANGE, found, end);
}

}  // namespace stylora
