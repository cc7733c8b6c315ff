#include "w3upload.h"

#include <QtCore/QEventLoop>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <string>

#include "online/w3answer.h"
#include "text/proxy.h"

namespace stylora {

QNetworkProxy UploadProxy(const QUrl& address) {
  std::string host;
  int port = 0;
  GetProxyForProtocol(address.scheme().toLower().toStdString(), host, port);
  if (host.empty() || port == 0) return QNetworkProxy(QNetworkProxy::NoProxy);
  return QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromStdString(host), static_cast<quint16>(port));
}

TW3Upload::TW3Upload(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {
  timeout_.setSingleShot(true);
  connect(&timeout_, &QTimer::timeout, this, [this] { Fail(tr("no answer in time")); });
}

TW3Upload::~TW3Upload() {
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
  }
}

void TW3Upload::Start(const UploadRequest& request) {
  failure_.clear();
  max_answer_ = request.MaxAnswer;
  address_ = request.Address;
  manager_->setProxy(UploadProxy(request.Address));
  QNetworkRequest r(request.Address);
  r.setHeader(QNetworkRequest::ContentTypeHeader, request.ContentType);
  r.setRawHeader("Accept", QByteArray(kW3Accept.data(), static_cast<qsizetype>(kW3Accept.size())));
  r.setRawHeader("User-Agent", QByteArray(kW3UserAgent.data(), static_cast<qsizetype>(kW3UserAgent.size())));
  // A redirect would turn the upload into a GET of another page.
  r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  reply_ = manager_->post(r, request.Body);
  const auto too_large = [this](qint64 size) {
    if (size > max_answer_) Fail(tr("the answer is larger than %1 bytes").arg(max_answer_));
  };
  connect(reply_, &QNetworkReply::metaDataChanged, this, [this, too_large] {
    if (!reply_) return;
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) too_large(length.toLongLong());
  });
  connect(reply_, &QNetworkReply::downloadProgress, this,
          [too_large](qint64 received, qint64) { too_large(received); });
  connect(reply_, &QNetworkReply::finished, this, &TW3Upload::Done);
  timeout_.start(request.TimeoutMs);
}

void TW3Upload::Fail(const QString& why) {
  if (!reply_ || !failure_.isEmpty()) return;
  failure_ = why;
  reply_->abort();  // finishes the reply, which ends in Done
}

void TW3Upload::Done() {
  timeout_.stop();
  QNetworkReply* reply = reply_;
  if (!reply) return;
  reply_.clear();
  reply->deleteLater();
  UploadResult result;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A status the server answered with says more than the transfer error
  // Qt makes of it.
  if (!failure_.isEmpty()) {
    result.Failure = failure_;
  } else if (status != 0 && (status < 200 || status > 299)) {
    result.Failure = tr("the server answered with status %1").arg(status);
  } else if (reply->error() != QNetworkReply::NoError) {
    result.Failure = reply->errorString();
    result.Failure.replace(address_.toString(), address_.toString(QUrl::RemoveUserInfo));
  } else if (status < 200 || status > 299) {
    result.Failure = tr("the server answered with status %1").arg(status);
  } else {
    result.Answer = reply->readAll();
    if (result.Answer.size() > max_answer_) {
      result.Failure = tr("the answer is larger than %1 bytes").arg(max_answer_);
      result.Answer.clear();
    } else {
      result.Ok = true;
    }
  }
  emit Finished(result);
}

UploadResult PostAndWait(const UploadRequest& request) {
  TW3Upload upload;
  UploadResult result;
  QEventLoop loop;
  QObject::connect(&upload, &TW3Upload::Finished, &loop, [&](const UploadResult& r) {
    result = r;
    loop.quit();
  });
  upload.Start(request);
  if (upload.Running()) loop.exec();
  return result;
}

}  // namespace stylora
