// The highlighter in the window, timed as a user meets it: a large sheet
// from its load to the first screen drawn in colour, a keystroke in its
// middle, and "/*" typed on its first line. The sheet is the shared corpus
// concatenated ten times (about 9 MB), once as it is and once without its
// comments (there "/*" on the first line turns the whole rest into one), and
// a page wrapping the corpus ten times in style elements.
//
// Then the commands a user waits for on that sheet, Check at two levels,
// Re-Format and Compress, in the window and, side by side, by the command
// line as a whole process on the same file.
//
// Run it under a display (xvfb-run build-bench/bin/bench_window); without
// one it uses Qt's offscreen platform. Keys are real key events sent to the
// editor; "drawn" means the editor's viewport repainted synchronously. Every
// figure is given twice: the processor time of the program's thread, and the
// wall-clock time, which on a shared machine also holds the waits for a core;
// "styling" is the processor time the highlighter spent in it.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "highlighter.h"
#include "mainwindow.h"
#include "uiprompter.h"
#include "window_support.h"

namespace {

using stylora::TRuleLexer;
using stylora::TZuriveDuvoR;

double Ms(qint64 ns) { return static_cast<double>(ns) / 1e6; }

// Processor time of this thread and wall-clock time since the last Restart.
class Timer {
 public:
  Timer() { Restart(); }
  void Restart() {
    wall_.start();
    cpu_ = bench::CpuNs();
  }
  double CpuMs() const { return Ms(bench::CpuNs() - cpu_); }
  double WallMs() const { return Ms(wall_.nsecsElapsed()); }

 private:
  QElapsedTimer wall_;
  qint64 cpu_ = 0;
};

void Key(QWidget* target, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

struct Stats {
  long long lines, bytes, ns;
};
Stats Snapshot(TRuleLexer* lexer) {
  return {lexer->LinesTokenized(), lexer->BytesTokenized(), lexer->StylingNanoseconds()};
}
void Report(const char* what, const Timer& timer, const Stats& before, const Stats& after) {
  std::printf("  %-42s cpu %8.2f ms, wall %8.2f ms; styling %8.3f ms, %7lld lines, %9lld bytes tokenized\n", what,
              timer.CpuMs(), timer.WallMs(), Ms(after.ns - before.ns), after.lines - before.lines,
              after.bytes - before.bytes);
}

void Run(const char* title, const QString& file, bool type_comment) {
  bench::SilentPrompter prompter;
  TZuriveDuvoR window(prompter, QStringLiteral(STYLORA_DATA));
  window.show();
  QElapsedTimer wait;
  wait.start();
  while (!(window.windowHandle() && window.windowHandle()->isExposed()) && wait.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  QApplication::processEvents();
  QsciScintilla* editor = window.EditorSource;
  std::printf("%s: %s, %.1f MB\n", title, qPrintable(QFileInfo(file).fileName()),
              static_cast<double>(QFileInfo(file).size()) / (1 << 20));

  // The load: the Open command's work on the file, then the first paint.
  Timer timer;
  window.Openfile(file);
  const double loaded_cpu = timer.CpuMs(), loaded_wall = timer.WallMs();
  TRuleLexer* lexer = window.Highlighters->Lexer(editor);
  editor->viewport()->repaint();
  const int lines = editor->lines();
  const int visible_end = static_cast<int>(editor->SendScintilla(
      QsciScintillaBase::SCI_POSITIONFROMLINE, editor->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE) +
                                                   editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN)));
  const bool coloured = editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED) >= visible_end;
  std::printf("  %d lines; the first screen %s coloured\n", lines, coloured ? "is" : "is NOT");
  Report("load to the first screen drawn in colour", timer, Stats{0, 0, 0}, Snapshot(lexer));
  std::printf("  %-42s cpu %8.2f ms, wall %8.2f ms\n", "  of which reading, decoding, setting text", loaded_cpu,
              loaded_wall);

  // Keystrokes in the middle, each followed by the repaint it causes.
  const int middle = lines / 2;
  editor->setCursorPosition(middle, 0);
  editor->ensureLineVisible(middle);
  editor->viewport()->repaint();
  std::vector<double> cpu, wall, styling;
  const Stats before_keys = Snapshot(lexer);
  for (int i = 0; i < 40; ++i) {
    const Stats s0 = Snapshot(lexer);
    timer.Restart();
    Key(editor, Qt::Key_X, QStringLiteral("x"));
    editor->viewport()->repaint();
    cpu.push_back(timer.CpuMs());
    wall.push_back(timer.WallMs());
    styling.push_back(Ms(Snapshot(lexer).ns - s0.ns));
  }
  const Stats after_keys = Snapshot(lexer);
  std::printf("  %-42s cpu %8.2f ms, wall %8.2f ms; styling %8.3f ms; medians of 40\n",
              "a keystroke in the middle, drawn", bench::Median(cpu), bench::Median(wall), bench::Median(styling));
  std::printf("  %-42s cpu %8.2f ms, wall %8.2f ms; styling %8.3f ms; %lld lines tokenized in all 40\n",
              "  the slowest of them", *std::max_element(cpu.begin(), cpu.end()),
              *std::max_element(wall.begin(), wall.end()), *std::max_element(styling.begin(), styling.end()),
              after_keys.lines - before_keys.lines);

  if (type_comment) {
    editor->setCursorPosition(0, 0);
    editor->ensureLineVisible(0);
    editor->viewport()->repaint();
    Stats s0 = Snapshot(lexer);
    timer.Restart();
    Key(editor, Qt::Key_Slash, QStringLiteral("/"));
    editor->viewport()->repaint();
    Key(editor, Qt::Key_Asterisk, QStringLiteral("*"));
    editor->viewport()->repaint();
    Report("\"/*\" typed on the first line, drawn", timer, s0, Snapshot(lexer));
    s0 = Snapshot(lexer);
    timer.Restart();
    Key(editor, Qt::Key_PageDown, QString());
    editor->viewport()->repaint();
    Report("then one page down, drawn", timer, s0, Snapshot(lexer));
    s0 = Snapshot(lexer);
    timer.Restart();
    editor->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    editor->viewport()->repaint();
    Report("then the end of the sheet, drawn", timer, s0, Snapshot(lexer));
  }
  editor->setModified(false);
  window.close();
}

// The median of three runs of a window command, up to the window drawn again.
template <typename Command>
double WindowMs(TZuriveDuvoR& window, Command command) {
  std::vector<double> wall;
  for (int i = 0; i < 3; ++i) {
    Timer timer;
    command();
    window.repaint();
    QApplication::processEvents();
    wall.push_back(timer.WallMs());
  }
  return bench::Median(wall);
}

// The text without its top-level at-rules (a comment-free text): the classic
// levels stop at the first of them, and without them they report every rule.
QString WithoutAtRules(const QString& text) {
  QString out;
  out.reserve(text.size());
  int depth = 0;
  bool skipping = false;
  for (const QChar c : text) {
    if (depth == 0 && !skipping && c == QLatin1Char('@')) skipping = true;
    if (!skipping) out += c;
    if (c == QLatin1Char('{')) ++depth;
    if (c == QLatin1Char('}') && depth > 0) --depth;
    if (skipping && depth == 0 && (c == QLatin1Char('}') || c == QLatin1Char(';'))) skipping = false;
  }
  return out;
}

void RunCommands(const QString& file, const QString& level) {
  bench::SilentPrompter prompter;
  // The program's own folder: the engine and the definitions lie beside it.
  TZuriveDuvoR window(prompter, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
  window.show();
  QApplication::processEvents();
  window.Openfile(file);
  std::printf("commands on %s, %.1f MB: median wall time of 3, window against the command line\n",
              qPrintable(QFileInfo(file).fileName()), static_cast<double>(QFileInfo(file).size()) / (1 << 20));
  const auto line = [](const QString& what, double in_window, double cli) {
    std::printf("  %-46s window %8.1f ms, command line %8.1f ms, ratio %.2f\n", qPrintable(what), in_window, cli,
                in_window / cli);
  };
  window.Stored.CssSpec = level;
  const double in_window = WindowMs(window, [&window] { window.CmdValidateExecute(); });
  line(QStringLiteral("Check, ") + level + QStringLiteral(", %1 results").arg(window.ResultsList->rowCount()),
       in_window, bench::CliMs({QStringLiteral("check"), QStringLiteral("--spec"), level, file}));
  window.editorTabs->setCurrentIndex(TZuriveDuvoR::kInputPage);
  line(QStringLiteral("Re-Format"), WindowMs(window, [&window] { window.CmdFormatExecute(); }),
       bench::CliMs({QStringLiteral("format"), QStringLiteral("-o"), QStringLiteral("/dev/null"), file}));
  line(QStringLiteral("Compress"), WindowMs(window, [&window] { window.cmdCompressExecute(); }),
       bench::CliMs({QStringLiteral("compress"), QStringLiteral("-o"), QStringLiteral("/dev/null"), file}));
  window.EditorSource->setModified(false);
  window.EditorResult->setModified(false);
  window.close();
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::PrepareEnvironment(home);
  QApplication app(argc, argv);
  bench::NameApplication();
  std::printf("Highlighting in the window, platform %s\n", qPrintable(QGuiApplication::platformName()));

  const QString corpus = bench::Corpus(QStringLiteral(STYLORA_CORPUS));
  QString plain = corpus;
  plain.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
  QString sheet, bare, page = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n");
  for (int i = 0; i < 10; ++i) {
    sheet += corpus;
    bare += plain;
    page += QStringLiteral("<style type=\"text/css\">\n") + corpus + QStringLiteral("</style>\n");
  }
  page += QStringLiteral("</head>\n<body><p>The corpus.</p></body>\n</html>\n");
  const auto write = [&home](const QString& name, const QString& text) {
    QFile f(home.filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
    return f.fileName();
  };
  // "commands" as the argument runs the commands only.
  const bool commands_only = argc > 1 && QByteArray(argv[1]) == "commands";
  const QString sheet_file = write(QStringLiteral("corpus10.css"), sheet);
  if (!commands_only) {
    Run("the corpus ten times", sheet_file, true);
    Run("the same without comments", write(QStringLiteral("corpus10-bare.css"), bare), true);
    Run("a page, the corpus ten times in style elements", write(QStringLiteral("corpus10.html"), page), true);
  }
  RunCommands(sheet_file, QStringLiteral("CSS Current"));
  RunCommands(write(QStringLiteral("corpus10-rules.css"), WithoutAtRules(bare)), QStringLiteral("CSS General"));
  return 0;
}
