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
    fmFind->hide();
    fmFind->deleteLater();
    fmFind = nullptr;
    return;
  }
  QsciScintilla* editor = GetEditor();
  const QByteArray pattern = fmFind->edFind->text().toUtf8();
  if (pattern.isEmpty()) return;
  const int length = static_cast<int>(editor->SendScintilla(Sci::SCI_GETLENGTH));
  const char* text = length > 0 ? reinterpret_cast<const char*>(editor->SendScintilla(Sci::SCI_GETCHARACTERPOINTER))
                                : "";
  TFindRequest request;
  request.text = std::string_view(text, static_cast<size_t>(length));
  request.pattern = std::string_view(pattern.constData(), static_cast<size_t>(pattern.size()));
  request.match_case = fmFind->chFindCase->isChecked();
  request.up = fmFind->rbFindUp->isChecked();
  request.selection_start = static_cast<int>(editor->SendScintilla(Sci::SCI_GETSELECTIONSTART));
  request.selection_length = static_cast<int>(editor->SendScintilla(Sci::SCI_GETSELECTIONEND)) -
                             request.selection_start;
  request.caret = static_cast<int>(editor->SendScintilla(Sci::SCI_GETCURRENTPOS));
  const int found = FindNextMatch(request);
  if (found < 0) {
    // The message belongs to the dialog: shown above it, and the focus goes
    // back to it, so the search goes on from the keyboard.
    QWidget* parent = prompter_.Parent;
    prompter_.Parent = fmFind;
    prompter_.ShowMessage(QString::fromLatin1(msg::kCannotFind).arg(fmFind->edFind->text()).toStdString(),
                          MessageIcon::Information);
    prompter_.Parent = parent;
    if (fmFind != nullptr) {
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
