// The upload over QtNetwork against a local stand-in for the service: the
// request as it goes out, the failures that end an attempt, and the proxy of
// the address's scheme. Nothing here reaches the real service.
#include <QtTest/QtTest>

#include <cstdlib>
#include <sstream>

#include "fake_w3_server.h"
#include "online/multipart.h"
#include "w3upload.h"

using stylora::PostAndWait;
using stylora::UploadRequest;
using stylora::UploadResult;

namespace {

UploadRequest FormTo(const QUrl& address) {
  stylora::TMsMultiPartFormDataStream stream;
  stream.AddField("submit", "Check");
  stream.AddField("usermedium", "all");
  std::istringstream sheet("p { content: \"\xC4\x8D\" }\r\n");
  stream.AddFileStream("file", "/tmp/w3test.css", sheet, "text/css");
  stream.CloseParts();
  UploadRequest r;
  r.Address = address;
  r.ContentType = QByteArray::fromStdString(stream.requestContentType());
  r.Body = QByteArray::fromStdString(stream.Bytes());
  r.TimeoutMs = 2000;
  return r;
}

void NoProxyVariables() {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) ::unsetenv(name);
}

}  // namespace

class UploadTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { NoProxyVariables(); }

  void requestAsItGoesOut() {
    FakeW3Server server;
    QVERIFY(server.Start());
    server.Script = {{FakeW3Server::Kind::Answer, 200, "<html>answer</html>"}};
    const UploadRequest request = FormTo(server.Url());
    const UploadResult result = PostAndWait(request);
    QVERIFY2(result.Ok, qPrintable(result.Failure));
    QCOMPARE(result.Answer, QByteArray("<html>answer</html>"));
    QCOMPARE(server.Requests.size(), 1);
    const QByteArray& sent = server.Requests[0];
    QVERIFY2(sent.startsWith("POST /css-validator/validator HTTP/1.1\r\n"), sent.left(60).constData());
    QCOMPARE(FakeW3Server::Header(sent, "Content-Type"), request.ContentType);
    QVERIFY(request.ContentType.startsWith("multipart/form-data; boundary=---------------------------"));
    QCOMPARE(FakeW3Server::Header(sent, "Accept"), QByteArray("text/html, */*"));
    QCOMPARE(FakeW3Server::Header(sent, "User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    QCOMPARE(FakeW3Server::Body(sent), request.Body);
  }

  void outcomes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("answer");
    using K = FakeW3Server::Kind;
    const QByteArray bound(1024, 'a');
    QTest::newRow("answer at the bound") << int(K::Answer) << 200 << bound << qint64(0) << true << bound;
    QTest::newRow("empty answer") << int(K::Answer) << 200 << QByteArray() << qint64(0) << true << QByteArray();
    QTest::newRow("declared length over the bound")
        << int(K::Answer) << 200 << QByteArray(1025, 'a') << qint64(0) << false << QByteArray();
    QTest::newRow("streamed answer over the bound")
        << int(K::Stream) << 200 << QByteArray() << qint64(256 * 1024) << false << QByteArray();
    QTest::newRow("HTTP error status") << int(K::Answer) << 500 << QByteArray("oops") << qint64(0) << false
                                       << QByteArray();
    QTest::newRow("redirect is not followed")
        << int(K::Answer) << 302 << QByteArray("moved") << qint64(0) << false << QByteArray();
    QTest::newRow("server that never answers")
        << int(K::Silent) << 200 << QByteArray() << qint64(0) << false << QByteArray();
  }
  void outcomes() {
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, size);
    QFETCH(bool, ok);
    QFETCH(QByteArray, answer);
    FakeW3Server server;
    QVERIFY(server.Start());
    server.Script = {{FakeW3Server::Kind(kind), status, body, size}};
    UploadRequest request = FormTo(server.Url());
    request.MaxAnswer = 1024;
    request.TimeoutMs = 300;
    const UploadResult result = PostAndWait(request);
    QCOMPARE(result.Ok, ok);
    QCOMPARE(result.Answer, answer);
    QCOMPARE(result.Failure.isEmpty(), ok);
    QCOMPARE(server.Requests.size(), 1);
  }

  void nobodyListening() {
    quint16 port = 0;
    {
      FakeW3Server gone;
      QVERIFY(gone.Start());
      port = gone.serverPort();
    }
    const UploadResult result = PostAndWait(FormTo(QUrl(QStringLiteral("http://127.0.0.1:%1/v").arg(port))));
    QVERIFY(!result.Ok);
    QVERIFY(!result.Failure.isEmpty());
  }

  void credentialsOfTheAddressNeverInTheFailure() {
    FakeW3Server server;
    QVERIFY(server.Start());
    server.Script = {{FakeW3Server::Kind::Answer, 404, "gone"}};
    const UploadResult result = PostAndWait(
        FormTo(QUrl(QStringLiteral("http://ann:s3cret@127.0.0.1:%1/v").arg(server.serverPort()))));
    QVERIFY(!result.Ok);
    QVERIFY(!result.Failure.isEmpty());
    QVERIFY2(!result.Failure.contains(QLatin1String("s3cret")), qPrintable(result.Failure));
  }

  void httpsToAServerWithoutTls() {
    FakeW3Server server;
    QVERIFY(server.Start());
    UploadRequest request = FormTo(QUrl(QStringLiteral("https://127.0.0.1:%1/v").arg(server.serverPort())));
    request.TimeoutMs = 2000;
    const UploadResult result = PostAndWait(request);
    QVERIFY(!result.Ok);
    QVERIFY(result.Answer.isEmpty());
    QVERIFY(server.Requests.isEmpty());
  }

  // The stand-in plays the proxy: an https upload asks it to CONNECT to the
  // service, without the credentials of the variable.
  void httpsGoesThroughHttpsProxy() {
    FakeW3Server proxy;
    QVERIFY(proxy.Start());
    proxy.Script = {{FakeW3Server::Kind::Answer, 403, "no"}};
    ::setenv("https_proxy", qPrintable(QStringLiteral("http://ann:s3cret@127.0.0.1:%1/").arg(proxy.serverPort())), 1);
    ::setenv("http_proxy", "http://127.0.0.1:1/", 1);
    const UploadResult result = PostAndWait(FormTo(QUrl(QStringLiteral("https://validator.invalid/v"))));
    QVERIFY(!result.Ok);
    QVERIFY(!result.Failure.contains(QLatin1String("s3cret")));
    QCOMPARE(proxy.Requests.size(), 1);
    QVERIFY2(proxy.Requests[0].startsWith("CONNECT validator.invalid:443 "), proxy.Requests[0].constData());
    QVERIFY(!proxy.Requests[0].contains("s3cret"));
    QVERIFY(!proxy.Requests[0].contains("Proxy-Authorization"));
  }

  void proxyOfTheScheme_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("http");
    QTest::addColumn<QByteArray>("https");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("https address, https variable")
        << "https://jigsaw.example/x" << QByteArray("plain:8080") << QByteArray("secure:8443") << "secure" << 8443;
    QTest::newRow("http address, http variable")
        << "http://jigsaw.example/x" << QByteArray("plain:8080") << QByteArray("secure:8443") << "plain" << 8080;
    QTest::newRow("https address, only an http variable")
        << "https://jigsaw.example/x" << QByteArray("plain:8080") << QByteArray() << "" << 0;
    QTest::newRow("no variables") << "http://jigsaw.example/x" << QByteArray() << QByteArray() << "" << 0;
  }
  void proxyOfTheScheme() {
    QFETCH(QString, address);
    QFETCH(QByteArray, http);
    QFETCH(QByteArray, https);
    QFETCH(QString, host);
    QFETCH(int, port);
    if (!http.isEmpty()) ::setenv("http_proxy", http.constData(), 1);
    if (!https.isEmpty()) ::setenv("https_proxy", https.constData(), 1);
    const QNetworkProxy proxy = stylora::UploadProxy(QUrl(address));
    QCOMPARE(proxy.type(), host.isEmpty() ? QNetworkProxy::NoProxy : QNetworkProxy::HttpProxy);
    QCOMPARE(proxy.hostName(), host);
    if (!host.isEmpty()) QCOMPARE(int(proxy.port()), port);
  }
};

QTEST_GUILESS_MAIN(UploadTest)
#include "upload_test.moc"
