// Checking while typing in the window (run it under a display:
// xvfb-run build/bin/bench_live_window). Two figures per sheet:
//  - from the last key to the squiggles shown (the quiet time of 300 ms
//    included), on a sheet of about 100 KB and on the corpus ten times
//    (about 9 MB);
//  - what typing costs while a check runs on the worker: keystrokes at the
//    end of the 9 MB sheet right after a check started, and the longest the
//    window's thread was busy at once while the results were taken in.
// Each figure in wall-clock time and in processor time of the window's
// thread (on a busy machine the wall clock says more about the others). With
// STYLORA_BENCH_EVENTS set, the event that took the most processor time in
// each stretch is named as well: its type, receiver and the receiver's parent.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "inputassist.h"
#include "livecheck.h"
#include "mainwindow.h"
#include "window_support.h"

namespace {

using stylora::TLiveCheck;

// The application that times every event it hands out from the event loop
// (not the ones sent from inside another): what ran in a long turn.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  struct Slowest {
    double ms = 0;
    double cpu_ms = 0;
    QString what;
  };
  Slowest slowest;
  void Reset() { slowest = Slowest{}; }

  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_ > 0) return QApplication::notify(receiver, event);
    // What it went to, taken before: the event may delete its receiver.
    const int type = static_cast<int>(event->type());
    const char* name = receiver->metaObject()->className();
    const QString object = receiver->objectName();
    const char* parent = receiver->parent() ? receiver->parent()->metaObject()->className() : "-";
    ++depth_;
    QElapsedTimer timer;
    timer.start();
    const qint64 cpu = bench::CpuNs();
    const bool done = QApplication::notify(receiver, event);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const double cpu_ms = static_cast<double>(bench::CpuNs() - cpu) / 1e6;
    --depth_;
    // The most processor time: on a busy machine the wall clock says little.
    if (cpu_ms > slowest.cpu_ms) {
      slowest.ms = ms;
      slowest.cpu_ms = cpu_ms;
      slowest.what = QStringLiteral("event %1 to %2 (%3) of %4")
                         .arg(type)
                         .arg(QLatin1String(name), object, QLatin1String(parent));
    }
    return done;
  }

 private:
  int depth_ = 0;
};

TimedApplication* Timed() { return static_cast<TimedApplication*>(QCoreApplication::instance()); }
using stylora::TZuriveDuvoR;

// One keystroke and what the window does for it, up to the editor drawn
// again; the processor time of the window's thread for it in `cpu_ms`.
double KeystrokeMs(TZuriveDuvoR& window, int key, const QString& text, double* cpu_ms = nullptr) {
  QElapsedTimer wall;
  wall.start();
  const qint64 cpu = bench::CpuNs();
  bench::PressKey(window, key, Qt::NoModifier, text);
  if (cpu_ms != nullptr) *cpu_ms = static_cast<double>(bench::CpuNs() - cpu) / 1e6;
  return static_cast<double>(wall.nsecsElapsed()) / 1e6;
}

// Runs the event loop until the live check shows its messages; the time
// from now, and the longest single turn of the loop meanwhile.
struct Wait {
  double total_ms = -1;
  double longest_turn_ms = 0;
  double longest_turn_cpu_ms = 0;  // the most processor time a turn took
};
Wait UntilChecked(TZuriveDuvoR& window, int timeout_ms) {
  bool done = false;
  const auto c = QObject::connect(window.LiveCheck, &TLiveCheck::Checked, [&done] { done = true; });
  QElapsedTimer all;
  all.start();
  Wait w;
  Timed()->Reset();
  while (!done && all.elapsed() < timeout_ms) {
    QElapsedTimer turn;
    turn.start();
    const qint64 cpu = bench::CpuNs();
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    w.longest_turn_ms = std::max(w.longest_turn_ms, static_cast<double>(turn.nsecsElapsed()) / 1e6);
    w.longest_turn_cpu_ms = std::max(w.longest_turn_cpu_ms, static_cast<double>(bench::CpuNs() - cpu) / 1e6);
  }
  QObject::disconnect(c);
  if (std::getenv("STYLORA_BENCH_EVENTS") != nullptr)
    std::printf("    slowest event meanwhile: %.1f ms CPU (%.1f ms), %s\n", Timed()->slowest.cpu_ms, Timed()->slowest.ms,
                qPrintable(Timed()->slowest.what));
  if (done) w.total_ms = static_cast<double>(all.nsecsElapsed()) / 1e6;
  return w;
}

void Measure(TZuriveDuvoR& window, const QString& file, const char* name) {
  window.Openfile(file);
  window.InputAssist->RequestDelay = 0;
  window.EditorSource->setFocus();
  UntilChecked(window, 120000);  // the check of the opened sheet
  KeystrokeMs(window, Qt::Key_End, QString());
  QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier, QString());
  QApplication::sendEvent(window.EditorSource, &end);
  if (window.InputAssist->ListShown()) KeystrokeMs(window, Qt::Key_Escape, QString());

  // From the last key to the squiggles.
  KeystrokeMs(window, Qt::Key_A, QStringLiteral("a"));
  const Wait shown = UntilChecked(window, 120000);
  std::printf("  %-10s %6d lines: last key to squiggles %8.1f ms, %zu messages; longest turn of the loop %6.1f ms"
              " (%.1f ms CPU)\n",
              name, window.EditorSource->lines(), shown.total_ms, window.LiveCheck->Messages().size(),
              shown.longest_turn_ms, shown.longest_turn_cpu_ms);

  // Typing while a check runs: one key, the quiet time, then 20 keys.
  KeystrokeMs(window, Qt::Key_B, QStringLiteral("b"));
  QElapsedTimer quiet;
  quiet.start();
  while (quiet.elapsed() < 350) QApplication::processEvents(QEventLoop::AllEvents, 5);
  std::vector<double> keys;
  std::vector<double> cpus;
  Timed()->Reset();
  for (int i = 0; i < 20; ++i) {
    double cpu = 0;
    keys.push_back(
        KeystrokeMs(window, Qt::Key_A + i % 26, QString(QLatin1Char(static_cast<char>('a' + i % 26))), &cpu));
    cpus.push_back(cpu);
  }
  if (std::getenv("STYLORA_BENCH_EVENTS") != nullptr)
    std::printf("    slowest event in the keys: %.1f ms CPU (%.1f ms), %s\n", Timed()->slowest.cpu_ms, Timed()->slowest.ms,
                qPrintable(Timed()->slowest.what));
  const Wait again = UntilChecked(window, 120000);
  std::printf("  %-10s while a check runs: keystroke median %6.2f ms, slowest %6.2f ms (CPU median %.2f, most %.2f ms); "
              "then squiggles after %8.1f ms, longest turn %6.1f ms (%.1f ms CPU)\n",
              name, bench::Median(keys), *std::max_element(keys.begin(), keys.end()), bench::Median(cpus),
              *std::max_element(cpus.begin(), cpus.end()), again.total_ms, again.longest_turn_ms,
              again.longest_turn_cpu_ms);
  window.EditorSource->setModified(false);
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::PrepareEnvironment(home);
  TimedApplication app(argc, argv);
  bench::NameApplication();
  std::printf("Checking while typing, platform %s\n", qPrintable(QGuiApplication::platformName()));

  const QString folder = QStringLiteral(STYLORA_CORPUS);
  const QString small = folder + QStringLiteral("/animate-4.1.1.css");
  const QString large = bench::WriteCorpusTimes(home, folder, 10, QStringLiteral("corpus10.css"));
  if (large.isEmpty()) return 1;

  bench::SilentPrompter prompter;
  TZuriveDuvoR window(prompter, QStringLiteral(STYLORA_DATA));
  bench::ShowAndWait(window);
  Measure(window, small, "93 KB");
  Measure(window, large, "9 MB");
  window.EditorSource->setModified(false);
  window.close();
  return 0;
}
