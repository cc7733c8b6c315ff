// The progress dialog of the online validation: while it is up, the style
// sheet goes to the W3C CSS validation service in up to three attempts, each
// started by its timer 100 ms after the last, and the service's answer page is
// saved in the private temporary folder and handed to the web browser.
//
// The dialog is modal; it closes itself after the answer or after the third
// failed attempt, and its Cancel button ends the upload at once. Escape and
// the title bar do not close it: a key meant for another window must not
// drop the upload. The upload runs under the
// dialog's own event loop, so the windows keep painting meanwhile.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace stylora {

class TW3Upload;
class UiPrompter;
struct UploadResult;

struct W3ValidationJob {
  QByteArray Text;       // the sheet as UTF-8, lines ended by CR LF
  QString DocumentPath;  // of the active tab; empty for an untitled document
  QString CssValidator;  // base address of the CSS validation service
  QString MarkupValidator;
  int TimeoutMs = 30000;  // for each attempt
  QString TempFolder;     // with its trailing "/"
};

class TfmW3Validator : public QDialog {
  Q_OBJECT

 public:
  TfmW3Validator(const W3ValidationJob& job, UiPrompter& prompter, QWidget* parent = nullptr);

  int Attempts() const { return attempts_; }

  QLabel* MsgLabel;
  QLabel* Image1;
  QTimer* Timer;
  QPushButton* btnCancel;

 public slots:
  // Escape and the like: only the Cancel button ends the upload.
  void reject() override {}
  // The attempt under way is dropped, no other follows, nothing is reported.
  void Cancel();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormShow();
  void TimerTimer();
  void ExecValidator();
  void AttemptDone(const UploadResult& result);
  void Finish(int result);

  W3ValidationJob job_;
  UiPrompter& prompter_;
  TW3Upload* upload_;
  int attempts_ = 0;
  bool finished_ = false;
};

}  // namespace stylora
