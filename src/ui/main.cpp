// The program's start: the named semaphore, the application title, the main
// window, the message loop.

#include <QtCore/QSystemSemaphore>
#include <QtWidgets/QApplication>

#include "cssformat.h"
#include "icons.h"
#include "mainwindow.h"
#include "text/textfiles.h"
#include "uiprompter.h"

int main(int argc, char** argv) {
  // The engine takes its browser target from this variable; the window sets
  // it from its own choice, whatever the shell it was started from says.
  qunsetenv(CSSFORMAT_TARGET_VARIABLE);
  // Another copy may hold it too; nothing looks at the result.
  QSystemSemaphore named(QStringLiteral("Stylora"), 1, QSystemSemaphore::Open);

  QApplication app(argc, argv);
  stylora::RemoveStaleTempFiles();  // of runs that crashed or were killed
  QApplication::setOrganizationName(QStringLiteral("Veldmark"));
  // No display name: the platform would append it to every window caption.
  QApplication::setApplicationName(QStringLiteral("Stylora"));
  QApplication::setWindowIcon(stylora::ProgramIcon());
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

  stylora::QtPrompter prompter;
  stylora::TZuriveDuvoR window(prompter, QApplication::applicationDirPath() + QLatin1Char('/'));
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  window.CommandLine = arguments;
  window.show();
  return QApplication::exec();
}
