// stylora-cli w3c against a stand-in for the service on 127.0.0.1: a recorded
// report mapped to the lines of the user's file, and a service that cannot
// be reached or answers with no report.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include "fake_w3_server.h"

namespace {

struct Run {
  int status = -1;
  QString out, err;
};

QByteArray Recorded() {
  QFile f(QStringLiteral(STYLORA_TEST_DATA "/online/samples/w3c-report.json"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class W3cCliTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
  }
  // Runs the command line while the stand-in answers under this event loop.
  Run Cli(const QStringList& args, const QStringList& environment = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    for (const QString& assignment : environment) {
      env.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(STYLORA_CLI), QStringList{QStringLiteral("w3c")} + args);
    Run run;
    if (!p.waitForStarted()) return run;
    QElapsedTimer clock;
    clock.start();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      p.waitForFinished(20);
    }
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
  }

 private slots:
  void reportMappedToTheSheetsLines() {
    FakeW3Server server;
    QVERIFY(server.Start());
    server.Script = {{FakeW3Server::Kind::Answer, 200, Recorded()}};
    const QString sheet = Write(QStringLiteral("sheet.css"),
                                "a { }\np { color: reddish }\n  q { color: red; background: red }\n\nh1 ;\n");
    const Run run = Cli({QStringLiteral("--service"), server.Url().toString(), sheet});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, sheet + QStringLiteral(":2:1: error: Value Error : color reddish is not a color value  [p]\n") +
                          sheet + QStringLiteral(":3:3: warning: Same color for background-color and color\n") + sheet +
                          QStringLiteral(":5:1: error: Parse Error [: ;]  [h1]\n"));
    QCOMPARE(server.Requests.size(), 1);
    const QByteArray body = FakeW3Server::Body(server.Requests[0]);
    QVERIFY(server.Requests[0].startsWith("POST /css-validator/validator "));
    for (const QByteArray& field :
         {QByteArray("name=\"profile\"\r\n\r\ncss3\r\n"), QByteArray("name=\"usermedium\"\r\n\r\nall\r\n"),
          QByteArray("name=\"output\"\r\n\r\njson\r\n"),
          QByteArray("name=\"file\"; filename=\"sheet.css\"\r\nContent-Type: text/css\r\n\r\n"
                     "a { }\r\np { color: reddish }\r\n")}) {
      QVERIFY2(body.contains(field), field.constData());
    }
  }

  void jsonLikeCheckAndOptionsPassedOn() {
    FakeW3Server server;
    QVERIFY(server.Start());
    server.Script = {{FakeW3Server::Kind::Answer, 200, Recorded()}};
    const QString sheet = Write(QStringLiteral("j.css"), "a{}\np{}\nq{}\n\nh1{}\n");
    const Run run = Cli({QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--profile"),
                         QStringLiteral("css21"), QStringLiteral("--medium"), QStringLiteral("screen"),
                         QStringLiteral("--service"), server.Url().toString(), sheet});
    QCOMPARE(run.status, 1);
    const QJsonArray files = QJsonDocument::fromJson(run.out.toUtf8()).array();
    QCOMPARE(files.size(), 1);
    const QJsonObject f = files[0].toObject();
    QCOMPARE(f[QLatin1String("file")].toString(), sheet);
    QCOMPARE(f[QLatin1String("spec")].toString(), QStringLiteral("css21"));
    QCOMPARE(f[QLatin1String("errors")].toInt(), 2);
    QCOMPARE(f[QLatin1String("warnings")].toInt(), 1);
    const QJsonArray messages = f[QLatin1String("messages")].toArray();
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages[0].toObject()[QLatin1String("line")].toInt(), 2);
    QCOMPARE(messages[0].toObject()[QLatin1String("kind")].toString(), QStringLiteral("error"));
    QCOMPARE(messages[0].toObject()[QLatin1String("selector")].toString(), QStringLiteral("p"));
    QCOMPARE(messages[1].toObject()[QLatin1String("kind")].toString(), QStringLiteral("warning"));
    const QByteArray body = FakeW3Server::Body(server.Requests.value(0));
    QVERIFY(body.contains("name=\"profile\"\r\n\r\ncss21\r\n"));
    QVERIFY(body.contains("name=\"usermedium\"\r\n\r\nscreen\r\n"));
  }

  // The page's style element goes up where it stands in the page, so the
  // service's line 5 is the page's line 5.
  void pageLinesAreThePagesOwn() {
    FakeW3Server server;
    QVERIFY(server.Start());
    server.Script = {{FakeW3Server::Kind::Answer, 200,
                      R"({"cssvalidation": {"errors": [{"line": 5, "context": " b ", "message": "Bad"}],
                          "warnings": [ , ]}})"}};
    const QString page = Write(QStringLiteral("p.html"),
                               "<html>\n<head>\n<style>\na { color: red }\n    b { x: y }\n</style>\n</head></html>\n");
    const Run run = Cli({QStringLiteral("--service"), server.Url().toString(), page});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, page + QStringLiteral(":5:5: error: Bad  [b]\n"));
    const QByteArray body = FakeW3Server::Body(server.Requests.value(0));
    QVERIFY2(body.contains("\r\n\r\n      \r\n      \r\n       \r\na { color: red }\r\n    b { x: y }\r\n"),
             body.constData());
    QVERIFY(!body.contains("<html>"));
    QVERIFY(body.contains("; filename=\"p.html.css\"\r\nContent-Type: text/css\r\n"));
  }

  void noErrorsIsExitZero() {
    FakeW3Server server;
    QVERIFY(server.Start());
    server.Script = {{FakeW3Server::Kind::Answer, 200,
                      R"({"cssvalidation": {"validity": true, "warnings": [{"line": 1, "message": "W"}]}})"}};
    const Run run = Cli(
        {QStringLiteral("--service"), server.Url().toString(), Write(QStringLiteral("ok.css"), "a { color: red }\n")});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.endsWith(QStringLiteral(":1:1: warning: W\n")));
  }

  // Only a connection that cannot be made is tried again; a server that
  // answered is reported with what it answered.
  void serviceFailures_data() {
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QString>("said");
    QTest::newRow("nobody listening") << false << 200 << QByteArray() << 3
                                      << QStringLiteral("The remote web site could not be reached.");
    QTest::newRow("error status") << true << 503 << QByteArray("busy") << 1
                                  << QStringLiteral("failed: the service answered with HTTP status 503");
    QTest::newRow("server error") << true << 500 << QByteArray() << 1
                                  << QStringLiteral("failed: the service answered with HTTP status 500");
    QTest::newRow("redirect") << true << 302 << QByteArray() << 1
                              << QStringLiteral("failed: the service answered with HTTP status 302");
    QTest::newRow("an HTML page instead of a report") << true << 200 << QByteArray("<html>rate limited</html>") << 1
                                                      << QStringLiteral("failed: the answer is no JSON report");
  }
  void serviceFailures() {
    QFETCH(bool, listening);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(int, attempts);
    QFETCH(QString, said);
    FakeW3Server server;
    QVERIFY(server.Start());
    server.Script = {{FakeW3Server::Kind::Answer, status, answer}};
    const QString url = server.Url().toString();
    if (!listening) server.close();
    const Run run = Cli({QStringLiteral("--service"), url, Write(QStringLiteral("s.css"), "a{}\n")});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err.count(QStringLiteral("failed:")), attempts);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    QCOMPARE(run.err.contains(QStringLiteral("could not be reached")), !listening);
    QCOMPARE(server.Requests.size(), listening ? attempts : 0);
  }

  // A service that does not answer in time costs one time-out in a run, not
  // one per attempt and file.
  void deadServiceIsWaitedForOnce() {
    FakeW3Server server;
    QVERIFY(server.Start());
    server.Script = {{FakeW3Server::Kind::Silent}};
    // Settings of this test alone: the other tests keep the default time-out.
    QDir().mkpath(dir_.filePath(QStringLiteral("impatient/Veldmark")));
    Write(QStringLiteral("impatient/Veldmark/Stylora.conf"), "[Sites]\nValidatorTimeout=300\n");
    const QString a = Write(QStringLiteral("a.css"), "a{}\n");
    const QString b = Write(QStringLiteral("b.css"), "b{}\n");
    const Run run = Cli({QStringLiteral("--service"), server.Url().toString(), a, b},
                        {QStringLiteral("XDG_CONFIG_HOME=") + dir_.filePath(QStringLiteral("impatient"))});
    QCOMPARE(run.status, 2);
    QCOMPARE(server.Requests.size(), 1);
    QCOMPARE(run.err.count(QStringLiteral("failed: no answer in time")), 1);
    QVERIFY2(run.err.contains(a + QStringLiteral(": The remote web site could not be reached.")), qPrintable(run.err));
    QVERIFY2(run.err.contains(b + QStringLiteral(": The remote web site could not be reached.")), qPrintable(run.err));
  }

  // The upload goes through the proxy of its scheme, and an answer past
  // 16 MB is refused rather than held.
  void proxyAndAnswerBound() {
    FakeW3Server server;
    QVERIFY(server.Start());
    server.Script = {{FakeW3Server::Kind::Answer, 200, Recorded()}};
    const QString sheet = Write(QStringLiteral("x.css"), "a{}\n");
    const QString proxy = QStringLiteral("http_proxy=http://user:secret@127.0.0.1:%1/").arg(server.serverPort());
    const Run proxied =
        Cli({QStringLiteral("--service"), QStringLiteral("http://validator.invalid/css-validator/validator"), sheet},
            {proxy});
    QCOMPARE(proxied.status, 1);
    QCOMPARE(server.Requests.size(), 1);
    QVERIFY2(server.Requests[0].startsWith("POST http://validator.invalid/css-validator/validator "),
             server.Requests[0].left(200).constData());
    QVERIFY(!server.Requests[0].contains("secret"));

    server.Script = {{FakeW3Server::Kind::Stream, 200, {}, (qint64{16} << 20) + (qint64{1} << 20)}};
    server.Requests.clear();
    const Run large = Cli({QStringLiteral("--service"), server.Url().toString(), sheet});
    QCOMPARE(large.status, 2);
    QVERIFY2(large.err.contains(QStringLiteral("failed: the answer is larger than 16777216 bytes")),
             qPrintable(large.err));
    QCOMPARE(server.Requests.size(), 1);
  }

  // What the service says is judged as it says it, and shown so that it
  // cannot act on the terminal.
  void answersReadWithCare_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::newRow("invalid with a count but no list")
        << QByteArray(R"({"cssvalidation": {"validity": false, "result": {"errorcount": 3, "warningcount": 0}}})") << 1
        << QStringLiteral(": error: The validator found 3 errors in the style sheet but did not list them\n");
    QTest::newRow("invalid without count or list")
        << QByteArray(R"({"cssvalidation": {"validity": false}})") << 1
        << QStringLiteral(": error: The validator found 1 error in the style sheet but did not list them\n");
    QTest::newRow("control characters escaped")
        << QByteArray(R"({"cssvalidation": {"validity": false, "errors": [{"line": 1, "context": "a\u001b[2J",)"
                      R"( "message": "Bad \u001b]0;title\u0007"}]}})")
        << 1 << QStringLiteral(":1:1: error: Bad \\x1B]0;title\\x07  [a\\x1B[2J]\n");
    QTest::newRow("a line past the end has no place")
        << QByteArray(R"({"cssvalidation": {"validity": false, "errors": [{"line": 99, "message": "Far"}]}})") << 1
        << QStringLiteral(": error: Far\n");
    QTest::newRow("valid") << QByteArray(R"({"cssvalidation": {"validity": true, "result": {"errorcount": 0}}})") << 0
                           << QString();
  }
  void answersReadWithCare() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QString, out);
    FakeW3Server server;
    QVERIFY(server.Start());
    server.Script = {{FakeW3Server::Kind::Answer, 200, answer}};
    const QString sheet = Write(QStringLiteral("c.css"), "a { color: red }\n");
    const Run run = Cli({QStringLiteral("--service"), server.Url().toString(), sheet});
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, out.isEmpty() ? QString() : sheet + out);
  }

  void usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no file") << QStringList{};
    QTest::newRow("service not a web address")
        << QStringList{QStringLiteral("--service"), QStringLiteral("ftp://x/"), QStringLiteral("a.css")};
    QTest::newRow("unknown format") << QStringList{QStringLiteral("--format"), QStringLiteral("xml"),
                                                   QStringLiteral("a.css")};
  }
  void usageErrors() {
    QFETCH(QStringList, args);
    const Run run = Cli(args);
    QCOMPARE(run.status, 2);
    // One line that points to the help, not the whole usage.
    QVERIFY(run.err.endsWith(QStringLiteral("; see stylora-cli w3c --help\n")));
    QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
  }
};

QTEST_GUILESS_MAIN(W3cCliTest)
#include "w3c_cli_test.moc"
