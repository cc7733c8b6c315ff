// The W3C CSS Validator command in the window, against a stand-in for the
// service on 127.0.0.1: the refusals, the upload and its answer page, the
// retries with their messages, and a window that keeps painting meanwhile.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <unistd.h>

#include "fake_w3_server.h"
#include "frmW3Validator.h"
#include "mainwindow.h"
#include "window_fixture.h"

using stylora::TZuriveDuvoR;

namespace {

// Counts the paint events of one widget.
class PaintCounter : public QObject {
 public:
  int Paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

}  // namespace

class W3cTest : public WindowFixture {
  Q_OBJECT

  std::unique_ptr<FakeW3Server> server_;
  // Made before TMPDIR points into it, so the fixture's folders stay elsewhere.
  QTemporaryDir temp_root_;
  QStringList labels_;  // the dialog's texts while it was up
  bool try_escape_ = false;
  bool stayed_ = false;  // still up after Escape and a close request

  // A fresh stand-in answering by `script`, and an empty private temporary
  // folder.
  void Serve(const QList<FakeW3Server::Step>& script) {
    qputenv("TMPDIR", temp_root_.path().toLocal8Bit());
    QDir(Temp(QString())).removeRecursively();
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) qunsetenv(name);
    server_ = std::make_unique<FakeW3Server>();
    server_->Script = script;
    QVERIFY(server_->Start());
    labels_.clear();
    try_escape_ = stayed_ = false;
  }
  TZuriveDuvoR& Start(const QString& file = {}) {
    TZuriveDuvoR& w = StartWindow(QCoreApplication::applicationDirPath() + QLatin1Char('/'),
                                  file.isEmpty() ? QStringList() : QStringList{file});
    w.Sites.CssValidator = QStringLiteral("http://127.0.0.1:%1").arg(server_->serverPort());
    w.Sites.MarkupValidator = QStringLiteral("https://markup.example");
    w.Sites.ValidatorTimeout = 300;
    prompter_.OnDialog = [this](QDialog& dialog) {
      QTimer::singleShot(0, &dialog, [this, &dialog] {
        labels_ << dialog.windowTitle() << dialog.findChild<QLabel*>(QStringLiteral("MsgLabel"))->text();
        if (!try_escape_) return;
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        stayed_ = dialog.isVisible();
      });
      return dialog.exec();
    };
    return w;
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = File(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
  }
  QString Temp(const QString& name) const {
    return temp_root_.filePath(QStringLiteral("stylora-%1/").arg(::geteuid()) + name);
  }
  // The messages' first lines; every failure names the address and the cause below it.
  QStringList Texts() const {
    QStringList texts;
    for (const auto& m : prompter_.Messages) texts << m.Text.section(QStringLiteral("\r\n"), 0, 0);
    return texts;
  }
  static QByteArray UploadedFile(const QByteArray& request) {
    const QByteArray body = FakeW3Server::Body(request);
    const qsizetype start = body.indexOf("Content-Type: text/css\r\n\r\n") + 26;
    return body.mid(start, body.lastIndexOf("\r\n--") - start);
  }

 private slots:
  void refusals() {
    Serve({FakeW3Server::Step{}});
    TZuriveDuvoR& w = Start(Write(QStringLiteral("page.html"), "<style>a{}</style>\n"));
    w.Action("cmdW3CValidate")->trigger();
    w.EditorSource->setModified(false);
    w.ResetInput();
    w.cmdW3CValidateExecute();
    QCOMPARE(Texts(), (QStringList{QStringLiteral("You can validate only a CSS file."),
                                   QStringLiteral("No file opened. You need to have an open file to validate.")}));
    QCOMPARE(prompter_.Messages[0].Icon, stylora::MessageIcon::Information);
    QVERIFY(prompter_.Dialogs.isEmpty());
    QVERIFY(server_->Requests.isEmpty());
  }

  void answerRewrittenSavedAndOpened() {
    Serve({{FakeW3Server::Kind::Answer, 200,
            "<link href=\"./base.css\"><p>URI : file://localhost//x/w3test.css</p>"
            "<a href=\"file://localhost//x/w3test.css\">w3test.css</a>"}});
    const QByteArray sheet = "p { content: \"\xC4\x8D \xE2\x80\x94\" }\n";
    const QString doc = Write(QStringLiteral("site.css"), sheet);
    TZuriveDuvoR& w = Start(doc);
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(prompter_.Dialogs, QStringList{QStringLiteral("TfmW3Validator")});
    QCOMPARE(labels_, (QStringList{QStringLiteral("Connecting"),
                                   QStringLiteral("Connecting to W3 CSS Validator...\nPlease wait a moment.")}));
    QVERIFY2(prompter_.Messages.isEmpty(), qPrintable(Texts().join(QLatin1Char('|'))));
    QCOMPARE(prompter_.Urls, QList<QUrl>{QUrl::fromLocalFile(Temp(QStringLiteral("w3valid.htm")))});
    QFile answer(Temp(QStringLiteral("w3valid.htm")));
    QVERIFY(answer.open(QIODevice::ReadOnly));
    QCOMPARE(answer.readAll(), "<link href=\"https://markup.example/base.css\"><p>URI : file://" + doc.toUtf8() +
                                   "</p><a href=\"file://" + doc.toUtf8() + "\">w3test.css</a>");
    QVERIFY(!QFile::exists(Temp(QStringLiteral("w3test.css"))));

    QCOMPARE(server_->Requests.size(), 1);
    const QByteArray& request = server_->Requests[0];
    QVERIFY(request.startsWith("POST /css-validator/validator "));
    const QByteArray body = FakeW3Server::Body(request);
    QVERIFY(body.startsWith("--" + FakeW3Server::Header(request, "Content-Type").mid(30) +
                            "\r\nContent-Disposition: form-data; name=\"submit\"\r\n\r\nCheck\r\n"));
    QVERIFY(body.contains("name=\"usermedium\"\r\n\r\nall\r\n"));
    QVERIFY(body.contains("name=\"file\"; filename=\"" + Temp(QStringLiteral("w3test.css")).toUtf8() + "\"\r\n"));
    // The Input's whole text, in UTF-8 with CR LF: nothing becomes "?".
    QCOMPARE(UploadedFile(request), QByteArray("p { content: \"\xC4\x8D \xE2\x80\x94\" }\r\n"));
  }

  void retryAfterOneFailure() {
    Serve({{FakeW3Server::Kind::Answer, 503, "busy"}, {FakeW3Server::Kind::Answer, 200, "<p>ok</p>"}});
    TZuriveDuvoR& w = Start(Write(QStringLiteral("a.css"), "a{}\n"));
    w.cmdW3CValidateExecute();
    QCOMPARE(Texts(), QStringList{QStringLiteral("The remote web site could not be reached.")});
    QCOMPARE(prompter_.Messages[0].Text,
             QStringLiteral("The remote web site could not be reached.\r\n\r\n%1: the server answered with status 503")
                 .arg(w.Sites.CssValidator));
    QCOMPARE(prompter_.Messages[0].Icon, stylora::MessageIcon::Error);
    QCOMPARE(server_->Requests.size(), 2);
    QCOMPARE(prompter_.Urls.size(), 1);
    QFile answer(Temp(QStringLiteral("w3valid.htm")));
    QVERIFY(answer.open(QIODevice::ReadOnly));
    QCOMPARE(answer.readAll(), QByteArray("<p>ok</p>"));
  }

  // Three attempts, each ended by the time-out, each with its message; the
  // window paints while they run, and the user cannot close the dialog.
  void silentServerThreeMessagesWindowPaints() {
    Serve({{FakeW3Server::Kind::Silent, 200, {}, 0}});
    TZuriveDuvoR& w = Start(Write(QStringLiteral("a.css"), "a{}\n"));
    PaintCounter counter;
    w.EditorSource->viewport()->installEventFilter(&counter);
    QTimer repaint;
    connect(&repaint, &QTimer::timeout, w.EditorSource->viewport(), qOverload<>(&QWidget::update));
    repaint.start(50);
    QTimer::singleShot(0, this, [&counter] { counter.Paints = 0; });
    try_escape_ = true;
    w.cmdW3CValidateExecute();
    QVERIFY(stayed_);
    repaint.stop();
    QCOMPARE(Texts(), QStringList(3, QStringLiteral("The remote web site could not be reached.")));
    QCOMPARE(server_->Requests.size(), 3);
    QVERIFY(prompter_.Urls.isEmpty());
    QVERIFY(!QFile::exists(Temp(QStringLiteral("w3valid.htm"))));
    QVERIFY(!QFile::exists(Temp(QStringLiteral("w3test.css"))));
    QVERIFY(counter.Paints > 0);
  }

  // Cancel during a silent attempt: the dialog goes at once, no further
  // attempt is made and no message follows.
  void cancelWhileConnecting() {
    Serve({{FakeW3Server::Kind::Silent, 200, {}, 0}});
    TZuriveDuvoR& w = Start(Write(QStringLiteral("a.css"), "a{}\n"));
    w.Sites.ValidatorTimeout = 60000;
    prompter_.OnDialog = [this](QDialog& dialog) {
      QTimer::singleShot(0, &dialog, [this, &dialog] {
        QTRY_COMPARE(server_->Requests.size(), 1);
        dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
      });
      return dialog.exec();
    };
    QElapsedTimer clock;
    clock.start();
    w.cmdW3CValidateExecute();
    QVERIFY(clock.elapsed() < 10000);
    QCoreApplication::processEvents();
    QCOMPARE(server_->Requests.size(), 1);
    QVERIFY(prompter_.Messages.isEmpty());
    QVERIFY(prompter_.Urls.isEmpty());
  }

  void deadServerAndEmptyAnswers_data() {
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("messages");
    QTest::newRow("nobody listening") << false << 3;
    QTest::newRow("empty answers fail without a message") << true << 0;
  }
  void deadServerAndEmptyAnswers() {
    QFETCH(bool, listening);
    QFETCH(int, messages);
    Serve({{FakeW3Server::Kind::Answer, 200, QByteArray()}});
    TZuriveDuvoR& w = Start(Write(QStringLiteral("a.css"), "a{}\n"));
    if (!listening) server_->close();
    w.cmdW3CValidateExecute();
    QVERIFY2(prompter_.Messages.size() == messages, qPrintable(Texts().join(QLatin1Char('|'))));
    QCOMPARE(server_->Requests.size(), listening ? 3 : 0);
    QVERIFY(prompter_.Urls.isEmpty());
    QVERIFY(!QFile::exists(Temp(QStringLiteral("w3valid.htm"))));
  }

  // No private folder: no copy lands anywhere else, and no attempt succeeds.
  void noTemporaryFolder() {
    Serve({{FakeW3Server::Kind::Answer, 200, "<p>ok</p>"}});
    stylora::W3ValidationJob job;
    job.Text = "a{}\r\n";
    job.CssValidator = server_->Url(QString()).toString();
    job.TimeoutMs = 300;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir_->path());
    stylora::TfmW3Validator dialog(job, prompter_);
    dialog.exec();
    QDir::setCurrent(before);
    QCOMPARE(dialog.Attempts(), 3);
    QCOMPARE(Texts(), QStringList(3, QStringLiteral("The remote web site could not be reached.")));
    QVERIFY(server_->Requests.isEmpty());
    QVERIFY(!QFile::exists(File(QStringLiteral("w3test.css"))));
  }

  void outputPageSendsTheOutput() {
    Serve({{FakeW3Server::Kind::Answer, 200, "<p>ok</p>"}});
    TZuriveDuvoR& w = Start(Write(QStringLiteral("a.css"), "a{}\n"));
    w.EditorResult->setEnabled(true);
    w.EditorResult->setText(QStringLiteral("b { color: red }"));
    w.editorTabs->setCurrentIndex(TZuriveDuvoR::kOutputPage);
    w.cmdW3CValidateExecute();
    QCOMPARE(server_->Requests.size(), 1);
    QCOMPARE(UploadedFile(server_->Requests[0]), QByteArray("b { color: red }\r\n"));
    w.EditorResult->setModified(false);
  }

  void addressesAreSettings() {
    {
      QSettings s(QStringLiteral("Veldmark"), QStringLiteral("Stylora"));
      s.setValue(QStringLiteral("Sites/CssValidator"), QStringLiteral("http://css.example/"));
      s.setValue(QStringLiteral("Sites/ValidatorTimeout"), QStringLiteral("500"));
    }
    window_ = std::make_unique<TZuriveDuvoR>(prompter_, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    QCOMPARE(window_->Sites.CssValidator, QStringLiteral("http://css.example"));
    QCOMPARE(window_->Sites.MarkupValidator, QStringLiteral("https://validator.w3.org"));
    QCOMPARE(window_->Sites.ValidatorTimeout, 500);
  }
};

QTEST_MAIN(W3cTest)
#include "w3c_test.moc"
