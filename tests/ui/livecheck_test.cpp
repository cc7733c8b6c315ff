// Checking while typing in the Input: squiggles and margin markers after the
// quiet time, fixes that go stale with the text, Ctrl+. and the setting.
#include <Qsci/qsciscintilla.h>

#include <QtGui/QAction>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <QtCore/QSettings>

#include <memory>

#include "livecheck.h"
#include "settings.h"
#include "mainwindow.h"
#include "window_fixture.h"

using stylora::TLiveCheck;
using stylora::TZuriveDuvoR;

namespace {

const QString kData = QStringLiteral(STYLORA_DATA_DIR);
using Sci = QsciScintillaBase;

bool Marked(QsciScintilla* editor, int indicator, int pos) {
  return editor->SendScintilla(Sci::SCI_INDICATORVALUEAT, indicator, pos) != 0;
}

int PosOf(QsciScintilla* editor, const char* what) { return static_cast<int>(editor->text().toUtf8().indexOf(what)); }

}  // namespace

class LiveCheckTest : public WindowFixture {
  Q_OBJECT

  TZuriveDuvoR& Start() {
    TZuriveDuvoR& w = StartWindow(kData, {});
    w.EditorSource->setFocus();
    return w;
  }

 private slots:
  void MarksMessagesAfterTheLastChange() {
    TZuriveDuvoR& w = Start();
    QSignalSpy checked(w.LiveCheck, &TLiveCheck::Checked);
    QsciScintilla* e = w.EditorSource;
    e->setText(QStringLiteral(".a {\r\n  colr: red;\r\n  backdrop-filter: blur(4px);\r\n}\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(checked.count() > 0, 5000);
    const int colr = PosOf(e, "colr");
    const int backdrop = PosOf(e, "backdrop");
    QVERIFY(Marked(e, TLiveCheck::kErrorIndicator, colr + 1));
    QVERIFY(!Marked(e, TLiveCheck::kWarningIndicator, colr + 1));
    QVERIFY(Marked(e, TLiveCheck::kWarningIndicator, backdrop + 3));
    QVERIFY(!Marked(e, TLiveCheck::kErrorIndicator, 0));
    QVERIFY(e->markersAtLine(1) & (1 << TLiveCheck::kErrorMarker));
    QVERIFY(e->markersAtLine(2) & (1 << TLiveCheck::kWarningMarker));
    QCOMPARE(e->markersAtLine(0), 0u);
  }

  void FixesGoStaleWithTheText() {
    TZuriveDuvoR& w = Start();
    QSignalSpy checked(w.LiveCheck, &TLiveCheck::Checked);
    QsciScintilla* e = w.EditorSource;
    e->setText(QStringLiteral("a { colr: red }\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(checked.count() == 1, 5000);
    const int colr = PosOf(e, "colr");
    QCOMPARE(w.LiveCheck->FixesAt(colr + 2).size(), size_t{1});
    // Typed elsewhere: until the text is checked again the fix may be wrong.
    e->SendScintilla(Sci::SCI_GOTOPOS, 0);
    QTest::keyClicks(e, QStringLiteral(" "));
    QVERIFY(w.LiveCheck->FixesAt(colr + 3).empty());
    QTRY_VERIFY_WITH_TIMEOUT(checked.count() == 2, 5000);
    QCOMPARE(w.LiveCheck->FixesAt(colr + 3).size(), size_t{1});
    // Ctrl+. at the caret applies the only fix there.
    e->SendScintilla(Sci::SCI_GOTOPOS, colr + 3);
    QTest::keyClick(e, Qt::Key_Period, Qt::ControlModifier);
    QCOMPARE(e->text(), QStringLiteral(" a { color: red }\r\n"));
    e->undo();
    QCOMPARE(e->text(), QStringLiteral(" a { colr: red }\r\n"));
  }

  void TheSettingTurnsItOff() {
    TZuriveDuvoR& w = Start();
    QSignalSpy checked(w.LiveCheck, &TLiveCheck::Checked);
    QsciScintilla* e = w.EditorSource;
    e->setText(QStringLiteral("a { colr: red }\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(checked.count() == 1, 5000);
    QVERIFY(w.LiveCheck->ToggleAction()->isChecked());
    w.LiveCheck->ToggleAction()->trigger();
    QVERIFY(!Marked(e, TLiveCheck::kErrorIndicator, PosOf(e, "colr")));
    QCOMPARE(e->markersAtLine(0), 0u);
    e->setText(QStringLiteral("b { widht: 0 }\r\n"));
    QTest::qWait(600);
    QCOMPARE(checked.count(), 1);
    // Kept for the next start.
    const std::unique_ptr<QSettings> settings(stylora::NewUserSettings());
    QCOMPARE(settings->value(QStringLiteral("CheckWhileTyping")).toBool(), false);
    w.LiveCheck->ToggleAction()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(checked.count() == 2, 5000);
    QVERIFY(Marked(e, TLiveCheck::kErrorIndicator, PosOf(e, "widht")));
  }
};

QTEST_MAIN(LiveCheckTest)
#include "livecheck_test.moc"
