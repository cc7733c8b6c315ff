#include "texteditor.h"

namespace stylora {

QByteArray WithLfBreaks(QByteArray text) {
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  return text;
}

QMimeData* TTextEditor::toMimeData(const QByteArray& text, bool rectangular) const {
  return QsciScintilla::toMimeData(WithLfBreaks(text), rectangular);
}

}  // namespace stylora
