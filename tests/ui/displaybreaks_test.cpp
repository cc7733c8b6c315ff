// A minified sheet in the window: its one long line shown split by breaks
// the editor alone knows, while saving, copying, finding, undoing and every
// place shown or jumped to see the document's own bytes.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <functional>
#include <string>

#include "frmFind.h"
#include "livecheck.h"
#include "mainwindow.h"
#include "texteditor.h"
#include "window_fixture.h"

using stylora::TTextEditor;
using stylora::TZuriveDuvoR;

namespace {

const QString kData = QStringLiteral(STYLORA_DATA_DIR);
using Sci = QsciScintillaBase;

// A minified sheet of about 20 kB on one line, a "}" in a string and in a
// comment among its rules.
std::string MinifiedSheet() {
  std::string sheet = "@charset \"utf-8\";";
  for (int i = 0; i < 700; ++i) {
    sheet += ".r" + std::to_string(i) + "{color:red;margin:0}";
    if (i == 300) sheet += "a:after{content:\"}\"}/* } */";
  }
  return sheet;
}

void WriteBytes(const QString& name, const std::string& bytes) {
  QFile f(name);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string ReadBytes(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<unreadable>";
}

// The document offset just after the n-th "}" of the sheet.
size_t AfterBrace(const std::string& sheet, int n) {
  size_t at = 0;
  for (int i = 0; i < n; ++i) at = sheet.find('}', at) + 1;
  return at;
}

}  // namespace

class DisplayBreaksTest : public WindowFixture {
  Q_OBJECT

  // The window with the sheet (and its final LF) open in the Input.
  TZuriveDuvoR& Open(const std::string& sheet) {
    WriteBytes(File("min.css"), sheet + "\n");
    TZuriveDuvoR& w = StartWindow(kData, {File("min.css")});
    w.EditorSource->setFocus();
    return w;
  }
  static TTextEditor* Input(TZuriveDuvoR& w) { return TTextEditor::Of(w.EditorSource); }
  static void Select(TZuriveDuvoR& w, size_t from, size_t to) {
    w.EditorSource->SendScintilla(Sci::SCI_SETSEL, Input(w)->FromDocument(static_cast<long>(from)),
                                  Input(w)->FromDocument(static_cast<long>(to)));
  }
  // A command as a user gives it, after the turn of the event loop that
  // enables it.
  static void Trigger(TZuriveDuvoR& w, const char* command) {
    QApplication::processEvents();
    QVERIFY2(w.Action(command)->isEnabled(), command);
    w.Action(command)->trigger();
  }
  static void CaretAt(TZuriveDuvoR& w, long position) { w.EditorSource->SendScintilla(Sci::SCI_GOTOPOS, position); }

 private slots:
  void openedSheetIsShownBrokenAndSavedAsItWas() {
    const std::string sheet = MinifiedSheet();
    TZuriveDuvoR& w = Open(sheet);
    QVERIFY(Input(w)->HasDisplayBreaks());
    QVERIFY(w.EditorSource->lines() > 100);
    QVERIFY(!w.EditorSource->isModified());
    QVERIFY(!w.EditorSource->isUndoAvailable());
    QCOMPARE(Input(w)->DocumentBytes(), sheet);
    // Every break follows a "}" outside the string and the comment.
    for (const size_t b : Input(w)->Breaks().Positions()) {
      QCOMPARE(static_cast<char>(w.EditorSource->SendScintilla(Sci::SCI_GETCHARAT, b - 1)), '}');
      QCOMPARE(static_cast<char>(w.EditorSource->SendScintilla(Sci::SCI_GETCHARAT, b)), '\n');
    }
    QVERIFY(sheet.find("\"}\"}") != std::string::npos);
    QVERIFY(!Input(w)->Breaks().IsBreak(static_cast<size_t>(Input(w)->FromDocument(sheet.find("\"}\"}") + 2))));
    QVERIFY(w.SaveFile(TZuriveDuvoR::kInputPage));
    QCOMPARE(ReadBytes(File("min.css")), sheet + "\n");
    // A formatted sheet has none.
    WriteBytes(File("plain.css"), "a {\n  color: red;\n}\n");
    QVERIFY(w.OpenIntoInput(File("plain.css")));
    QVERIFY(!Input(w)->HasDisplayBreaks());
  }

  // Edits at and across the breaks, and their undo and redo, change the
  // saved bytes exactly as in an editor without them.
  void editsSaveTheDocumentsBytes() {
    const std::string sheet = MinifiedSheet();
    const size_t b1 = AfterBrace(sheet, 10);  // a break is in front of each
    const size_t b3 = AfterBrace(sheet, 12);
    const auto erase = [&sheet](size_t at, size_t n) { return std::string(sheet).erase(at, n); };
    struct Case {
      const char* name;
      std::function<void(TZuriveDuvoR&)> edit;
      std::string expected;
    };
    const Case cases[] = {
        {"typed in the middle",
         [&](TZuriveDuvoR& w) {
           CaretAt(w, Input(w)->FromDocument(static_cast<long>(sheet.size() / 2)));
           QTest::keyClicks(w.EditorSource, QStringLiteral("XY"));
         },
         std::string(sheet).insert(sheet.size() / 2, "XY")},
        {"typed at the start of a shown line",
         [&](TZuriveDuvoR& w) {
           CaretAt(w, Input(w)->FromDocument(static_cast<long>(b1)));
           QTest::keyClicks(w.EditorSource, QStringLiteral("Z"));
         },
         std::string(sheet).insert(b1, "Z")},
        {"Backspace at the start of a shown line",
         [&](TZuriveDuvoR& w) {
           CaretAt(w, Input(w)->FromDocument(static_cast<long>(b1)));
           QTest::keyClick(w.EditorSource, Qt::Key_Backspace);
         },
         erase(b1 - 1, 1)},
        {"Delete at the end of a shown line",
         [&](TZuriveDuvoR& w) {
           CaretAt(w, Input(w)->FromDocument(static_cast<long>(b1)) - 1);
           QTest::keyClick(w.EditorSource, Qt::Key_Delete);
         },
         erase(b1, 1)},
        {"Backspace, undone",
         [&](TZuriveDuvoR& w) {
           CaretAt(w, Input(w)->FromDocument(static_cast<long>(b1)));
           QTest::keyClick(w.EditorSource, Qt::Key_Backspace);
           Trigger(w, "CmdUndo");
         },
         sheet},
        {"selection across breaks deleted",
         [&](TZuriveDuvoR& w) {
           Select(w, b1 - 3, b3 + 2);
           QTest::keyClick(w.EditorSource, Qt::Key_Delete);
         },
         erase(b1 - 3, b3 + 2 - (b1 - 3))},
        {"selection across breaks deleted, undone",
         [&](TZuriveDuvoR& w) {
           Select(w, b1 - 3, b3 + 2);
           QTest::keyClick(w.EditorSource, Qt::Key_Delete);
           QTest::keyClick(w.EditorSource, Qt::Key_Z, Qt::ControlModifier);
         },
         sheet},
        {"deleted, undone, redone, undone",
         [&](TZuriveDuvoR& w) {
           Select(w, b1 - 3, b3 + 2);
           QTest::keyClick(w.EditorSource, Qt::Key_Backspace);
           Trigger(w, "CmdUndo");
           Trigger(w, "CmdRedo");
           Trigger(w, "CmdUndo");
         },
         sheet},
        {"cut across breaks, pasted at the end",
         [&](TZuriveDuvoR& w) {
           Select(w, b1 - 3, b3 + 2);
           Trigger(w, "CmdCut");
           w.EditorSource->SendScintilla(Sci::SCI_DOCUMENTEND);
           Trigger(w, "CmdPaste");
         },
         erase(b1 - 3, b3 + 2 - (b1 - 3)) + sheet.substr(b1 - 3, b3 + 2 - (b1 - 3))},
        {"cut and paste, both undone",
         [&](TZuriveDuvoR& w) {
           Select(w, b1 - 3, b3 + 2);
           Trigger(w, "CmdCut");
           w.EditorSource->SendScintilla(Sci::SCI_DOCUMENTEND);
           Trigger(w, "CmdPaste");
           Trigger(w, "CmdUndo");
           Trigger(w, "CmdUndo");
         },
         sheet},
        {"Enter at a break is a line of the document",
         [&](TZuriveDuvoR& w) {
           CaretAt(w, Input(w)->FromDocument(static_cast<long>(b1)));
           QTest::keyClick(w.EditorSource, Qt::Key_Return);
         },
         std::string(sheet).insert(b1, "\n")},
    };
    QStringList wrong;
    for (const Case& c : cases) {
      TZuriveDuvoR& w = Open(sheet);
      c.edit(w);
      QApplication::processEvents();
      QVERIFY2(w.SaveFile(TZuriveDuvoR::kInputPage), c.name);
      // What undo put back is shown broken again, not as lines of the file.
      if (ReadBytes(File("min.css")) != c.expected + "\n" ||
          (c.expected == sheet && Input(w)->Breaks().Positions().size() < 100))
        wrong << QString::fromLatin1(c.name);
      window_.reset();
    }
    QCOMPARE(wrong, QStringList());
  }

  void copiedTextHasNoDisplayBreaks() {
    const std::string sheet = MinifiedSheet();
    TZuriveDuvoR& w = Open(sheet);
    const size_t from = AfterBrace(sheet, 5) - 4;
    const size_t to = AfterBrace(sheet, 9) + 3;
    Select(w, from, to);
    Trigger(w, "CmdCopy");
    QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), sheet.substr(from, to - from));
  }

  // The status bar and a jump to a line and column count the document's.
  void placesAreTheDocuments() {
    const std::string sheet = MinifiedSheet();
    WriteBytes(File("two.css"), "a {}\n" + sheet + "\n");
    TZuriveDuvoR& w = StartWindow(kData, {File("two.css")});
    QVERIFY(Input(w)->HasDisplayBreaks());
    // On along the line, as typing goes, and back.
    const size_t far = AfterBrace(sheet, 100) - 1;
    for (const size_t column : {size_t{0}, AfterBrace(sheet, 1), far, sheet.size(), far, size_t{3}}) {
      const long position = Input(w)->PositionOf(1, static_cast<long>(column));
      // The editor's line breaks are CR LF.
      QCOMPARE(static_cast<size_t>(Input(w)->ToDocument(position)), 6 + column);
      const TTextEditor::Place place = Input(w)->PlaceOf(position);
      QCOMPARE(place.line, 1L);
      QCOMPARE(place.column, static_cast<long>(column));
      CaretAt(w, position);
      QTRY_COMPARE(w.lblCaretPlace->text(), QStringLiteral("Ln 2, Col %1").arg(column + 1));
    }
    // A line past the end goes to the end.
    QCOMPARE(Input(w)->PositionOf(7, 0), w.EditorSource->SendScintilla(Sci::SCI_GETLENGTH));
  }

  void findAndReplaceSeeTheDocument() {
    const std::string sheet = MinifiedSheet();
    TZuriveDuvoR& w = Open(sheet);
    // Across a break: ".r20{" follows the "}" of the rule before.
    const QString across = QStringLiteral("margin:0}.r20{");
    const size_t at = sheet.find(across.toStdString());
    CaretAt(w, 0);
    w.Search(across, false);
    const long start = w.EditorSource->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = w.EditorSource->SendScintilla(Sci::SCI_GETSELECTIONEND);
    QCOMPARE(static_cast<size_t>(Input(w)->ToDocument(start)), at);
    QCOMPARE(Input(w)->DocumentRange(start, end), across.toStdString());
    // Replace all, the breaks between the matches kept.
    w.cmdReplaceExecute();
    w.fmFind->edFind->setText(QStringLiteral("red;"));
    w.fmFind->edReplace->setText(QStringLiteral("blue;"));
    prompter_.Messages.clear();
    w.Replace(true);
    std::string expected = sheet;
    for (size_t p = 0; (p = expected.find("red;", p)) != std::string::npos; p += 5) expected.replace(p, 4, "blue;");
    QCOMPARE(Input(w)->DocumentBytes(), expected);
    QVERIFY(Input(w)->Breaks().Positions().size() > 100);
    w.fmFind->close();
  }

  void pastedIntoAnEmptyDocument() {
    const std::string sheet = MinifiedSheet();
    WriteBytes(File("empty.css"), "");
    TZuriveDuvoR& w = StartWindow(kData, {File("empty.css")});
    w.EditorSource->setFocus();
    QGuiApplication::clipboard()->setText(QString::fromStdString(sheet));
    for (const bool by_key : {true, false}) {
      if (by_key) {
        QTest::keyClick(w.EditorSource, Qt::Key_V, Qt::ControlModifier);
      } else {
        Trigger(w, "CmdPaste");
      }
      QVERIFY(Input(w)->HasDisplayBreaks());
      QCOMPARE(Input(w)->DocumentBytes(), sheet);
      Trigger(w, "CmdUndo");
      QCOMPARE(Input(w)->DocumentBytes(), std::string());
      Trigger(w, "CmdRedo");
      QCOMPARE(Input(w)->DocumentBytes(), sheet);
      QVERIFY(Input(w)->HasDisplayBreaks());
      Trigger(w, "CmdUndo");
    }
    // Pasted into a document with text, it stays as it is.
    QTest::keyClicks(w.EditorSource, QStringLiteral("x"));
    Trigger(w, "CmdPaste");
    QVERIFY(!Input(w)->HasDisplayBreaks());
    QCOMPARE(Input(w)->DocumentBytes(), "x" + sheet);
    w.EditorSource->setModified(false);
  }

  // The check while typing reads the document and marks the editor's
  // characters of what it found; its fix changes the document's.
  void liveCheckMarksTheDocumentsPlaces() {
    std::string sheet = MinifiedSheet();
    const size_t rule = AfterBrace(sheet, 500);
    sheet.insert(rule, ".bad{colr:red}");
    TZuriveDuvoR& w = Open(sheet);
    QSignalSpy checked(w.LiveCheck, &stylora::TLiveCheck::Checked);
    QTRY_VERIFY_WITH_TIMEOUT(checked.count() > 0, 10000);
    const long colr = Input(w)->FromDocument(static_cast<long>(sheet.find("colr")));
    QCOMPARE(Input(w)->DocumentRange(colr, colr + 4), std::string("colr"));
    const auto marked = [&w](long position) {
      return w.EditorSource->SendScintilla(Sci::SCI_INDICATORVALUEAT, stylora::TLiveCheck::kErrorIndicator, position) != 0;
    };
    QVERIFY(marked(colr) && marked(colr + 3));
    QVERIFY(!marked(colr - 1) && !marked(colr + 4));
    CaretAt(w, colr + 2);
    QTest::keyClick(w.EditorSource, Qt::Key_Period, Qt::ControlModifier);
    std::string fixed = sheet;
    fixed.replace(sheet.find("colr"), 4, "color");
    QCOMPARE(Input(w)->DocumentBytes(), fixed);
    w.EditorSource->setModified(false);
  }

  // The Output given a one-line result is shown broken; undoing and redoing
  // the result keeps both texts' bytes.
  void outputUndoKeepsBothTexts() {
    TZuriveDuvoR& w = StartWindow(kData, {});
    TTextEditor* output = TTextEditor::Of(w.EditorResult);
    const std::string first = MinifiedSheet();
    const std::string second = "b{}" + first;
    for (const std::string* text : {&first, &second}) {
      output->beginUndoAction();
      output->SetDocumentBytes(*text);
      output->endUndoAction();
    }
    QVERIFY(output->HasDisplayBreaks());
    output->undo();
    QCOMPARE(output->DocumentBytes(), first);
    output->redo();
    QCOMPARE(output->DocumentBytes(), second);
    output->undo();
    QCOMPARE(output->DocumentBytes(), first);
    QVERIFY(output->Breaks().Positions().size() > 100);
    output->setModified(false);
  }
};

QTEST_MAIN(DisplayBreaksTest)
#include "displaybreaks_test.moc"
