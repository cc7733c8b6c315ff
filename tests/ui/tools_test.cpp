// Check CSS, Re-Format and Compress in the window, with the real checker,
// bridge and engine beside the test program. Every dialog is answered by
// FakePrompter, so nothing waits for a screen.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include "frmCssValidator.h"
#include "mainwindow.h"
#include "optionspanel.h"
#include "texteditor.h"
#include "window_fixture.h"

using stylora::TResultsModel;
using stylora::TZuriveDuvoR;

namespace {

// One row of the results list as the user sees it. `image` is the icon number: in these tests 0
// goes with the summary line, 1 with a warning and 2 with an error. `place` is "line;column", both
// counted from 1.
struct ListLine {
  QString selector;
  QString message;
  int image;
  QString place;
};

}  // namespace

// The private slots are the tests, which QtTest finds and runs by itself; the helpers above them
// are ordinary methods so that they are not run as tests. A window is started in each test that
// needs one, and the helpers then reach it through the fixture's `window_`.
class ToolsTest : public WindowFixture {
  Q_OBJECT

  // The program folder is the test's own: cssdefs/, Templates/ and the engine.
  TZuriveDuvoR& Start(const QString& file = {}) {
    // The folder must end in a slash, because file names such as "cssdefs/colors.ini" are joined
    // to it directly. With no `file`, the window starts with an empty argument list.
    return StartWindow(QCoreApplication::applicationDirPath() + QLatin1Char('/'),
                       file.isEmpty() ? QStringList() : QStringList{file});
  }
  // Writes the bytes exactly as given: without QIODevice::Text no line break is translated, so a
  // test decides between LF and CRLF itself. The file is closed when `f` goes out of scope, before
  // the caller can open the returned path. The path comes back even when opening failed.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = File(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
  }
  // Answers the chooser with `spec`, or cancels it when `spec` is empty.
  void ChooseSpec(const QString& spec) {
    // The answer is kept in the prompter and runs later, when the check opens its dialog, so
    // `spec` is captured by copy. It stays in force for later checks until another one is set. A
    // dialog that is not the chooser is rejected.
    prompter_.OnDialog = [spec](QDialog& dialog) {
      auto* chooser = qobject_cast<stylora::TfmCssValidator*>(&dialog);
      if (!chooser || spec.isEmpty()) return int(QDialog::Rejected);
      chooser->SelectSpec(spec);
      return int(QDialog::Accepted);
    };
  }
  // Reads through the view's own model, so the rows come in the order shown, after any sorting.
  // The icon and the place are roles of the first column, while the message is the text of the
  // second.
  QList<ListLine> Lines() const {
    QList<ListLine> out;
    const QAbstractItemModel* list = window_->lvOutput->model();
    for (int i = 0; i < list->rowCount(); ++i) {
      const QModelIndex first = list->index(i, 0);
      out << ListLine{first.data().toString(), list->index(i, 1).data().toString(),
                      first.data(TResultsModel::kImageRole).toInt(), first.data(TResultsModel::kPlaceRole).toString()};
    }
    return out;
  }
  // Makes the row current and then calls the handler directly, so no mouse event or screen
  // position is involved. The row must be set first, as it is how the handler learns which message
  // is meant. `row` counts in the sorted order.
  void DoubleClick(int row) {
    window_->lvOutput->setCurrentIndex(window_->lvOutput->model()->index(row, 0));
    window_->lvOutputDblClick();
  }
  // With no message so far this gives an empty string, since last() may not be called on an empty
  // list.
  QString LastMessage() const { return prompter_.Messages.isEmpty() ? QString() : prompter_.Messages.last().Text; }

 private slots:
  void cleanSheetGivesTheSummaryLine() {
    TZuriveDuvoR& w = Start(Write(QStringLiteral("ok.css"), "a { color: red }\r\n"));
    ChooseSpec(QStringLiteral("css level 2.1"));  // any case selects the level
    w.CmdValidateExecute();
    QCOMPARE(w.Stored.CssSpec, QStringLiteral("CSS Level 2.1"));
    // isVisibleTo asks whether the panel would show if the window did, so the answer does not
    // depend on the window really being on a screen.
    QVERIFY(w.resultsDock->isVisibleTo(&w));
    const auto lines = Lines();
    // QCOMPARE leaves the test when it fails, so the size has to be compared before `lines[0]` is
    // read. The same order is kept in the other tests.
    QCOMPARE(lines.size(), 1);
    // The summary line has no selector, only the two spaces that stand before every selector in
    // these tests, as in "  b".
    QCOMPARE(lines[0].selector, QStringLiteral("  "));
    QCOMPARE(lines[0].message, QStringLiteral("0 errors, 0 warnings"));
    QCOMPARE(lines[0].image, 0);
    DoubleClick(0);
    QCOMPARE(LastMessage(), QStringLiteral("There were no syntax errors found."));
  }

  // Nothing stored yet: the chooser offers today's CSS, and the check uses it.
  void firstCheckOffersTodaysCss() {
    // The custom property on the first line must pass without a message, so that the single line
    // expected below is the one about "colr". An older level chosen by mistake could show up here
    // as a different list.
    TZuriveDuvoR& w = Start(Write(QStringLiteral("modern.css"), ":root { --gap: 1rem }\r\na { colr: red }\r\n"));
    QString offered;
    prompter_.OnDialog = [&offered](QDialog& dialog) {
      auto* chooser = qobject_cast<stylora::TfmCssValidator*>(&dialog);
      if (!chooser) return int(QDialog::Rejected);
      // Only reads the level and accepts, so that the check runs with what the chooser itself
      // proposed.
      offered = chooser->SpecText();
      return int(QDialog::Accepted);
    };
    w.CmdValidateExecute();
    QCOMPARE(offered, QStringLiteral("CSS Current"));
    const auto lines = Lines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].message, QStringLiteral("Unknown property \"colr\". Did you mean \"color\"?"));
  }

  // Under the level the chooser offers the Baseline target, only for today's
  // CSS; the choice is kept for the next check.
  void chooserOffersTheBaselineTarget() {
    TZuriveDuvoR& w = Start(
        Write(QStringLiteral("new.css"), "h1 { text-wrap: balance }\r\nx-a:has-slotted { color: red }\r\n"));
    QString offered;
    // The two enabled flags start as the opposite of what is expected, and `offersYears` starts
    // false. If the dialog never opened, the comparisons would therefore fail instead of passing
    // on their initial values.
    bool enabledForCurrent = false, enabledForClassic = true, offersYears = false;
    auto answer = [&](const QString& choice) {
      // The inner function outlives the call of `answer`, so `choice` is copied into it; the
      // results are references to the test's own variables, which are still there when the check
      // runs.
      prompter_.OnDialog = [&, choice](QDialog& dialog) {
        auto* chooser = qobject_cast<stylora::TfmCssValidator*>(&dialog);
        if (!chooser) return int(QDialog::Rejected);
        // What the chooser offers is read before anything is selected, otherwise the test would
        // see its own choice.
        offered = chooser->BaselineText();
        offersYears = chooser->cbxBaseline->findData(QStringLiteral("2023")) >= 0;
        chooser->SelectSpec(QStringLiteral("CSS Level 2.1"));
        enabledForClassic = chooser->cbxBaseline->isEnabled();
        // Today's CSS has to be selected last: the Baseline target is enabled only for it, and
        // this is the level the accepted dialog hands to the check.
        chooser->SelectSpec(QStringLiteral("CSS Current"));
        enabledForCurrent = chooser->cbxBaseline->isEnabled();
        chooser->SelectBaseline(choice);
        return int(QDialog::Accepted);
      };
    };
    answer(QStringLiteral("newly"));
    w.CmdValidateExecute();
    QCOMPARE(offered, QStringLiteral("widely"));  // nothing stored yet
    QVERIFY(offersYears);
    QVERIFY(enabledForCurrent);
    QVERIFY(!enabledForClassic);
    QCOMPARE(w.Stored.CssBaseline, QStringLiteral("newly"));
    auto lines = Lines();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].message, QStringLiteral("\":has-slotted\": limited availability"));
    QCOMPARE(lines[0].place, QStringLiteral("2;4"));

    answer(QStringLiteral("widely"));
    w.CmdValidateExecute();
    QCOMPARE(offered, QStringLiteral("newly"));
    lines = Lines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].message,
             QStringLiteral("\"text-wrap: balance\": Baseline 2024, newly available; not yet widely available"));
    QCOMPARE(lines[0].image, 1);
  }

  void errorLinePutsTheCaretOnItsPlace() {
    // The error is on line 3, after a two-byte character on the same line.
    TZuriveDuvoR& w = Start(Write(QStringLiteral("bad.css"), "a{color:red}\nb{}\n/*\xC3\xA9*/c{color:bluee}\n"));
    ChooseSpec(QStringLiteral("CSS Level 2.1"));
    w.CmdValidateExecute();
    const auto lines = Lines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].selector, QStringLiteral("  b"));
    QCOMPARE(lines[0].image, 1);
    QCOMPARE(lines[1].selector, QStringLiteral("  c"));
    QCOMPARE(lines[1].message, QStringLiteral("\"bluee\" is not a valid value for \"color\""));
    QCOMPARE(lines[1].image, 2);
    // The column counts characters from 1. The comment with its accented letter takes 5
    // characters, "c{" 2 and "color:" 6, which makes 13 before "bluee", so it starts in column 14.
    QCOMPARE(lines[1].place, QStringLiteral("3;14"));
    DoubleClick(1);
    int line = -1, index = -1;
    w.EditorSource->getCursorPosition(&line, &index);
    QCOMPARE(line, 2);
    QCOMPARE(w.EditorSource->text(2).left(13) + QStringLiteral("|"), QStringLiteral("/*\u00e9*/c{color:|"));
    const long pos = w.EditorSource->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long start = w.EditorSource->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 2UL);
    // The accented letter takes two bytes in UTF-8, so the 13 characters before the caret are 14
    // bytes. That this equals the column is a coincidence: the column is 13 characters plus one
    // for counting from 1. Stopping at byte 13 would mean the extra byte was forgotten.
    QCOMPARE(pos - start, 14L);  // bytes: the caret stands before "bluee"
  }

  void refusalsAndCancelling() {
    TZuriveDuvoR& w = Start(Write(QStringLiteral("x.css"), "a{}\r\n"));
    // The Output page in front: only the message, then the Input page.
    w.editorTabs->setCurrentIndex(TZuriveDuvoR::kOutputPage);
    w.CmdValidateExecute();
    QCOMPARE(LastMessage(), QStringLiteral("You can check only Input. Valid Output is always generated from valid Input."));
    QCOMPARE(w.editorTabs->currentIndex(), TZuriveDuvoR::kInputPage);
    // No dialog was opened at all: the refusal comes before the chooser.
    QVERIFY(prompter_.Dialogs.isEmpty());

    // A first check fills the list; a cancelled one keeps list and panel but
    // has already dropped the stored results.
    ChooseSpec(QStringLiteral("CSS Level 2.1"));
    w.CmdValidateExecute();
    // The empty block alone gives one message, so there is a row whose survival the cancelled
    // check can show.
    QCOMPARE(Lines().size(), 1);
    ChooseSpec(QString());
    w.CmdValidateExecute();
    QCOMPARE(Lines().size(), 1);
    QVERIFY(w.resultsDock->isVisibleTo(&w));
    // Both states count as dropped, a missing result object and an empty one. The rows still in
    // the list therefore have no stored results behind them.
    QVERIFY(!w.CheckResults || w.CheckResults->empty());
    QCOMPARE(w.Stored.CssSpec, QStringLiteral("CSS Level 2.1"));
  }

  void pageWithoutStyleElements() {
    TZuriveDuvoR& w = Start(Write(QStringLiteral("p.html"), "<html><p>text</p></html>\r\n"));
    ChooseSpec(QStringLiteral("CSS Level 1"));
    w.CmdValidateExecute();
    QCOMPARE(LastMessage(), QStringLiteral("There are no style blocks or they all are empty."));
    QVERIFY(w.resultsDock->isVisibleTo(&w));
    // A page with nothing to check gets no summary line either, unlike a sheet without errors, but
    // the panel is still brought up.
    QCOMPARE(Lines().size(), 0);
  }

  // A check shows its messages in line order, also after the user sorted the
  // last one by another heading, and the Line heading says so.
  void newCheckIsInLineOrder() {
    TZuriveDuvoR& w = Start(Write(QStringLiteral("o.css"), "c{color:bluee}\nb{}\na{colr:red}\n"));
    ChooseSpec(QStringLiteral("CSS Level 2.1"));
    // The first round starts from a fresh list, the second from one sorted by message in
    // descending order at the end of the first. Only the second shows that a new check goes back
    // to line order.
    for (int round = 0; round < 2; ++round) {
      w.CmdValidateExecute();
      QCOMPARE(w.lvOutput->header()->sortIndicatorSection(), int(TResultsModel::LineColumn));
      QCOMPARE(w.lvOutput->header()->sortIndicatorOrder(), Qt::AscendingOrder);
      QStringList lines;
      for (const ListLine& l : Lines()) lines << l.place.section(QLatin1Char(';'), 0, 0);
      QStringList sorted = lines;
      // The line numbers are compared as numbers, because as text "10" would come before "9".
      // Equal lines may stand in either order, as only the line part of each place is kept.
      std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
      QCOMPARE(lines, sorted);
      w.lvOutput->sortByColumn(TResultsModel::MessageColumn, Qt::DescendingOrder);
    }
  }

  void listShowsPlacesCountsAndSortsByPlace() {
    // An unknown property (a warning at this level) on line 1, an empty block
    // on line 2 and a bad colour (an error) on line 3.
    TZuriveDuvoR& w = Start(Write(QStringLiteral("l.css"), "a{colr:red}\nb{}\nc{color:bluee}\n"));
    ChooseSpec(QStringLiteral("CSS Level 2.1"));
    w.CmdValidateExecute();
    const QAbstractItemModel* list = w.lvOutput->model();
    QCOMPARE(list->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Line"));
    QStringList places;
    for (int i = 0; i < list->rowCount(); ++i) places << list->index(i, 2).data().toString();
    QCOMPARE(places.size(), 3);
    QCOMPARE(w.resultsDock->windowTitle(), QStringLiteral("Syntax Check Results (1 error, 2 warnings)"));

    // Sorted by place: line 1 first, and the double-click follows the sorted row.
    w.lvOutput->sortByColumn(2, Qt::AscendingOrder);
    QStringList sorted;
    for (int i = 0; i < list->rowCount(); ++i) sorted << list->index(i, 2).data().toString();
    // The Line column shows places with a colon, while the place role uses a semicolon. "1:3" is
    // "colr" after "a{", "2:1" the block's selector, and "3:9" is "bluee" after the eight
    // characters of "c{color:".
    QCOMPARE(sorted, (QStringList{QStringLiteral("1:3"), QStringLiteral("2:1"), QStringLiteral("3:9")}));
    DoubleClick(0);
    int line = -1, index = -1;
    w.EditorSource->getCursorPosition(&line, &index);
    QCOMPARE(line, 0);
    // Column 3 of the message is index 2 in the editor, which counts from 0.
    QCOMPARE(index, 2);

    // Another document: the list and the stored results are empty again.
    QVERIFY(w.CreateNewFile(QStringLiteral(".css")));
    // `list` was fetched before the document changed: the model stays the same object and is
    // emptied and filled again, so the pointer remains good through the rest of the test.
    QCOMPARE(list->rowCount(), 0);
    QVERIFY(!w.CheckResults);
    QCOMPARE(w.resultsDock->windowTitle(), QStringLiteral("Syntax Check Results"));
    QVERIFY(w.Openfile(File(QStringLiteral("l.css"))));
    ChooseSpec(QStringLiteral("CSS Level 2.1"));
    w.CmdValidateExecute();
    QCOMPARE(list->rowCount(), 3);
    QVERIFY(w.Openfile(Write(QStringLiteral("other.css"), "p{}\n")));
    QCOMPARE(list->rowCount(), 0);
  }

  void formatCompressFormat() {
    if (!STYLORA_ENGINE_BUILT) QSKIP("built without the formatting engine");
    TZuriveDuvoR& w = Start(Write(QStringLiteral("s.css"), "a{color:red;margin:0}\r\n"));
    w.Options->chRemComments->setChecked(false);
    w.CmdFormatExecute();
    QCOMPARE(w.editorTabs->currentIndex(), TZuriveDuvoR::kOutputPage);
    QVERIFY(w.EditorResult->isEnabled());
    const QString formatted = w.EditorResult->text();
    QVERIFY2(formatted.startsWith(QStringLiteral("a {\r\n  color: red;\r\n")), qPrintable(formatted));

    // The panel's options are copied out before and after Compress and compared as a whole, so a
    // change to any option the comparison covers is noticed. Formatting again afterwards must then
    // give the very same text as the first time.
    stylora::FormatOptions panel_before;
    w.Options->CopyInto(panel_before);
    w.cmdCompressExecute();
    QCOMPARE(w.EditorResult->text(), QStringLiteral("a{color:red;margin:0}"));
    stylora::FormatOptions panel_after;
    w.Options->CopyInto(panel_after);
    QVERIFY(panel_before == panel_after);  // Compress never touches the panel

    w.CmdFormatExecute();
    QCOMPARE(w.EditorResult->text(), formatted);
    QVERIFY(prompter_.Messages.isEmpty());
  }

  // Compress writes for the browsers chosen beside the options, All unless
  // one is chosen; Re-Format for every browser whatever the choice.
  void compressForTheChosenBrowsers() {
    if (!STYLORA_ENGINE_BUILT) QSKIP("built without the formatting engine");
    TZuriveDuvoR& w = Start(Write(QStringLiteral("b.css"), "a{color:rgba(0,0,0,.5)}\n"));
    QCOMPARE(w.Options->Browsers(), QStringLiteral("all"));
    w.cmdCompressExecute();
    // The target "all" keeps the rgba() notation, as older browsers do not know a hex colour with
    // an alpha part.
    QCOMPARE(w.EditorResult->text(), QStringLiteral("a{color:rgba(0,0,0,.5)}"));
    w.Options->SetBrowsers(QStringLiteral("widely"));
    w.cmdCompressExecute();
    // The alpha of .5 becomes 0.5 × 255 = 127.5, rounded to 128, which is 80 in hex. The colour is
    // black, hence six zeros before it.
    QCOMPARE(w.EditorResult->text(), QStringLiteral("a{color:#00000080}"));
    w.CmdFormatExecute();
    QVERIFY2(w.EditorResult->text().contains(QStringLiteral("rgba(")), qPrintable(w.EditorResult->text()));
    w.Options->SetBrowsers(QStringLiteral("2999"));  // no such choice
    // An unknown name does not keep the previous choice, "widely" here, but falls back to "all".
    QCOMPARE(w.Options->Browsers(), QStringLiteral("all"));
    w.Options->SetBrowsers(QStringLiteral("Widely"));
    w.cmdCompressExecute();
    // The choice is matched in any case but stored in its own spelling, so "Widely" is kept as
    // "widely".
    QCOMPARE(w.Stored.CompressBrowsers, QStringLiteral("widely"));
    QVERIFY(prompter_.Messages.isEmpty());
  }

  void outputShowsItsStartAndSaveFollowsTyping() {
    if (!STYLORA_ENGINE_BUILT) QSKIP("built without the formatting engine");
    QByteArray sheet;
    for (int i = 0; i < 300; ++i)
      sheet += "a" + QByteArray::number(i) + "{color:red;margin:0;padding:0 1px 2px 3px}\r\n";
    TZuriveDuvoR& w = Start(Write(QStringLiteral("long.css"), sheet));
    w.cmdCompressExecute();  // one long line
    QsciScintilla* out = w.EditorResult;
    // Scrolled far to the right in the one long line, which would leave the short lines of the
    // next result outside the view if the offset were kept.
    out->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 4000UL);
    w.CmdFormatExecute();  // many short lines
    QCOMPARE(out->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0L);
    // Now the other direction: scrolled down in many lines before the text becomes one long line
    // again.
    out->setFirstVisibleLine(200);
    w.cmdCompressExecute();
    QCOMPARE(out->firstVisibleLine(), 0);
    QCOMPARE(out->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0L);

    // Typing into the Output enables Save at once, without a click.
    out->setModified(false);
    // Brings the actions in line with the cleared flag, so Save is known to be disabled first. It
    // is not called again after typing, so the editor's own notice has to enable Save.
    w.ManageActns();
    QVERIFY(!w.Action("CmdSave")->isEnabled());
    out->setFocus();
    QTest::keyClicks(out, QStringLiteral("x"));
    QVERIFY(out->isModified());
    QVERIFY(w.Action("CmdSave")->isEnabled());
  }

  void lineNumbersFitTheLineCount() {
    TZuriveDuvoR& w = Start(Write(QStringLiteral("n.css"), "a{}\r\n"));
    QsciScintilla* in = w.EditorSource;
    // Measures digits in the line number style, whose font may differ from the text's.
    const auto width_of = [in](const char* digits) {
      return static_cast<int>(
          in->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER, digits));
    };
    const int five = in->marginWidth(0);
    // The editor tells of a new line count once the change is done.
    in->setText(QString(123456, QLatin1Char('\n')));
    // 123456 line breaks make 123457 lines, which need six digits. Comparing differences leaves
    // out whatever padding the margin has: it must grow by exactly one digit's width. The notice
    // comes later, so the test waits for it.
    QTRY_COMPARE(in->marginWidth(0) - five, width_of("000000") - width_of("00000"));
    in->setText(QStringLiteral("a{}"));
    // The margin shrinks again with the text, back to the width a short sheet started with.
    QTRY_COMPARE(in->marginWidth(0), five);
  }

  void failurePutsTheCaretAtTheMappedPlace() {
    if (!STYLORA_ENGINE_BUILT) QSKIP("built without the formatting engine");
    // The engine reports row 3, column 7: "(" left open.
    TZuriveDuvoR& w = Start(Write(QStringLiteral("f.css"), "a{}\r\nb{}\r\nc{ xy:(1 }\r\n"));
    w.CmdFormatExecute();
    int line = -1, index = -1;
    w.EditorSource->getCursorPosition(&line, &index);
    QCOMPARE(line, 2);
    // "c{ xy:" is six characters, so the bracket has index 6 in the editor and column 7 in the
    // engine's count, which starts at 1.
    QCOMPARE(index, 6);
    QCOMPARE(w.editorTabs->currentIndex(), TZuriveDuvoR::kInputPage);
    QVERIFY(!w.EditorResult->isEnabled());
    QCOMPARE(LastMessage(), QStringLiteral("The operation could not be performed due to following error:\r\n\r\n"
                                           "Parse error \"(\" is not closed. Error at row 3; token '(1'."));
    QCOMPARE(prompter_.Messages.last().Icon, stylora::MessageIcon::Warning);
  }

  void modifiedFlagAfterFormattingTwice() {
    if (!STYLORA_ENGINE_BUILT) QSKIP("built without the formatting engine");
    // Formatted already: the result equals the Input's text.
    TZuriveDuvoR& w = Start(Write(QStringLiteral("m.css"), "a {\r\n  color: red;\r\n}"));
    w.CmdFormatExecute();
    QVERIFY(w.EditorResult->isModified());  // the Output was empty before
    w.CmdFormatExecute();
    QVERIFY(!w.EditorResult->isModified());  // it already held the input's text
    QVERIFY(!w.editorTabs->tabText(TZuriveDuvoR::kOutputPage).endsWith(QStringLiteral(" *")));
  }

  void charactersBeyondLatin1Survive() {
    if (!STYLORA_ENGINE_BUILT) QSKIP("built without the formatting engine");
    // Characters of three, three and four bytes in UTF-8; the last lies beyond the 16-bit range
    // and takes two units in a QString, so a conversion that handles single units would break it.
    const QByteArray sheet = "p::before{content:\"\xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80\"}\r\n";
    TZuriveDuvoR& w = Start(Write(QStringLiteral("u.css"), sheet));
    w.cmdCompressExecute();
    // Compress writes the old pseudo-element with one colon; the text is untouched.
    QCOMPARE(w.EditorResult->text().toUtf8(), QByteArray("p:before{content:\"\xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80\"}"));
  }

  // What a user does with real sheets: check against every level, re-format,
  // compress, save the Output.
  void corpusSheetsEndToEnd() {
    if (!STYLORA_ENGINE_BUILT) QSKIP("built without the formatting engine");
    const QDir corpus(QStringLiteral(STYLORA_CORPUS));
    const QStringList sheets = corpus.entryList({QStringLiteral("*.css")}, QDir::Files, QDir::Name);
    if (sheets.isEmpty()) QSKIP("no corpus at ../shared/corpus beside the repository: the real-world sheets are kept outside it (see README)");
    const QStringList levels{QStringLiteral("CSS Level 1"), QStringLiteral("CSS Level 2"),
                             QStringLiteral("CSS Level 2.1"), QStringLiteral("CSS General")};
    for (const QString& sheet : sheets) {
      TZuriveDuvoR& w = Start(corpus.filePath(sheet));
      for (const QString& level : levels) {
        ChooseSpec(level);
        w.CmdValidateExecute();
        // A check gives at least one row, the messages or the summary line, so an empty list means
        // that it did not run through.
        QVERIFY2(!Lines().isEmpty(), qPrintable(sheet + QLatin1Char(' ') + level));
      }
      w.CmdFormatExecute();
      QVERIFY2(w.EditorResult->isEnabled(), qPrintable(sheet + QLatin1Char(' ') + LastMessage()));
      w.cmdCompressExecute();
      // The document, without the breaks a long line is shown with.
      const QString compressed = QString::fromStdString(stylora::TTextEditor::Of(w.EditorResult)->DocumentBytes());
      QVERIFY2(!compressed.isEmpty() && compressed.size() < w.EditorSource->text().size(), qPrintable(sheet));
      const QString saved = dir_->filePath(sheet + QStringLiteral(".min.css"));
      // Queued before saving, as the save dialog takes its answer from here.
      prompter_.SaveAnswers << saved;
      w.editorTabs->setCurrentIndex(TZuriveDuvoR::kOutputPage);
      QVERIFY(w.SaveFileAs(TZuriveDuvoR::kOutputPage));
      QFile file(saved);
      QVERIFY(file.open(QIODevice::ReadOnly));
      // The file is expected to hold the compressed document with LF breaks and one at the very
      // end, so the expected text is brought to that form before comparing.
      QString written = compressed;
      written.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      if (!written.endsWith(QLatin1Char('\n'))) written += QLatin1Char('\n');
      QCOMPARE(QString::fromUtf8(file.readAll()), written);
      w.EditorResult->setModified(false);
      QVERIFY2(prompter_.Messages.isEmpty(), qPrintable(LastMessage()));
      // Each sheet gets a window of its own; `w` refers to the one destroyed here and must not be
      // used after this.
      window_.reset();
    }
  }

  // A program folder with a part taken away: the check and the engine's
  // message name the file instead of answering wrongly or vaguely.
  void damagedInstallationIsNamed_data() {
    QTest::addColumn<QString>("removed");
    QTest::addColumn<bool>("format");
    QTest::addColumn<QString>("message");
    QTest::newRow("level's definitions, check")
        << "cssdefs/CSS Level 2.1.ini" << false
        << "The definitions of \"CSS Level 2.1\" could not be read from %1cssdefs/CSS Level 2.1.ini.";
    QTest::newRow("colour list, format")
        << "cssdefs/colors.ini" << true
        << "The operation could not be performed due to following error:\r\n\r\nIncomplete parameters in "
           "CallBeautifyCssDll.\r\n\r\nMissing or damaged: %1cssdefs/colors.ini";
    QTest::newRow("engine, format") << "libcssformat.so" << true
                                    << "The operation could not be performed due to following error:\r\n\r\nError: "
                                       "could not find required DLL in parsing routine\r\n\r\nMissing or damaged: "
                                       "%1libcssformat.so";
  }
  void damagedInstallationIsNamed() {
    QFETCH(QString, removed);
    QFETCH(bool, format);
    QFETCH(QString, message);
    // The trailing slash matters twice: the removed file's name is appended directly, and the
    // expected messages have "%1" straight before the name.
    const QString folder = File(QStringLiteral("program/"));
    const QString own = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(folder + QStringLiteral("cssdefs")));
    // The parts are copied into a folder of the test's own, so a file can be taken away without
    // damaging the program folder the other tests use.
    for (const QString& name : QDir(own + QStringLiteral("cssdefs")).entryList(QDir::Files))
      QVERIFY(QFile::copy(own + QStringLiteral("cssdefs/") + name, folder + QStringLiteral("cssdefs/") + name));
    QVERIFY(QFile::copy(own + QStringLiteral("libcssformat.so"), folder + QStringLiteral("libcssformat.so")));
    QVERIFY(QFile::remove(folder + removed));
    TZuriveDuvoR& w = StartWindow(folder, {Write(QStringLiteral("a.css"), "a { color: red }\n")});
    if (format) {
      w.CmdFormatExecute();
      QVERIFY(!w.EditorResult->isEnabled());
    } else {
      ChooseSpec(QStringLiteral("CSS Level 2.1"));
      w.CmdValidateExecute();
      // Not even the summary line may appear, as "0 errors" would claim a check that never took
      // place.
      QCOMPARE(w.lvOutput->model()->rowCount(), 0);
    }
    QCOMPARE(LastMessage(), message.arg(folder));
  }

  // A minified sheet opened brings the bar above the Input; its button puts
  // a formatted copy into the Output and leaves the Input's bytes alone.
  void oneLineSheetOffersAFormattedCopy() {
    if (!STYLORA_ENGINE_BUILT) QSKIP("built without the formatting engine");
    QByteArray sheet = "/*! licence */\n";
    // About 9,500 characters on a single line after a short comment line, so the sheet reads as
    // minified although it has more than one line.
    for (int i = 0; i < 400; ++i) sheet += "a" + QByteArray::number(i) + "{color:red;margin:0}";
    sheet += "\n";
    const QString name = Write(QStringLiteral("min.css"), sheet);
    TZuriveDuvoR& w = Start(name);
    QVERIFY(w.OneLineBar->isVisibleTo(&w));
    w.btnOneLineFormat->click();
    QVERIFY(!w.OneLineBar->isVisibleTo(&w));
    QCOMPARE(w.editorTabs->currentIndex(), TZuriveDuvoR::kOutputPage);
    QVERIFY(w.EditorResult->lines() > 400);
    QVERIFY(!w.EditorSource->isModified());
    QVERIFY(w.SaveFile(TZuriveDuvoR::kInputPage));
    QFile f(name);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The sheet has only LF breaks, and all of them must come back unchanged: formatting went to
    // the Output and saving the Input converts nothing.
    QCOMPARE(f.readAll(), sheet);

    // Closed, it comes back with the next sheet; after "Don't ask again" never.
    w.editorTabs->setCurrentIndex(TZuriveDuvoR::kInputPage);
    w.Openfile(name);
    QVERIFY(w.OneLineBar->isVisibleTo(&w));
    w.btnOneLineClose->click();
    QVERIFY(!w.OneLineBar->isVisibleTo(&w));
    w.Openfile(name);
    QVERIFY(w.OneLineBar->isVisibleTo(&w));
    w.btnOneLineNever->click();
    QVERIFY(!w.Stored.OfferFormatOneLine);
    w.Openfile(name);
    QVERIFY(!w.OneLineBar->isVisibleTo(&w));
  }

  // Which texts read as minified: one long line holding most of the text.
  void oneLineSheets_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("one_line");
    // Twelve characters, so 500 of them make a line of 6,000 and 20 of them one of only 240.
    const QString rule = QStringLiteral("a{color:red}");
    QTest::newRow("one long line") << rule.repeated(500) << true;
    QTest::newRow("a comment line before it") << QStringLiteral("/*! x */\r\n") + rule.repeated(500) << true;
    QTest::newRow("formatted") << (rule + QStringLiteral("\r\n")).repeated(500) << false;
    QTest::newRow("short") << rule.repeated(20) << false;
    // The last line is as long as in the first row, but the short ones before it hold 14,000 of
    // the 20,000 characters, so it is not most of the text.
    QTest::newRow("one long line among many")
        << (rule + QStringLiteral("\r\n")).repeated(1000) + rule.repeated(500) << false;
  }
  void oneLineSheets() {
    QFETCH(QString, text);
    QFETCH(bool, one_line);
    QCOMPARE(TZuriveDuvoR::IsOneLineSheet(text.toStdU16String()), one_line);
  }

  void noDocumentOpen() {
    TZuriveDuvoR& w = Start();
    w.EditorSource->setModified(false);
    // The modified flag is cleared first, then the Input is emptied of its document, so both
    // commands below meet a window with nothing open.
    w.ResetInput();
    w.CmdFormatExecute();
    w.CmdValidateExecute();
    // One message for each command, and the same text for both; the check gives up before its
    // chooser.
    QCOMPARE(prompter_.Messages.size(), 2);
    QCOMPARE(LastMessage(), QStringLiteral("No file opened, or it is empty. You need to open file for editting first."));
    QVERIFY(!w.EditorResult->isEnabled());
    QVERIFY(prompter_.Dialogs.isEmpty());
  }
};

QTEST_MAIN(ToolsTest)
#include "tools_test.moc"
