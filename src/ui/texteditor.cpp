#include "texteditor.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAccessibleWidget>

#include <algorithm>
#include <utility>
#include <vector>

#include "text/lines.h"

namespace stylora {

namespace {

std::vector<TTextEditor*>& Editors() {
  static std::vector<TTextEditor*> editors;
  return editors;
}

QAccessibleInterface* PlainWhileInactive(const QString& class_name, QObject* object) {
  if (QAccessible::isActive() || class_name != QLatin1String(TTextEditor::staticMetaObject.className()))
    return nullptr;  // QScintilla's own factory answers for its base class
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

// When an assistive technology starts listening, the plain interfaces made
// before go, so that the next query makes QScintilla's.
class ActivationWatch : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    if (!active) return;
    for (TTextEditor* editor : Editors())
      if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(editor))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
  }
};

void InstallPlainAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The factory is asked by the most derived class name first, before
  // QScintilla's, whatever the order of installation.
  QAccessible::installFactory(PlainWhileInactive);
  static ActivationWatch watch;
  QAccessible::installActivationObserver(&watch);
}

// How many deletions of display breaks undo can put back.
constexpr size_t kTakenKept = 256;

// `text` with every CR LF and lone CR as LF.
QByteArray WithLfBreaks(QByteArray text) {
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  return text;
}

}  // namespace

TTextEditor::TTextEditor(QWidget* parent) : QsciScintilla(parent) {
  InstallPlainAccessibility();
  Editors().push_back(this);
  // A notification passes when any of its flags is in the mask, and the ones
  // after a change carry the flags of who made it: so only these.
  SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CHANGEFOLD);
  change_done_.setSingleShot(true);
  change_done_.setInterval(0);
  connect(&change_done_, &QTimer::timeout, this, &TTextEditor::ChangeDone);
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length) {
    if ((type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) == 0) return;
    Modifying(position, type, length);
    if (!changing_) lines_ = lines();
    changing_ = true;
    change_done_.start();
  });
  connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &TTextEditor::ChangeDone);
}

void TTextEditor::Modifying(int position, int type, int length) {
  if (position < counted_.position) counted_ = Counted{};
  if ((type & SC_MOD_BEFOREINSERT) && (type & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO)) == 0 &&
      static_cast<size_t>(length) > kLongDisplayLine && SendScintilla(SCI_GETLENGTH) == 0)
    filled_empty_ = true;
  if (breaks_.Empty() && taken_.empty()) return;
  const auto at = static_cast<size_t>(position);
  const auto count = static_cast<size_t>(length);
  if (type & SC_MOD_BEFOREDELETE) {
    std::vector<size_t> offsets = breaks_.Within(at, at + count);
    breaks_.Deleted(at, count);
    if (!offsets.empty()) {
      taken_.push_back(TakenBreaks{at, count, std::move(offsets)});
      if (taken_.size() > kTakenKept) taken_.pop_front();
    }
    return;
  }
  breaks_.Inserted(at, count);
  if ((type & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO)) == 0) return;
  // Undo and redo put back exactly what a deletion took, where it was (the
  // bytes come with no notification before the change: they are looked at
  // once there).
  for (auto taken = taken_.rbegin(); taken != taken_.rend(); ++taken) {
    if (taken->position != at || taken->length != count) continue;
    for (const size_t offset : taken->offsets) breaks_.Add(at + offset);
    unverified_ = true;
    break;
  }
}

void TTextEditor::VerifyRestoredBreaks() const {
  if (!unverified_) return;
  unverified_ = false;
  std::vector<size_t> breaks;
  for (const size_t position : breaks_.Positions())
    if (SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(position)) == '\n') breaks.push_back(position);
  if (breaks.size() != breaks_.Positions().size()) breaks_ = DisplayBreaks(std::move(breaks));
}

void TTextEditor::SetDocumentBytes(std::string_view bytes) {
  const std::vector<size_t> places = DisplayBreakPlaces(bytes);
  SendScintilla(SCI_SETTEXT, (places.empty() ? std::string(bytes) : InsertDisplayBreaks(bytes, places)).c_str());
  filled_empty_ = false;
  if (places.empty()) return;
  std::vector<size_t> positions(places.size());
  for (size_t i = 0; i < places.size(); ++i) positions[i] = places[i] + i;
  breaks_ = DisplayBreaks(std::move(positions));
}

void TTextEditor::paste() {
  QsciScintilla::paste();
  BreakPastedText();
}

void TTextEditor::BreakPastedText() {
  if (!filled_empty_) return;
  filled_empty_ = false;
  if (!breaks_.Empty() || SendScintilla(SCI_CANUNDO) == 0) return;
  const std::string bytes = DocumentBytes();
  if (DisplayBreakPlaces(bytes).empty()) return;
  // The paste undone and done again with the breaks: undo keeps matching
  // the text.
  SendScintilla(SCI_UNDO);
  if (SendScintilla(SCI_GETLENGTH) != 0) {
    SendScintilla(SCI_REDO);
    return;
  }
  SendScintilla(SCI_BEGINUNDOACTION);
  SetDocumentBytes(bytes);
  SendScintilla(SCI_ENDUNDOACTION);
}

std::string TTextEditor::DocumentRange(long from, long to) const {
  VerifyRestoredBreaks();
  if (to <= from) return {};
  // Read on both sides of the gap in Scintilla's buffer: asking for a range
  // across it closes the gap by moving all the text after it, and the next
  // key typed moves it back.
  const long gap = std::clamp(SendScintilla(SCI_GETGAPPOSITION), from, to);
  std::string document;
  document.reserve(static_cast<size_t>(to - from));
  for (const auto& [begin, end] : {std::pair{from, gap}, std::pair{gap, to}}) {
    if (end <= begin) continue;
    const auto* bytes = reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, begin, end - begin));
    if (bytes == nullptr) return {};
    breaks_.StripTo(document, std::string_view(bytes, static_cast<size_t>(end - begin)), static_cast<size_t>(begin));
  }
  return document;
}

std::string TTextEditor::DocumentBytes() const {
  return DocumentRange(0, SendScintilla(SCI_GETLENGTH));
}

TTextEditor::Place TTextEditor::PlaceOf(long position) const {
  VerifyRestoredBreaks();
  Place place;
  place.line = SendScintilla(SCI_LINEFROMPOSITION, position) - static_cast<long>(breaks_.Before(static_cast<size_t>(position)));
  const long start = LineStart(place.line);
  // Typing moves the caret on from the place asked last: only the
  // characters since are counted.
  long from = start;
  if (counted_.start == start && counted_.position >= start && counted_.position <= position) {
    from = counted_.position;
    place.column = counted_.column;
  }
  if (position > from) {
    const auto* bytes = reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, from, position - from));
    if (bytes != nullptr) {
      const size_t breaks = breaks_.Before(static_cast<size_t>(position)) - breaks_.Before(static_cast<size_t>(from));
      place.column +=
          static_cast<long>(CountCharacters(std::string_view(bytes, static_cast<size_t>(position - from))) - breaks);
    }
  }
  counted_ = Counted{start, position, place.column};
  return place;
}

long TTextEditor::LineStart(long line) const {
  // The first line of the screen whose document line is `line`: each line
  // of the screen before it that ends in a display break adds one, so the
  // count from `line` on reaches it from below.
  const long lines = SendScintilla(SCI_GETLINECOUNT);
  long shown = std::max(0L, line);
  for (;;) {
    if (shown >= lines) return SendScintilla(SCI_GETLENGTH);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, shown);
    const long next = line + static_cast<long>(breaks_.Before(static_cast<size_t>(start)));
    if (next == shown) return start;
    shown = next;
  }
}

long TTextEditor::PositionOf(long line, long column) const {
  VerifyRestoredBreaks();
  const long start = LineStart(line);
  const long length = SendScintilla(SCI_GETLENGTH);
  const auto* bytes = reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, start, length - start));
  long position = start;
  for (long chars = 0; position < length; ++position) {
    const char c = bytes[position - start];
    const bool display_break = c == '\n' && breaks_.IsBreak(static_cast<size_t>(position));
    if (!display_break && (c == '\r' || c == '\n')) break;
    if (display_break || (static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
    if (chars++ == column) break;
  }
  return position;
}

void TTextEditor::ChangeDone() {
  VerifyRestoredBreaks();
  filled_empty_ = false;
  if (!changing_) return;
  changing_ = false;
  change_done_.stop();
  emit textChanged();
  const int now = lines();
  if (now == lines_) return;
  lines_ = now;
  emit linesChanged();
}

TTextEditor::~TTextEditor() { Editors().erase(std::find(Editors().begin(), Editors().end(), this)); }

void TTextEditor::keyPressEvent(QKeyEvent* event) {
  const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                     (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (!enter) {
    // Backspace and Delete take the document's character next to a display
    // break, not the break: the line on the screen stays as it is.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && HasDisplayBreaks() && (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) &&
        SendScintilla(SCI_GETSELECTIONEMPTY) != 0 && SendScintilla(SCI_GETSELECTIONS) == 1) {
      const long caret = SendScintilla(SCI_GETCURRENTPOS);
      if (event->key() == Qt::Key_Backspace && caret > 0 && breaks_.IsBreak(static_cast<size_t>(caret - 1)))
        SendScintilla(SCI_SETEMPTYSELECTION, caret - 1);
      else if (event->key() == Qt::Key_Delete && breaks_.IsBreak(static_cast<size_t>(caret)))
        SendScintilla(SCI_SETEMPTYSELECTION, caret + 1);
    }
    QsciScintilla::keyPressEvent(event);
    VerifyRestoredBreaks();
    BreakPastedText();
    return;
  }
  SendScintilla(SCI_BEGINUNDOACTION);
  QsciScintilla::keyPressEvent(event);
  SendScintilla(SCI_ENDUNDOACTION);
}

QMimeData* TTextEditor::toMimeData(const QByteArray& text, bool rectangular) const {
  if (!HasDisplayBreaks() || rectangular || SendScintilla(SCI_GETSELECTIONS) != 1)
    return QsciScintilla::toMimeData(WithLfBreaks(text), rectangular);
  // The selection's text, as it is the one copied or dragged, without the
  // display breaks in it.
  const long from = SendScintilla(SCI_GETSELECTIONSTART);
  const long to = SendScintilla(SCI_GETSELECTIONEND);
  if (to - from != text.size()) return QsciScintilla::toMimeData(WithLfBreaks(text), rectangular);
  const std::string document = breaks_.Strip(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                                             static_cast<size_t>(from));
  return QsciScintilla::toMimeData(WithLfBreaks(QByteArray::fromStdString(document)), rectangular);
}

}  // namespace stylora
