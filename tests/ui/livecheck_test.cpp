// Checking while typing in the Input: squiggles and margin markers after the
// quiet time, fixes that go stale with the text, Ctrl+. and the setting.
#include <Qsci/qsciscintilla.h>

#include <QtGui/QAction>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <QtCore/QSettings>

#include <algorithm>
#include <memory>
#include <vector>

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

// `text` inserted in front of the first `before` on the line.
void Insert(QsciScintilla* editor, int line, const char* before, const char* text) {
  const int start = static_cast<int>(editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line));
  const int at = start + static_cast<int>(editor->text(line).toUtf8().indexOf(before));
  editor->SendScintilla(Sci::SCI_INSERTTEXT, at, text);
}

// The line's text from `from` to the end of the `to` after it, in a comment.
void CommentOut(QsciScintilla* editor, int line, const char* from, const char* to) {
  const QByteArray text = editor->text(line).toUtf8();
  const int start = static_cast<int>(editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line));
  const int begin = static_cast<int>(text.indexOf(from));
  const int end = static_cast<int>(text.indexOf(to, begin)) + static_cast<int>(qstrlen(to));
  editor->SendScintilla(Sci::SCI_INSERTTEXT, start + end, "*/");
  editor->SendScintilla(Sci::SCI_INSERTTEXT, start + begin, "/*");
}

// Where the squiggles and markers are not exactly those of the messages
// shown (empty when they are): a message about a place between characters
// marks the character before it; a marker on the line where it starts.
QString MarksDiffer(QsciScintilla* editor, const std::vector<TLiveCheck::Shown>& shown) {
  const int length = static_cast<int>(editor->SendScintilla(Sci::SCI_GETLENGTH));
  std::vector<int> expected(static_cast<size_t>(length), 0);  // bit 0 error, bit 1 warning
  std::vector<unsigned> lines(static_cast<size_t>(editor->lines()), 0);
  for (const TLiveCheck::Shown& s : shown) {
    const bool error = s.severity == stylora::live::Severity::Error;
    int begin = s.begin;
    int end = s.end;
    if (end <= begin) {
      begin = std::max(0, begin - 1);
      end = std::min(length, begin + 1);
    }
    for (int p = begin; p < end; ++p) expected[static_cast<size_t>(p)] |= error ? 1 : 2;
    const auto line = static_cast<size_t>(editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, s.begin));
    lines[line] |= 1u << (error ? TLiveCheck::kErrorMarker : TLiveCheck::kWarningMarker);
  }
  for (int p = 0; p < length; ++p) {
    const int found = (Marked(editor, TLiveCheck::kErrorIndicator, p) ? 1 : 0) |
                      (Marked(editor, TLiveCheck::kWarningIndicator, p) ? 2 : 0);
    if (found != expected[static_cast<size_t>(p)]) return QStringLiteral("squiggles at %1").arg(p);
  }
  const unsigned mask = (1u << TLiveCheck::kErrorMarker) | (1u << TLiveCheck::kWarningMarker);
  for (size_t line = 0; line < lines.size(); ++line) {
    if ((editor->markersAtLine(static_cast<int>(line)) & mask) != lines[line])
      return QStringLiteral("markers on line %1").arg(line);
  }
  return QString();
}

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

  // Thousands of messages are marked over several turns, each stretch of
  // the text losing the last check's marks as it gets the new ones: none
  // stays behind where a message went, between or after the new ones.
  void NewMarksReplaceTheLastOnes() {
    TZuriveDuvoR& w = Start();
    QSignalSpy checked(w.LiveCheck, &TLiveCheck::Checked);
    QsciScintilla* e = w.EditorSource;
    QString sheet;
    for (int i = 0; i < 1500; ++i)
      sheet += QStringLiteral(".r%1 { colr: red; backdrop-filter: blur(4px) }\r\n").arg(i);
    e->setText(sheet);
    QTRY_VERIFY_WITH_TIMEOUT(checked.count() == 1, 20000);
    QVERIFY(w.LiveCheck->Messages().size() >= 3000);
    QCOMPARE(MarksDiffer(e, w.LiveCheck->Messages()), QString());
    // Commented out on every third line and past the middle, a new mistake
    // near the end: the marked text stays, its messages go, others come.
    const auto wrapped = [](int line) { return line % 3 == 0 || line >= 750; };
    for (int line = 0; line < 1500; ++line) {
      if (line > 1400) Insert(e, line, "backdrop", "widht: 0; ");
      if (wrapped(line)) CommentOut(e, line, "colr", "red;");
    }
    QTRY_VERIFY_WITH_TIMEOUT(checked.count() == 2, 20000);
    QVERIFY(w.LiveCheck->Messages().size() < 3000);
    QCOMPARE(MarksDiffer(e, w.LiveCheck->Messages()), QString());
    // All commented out: every mark and marker goes.
    for (int line = 0; line < 1500; ++line) {
      if (!wrapped(line)) CommentOut(e, line, "colr", "red;");
      CommentOut(e, line, "backdrop", "px)");
      if (line > 1400) CommentOut(e, line, "widht", "0;");
    }
    QTRY_VERIFY_WITH_TIMEOUT(checked.count() == 3, 20000);
    QVERIFY(w.LiveCheck->Messages().empty());
    QCOMPARE(MarksDiffer(e, w.LiveCheck->Messages()), QString());
  }

  // Closing the window while a check runs waits for nothing; the check
  // finishes on its own copies and its result, coming after the window has
  // gone, is dropped.
  void ClosingDoesNotWaitForTheCheck() {
    TZuriveDuvoR& w = Start();
    QString sheet;
    for (int i = 0; i < 20000; ++i)
      sheet += QStringLiteral(".r%1 { colr: red; backdrop-filter: blur(4px) }\r\n").arg(i);
    w.EditorSource->setText(sheet);
    QTRY_VERIFY_WITH_TIMEOUT(w.LiveCheck->Running(), 5000);
    w.EditorSource->setModified(false);
    w.close();
    window_.reset();
    QCOMPARE(TLiveCheck::Workers().activeThreadCount(), 1);  // still checking
    QVERIFY(TLiveCheck::Workers().waitForDone(60000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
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
