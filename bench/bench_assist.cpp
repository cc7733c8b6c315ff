// Editing assistance in the window on a large sheet, timed as a user meets
// it: Ctrl+Space near the end of the shared corpus concatenated ten times
// (about 9 MB) until the property list is open, and Find of a word that
// occurs only at the end of it, from the start, until it is selected.
//
// Ctrl+Space is timed twice: with the end of the sheet on screen (the editor
// has coloured everything up to it, as it has whenever a person looks there),
// and cold, right after the load with only the first screen coloured (the
// request then colours the lines before the caret itself). Find runs without
// and with the case option. Every figure is the median of several runs, as
// processor time of the program's thread and as wall-clock time.
//
// Run it under a display (xvfb-run build-bench/bin/bench_assist); without one
// it uses Qt's offscreen platform.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "frmFind.h"
#include "inputassist.h"
#include "mainwindow.h"
#include "uiprompter.h"
#include "window_support.h"

namespace {

using stylora::TZuriveDuvoR;
using Sci = QsciScintillaBase;

struct Sample {
  double cpu_ms, wall_ms;
};

template <class Work>
Sample Time(Work work) {
  QElapsedTimer wall;
  wall.start();
  const qint64 cpu = bench::CpuNs();
  work();
  return {static_cast<double>(bench::CpuNs() - cpu) / 1e6, static_cast<double>(wall.nsecsElapsed()) / 1e6};
}

void Report(const char* what, std::vector<Sample> samples) {
  std::vector<double> cpu, wall;
  for (const Sample& s : samples) {
    cpu.push_back(s.cpu_ms);
    wall.push_back(s.wall_ms);
  }
  std::sort(cpu.begin(), cpu.end());
  std::sort(wall.begin(), wall.end());
  std::printf("  %-52s cpu %8.2f ms, wall %8.2f ms (median of %zu; slowest wall %.2f ms)\n", what, cpu[cpu.size() / 2],
              wall[wall.size() / 2], samples.size(), wall.back());
}

struct Window {
  bench::SilentPrompter prompter;
  TZuriveDuvoR window{prompter, QStringLiteral(STYLORA_DATA)};
  explicit Window(const QString& file) {
    window.show();
    QElapsedTimer wait;
    wait.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && wait.elapsed() < 5000)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    window.Openfile(file);
    window.EditorSource->viewport()->repaint();
  }
  ~Window() {
    window.EditorSource->setModified(false);
    window.close();
  }
};

// The caret on a new line before the last "}" of the sheet: where a person
// adds a declaration to its last rule.
void CaretBeforeLastBrace(QsciScintilla* editor) {
  const QByteArray text = editor->text().toUtf8();
  const int brace = static_cast<int>(text.lastIndexOf('}'));
  editor->SendScintilla(Sci::SCI_GOTOPOS, brace);
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::PrepareEnvironment(home);
  QApplication app(argc, argv);
  bench::NameApplication();
  std::printf("Editing assistance in the window, platform %s\n", qPrintable(QGuiApplication::platformName()));

  const QString corpus = bench::Corpus(QStringLiteral(STYLORA_CORPUS));
  if (corpus.isEmpty()) {
    std::printf("No corpus at %s\n", STYLORA_CORPUS);
    return 0;
  }
  QString sheet;
  for (int i = 0; i < 10; ++i) sheet += corpus;
  // A word found only at the end, in the last rule.
  sheet += QStringLiteral(".last-rule { content: \"Zebraquill\"; }\n");
  const QString file = home.filePath(QStringLiteral("corpus10.css"));
  {
    QFile f(file);
    if (f.open(QIODevice::WriteOnly)) f.write(sheet.toUtf8());
  }
  std::printf("the corpus ten times: %.1f MB, %lld lines\n", static_cast<double>(QFileInfo(file).size()) / (1 << 20),
              static_cast<long long>(sheet.count(QLatin1Char('\n'))));

  constexpr int kRuns = 9;
  // Ctrl+Space with the end on screen.
  {
    Window w(file);
    QsciScintilla* editor = w.window.EditorSource;
    CaretBeforeLastBrace(editor);
    editor->ensureCursorVisible();
    editor->viewport()->repaint();
    QAction* shortcut = w.window.Action("ActShowAutoComplete");
    std::vector<Sample> samples;
    for (int i = 0; i < kRuns; ++i) {
      samples.push_back(Time([&] { shortcut->trigger(); }));
      if (!w.window.InputAssist->ListShown()) std::printf("  the list did NOT open\n");
      editor->SendScintilla(Sci::SCI_AUTOCCANCEL);
    }
    Report("Ctrl+Space near the end, the end on screen", samples);
  }
  // Ctrl+Space cold: a fresh window each run, only the first screen coloured.
  {
    std::vector<Sample> samples;
    for (int i = 0; i < 5; ++i) {
      Window w(file);
      QsciScintilla* editor = w.window.EditorSource;
      CaretBeforeLastBrace(editor);
      QAction* shortcut = w.window.Action("ActShowAutoComplete");
      samples.push_back(Time([&] { shortcut->trigger(); }));
      if (!w.window.InputAssist->ListShown()) std::printf("  the list did NOT open\n");
      editor->SendScintilla(Sci::SCI_AUTOCCANCEL);
    }
    Report("Ctrl+Space near the end, cold after the load", samples);
  }
  // Find from the start of the sheet.
  {
    Window w(file);
    QsciScintilla* editor = w.window.EditorSource;
    w.window.cmdFindExecute();
    stylora::TfmFind* find = w.window.fmFind;
    find->edFind->setText(QStringLiteral("zebraquill"));
    for (const bool match_case : {false, true}) {
      find->chFindCase->setChecked(match_case);
      if (match_case) find->edFind->setText(QStringLiteral("Zebraquill"));
      std::vector<Sample> samples;
      for (int i = 0; i < kRuns; ++i) {
        editor->SendScintilla(Sci::SCI_GOTOPOS, 0);
        samples.push_back(Time([&] { find->btnFind->click(); }));
        if (editor->selectedText() != QStringLiteral("Zebraquill")) std::printf("  the word was NOT selected\n");
      }
      Report(match_case ? "Find of a word only at the end, case sensitive" : "Find of a word only at the end", samples);
    }
  }
  return 0;
}
