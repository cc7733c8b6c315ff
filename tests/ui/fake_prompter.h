// A prompter that answers from a script and records what the window asked,
// so no test ever waits for a screen. A question nobody scripted is answered
// Cancel and kept in `Unexpected`.
#pragma once

#include <QtWidgets/QDialog>

#include <functional>

#include "uiprompter.h"

class FakePrompter : public stylora::UiPrompter {
 public:
  struct Message {
    QString Text;
    stylora::MessageIcon Icon;
  };
  QList<Message> Messages;
  QStringList Questions;
  QList<stylora::Answer> Answers;
  QStringList Unexpected;
  QList<stylora::FileDialogRequest> OpenRequests, SaveRequests;
  QStringList OpenAnswers, SaveAnswers;
  QList<QUrl> Urls;
  QStringList Dialogs;
  std::function<int(QDialog&)> OnDialog;

  void ShowMessage(const std::string& text, stylora::MessageIcon icon) override {
    Messages << Message{QString::fromStdString(text), icon};
  }
  stylora::Answer AskYesNoCancel(const QString& text) override {
    Questions << text;
    if (Answers.isEmpty()) {
      Unexpected << text;
      return stylora::Answer::Cancel;
    }
    return Answers.takeFirst();
  }
  QString OpenFileName(const stylora::FileDialogRequest& request) override {
    OpenRequests << request;
    if (OpenAnswers.isEmpty()) {
      Unexpected << QStringLiteral("open dialog");
      return {};
    }
    return OpenAnswers.takeFirst();
  }
  QString SaveFileName(const stylora::FileDialogRequest& request) override {
    SaveRequests << request;
    if (SaveAnswers.isEmpty()) {
      Unexpected << QStringLiteral("save dialog");
      return {};
    }
    return SaveAnswers.takeFirst();
  }
  // Scripted answers of Confirm: true for its accept button.
  QList<bool> Confirms;
  bool Confirm(const QString& text, const QString& accept) override {
    Questions << text + QStringLiteral(" [") + accept + QStringLiteral("]");
    if (Confirms.isEmpty()) {
      Unexpected << text;
      return false;
    }
    return Confirms.takeFirst();
  }
  // False makes every browser fail to start.
  bool BrowserStarts = true;
  bool OpenUrl(const QUrl& url) override {
    Urls << url;
    return BrowserStarts;
  }
  int RunDialog(QDialog& dialog) override {
    Dialogs << dialog.objectName();
    return OnDialog ? OnDialog(dialog) : QDialog::Rejected;
  }
};
