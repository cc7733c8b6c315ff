// What the window benchmarks share: a prompter that answers nothing, the
// shared corpus read as one text, and the processor time of this thread.
#pragma once

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "inputassist.h"
#include "mainwindow.h"
#include "uiprompter.h"

namespace bench {

// Answers nothing: the measured steps ask no questions.
class SilentPrompter : public stylora::UiPrompter {
 public:
  void ShowMessage(const std::string& text, stylora::MessageIcon) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
  }
  stylora::Answer AskYesNoCancel(const QString&) override { return stylora::Answer::No; }
  QString OpenFileName(const stylora::FileDialogRequest&) override { return QString(); }
  QString SaveFileName(const stylora::FileDialogRequest&) override { return QString(); }
  bool Confirm(const QString&, const QString&) override { return false; }
  bool OpenUrl(const QUrl&) override { return true; }
  // The level chooser is taken as it comes: the level stored is checked.
  int RunDialog(QDialog&) override { return QDialog::Accepted; }
};

// Before the application object: Qt's offscreen platform when there is no
// display, and the settings kept in `home`, so the user's own stay untouched.
inline void PrepareEnvironment(const QTemporaryDir& home) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
}

// After it: the names the settings file is found by.
inline void NameApplication() {
  QApplication::setOrganizationName(QStringLiteral("Veldmark"));
  QApplication::setApplicationName(QStringLiteral("Stylora"));
}

inline QByteArray ReadAll(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every sheet of `folder`, in name order, each followed by a line break.
inline QString Corpus(const QString& folder) {
  QString all;
  const QDir dir(folder);
  for (const QString& name : dir.entryList({QStringLiteral("*.css")}, QDir::Files, QDir::Name))
    all += QString::fromUtf8(ReadAll(dir.filePath(name))) + QLatin1Char('\n');
  return all;
}

// The middle value of `v` (0 when it is empty).
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The median wall-clock time, in milliseconds, of three whole runs of the
// command line beside the benchmark.
inline double CliMs(const QStringList& args) {
  const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/stylora-cli");
  std::vector<double> wall;
  for (int i = 0; i < 3; ++i) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(cli, args);
    process.waitForFinished(-1);
    wall.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  return Median(std::move(wall));
}

// The corpus of `folder` `times` over, written to `name` in `home`: the
// large sheet the window benchmarks type in. Empty when it cannot be written.
inline QString WriteCorpusTimes(const QTemporaryDir& home, const QString& folder, int times, const QString& name) {
  const QString corpus = Corpus(folder);
  QString sheet;
  for (int i = 0; i < times; ++i) sheet += corpus;
  QFile file(home.filePath(name));
  if (!file.open(QIODevice::WriteOnly) || file.write(sheet.toUtf8()) < 0) return QString();
  return file.fileName();
}

// Shows the window and waits, five seconds at most, until it is on the screen.
inline void ShowAndWait(QWidget& window) {
  window.show();
  QElapsedTimer wait;
  wait.start();
  while (!(window.windowHandle() && window.windowHandle()->isExposed()) && wait.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// One key pressed and released in the Input, and all it causes up to the
// editor drawn again (the completion request runs on a zero timer: the
// next turns of the event loop take it).
inline void PressKey(stylora::TZuriveDuvoR& window, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QsciScintilla* editor = window.EditorSource;
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(editor, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(editor, &release);
  for (int i = 0; i < 3 || window.InputAssist->RequestPending(); ++i) QApplication::processEvents();
  editor->viewport()->repaint();
}

inline qint64 CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace bench
