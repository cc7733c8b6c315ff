#include "frmW3Validator.h"

#include <Qsci/qsciscintilla.h>

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <cstdio>
#include <exception>
#include <string>

#include "icons.h"
#include "mainwindow.h"
#include "messages.h"
#include "online/multipart.h"
#include "online/w3answer.h"
#include "text/textfiles.h"
#include "uiprompter.h"
#include "w3upload.h"

namespace stylora {

TfmW3Validator::TfmW3Validator(const W3ValidationJob& job, UiPrompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint),
      job_(job),
      prompter_(prompter),
      upload_(new TW3Upload(this)) {
  setObjectName(QStringLiteral("TfmW3Validator"));
  setWindowTitle(QString::fromLatin1(msg::kW3Connecting));
  setModal(true);
  Image1 = new QLabel;
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(CommandIcon("", "w3c").pixmap(32, 32));
  Image1->setFixedSize(32, 32);
  MsgLabel = new QLabel(QString::fromLatin1(msg::kW3ConnectingTo));
  MsgLabel->setObjectName(QStringLiteral("MsgLabel"));
  btnCancel = new QPushButton(tr("Cancel"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  connect(btnCancel, &QPushButton::clicked, this, &TfmW3Validator::Cancel);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  layout->addWidget(Image1, 0, Qt::AlignTop);
  layout->addWidget(MsgLabel, 1);
  layout->addWidget(btnCancel, 0, Qt::AlignBottom);
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(100);
  Timer->setSingleShot(true);
  connect(Timer, &QTimer::timeout, this, &TfmW3Validator::TimerTimer);
  connect(upload_, &TW3Upload::Finished, this, &TfmW3Validator::AttemptDone);
}

void TfmW3Validator::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TfmW3Validator::closeEvent(QCloseEvent* event) {
  if (finished_) {
    QDialog::closeEvent(event);
  } else {
    event->ignore();
  }
}

void TfmW3Validator::FormShow() {
  attempts_ = 0;
  finished_ = false;
  // The label's text carries "\r\n"; a QLabel breaks only at "\n".
  MsgLabel->setText(QString::fromLatin1(msg::kW3ConnectingTo).arg(QStringLiteral("CSS")).remove(QLatin1Char('\r')));
  adjustSize();
  if (const QScreen* screen = this->screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  Timer->start();
}

void TfmW3Validator::TimerTimer() {
  ++attempts_;
  Timer->stop();
  ExecValidator();
}

void TfmW3Validator::ExecValidator() {
  UploadRequest request;
  bool ready = false;
  // Without the private folder there is nowhere safe for the copy: the
  // attempt fails as one whose file part cannot be read.
  if (!job_.TempFolder.isEmpty()) {
    const std::string source = job_.TempFolder.toStdString() + std::string(kW3UploadName);
    WriteFileText(std::string_view(job_.Text.constData(), static_cast<size_t>(job_.Text.size())), source);
    try {
      TMsMultiPartFormDataStream stream;
      stream.AddField("submit", "Check");
      stream.AddField("usermedium", "all");
      stream.AddFile("file", source, "text/css");
      stream.CloseParts();
      request.Address = QUrl(job_.CssValidator + QLatin1String(kW3UploadPath.data(), kW3UploadPath.size()));
      request.ContentType = QByteArray::fromStdString(stream.requestContentType());
      request.Body = QByteArray::fromStdString(stream.Bytes());
      request.TimeoutMs = job_.TimeoutMs;
      ready = request.Address.isValid();
    } catch (const std::exception&) {
    }
    // The body is in memory: the copy on disk has served its purpose.
    std::remove(source.c_str());
  }
  if (!ready) {
    AttemptDone(UploadResult{});
    return;
  }
  if (upload_ != nullptr) upload_->Start(request);
}

void TfmW3Validator::Cancel() {
  if (finished_) return;
  Timer->stop();
  // The reply is aborted with the upload object; nothing is reported after.
  upload_->disconnect(this);
  delete upload_;
  upload_ = nullptr;
  Finish(QDialog::Rejected);
}

void TfmW3Validator::AttemptDone(const UploadResult& result) {
  if (!result.Ok) {
    // Where it went and why it failed, so that a wrong address or a dead
    // service can be told apart.
    const QString address = QUrl(job_.CssValidator).toString(QUrl::RemoveUserInfo);
    const QString cause = result.Failure.isEmpty() ? tr("the request could not be prepared") : result.Failure;
    prompter_.ShowMessage(
        (QString::fromLatin1(msg::kSiteUnreachable) + QStringLiteral("\r\n\r\n%1: %2").arg(address, cause))
            .toStdString(),
        MessageIcon::Error);
  }
  if (!result.Answer.isEmpty()) {
    const std::string answer_file = job_.TempFolder.toStdString() + std::string(kW3AnswerName);
    const std::string page = RewriteAnswer(result.Answer.toStdString(),
                                           AnswerReplacement(job_.DocumentPath.toStdString()),
                                           job_.MarkupValidator.toStdString());
    WriteFileText(page, answer_file);
    OpenInBrowser(prompter_, QUrl::fromLocalFile(QString::fromStdString(answer_file)));
    Finish(QDialog::Accepted);
  } else if (attempts_ > 2) {
    Finish(QDialog::Rejected);
  } else {
    Timer->start();
  }
}

void TfmW3Validator::Finish(int result) {
  finished_ = true;
  done(result);
}

void TZuriveDuvoR::cmdW3CValidateExecute() {
  if (!GetEditor()->isEnabled()) {
    prompter_.ShowMessage(msg::kNoFileToValidate, MessageIcon::Information);
    return;
  }
  if (GetFileExtension().toLower() != QLatin1String(".css")) {
    prompter_.ShowMessage(msg::kValidateOnlyCss, MessageIcon::Information);
    return;
  }
  const int page = editorTabs->currentIndex();
  W3ValidationJob job;
  // UTF-8, as the editor holds it: nothing the user typed reaches the
  // service as "?".
  job.Text = DocumentText(page).toUtf8();
  job.DocumentPath = page == kInputPage ? InputFileName : OutputFileName;
  job.CssValidator = Sites.CssValidator;
  job.MarkupValidator = Sites.MarkupValidator;
  job.TimeoutMs = Sites.ValidatorTimeout;
  job.TempFolder = QString::fromStdString(GetTempFolder());
  TfmW3Validator dialog(job, prompter_, this);
  prompter_.RunDialog(dialog);
}

}  // namespace stylora
