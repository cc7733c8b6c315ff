/*
 * Keeps the marks in an editor in step with checks made on another thread. Each change of the text
 * raises generation_ and restarts a timer; when it fires, Start copies the bytes, hands them to
 * the worker, and the result is queued back to the window's thread as a call of Finished. A result
 * for an older generation is dropped, a current one goes through Show to MarkSome, which draws it
 * in short slices. Tooltips and fixes read shown_ and answer only while shownFor_ equals
 * generation_, because the offsets fit that text alone. The worker touches none of the object's
 * own fields, so they need no lock.
 */
#include "livecheck.h"

#include <Qsci/qsciscintilla.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QThreadPool>
#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>
#include <algorithm>
#include <memory>
#include <utility>

#include "live/positions.h"
#include "texteditor.h"
#include "settings.h"

namespace stylora {

namespace {

using Sci = QsciScintillaBase;

constexpr int kDelayMs = 300;
// Read with a default of true and written by the toggle. Under another key a stored choice would
// no longer be found, and checking would be on again.
constexpr const char* kSettingName = "CheckWhileTyping";

const QColor kErrorColour(0xE0, 0x1B, 0x24);
const QColor kWarningColour(0xE8, 0x9A, 0x0C);

// The messages of a check in byte ranges of the text checked (the editor's).
std::vector<TLiveCheck::Shown> Check(const std::string& text, const TLiveCheck::Subject& subject,
                                     live::Rechecker& rechecker) {
  const std::vector<live::Diagnostic> found = rechecker.Diagnose(text, subject.markup, subject.settings);
  std::vector<TLiveCheck::Shown> out;
  out.reserve(found.size());
  for (const live::Diagnostic& d : found) {
    // Past this point a message counts as an error or, whatever else its severity, as a warning.
    if (d.severity == live::Severity::Information) continue;
    TLiveCheck::Shown s;
    s.begin = static_cast<int>(d.begin);
    s.end = static_cast<int>(d.end);
    s.severity = d.severity;
    // The rule follows the message after two blanks: "Unknown unit" with the rule "units" becomes
    // "Unknown unit  [units]". A message without a rule stays as it is.
    s.text = d.message + (d.rule.empty() ? "" : "  [" + d.rule + "]");
    // A fix carries its own range, which need not be the message's. Without hasFix the zeros in
    // fixBegin and fixEnd mean nothing.
    if (d.fix) {
      s.hasFix = true;
      s.fixTitle = d.fix->title;
      s.fixBegin = static_cast<int>(d.fix->begin);
      s.fixEnd = static_cast<int>(d.fix->end);
      s.fixText = d.fix->edit.newText;
    }
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

TLiveCheck::TLiveCheck(QsciScintilla* editor, SubjectSource source, QObject* parent)
    : QObject(parent), editor_(editor), source_(std::move(source)) {
  delay_.setSingleShot(true);
  delay_.setInterval(kDelayMs);
  connect(&delay_, &QTimer::timeout, this, &TLiveCheck::Start);
  connect(editor_, &QsciScintilla::textChanged, this, &TLiveCheck::TextChanged);

  toggle_ = new QAction(tr("Check &while typing"), this);
  toggle_->setObjectName(QStringLiteral("CmdCheckWhileTyping"));
  toggle_->setCheckable(true);
  {
    // Read before toggled is connected below, so that restoring the stored choice neither writes
    // it back nor starts a check.
    std::unique_ptr<QSettings> settings(NewUserSettings());
    toggle_->setChecked(settings->value(QLatin1String(kSettingName), true).toBool());
  }
  connect(toggle_, &QAction::toggled, this, [this](bool on) {
    std::unique_ptr<QSettings> settings(NewUserSettings());
    settings->setValue(QLatin1String(kSettingName), on);
    if (on) {
      delay_.start();
    } else {
      // The stopped timer starts no further check and Clear removes what is drawn. If checking is
      // turned on again before the running check ends, the raised generation still keeps that old
      // result out.
      delay_.stop();
      ++generation_;  // a check under way is no longer wanted
      Clear();
    }
  });

  editor_->SendScintilla(Sci::SCI_INDICSETSTYLE, kErrorIndicator, Sci::INDIC_SQUIGGLE);
  editor_->SendScintilla(Sci::SCI_INDICSETFORE, kErrorIndicator, kErrorColour);
  editor_->SendScintilla(Sci::SCI_INDICSETSTYLE, kWarningIndicator, Sci::INDIC_SQUIGGLE);
  editor_->SendScintilla(Sci::SCI_INDICSETFORE, kWarningIndicator, kWarningColour);
  editor_->markerDefine(QsciScintilla::Circle, kErrorMarker);
  editor_->setMarkerBackgroundColor(kErrorColour, kErrorMarker);
  editor_->setMarkerForegroundColor(kErrorColour.darker(), kErrorMarker);
  editor_->markerDefine(QsciScintilla::Circle, kWarningMarker);
  editor_->setMarkerBackgroundColor(kWarningColour, kWarningMarker);
  editor_->setMarkerForegroundColor(kWarningColour.darker(), kWarningMarker);
  editor_->setMarginType(kMarkerMargin, QsciScintilla::SymbolMargin);
  editor_->setMarginWidth(kMarkerMargin, 12);
  // The margin draws just the markers whose bits are set: bits 20 and 21 give 1048576 + 2097152 =
  // 3145728.
  editor_->setMarginMarkerMask(kMarkerMargin, (1 << kErrorMarker) | (1 << kWarningMarker));

  // Scintilla sends no dwell notices until a time is set; the mouse must rest for 400 ms.
  editor_->SendScintilla(Sci::SCI_SETMOUSEDWELLTIME, 400);
  connect(editor_, &QsciScintillaBase::SCN_DWELLSTART, this, &TLiveCheck::Dwell);
  connect(editor_, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
  viewport_ = editor_->viewport();
  // A context menu event reaches the viewport first, so the fixes can be added before the editor
  // opens a menu of its own.
  viewport_->installEventFilter(this);
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), editor_);
  // Works only while the editor itself has the focus, not from other fields of the window.
  shortcut->setContext(Qt::WidgetShortcut);
  connect(shortcut, &QShortcut::activated, this, &TLiveCheck::ShowFixesAtCaret);
}

TLiveCheck::~TLiveCheck() = default;

QThreadPool& TLiveCheck::Workers() {
  // Outlives every window: a check under way when its window goes runs on
  // with its own copies of the text and the verdicts, and its result finds
  // no one. The application waits for it only as it ends, while the data a
  // check reads is still there.
  static QThreadPool* const pool = [] {
    auto* workers = new QThreadPool;
    workers->setMaxThreadCount(1);
    // qAddPostRoutine takes a plain function pointer, so the lambda captures nothing and asks
    // Workers() again. It runs as the application object is destroyed, when the static pool has
    // long been set.
    qAddPostRoutine([] { Workers().waitForDone(); });
    return workers;
  }();
  return *pool;
}

bool TLiveCheck::Enabled() const { return toggle_->isChecked(); }
// Goes through the action, so its toggled handler stores the choice and starts or clears. Setting
// the value it already has does nothing.
void TLiveCheck::SetEnabled(bool on) { toggle_->setChecked(on); }

void TLiveCheck::TextChanged() {
  // Raised even while checking is off. From here on tooltips and fixes are silent, MarkSome stops,
  // and a check under way is out of date; the squiggles stay until the next result replaces them.
  ++generation_;
  if (Enabled()) delay_.start();  // restarted by every change: 300 ms after the last
}

// Comes from the timer, or from Finished when a check was put off. At most one check per editor
// runs at a time; a request during it is only noted in again_.
void TLiveCheck::Start() {
  if (!Enabled()) return;
  if (running_) {
    again_ = true;
    return;
  }
  // Asked here, on the window's thread, because the source may read the window's state; the worker
  // gets a copy.
  Subject subject = source_();
  // The document's bytes: positions in them are taken to the editor's when
  // shown.
  std::string text = TTextEditor::Of(editor_)->DocumentBytes();
  running_ = true;
  again_ = false;
  const unsigned generation = generation_;
  QPointer<TLiveCheck> self(this);
  // The task owns its text and subject and shares the rechecker, so it can outlive this object.
  // The priority is set again in each task because the pool may replace an idle thread by a new
  // one; on Linux the call with a thread id affects that thread alone.
  Workers().start([self, generation, text = std::move(text), subject = std::move(subject), rechecker = rechecker_] {
    // On a busy machine typing comes first.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
    std::vector<Shown> found;
    // An exception that left the task would end the program, so it stops here and the result is an
    // empty list.
    try {
      found = Check(text, subject, *rechecker);
    } catch (...) {
      found.clear();  // a check that cannot finish shows nothing rather than stale marks
      rechecker->Clear();
    }
    // Posted to qApp, not to this object, which may be gone. The lambda runs on the window's
    // thread, where the object is also destroyed, so nothing can delete it between the test of
    // self and the call.
    QMetaObject::invokeMethod(
        qApp,
        [self, generation, found = std::move(found)]() mutable {
          if (self) self->Finished(generation, std::move(found));
        },
        Qt::QueuedConnection);
  });
}

void TLiveCheck::Finished(unsigned generation, std::vector<Shown> found) {
  // Reset first: otherwise the Start below would only set again_ and return. Say a check began at
  // generation 7 and a key made it 8. If the timer has fired meanwhile, again_ is set and Start
  // checks generation 8 now; if not, the timer is still counting and will start it.
  running_ = false;
  if (generation == generation_ && Enabled()) {
    Show(std::move(found));
  } else if (again_ && Enabled()) {
    // The text changed while it was checked and the quiet time has passed.
    Start();
  }
}

void TLiveCheck::Clear() {
  const long length = editor_->SendScintilla(Sci::SCI_GETLENGTH);
  for (const int indicator : {kErrorIndicator, kWarningIndicator}) {
    // Clearing and filling act on the current indicator, so it is chosen before each call.
    editor_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, indicator);
    editor_->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0, length);
  }
  editor_->markerDeleteAll(kErrorMarker);
  editor_->markerDeleteAll(kWarningMarker);
  shown_.clear();
  marked_ = 0;
  marking_ = false;
  // Stands for no text: generation_ counts up from 0, so the comparison with it fails and a
  // MarkSome still queued returns at once.
  shownFor_ = ~0u;
}

void TLiveCheck::Show(std::vector<Shown> found) {
  if (const TTextEditor* editor = TTextEditor::Of(editor_); editor->HasDisplayBreaks()) {
    // A range ends after its last character, never past a display break
    // behind it.
    const auto begin_of = [editor](int offset) { return static_cast<int>(editor->FromDocument(offset)); };
    // For the bytes 10 to 15 the end is the editor's position of byte 14 plus one. Converting 15
    // itself could land behind a break that follows byte 14. An empty range has no last character,
    // so its end is converted directly.
    const auto end_of = [editor](int begin, int end) {
      return end > begin ? static_cast<int>(editor->FromDocument(end - 1)) + 1 : static_cast<int>(editor->FromDocument(end));
    };
    for (Shown& s : found) {
      // Taken before s.begin is overwritten, since end_of compares two document offsets. The fix's
      // range below keeps the same order.
      const int end = end_of(s.begin, s.end);
      s.begin = begin_of(s.begin);
      s.end = end;
      if (!s.hasFix) continue;
      const int fix_end = end_of(s.fixBegin, s.fixEnd);
      s.fixBegin = begin_of(s.fixBegin);
      s.fixEnd = fix_end;
    }
  }
  // Marked front to back, each stretch of the text cleared of the last
  // check's marks just before its own are set.
  const auto by_begin = [](const Shown& a, const Shown& b) { return a.begin < b.begin; };
  // MarkSome clears up to where the next message begins; out of order, it could wipe marks it has
  // just set. The stable sort keeps messages at the same place in the order they came, which is
  // also their order in a tooltip.
  if (!std::is_sorted(found.begin(), found.end(), by_begin)) std::stable_sort(found.begin(), found.end(), by_begin);
  shown_ = std::move(found);
  shownFor_ = generation_;
  marked_ = 0;
  cleared_ = 0;
  clearedLines_ = 0;
  marking_ = true;
  // The old markers are about to go, so a line remembered from the last list must not keep a new
  // marker from being added.
  lastMarkerLine_[0] = lastMarkerLine_[1] = -1;
  MarkSome();
}

// Each round of the loop does one piece of work: it clears some text, or takes markers from some
// lines, or marks up to 64 messages. All progress is kept in members, so a later call goes on
// where this one stopped.
void TLiveCheck::MarkSome() {
  if (shownFor_ != generation_ || !marking_) return;  // changed or cleared meanwhile
  constexpr qint64 kSliceNs = 4'000'000;
  constexpr size_t kStep = 64;               // messages marked at once
  constexpr long kClearBytes = 256 * 1024;   // of the text cleared at once
  constexpr int kMarkerLines = 256;          // lines whose markers go at once
  constexpr unsigned long kMarkers = (1ul << kErrorMarker) | (1ul << kWarningMarker);
  QElapsedTimer slice;
  slice.start();
  const long length = editor_->SendScintilla(Sci::SCI_GETLENGTH);
  const long lines = editor_->SendScintilla(Sci::SCI_GETLINECOUNT);
  const auto line_of = [this](long position) { return editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, position); };
  // The characters a message marks: one about a place between characters
  // marks the character before it.
  const auto range_of = [length](const Shown& s) {
    long begin = std::clamp<long>(s.begin, 0, length);
    long end = std::clamp<long>(s.end, 0, length);
    // An empty range at 10 marks 9 to 10, and one at 0 marks 0 to 1. In an empty text it stays 0
    // to 0.
    if (end <= begin) {
      begin = std::max(0L, begin - 1);
      end = std::min(length, begin + 1);
    }
    return std::pair{begin, end};
  };
  do {
    // marked_ moves on only after the batch is drawn. The rounds that clear use continue, which
    // still tests the time, and come back to the same batch.
    const size_t from = marked_;
    const size_t to = std::min(shown_.size(), from + kStep);
    const bool last = to == shown_.size();
    // The next messages clear the last check's marks up to where the ones
    // after them start and past their own ends, and its markers up to the
    // line before, or to the end of the text.
    long clear_to = last ? length : range_of(shown_[to]).first;
    // Stops before the next message's line, but the loop below raises it to the lines of this
    // batch. If both share a line it is cleaned now, and the next batch leaves the fresh marker
    // there alone.
    long last_line = last ? lines - 1 : std::max(0L, line_of(std::clamp<long>(shown_[to].begin, 0, length)) - 1);
    for (size_t i = from; i < to; ++i) {
      clear_to = std::max(clear_to, range_of(shown_[i]).second);
      last_line = std::max(last_line, line_of(std::clamp<long>(shown_[i].begin, 0, length)));
    }
    if (cleared_ < clear_to) {
      // In pieces: the cost is in the marks there.
      const long upto = std::min(clear_to, cleared_ + kClearBytes);
      for (const int indicator : {kErrorIndicator, kWarningIndicator}) {
        editor_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, indicator);
        editor_->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, cleared_, upto - cleared_);
      }
      cleared_ = upto;
      continue;
    }
    if (clearedLines_ <= last_line) {
      long line = editor_->SendScintilla(Sci::SCI_MARKERNEXT, clearedLines_, kMarkers);
      // The inner loop repeats because a line can hold the same marker several times, for instance
      // after lines were joined, and Scintilla deletes one at a time.
      for (int n = 0; line >= 0 && line <= last_line && n < kMarkerLines; ++n) {
        for (const int marker : {kErrorMarker, kWarningMarker})
          while (editor_->SendScintilla(Sci::SCI_MARKERGET, line) & (1ul << marker))
            editor_->SendScintilla(Sci::SCI_MARKERDELETE, line, marker);
        line = editor_->SendScintilla(Sci::SCI_MARKERNEXT, line + 1, kMarkers);
      }
      // If the limit stopped the loop, the next round resumes at the line found. With 300 marked
      // lines up to last_line, the first round cleans 256 and the second the other 44.
      clearedLines_ = line >= 0 && line <= last_line ? line : last_line + 1;
      continue;
    }
    for (size_t i = from; i < to; ++i) {
      const Shown& s = shown_[i];
      const bool error = s.severity == live::Severity::Error;
      const auto [begin, end] = range_of(s);
      editor_->SendScintilla(Sci::SCI_SETINDICATORCURRENT, error ? kErrorIndicator : kWarningIndicator);
      editor_->SendScintilla(Sci::SCI_INDICATORFILLRANGE, begin, end - begin);
      // Taken from the message's own start, not from the marked range: an empty message at the
      // start of a line underlines the line end before it, but its marker belongs to its own line.
      const long line = line_of(std::clamp<long>(s.begin, 0, length));
      // Index 1 is for errors, 0 for warnings. The messages are sorted, so those of one line
      // follow each other and one remembered line per kind is enough to avoid double markers.
      if (lastMarkerLine_[error] != line) {
        editor_->markerAdd(static_cast<int>(line), error ? kErrorMarker : kWarningMarker);
        lastMarkerLine_[error] = line;
      }
    }
    marked_ = to;
    // Also reached with an empty list, which has cleared the old marks by then. A list overtaken
    // by a change never emits Checked.
    if (last) {
      marking_ = false;
      emit Checked();
      return;
    }
  } while (slice.nsecsElapsed() < kSliceNs);
  QTimer::singleShot(0, this, &TLiveCheck::MarkSome);
}

std::string TLiveCheck::TooltipAt(int position, bool wholeLine) const {
  if (shownFor_ != generation_) return {};
  const int line = static_cast<int>(editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, position));
  std::string tip;
  for (const Shown& s : shown_) {
    // For a line any message that begins on it counts. For a position, an empty range at 10
    // answers at 10 and also at 9, where its squiggle is drawn.
    const bool here = wholeLine ? static_cast<int>(editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION, s.begin)) == line
                                : (s.begin <= position && position < std::max(s.end, s.begin + 1)) ||
                                      (s.end <= s.begin && position + 1 == s.begin);
    if (!here) continue;
    if (!tip.empty()) tip += "\n";
    tip += (s.severity == live::Severity::Error ? "Error: " : "Warning: ") + s.text;
  }
  return tip;
}

void TLiveCheck::Dwell(int position, int x, int y) {
  int margins = 0;
  for (int m = 0; m < editor_->margins(); ++m) margins += editor_->marginWidth(m);
  const bool inMargin = x < margins;
  if (inMargin) {
    // Over a margin the mouse is on no character, so the height is looked up at the left edge of
    // the text and the start of that line is used.
    const long line = editor_->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                             editor_->SendScintilla(Sci::SCI_POSITIONFROMPOINT, margins, y));
    position = static_cast<int>(editor_->SendScintilla(Sci::SCI_POSITIONFROMLINE, line));
  }
  if (position < 0) return;
  const std::string tip = TooltipAt(position, inMargin);
  if (tip.empty()) return;
  QToolTip::showText(editor_->viewport()->mapToGlobal(QPoint(x, y)), QString::fromStdString(tip), editor_);
}

std::vector<const TLiveCheck::Shown*> TLiveCheck::FixesAt(int pos) const {
  std::vector<const Shown*> out;
  if (shownFor_ != generation_) return out;
  for (const Shown& s : shown_) {
    // The end is included, so a caret just behind the marked word finds its fix: 10 to 15 answers
    // from 10 through 15. The pointers returned go into shown_ and last only until it is replaced.
    if (s.hasFix && s.begin <= pos && pos <= std::max(s.end, s.begin + 1)) out.push_back(&s);
  }
  return out;
}

void TLiveCheck::ApplyFix(const Shown& fix) {
  if (shownFor_ != generation_) return;
  // Copied first, since `fix` may lie in shown_ and the edit sets off textChanged. That change
  // also raises generation_, so other fixes on offer do nothing until the next check.
  const std::string text = fix.fixText;
  const int begin = fix.fixBegin;
  const int end = fix.fixEnd;
  editor_->beginUndoAction();
  editor_->SendScintilla(Sci::SCI_SETTARGETRANGE, begin, end);
  editor_->SendScintilla(Sci::SCI_REPLACETARGET, text.size(), text.c_str());
  editor_->endUndoAction();
  // Puts the caret behind the new text: replacing 10 to 14 by five bytes leaves it at 15.
  editor_->SendScintilla(Sci::SCI_GOTOPOS, begin + static_cast<int>(text.size()));
}

void TLiveCheck::AddFixes(QMenu& menu, const std::vector<const Shown*>& fixes) {
  for (const Shown* fix : fixes) {
    const Shown copy = *fix;  // applying changes the list
    menu.addAction(QString::fromStdString(copy.fixTitle), this, [this, copy] { ApplyFix(copy); });
  }
}

void TLiveCheck::ShowFixesAtCaret() {
  const int caret = static_cast<int>(editor_->SendScintilla(Sci::SCI_GETCURRENTPOS));
  const std::vector<const Shown*> fixes = FixesAt(caret);
  if (fixes.empty()) return;
  if (fixes.size() == 1) {
    ApplyFix(*fixes.front());
    return;
  }
  // The menu runs an event loop in which shown_ may be replaced, so AddFixes copies the fixes
  // before exec and the pointers are not used afterwards.
  QMenu menu(editor_);
  AddFixes(menu, fixes);
  const QPoint at(static_cast<int>(editor_->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0, caret)),
                  static_cast<int>(editor_->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0, caret)) +
                      editor_->textHeight(0));
  menu.exec(editor_->viewport()->mapToGlobal(at));
}

bool TLiveCheck::eventFilter(QObject* watched, QEvent* event) {
  if (watched != viewport_ || event->type() != QEvent::ContextMenu) return false;
  const auto* e = static_cast<QContextMenuEvent*>(event);
  int pos = static_cast<int>(editor_->SendScintilla(Sci::SCI_POSITIONFROMPOINTCLOSE, e->pos().x(), e->pos().y()));
  // A menu opened by key has no meaningful mouse position, and a click away from text gives a
  // negative one; both use the caret.
  if (pos < 0 || e->reason() == QContextMenuEvent::Keyboard) {
    pos = static_cast<int>(editor_->SendScintilla(Sci::SCI_GETCURRENTPOS));
  }
  const std::vector<const Shown*> fixes = FixesAt(pos);
  if (fixes.empty()) return false;  // the editor's own menu
  QMenu* menu = editor_->createStandardContextMenu();
  if (!menu) return false;
  // Owns the fix actions, which the standard menu only borrows, so it must live until exec has
  // returned.
  QMenu fixMenu;
  AddFixes(fixMenu, fixes);
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
  menu->insertActions(first, fixMenu.actions());
  menu->insertSeparator(first);
  menu->exec(e->globalPos());
  // The caller owns the standard menu. Returning true then keeps the editor from opening a second
  // one.
  delete menu;
  return true;
}

}  // namespace stylora
