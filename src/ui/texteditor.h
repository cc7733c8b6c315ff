// The editors of both pages: QScintilla with what the desktop expects of
// text leaving it. The editors keep CR LF line breaks inside; what goes to
// the clipboard or is dragged out carries LF, the convention here.
//
// QScintilla's accessible text interface counts the characters from the
// start of the text at every caret move, which makes a keystroke at the end
// of a large sheet cost as much as the whole sheet. The editors therefore
// present themselves as a plain editable widget while no assistive
// technology listens, and with QScintilla's full text interface once one does.
// For the same reason the editors take no notification after an insertion
// or deletion (QScintilla's accessibility counts characters on each): only
// the ones before it, and textChanged and linesChanged come from those, once
// the change is done (at the typed character, else at the next turn of the
// event loop).
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QtCore/QTimer>

namespace stylora {

class TTextEditor : public QsciScintilla {
  Q_OBJECT
 public:
  explicit TTextEditor(QWidget* parent = nullptr);
  ~TTextEditor() override;

 protected:
  QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;
  // Enter and the indentation that follows it are one step to undo.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ChangeDone();

  QTimer change_done_;
  bool changing_ = false;
  int lines_ = 1;
};

}  // namespace stylora
