/*
 * Gives window tests a clean start and a checked end: init() empties the stored settings before
 * StartWindow() builds the window on the shared prompter_, and cleanup() closes it and fails on
 * unscripted questions.
 */
#include "window_fixture.h"

#include <Qsci/qsciscintilla.h>

#include <QtCore/QSettings>
#include <QtTest/QtTest>

stylora::TZuriveDuvoR& WindowFixture::StartWindow(const QString& program_folder, const QStringList& args) {
  window_ = std::make_unique<stylora::TZuriveDuvoR>(prompter_, program_folder);
  window_->CommandLine = args;
  window_->show();
  return *window_;
}

QString WindowFixture::File(const QString& name) const { return dir_->filePath(name); }

void WindowFixture::init() {
  QSettings settings(QStringLiteral("Veldmark"), QStringLiteral("Stylora"));
  settings.clear();
  settings.sync();
  prompter_ = FakePrompter();
  dir_ = std::make_unique<QTemporaryDir>();
}

void WindowFixture::cleanup() {
  if (window_) {
    // Unmodified documents: closing asks nothing the test would have to answer.
    window_->EditorSource->setModified(false);
    window_->EditorResult->setModified(false);
    window_->close();
  }
  window_.reset();
  // QVERIFY2 returns from the function on failure, so it stands last, after the window is gone.
  QVERIFY2(prompter_.Unexpected.isEmpty(), qPrintable(prompter_.Unexpected.join(QStringLiteral("; "))));
}
