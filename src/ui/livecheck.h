// Checking while typing in the Input editor: 300 ms after the last change
// the text is checked on a worker thread (CSS Current at the chosen Baseline
// line), and the messages come back as squiggles (red errors, amber
// warnings), a marker in the margin of their line and a tooltip over either.
// A result is shown only if the text has not changed since it was taken;
// no keystroke waits for a check. A message that says what was meant offers
// its fix in the context menu and under Ctrl+.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "live/diagnostics.h"
#include "live/settings.h"

class QAction;
class QMenu;
class QsciScintilla;

namespace stylora {

class TLiveCheck : public QObject {
  Q_OBJECT
 public:
  // What to check the editor's text as, asked at each check.
  struct Subject {
    bool markup = false;
    live::LiveSettings settings;
  };
  using SubjectSource = std::function<Subject()>;

  TLiveCheck(QsciScintilla* editor, SubjectSource source, QObject* parent = nullptr);
  // Waits for no check under way: its result is dropped when it comes.
  ~TLiveCheck() override;

  // The thread the checks run on, one for the program, at a lower priority
  // than the window's; waited for when the application ends.
  static QThreadPool& Workers();
  // A check of this editor's text is under way.
  bool Running() const { return running_; }

  // The setting "Check while typing", kept in the user's settings file.
  QAction* ToggleAction() const { return toggle_; }
  bool Enabled() const;
  void SetEnabled(bool on);

  // A message as shown: its byte range in the editor and its fix, if any.
  struct Shown {
    int begin = 0;
    int end = 0;
    live::Severity severity = live::Severity::Error;
    std::string text;  // with its rule
    bool hasFix = false;
    std::string fixTitle;
    int fixBegin = 0;
    int fixEnd = 0;
    std::string fixText;
  };
  const std::vector<Shown>& Messages() const { return shown_; }
  // The messages with a fix at byte position `pos`; none while the text has
  // changed since the check.
  std::vector<const Shown*> FixesAt(int pos) const;
  void ApplyFix(const Shown& fix);
  // Ctrl+.: the fixes at the caret, in a menu (one is applied at once).
  void ShowFixesAtCaret();

  // Indicator and marker numbers: the completion's brace indicator is 8.
  static constexpr int kErrorIndicator = 20;
  static constexpr int kWarningIndicator = 21;
  static constexpr int kErrorMarker = 20;
  static constexpr int kWarningMarker = 21;
  static constexpr int kMarkerMargin = 1;

 signals:
  // A check's messages are shown (for tests and the status bar).
  void Checked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TextChanged();
  void Start();
  void Finished(unsigned generation, std::vector<Shown> found);
  void Show(std::vector<Shown> found);
  // Marks the next messages for a few milliseconds, then lets the window
  // take its events: tens of thousands of marks, and as many to take away,
  // never stall typing.
  void MarkSome();
  void Clear();
  void Dwell(int position, int x, int y);
  std::string TooltipAt(int position, bool wholeLine) const;
  void AddFixes(QMenu& menu, const std::vector<const Shown*>& fixes);

  QsciScintilla* editor_;
  // The viewport whose context menus are watched, kept apart: its events
  // still come while the editor is being destroyed.
  QObject* viewport_ = nullptr;
  SubjectSource source_;
  QTimer delay_;
  // The verdicts of the last check, for the next: only the one check under
  // way uses it, on the worker thread.
  std::shared_ptr<live::Rechecker> rechecker_ = std::make_shared<live::Rechecker>();
  QAction* toggle_;
  unsigned generation_ = 0;   // counts the changes of the text
  unsigned shownFor_ = ~0u;   // the generation the shown messages are of
  bool running_ = false;
  bool again_ = false;        // the timer fired while a check ran
  std::vector<Shown> shown_;
  // Marking goes front to back over a few turns, the last check's marks
  // and markers taken away just ahead of the new ones.
  bool marking_ = false;
  size_t marked_ = 0;       // how many of shown_ are marked
  long cleared_ = 0;        // the text before this has none of the last check's marks
  long clearedLines_ = 0;   // the lines before this have none of its markers
  long lastMarkerLine_[2] = {-1, -1};
};

}  // namespace stylora
