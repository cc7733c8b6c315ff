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
//
// A document line too long to lay out at every keystroke is shown split by
// display breaks (text/displaybreaks.h): single "\n" characters the editor
// inserts itself and keeps the positions of (typing in front of one moves
// it on). What reads the editor's text or
// positions reads the document through DocumentBytes, ToDocument,
// FromDocument and the place functions; an editor without display breaks
// answers them from its own text at no cost.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QtCore/QTimer>

#include <deque>
#include <string>
#include <string_view>

#include "text/displaybreaks.h"

namespace stylora {

class TTextEditor : public QsciScintilla {
  Q_OBJECT
 public:
  explicit TTextEditor(QWidget* parent = nullptr);
  ~TTextEditor() override;

  // The editor that `editor` is (every editor of the window is one).
  static TTextEditor* Of(QsciScintilla* editor) { return static_cast<TTextEditor*>(editor); }
  static const TTextEditor* Of(const QsciScintilla* editor) { return static_cast<const TTextEditor*>(editor); }

  // Replaces the text with the document `bytes` (the editor's own line
  // breaks), shown with display breaks where a line is long. As one step of
  // undo when undo is collected.
  void SetDocumentBytes(std::string_view bytes);
  bool HasDisplayBreaks() const { return !Breaks().Empty(); }
  const DisplayBreaks& Breaks() const {
    VerifyRestoredBreaks();
    return breaks_;
  }
  // The document: the editor's bytes without display breaks.
  std::string DocumentBytes() const;
  // The document's part between two editor positions.
  std::string DocumentRange(long from, long to) const;
  long ToDocument(long position) const { return static_cast<long>(Breaks().ToDocument(static_cast<size_t>(position))); }
  long FromDocument(long offset) const { return static_cast<long>(Breaks().FromDocument(static_cast<size_t>(offset))); }
  // The 0-based document line and column (in characters) of an editor position.
  struct Place {
    long line = 0;
    long column = 0;
  };
  Place PlaceOf(long position) const;
  // The editor position of a 0-based document line and column (in
  // characters), within that line.
  long PositionOf(long line, long column) const;

  // A long line pasted into the empty editor is shown broken as well.
  void paste() override;

 protected:
  QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;
  // Enter and the indentation that follows it are one step to undo.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ChangeDone();
  void Modifying(int position, int type, int length);
  // The editor position where the 0-based document line starts (the end for
  // a line past the last).
  long LineStart(long line) const;
  // Keeps of the breaks that undo or redo put back the ones that are line
  // breaks in the text, once the text is there.
  void VerifyRestoredBreaks() const;
  // Shows the text just pasted into the empty editor with display breaks, as
  // the same one step of undo.
  void BreakPastedText();

  // A deletion that took display breaks with it: undo puts the same bytes
  // back at the same place, and the breaks among them are breaks again.
  struct TakenBreaks {
    size_t position;
    size_t length;
    std::vector<size_t> offsets;  // of the breaks, from `position`
  };
  std::deque<TakenBreaks> taken_;
  // The last place PlaceOf counted: the line's start, the position and its
  // column, while nothing before the position changed.
  struct Counted {
    long start = -1;
    long position = -1;
    long column = 0;
  };
  mutable Counted counted_;
  mutable DisplayBreaks breaks_;
  mutable bool unverified_ = false;  // breaks_ holds breaks undo put back, not yet looked at
  bool filled_empty_ = false;  // a long text went into the empty editor

  QTimer change_done_;
  bool changing_ = false;
  int lines_ = 1;
};

}  // namespace stylora
