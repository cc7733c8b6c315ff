// What the two window suites share: before every test function a cleared
// settings file, a fresh scripted prompter and an empty temporary folder;
// after it the window closed without questions, and a failure when the
// window asked a question or opened a file dialog the test had not scripted.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <memory>

#include "fake_prompter.h"
#include "mainwindow.h"

class WindowFixture : public QObject {
  Q_OBJECT

 protected:
  // Builds and shows the window; `program_folder` (with its trailing "/")
  // holds Templates/, help/, cssdefs/ and the engine, `args` are the
  // arguments after the program's name.
  stylora::TZuriveDuvoR& StartWindow(const QString& program_folder, const QStringList& args);
  // A path inside the test function's temporary folder.
  QString File(const QString& name) const;

  FakePrompter prompter_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<stylora::TZuriveDuvoR> window_;

 private slots:
  // QtTest runs these around every test function of a derived suite.
  void init();
  void cleanup();
};
