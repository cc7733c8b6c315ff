// Typing in the Input editor at the start and at the end of a large sheet
// (the shared corpus concatenated ten times, about 9 MB): what a keystroke
// costs must not depend on where the caret stands.
//
// At each place, 20 letters, then a blank and an Enter, each sent as a real
// key press and release to the editor and followed by everything the window
// does for it: the events it queues, the completion request (its delay set to
// nothing, so that it runs inside the keystroke it follows) and the repaint.
// Figures are medians per keystroke, processor time of the program's thread
// and wall-clock time, and the ratio of the end to the start.
//
// Run it under a display (xvfb-run build-bench/bin/bench_typing); without one
// it uses Qt's offscreen platform. With QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 the
// editors also feed the accessibility interface, as under a desktop with a
// screen reader bus.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "inputassist.h"
#include "mainwindow.h"
#include "window_support.h"

namespace {

using stylora::TZuriveDuvoR;

struct Sample {
  double cpu_ms, wall_ms;
};

// One keystroke and all it causes, up to the editor drawn again.
Sample Keystroke(TZuriveDuvoR& window, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QElapsedTimer wall;
  wall.start();
  const qint64 cpu = bench::CpuNs();
  bench::PressKey(window, key, modifiers, text);
  return {static_cast<double>(bench::CpuNs() - cpu) / 1e6, static_cast<double>(wall.nsecsElapsed()) / 1e6};
}

struct Place {
  double letter_cpu, letter_wall, blank_wall, enter_wall, slowest_wall;
};

Place TypeAt(TZuriveDuvoR& window, bool at_end) {
  QsciScintilla* editor = window.EditorSource;
  Keystroke(window, at_end ? Qt::Key_End : Qt::Key_Home, Qt::ControlModifier, QString());
  // Close whatever list the place opened; the letters then go to the text.
  if (window.InputAssist->ListShown()) Keystroke(window, Qt::Key_Escape, Qt::NoModifier, QString());
  std::vector<double> cpu, wall;
  for (int i = 0; i < 20; ++i) {
    const QChar c = QLatin1Char(static_cast<char>('a' + i % 26));
    const Sample s = Keystroke(window, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
    cpu.push_back(s.cpu_ms);
    wall.push_back(s.wall_ms);
  }
  Place place{bench::Median(cpu), bench::Median(wall), 0, 0, *std::max_element(wall.begin(), wall.end())};
  place.blank_wall = Keystroke(window, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")).wall_ms;
  if (window.InputAssist->ListShown()) Keystroke(window, Qt::Key_Escape, Qt::NoModifier, QString());
  place.enter_wall = Keystroke(window, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")).wall_ms;
  if (window.InputAssist->ListShown()) Keystroke(window, Qt::Key_Escape, Qt::NoModifier, QString());
  editor->setModified(false);
  return place;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::PrepareEnvironment(home);
  QApplication app(argc, argv);
  bench::NameApplication();
  std::printf("Typing in the window, platform %s\n", qPrintable(QGuiApplication::platformName()));

  const QString corpus = bench::Corpus(QStringLiteral(STYLORA_CORPUS));
  QString sheet;
  for (int i = 0; i < 10; ++i) sheet += corpus;
  QFile file(home.filePath(QStringLiteral("corpus10.css")));
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(sheet.toUtf8());
  file.close();

  bench::SilentPrompter prompter;
  TZuriveDuvoR window(prompter, QStringLiteral(STYLORA_DATA));
  window.show();
  QElapsedTimer wait;
  wait.start();
  while (!(window.windowHandle() && window.windowHandle()->isExposed()) && wait.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  window.Openfile(file.fileName());
  window.InputAssist->RequestDelay = 0;
  window.EditorSource->setFocus();
  QApplication::processEvents();
  std::printf("%s, %.1f MB, %d lines\n", qPrintable(file.fileName()), static_cast<double>(file.size()) / (1 << 20),
              window.EditorSource->lines());

  // The end first, then the start, then the end again: the first visit to
  // the end also colours the whole sheet once, which is not a keystroke's cost.
  const Place first_end = TypeAt(window, true);
  const Place start = TypeAt(window, false);
  const Place end = TypeAt(window, true);
  const auto line = [](const char* what, const Place& p) {
    std::printf("  %-28s letter cpu %7.2f ms, wall %7.2f ms (slowest %7.2f ms); blank %7.2f ms; Enter %7.2f ms\n", what,
                p.letter_cpu, p.letter_wall, p.slowest_wall, p.blank_wall, p.enter_wall);
  };
  line("at the end, first visit", first_end);
  line("at the start", start);
  line("at the end", end);
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  std::printf("  end / start: letter wall %.2f, blank %.2f, Enter %.2f\n", ratio(end.letter_wall, start.letter_wall),
              ratio(end.blank_wall, start.blank_wall), ratio(end.enter_wall, start.enter_wall));
  window.EditorSource->setModified(false);
  window.close();
  return 0;
}
