// Minified sheets in the window: a sheet that is one long line, opened,
// drawn and typed in, and the one-line Output that Compress shows.
//
// The sheets are the shared corpus eight times, without comments, each copy
// in a media block of its own, compressed by the command line (one line of
// about 5.4 MB), and the same cut after the first whole rule past 1.2 MB (the
// size of a framework's dist sheet).
// For each: the time from the Open command to the first screen drawn, then
// 20 letters at the start, in the middle and at the end of the line, each
// sent as a real key press and release and followed by everything the window
// does for it (the completion request without its delay, the repaint).
// A long line is shown split by breaks only the editor holds: the count of
// lines is of the screen's. Last, Compress of that sheet in the window, up to
// the Output drawn, against the command line's compress of the same file as a whole
// process.
//
// Run it under a display (xvfb-run build/bin/bench_longline); without one it
// uses Qt's offscreen platform. The argument "small" runs the 1.2 MB sheet
// only, "compress" the Compress only. Figures are wall-clock medians; the
// processor time of the program's thread is given beside them.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "highlighter.h"
#include "inputassist.h"
#include "mainwindow.h"
#include "window_support.h"

namespace {

using stylora::TZuriveDuvoR;
using Sci = QsciScintillaBase;

struct Sample {
  double cpu_ms, wall_ms;
};

// The processor time the Input's highlighter has spent styling so far.
double StylingMs(TZuriveDuvoR& window) {
  const stylora::TRuleLexer* lexer = window.Highlighters->Lexer(window.EditorSource);
  return lexer != nullptr ? static_cast<double>(lexer->StylingNanoseconds()) / 1e6 : 0.0;
}

class Timer {
 public:
  Timer() : cpu_(bench::CpuNs()) { wall_.start(); }
  Sample Read() const {
    return {static_cast<double>(bench::CpuNs() - cpu_) / 1e6, static_cast<double>(wall_.nsecsElapsed()) / 1e6};
  }

 private:
  QElapsedTimer wall_;
  qint64 cpu_;
};

// One keystroke and all it causes, up to the editor drawn again.
Sample Keystroke(TZuriveDuvoR& window, int key, const QString& text) {
  const Timer timer;
  bench::PressKey(window, key, Qt::NoModifier, text);
  return timer.Read();
}

void TypeAt(TZuriveDuvoR& window, const char* where, long position) {
  QsciScintilla* editor = window.EditorSource;
  editor->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position));
  QApplication::processEvents();
  editor->viewport()->repaint();
  std::vector<double> cpu, wall, styling;
  for (int i = 0; i < 20; ++i) {
    const double styled = StylingMs(window);
    const Sample s = Keystroke(window, Qt::Key_A + i % 26, QString(QLatin1Char(static_cast<char>('a' + i % 26))));
    cpu.push_back(s.cpu_ms);
    wall.push_back(s.wall_ms);
    styling.push_back(StylingMs(window) - styled);
  }
  std::printf("  20 letters %-10s a letter: wall %8.2f ms (slowest %8.2f ms), cpu %8.2f ms, of it styling %7.2f ms\n",
              where, bench::Median(wall), *std::max_element(wall.begin(), wall.end()), bench::Median(cpu), bench::Median(styling));
}

void OpenAndType(const QString& file) {
  bench::SilentPrompter prompter;
  TZuriveDuvoR window(prompter, QStringLiteral(STYLORA_DATA));
  bench::ShowAndWait(window);
  QApplication::processEvents();
  window.InputAssist->RequestDelay = 0;
  std::printf("%s, %.2f MB\n", qPrintable(QFileInfo(file).fileName()),
              static_cast<double>(QFileInfo(file).size()) / (1 << 20));
  QsciScintilla* editor = window.EditorSource;

  const Timer open;
  window.Openfile(file);
  const Sample loaded = open.Read();
  QApplication::processEvents();
  editor->viewport()->repaint();
  const Sample painted = open.Read();
  std::printf(
      "  %d line(s); open to the first screen drawn: wall %8.1f ms, cpu %8.1f ms (of it Open %.1f ms, styling %.1f "
      "ms)\n",
      editor->lines(), painted.wall_ms, painted.cpu_ms, loaded.wall_ms, StylingMs(window));

  editor->setFocus();
  QApplication::processEvents();
  const long length = editor->SendScintilla(Sci::SCI_GETLENGTH);
  TypeAt(window, "at start", 0);
  TypeAt(window, "in middle", length / 2);
  TypeAt(window, "at end", editor->SendScintilla(Sci::SCI_GETLENGTH));
  editor->setModified(false);
  window.close();
}

void CompressInWindow(const QString& file) {
  bench::SilentPrompter prompter;
  // The program's own folder: the engine and the definitions lie beside it.
  TZuriveDuvoR window(prompter, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
  bench::ShowAndWait(window);
  QApplication::processEvents();
  window.Openfile(file);
  QApplication::processEvents();
  std::vector<double> wall;
  for (int i = 0; i < 3; ++i) {
    window.editorTabs->setCurrentIndex(TZuriveDuvoR::kInputPage);
    QApplication::processEvents();
    const Timer timer;
    window.cmdCompressExecute();
    QApplication::processEvents();
    window.EditorResult->viewport()->repaint();
    wall.push_back(timer.Read().wall_ms);
  }
  const double cli = bench::CliMs({QStringLiteral("compress"), QStringLiteral("-o"), QStringLiteral("/dev/null"), file});
  std::printf(
      "Compress of %s (%.1f MB) to a one-line Output of %.2f MB shown as %d line(s), median of 3 up to the Output "
      "drawn:\n",
      qPrintable(QFileInfo(file).fileName()), static_cast<double>(QFileInfo(file).size()) / (1 << 20),
      static_cast<double>(window.EditorResult->SendScintilla(Sci::SCI_GETLENGTH)) / (1 << 20), window.EditorResult->lines());
  std::printf("  window %8.1f ms, command line %8.1f ms, ratio %.2f\n", bench::Median(wall), cli, bench::Median(wall) / cli);
  window.EditorSource->setModified(false);
  window.EditorResult->setModified(false);
  window.close();
}

// `text` (media blocks of rules) up to the end of the first rule that ends
// past `size` bytes, with its media block closed.
QByteArray CutAfter(const QByteArray& text, qsizetype size) {
  int depth = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && depth > 0 && --depth <= 1 && i >= size) return text.left(i + 1) + QByteArray(depth, '}');
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  QTemporaryDir home;
  bench::PrepareEnvironment(home);
  QApplication app(argc, argv);
  bench::NameApplication();
  std::printf("Long one-line sheets in the window, platform %s\n", qPrintable(QGuiApplication::platformName()));

  // Compress keeps "/*!" comments with their line breaks and merges rules
  // that repeat: the corpus goes without comments, each copy in a media
  // block of its own.
  QString corpus = bench::Corpus(QStringLiteral(STYLORA_CORPUS));
  corpus.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
  corpus.remove(QStringLiteral("@charset \"UTF-8\";"));
  QString sheet;
  for (int i = 1; i <= 8; ++i) sheet += QStringLiteral("@media (min-width:%1px){\n").arg(i) + corpus + QStringLiteral("}\n");
  const QString sheet_file = home.filePath(QStringLiteral("corpus8.css"));
  const QString min_file = home.filePath(QStringLiteral("corpus8.min.css"));
  {
    QFile f(sheet_file);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(sheet.toUtf8());
  }
  QProcess cli;
  cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/stylora-cli"),
            {QStringLiteral("compress"), QStringLiteral("-o"), min_file, sheet_file});
  if (!cli.waitForFinished(-1) || cli.exitCode() != 0) {
    std::fprintf(stderr, "compress failed: %s\n", cli.readAllStandardError().constData());
    return 1;
  }
  QByteArray one_line = bench::ReadAll(min_file);
  while (one_line.endsWith('\n') || one_line.endsWith('\r')) one_line.chop(1);
  const QString small_file = home.filePath(QStringLiteral("corpus-1.2MB.min.css"));
  {
    QFile f(small_file);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(CutAfter(one_line, 1200 * 1000) + '\n');
  }

  // "small" as the argument: the 1.2 MB sheet only; "compress": Compress only.
  const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
  if (only != "compress") OpenAndType(small_file);
  if (only.isEmpty()) OpenAndType(min_file);
  if (only != "small") CompressInWindow(sheet_file);
  return 0;
}
