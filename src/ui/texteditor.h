// The editors of both pages: QScintilla with what the desktop expects of
// text leaving it. The editors keep CR LF line breaks inside; what goes to
// the clipboard or is dragged out carries LF, the convention here.
#pragma once

#include <Qsci/qsciscintilla.h>

namespace stylora {

class TTextEditor : public QsciScintilla {
  Q_OBJECT
 public:
  using QsciScintilla::QsciScintilla;

 protected:
  QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;
};

}  // namespace stylora
