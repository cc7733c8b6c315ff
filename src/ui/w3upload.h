// One POST of a prepared form to the validation service over QtNetwork: the
// request's fixed Accept and User-Agent values, the proxy of the address's own
// scheme, a time-out for the whole attempt and a bound on the answer's size.
//
// The attempt runs under whatever event loop is running (a modal dialog's, or
// the local loop of PostAndWait), so the windows keep painting meanwhile. TLS
// errors fail the attempt; they are never ignored.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkProxy>

class QNetworkAccessManager;
class QNetworkReply;

namespace stylora {

struct UploadRequest {
  QUrl Address;
  QByteArray ContentType;  // with the body's boundary
  QByteArray Body;
  int TimeoutMs = 30000;
  qint64 MaxAnswer = qint64{16} << 20;
};

struct UploadResult {
  // A 2xx answer, complete, in time and within the bound.
  bool Ok = false;
  QByteArray Answer;
  // Why an attempt failed, for a person to read; never holds credentials
  // (the proxy gets none, and the address is shown without its user part).
  QString Failure;
};

// The proxy the upload to `address` goes through: the system's proxy for the
// address's scheme, or none.
QNetworkProxy UploadProxy(const QUrl& address);

class TW3Upload : public QObject {
  Q_OBJECT

 public:
  explicit TW3Upload(QObject* parent = nullptr);
  ~TW3Upload() override;

  // Starts one attempt; Finished follows exactly once, also on failure.
  void Start(const UploadRequest& request);
  bool Running() const { return !reply_.isNull(); }

 signals:
  void Finished(const stylora::UploadResult& result);

 private:
  void Fail(const QString& why);
  void Done();

  QNetworkAccessManager* manager_;
  QPointer<QNetworkReply> reply_;
  QTimer timeout_;
  QUrl address_;
  qint64 max_answer_ = 0;
  QString failure_;
};

// One attempt, waited for in a local event loop.
UploadResult PostAndWait(const UploadRequest& request);

}  // namespace stylora
