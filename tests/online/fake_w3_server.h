// A stand-in for the validation service on 127.0.0.1: it records every
// request whole and answers each request, also on a connection kept alive, by
// the next step of its script (the last step repeats). Runs under the test's event loop.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

class FakeW3Server : public QTcpServer {
 public:
  enum class Kind {
    Answer,  // `status` with `body` and its Content-Length
    Silent,  // reads the request and never answers
    Stream,  // `status`, no Content-Length, `size` bytes, then closes
  };
  struct Step {
    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray body;
    qint64 size = 0;
  };

  QList<Step> Script{Step{}};
  QList<QByteArray> Requests;  // head and body, as received

  FakeW3Server() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) Serve(socket);
    });
  }
  bool Start() { return listen(QHostAddress::LocalHost); }
  QUrl Url(const QString& path = QStringLiteral("/css-validator/validator")) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
  }
  // Parts of a recorded request.
  static QByteArray Head(const QByteArray& request) { return request.left(request.indexOf("\r\n\r\n")); }
  static QByteArray Body(const QByteArray& request) { return request.mid(request.indexOf("\r\n\r\n") + 4); }
  static QByteArray Header(const QByteArray& request, const QByteArray& name) {
    for (const QByteArray& line : Head(request).split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) return line.mid(colon + 1).trimmed();
    }
    return {};
  }

 private:
  // Each request takes the next step, also on a connection kept alive.
  void Serve(QTcpSocket* socket) {
    auto* received = new QByteArray;
    connect(socket, &QTcpSocket::disconnected, socket, [socket, received] {
      delete received;
      socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
      received->append(socket->readAll());
      // A TLS handshake meets a plain HTTP answer, as from a misconfigured server.
      if (received->startsWith('\x16')) {
        socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
      }
      const qsizetype end = received->indexOf("\r\n\r\n");
      if (end < 0) return;
      const qsizetype length = Header(*received, "Content-Length").toLongLong();
      if (received->size() < end + 4 + length) return;
      Requests << received->left(end + 4 + length);
      received->remove(0, end + 4 + length);
      Reply(socket, Script.value(Requests.size() - 1, Script.last()));
    });
  }
  static void Reply(QTcpSocket* socket, const Step& step) {
    if (step.kind == Kind::Silent) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(step.status) + " Status\r\nContent-Type: text/html\r\n";
    if (step.kind == Kind::Answer) {
      socket->write(head + "Content-Length: " + QByteArray::number(step.body.size()) + "\r\n\r\n" + step.body);
      return;
    }
    socket->write(head + "Connection: close\r\n\r\n");
    const QByteArray chunk(64 * 1024, 'x');
    for (qint64 sent = 0; sent < step.size; sent += chunk.size()) socket->write(chunk);
    socket->disconnectFromHost();
  }
};
