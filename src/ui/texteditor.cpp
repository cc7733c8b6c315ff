#include "texteditor.h"

namespace stylora {

namespace {

// `text` with every CR LF and lone CR as LF.
QByteArray WithLfBreaks(QByteArray text) {
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  return text;
}

}  // namespace

QMimeData* TTextEditor::toMimeData(const QByteArray& text, bool rectangular) const {
  return QsciScintilla::toMimeData(WithLfBreaks(text), rectangular);
}

}  // namespace stylora
