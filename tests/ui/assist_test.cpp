// Editing assistance in the window, driven by key events as a user types:
// the brace block and the property list it opens, names inserted with their
// punctuation, requests that must show nothing, virtual space, soft tabs and
// block indent; and Find in both editors with its dialog.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QAccessible>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include "frmFind.h"
#include "inputassist.h"
#include "mainwindow.h"
#include "window_fixture.h"

using stylora::TZuriveDuvoR;

namespace {

const QString kData = QStringLiteral(STYLORA_DATA_DIR);
using Sci = QsciScintillaBase;

// Text and caret of the Input, the caret shown as "|".
QString Shown(QsciScintilla* editor) {
  const QByteArray text = editor->text().toUtf8();
  const int caret = static_cast<int>(editor->SendScintilla(Sci::SCI_GETCURRENTPOS));
  return QString::fromUtf8(text.left(caret) + "|" + text.mid(caret));
}

// Puts `marked` into the editor with the caret at its "|".
void SetMarked(QsciScintilla* editor, const QString& marked) {
  const QByteArray bytes = marked.toUtf8();
  const int caret = static_cast<int>(bytes.indexOf('|'));
  QByteArray text = bytes;
  text.remove(caret, 1);
  editor->setText(QString::fromUtf8(text));
  editor->SendScintilla(Sci::SCI_GOTOPOS, caret);
}

}  // namespace

class AssistTest : public WindowFixture {
  Q_OBJECT

  TZuriveDuvoR& Start() {
    TZuriveDuvoR& w = StartWindow(kData, {});
    w.InputAssist->RequestDelay = 10;
    w.EditorSource->setFocus();
    return w;
  }

  QsciScintilla* Input() const { return window_->EditorSource; }
  stylora::TInputAssist* Assist() const { return window_->InputAssist; }

  // Waits for the list the last key or command asked for.
  bool ListOpens() {
    QElapsedTimer waited;
    waited.start();
    while (Assist()->RequestPending() && waited.elapsed() < 2000) QTest::qWait(5);
    return Assist()->ListShown();
  }

  void Choose(const QString& typed) {
    QTest::keyClicks(Input(), typed);
    QTest::keyClick(Input(), Qt::Key_Return);
  }

 private slots:
  void BraceOpensABlockAndTheList() {
    Start();
    Input()->setText(QString());
    QTest::keyClicks(Input(), QStringLiteral("p {"));
    QCOMPARE(Shown(Input()), QStringLiteral("p {\r\n  |\r\n}"));
    QVERIFY(ListOpens());
    QVERIFY(Assist()->ListWindow() != nullptr);
    QCOMPARE(Assist()->ListWindow()->size(), QSize(256, 160));
    // Standard names first, prefixed ones after them.
    QCOMPARE(Assist()->Items().front(), std::string("accent-color"));
    const auto& items = Assist()->Items();
    const auto first_prefixed = std::find_if(items.begin(), items.end(),
                                             [](const std::string& n) { return n[0] == '-'; });
    QVERIFY(first_prefixed != items.end());
    QVERIFY(std::find(items.begin(), first_prefixed, std::string("z-index")) != first_prefixed);

    // Typing selects the first item that begins with the text, in any case.
    QTest::keyClicks(Input(), QStringLiteral("COL"));
    QVERIFY(Assist()->ListShown());
    QCOMPARE(Assist()->ListWindow()->currentItem()->text(), QStringLiteral("color"));
    QTest::keyClick(Input(), Qt::Key_Return);
    QCOMPARE(Shown(Input()), QStringLiteral("p {\r\n  color: |;\r\n}"));
    // The follow-up request finds a value and shows nothing.
    QVERIFY(!ListOpens());

    // One undo takes the whole name back.
    Input()->undo();
    QCOMPARE(Input()->text(), QStringLiteral("p {\r\n  COL\r\n}"));
  }

  // A block closes without an empty line after it; a typed "}" steps over the
  // "}" the editor added, and only over that one.
  void BraceBlockAndItsClosingBrace() {
    Start();
    const struct {
      const char* before;
      const char* typed;
      const char* after;
    } rows[] = {
        {"|", "b {}", "b {\r\n}|"},
        {"|\r\nnext", "b {}", "b {\r\n}|\r\nnext"},
        {"|", "b {x: 1;}", "b {\r\n  x: 1;\r\n}|"},
        {"|", "a {b {}}", "a {\r\n  b {\r\n  }\r\n}|"},
        {"a {|\r\n}", "}", "a {}|\r\n}"},
        {"|", "b {}}", "b {\r\n}}|"},
    };
    for (const auto& row : rows) {
      SetMarked(Input(), QString::fromLatin1(row.before));
      QTest::keyClicks(Input(), QString::fromLatin1(row.typed));
      if (Assist()->ListShown()) QTest::keyClick(Input(), Qt::Key_Escape);
      QCOMPARE(Shown(Input()), QString::fromLatin1(row.after));
    }
    // One undo takes the step back whole.
    SetMarked(Input(), QStringLiteral("|"));
    QTest::keyClicks(Input(), QStringLiteral("b {"));
    QTest::keyClick(Input(), '}');
    Input()->undo();
    QCOMPARE(Input()->text(), QStringLiteral("b {\r\n  \r\n}"));
  }

  // A keystroke costs the same wherever the caret stands: the editor hears of
  // a change only before it is made, presents no character-counting text
  // interface while nobody listens, and still tells of the text and its lines.
  void ChangesAreToldWithoutCountingTheText() {
    Start();
    const long mask = static_cast<long>(Input()->SendScintilla(Sci::SCI_GETMODEVENTMASK));
    QCOMPARE(mask & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT | Sci::SC_PERFORMED_USER | Sci::SC_PERFORMED_UNDO |
                     Sci::SC_PERFORMED_REDO),
             0L);
    if (!QAccessible::isActive()) {
      QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Input());
      QVERIFY(iface != nullptr);
      QVERIFY(iface->textInterface() == nullptr);
    }
    QSignalSpy text(Input(), &QsciScintilla::textChanged);
    QSignalSpy lines(Input(), &QsciScintilla::linesChanged);
    QTest::keyClicks(Input(), QStringLiteral("ab"));
    QCOMPARE(text.count(), 2);  // at once for a typed character
    Input()->setText(QStringLiteral("a\r\nb\r\nc"));
    QTRY_COMPARE(text.count(), 3);
    QVERIFY(!lines.isEmpty());
    // An undo is told too, at the next turn of the event loop.
    QTest::keyClicks(Input(), QStringLiteral("x"));
    QCOMPARE(text.count(), 4);
    Input()->undo();
    QCOMPARE(text.count(), 4);
    QTRY_COMPARE(text.count(), 5);
  }

  // A request looks at the text around the caret only; a comment opened far
  // before that still counts, and one closed there is over.
  void ARequestFarIntoALongTextKnowsTheCommentItIsIn() {
    TZuriveDuvoR& w = Start();
    QString filler;
    for (int i = 0; i < 9000; ++i) filler += QStringLiteral("a comment line\r\n");
    const struct {
      QString marked;
      bool list;
    } rows[] = {
        {QStringLiteral("/*\r\n") + filler + QStringLiteral("*/\r\np {\r\n  |\r\n}"), true},
        {QStringLiteral("/*\r\n") + filler + QStringLiteral("p {\r\n  |\r\n}"), false},
    };
    for (const auto& row : rows) {
      SetMarked(Input(), row.marked);
      Input()->SendScintilla(Sci::SCI_SCROLLCARET);
      w.ActShowAutoCompleteExecute();
      QCOMPARE(Assist()->ListShown(), row.list);
      if (Assist()->ListShown()) QTest::keyClick(Input(), Qt::Key_Escape);
    }
  }

  // The Enter that closed a dialog goes up over the editor: it asks for nothing.
  void AKeyReleasedWithoutItsPressAsksForNothing() {
    Start();
    SetMarked(Input(), QStringLiteral("body {\r\n  |\r\n}"));
    QTest::keyRelease(Input(), Qt::Key_Return);
    QVERIFY(!Assist()->RequestPending());
    QVERIFY(!ListOpens());
    QCOMPARE(Shown(Input()), QStringLiteral("body {\r\n  |\r\n}"));
    // Its own Enter still does.
    QTest::keyClick(Input(), Qt::Key_Return);
    QVERIFY(ListOpens());
  }

  void BraceKeepsTheLinesIndentAndTheRestOfTheLine() {
    Start();
    SetMarked(Input(), QStringLiteral("    a |b"));
    QTest::keyClick(Input(), '{');
    QCOMPARE(Shown(Input()), QStringLiteral("    a {\r\n      |\r\n    }\r\nb"));
  }

  void BraceInsideACommentOrStringIsPlain() {
    Start();
    const QString cases[] = {
        QStringLiteral("/* a |"),
        QStringLiteral("/* a\r\n|b */"),
        QStringLiteral("p { content: \"a|\" }"),
    };
    for (const QString& marked : cases) {
      SetMarked(Input(), marked);
      QTest::keyClick(Input(), '{');
      QString expected = marked;
      expected.replace(QLatin1Char('|'), QStringLiteral("{|"));
      QCOMPARE(Shown(Input()), expected);
    }
  }

  void BraceInAPageOutsideStyleStringsAndComments() {
    TZuriveDuvoR& w = Start();
    QVERIFY(w.CreateNewFile(QStringLiteral(".HTML")));
    SetMarked(Input(), QStringLiteral("<p>a |b</p>"));
    QTest::keyClick(Input(), '{');
    QCOMPARE(Shown(Input()), QStringLiteral("<p>a {\r\n  |\r\n}\r\nb</p>"));
    SetMarked(Input(), QStringLiteral("<style>\r\np { /* a |*/ }\r\n</style>"));
    QTest::keyClick(Input(), '{');
    QCOMPARE(Shown(Input()), QStringLiteral("<style>\r\np { /* a {|*/ }\r\n</style>"));
    // The property list inside the style element, nothing in the markup.
    SetMarked(Input(), QStringLiteral("<style>\r\np {|}\r\n</style>"));
    w.ActShowAutoCompleteExecute();
    QVERIFY(Assist()->ListShown());
    Input()->SendScintilla(Sci::SCI_AUTOCCANCEL);
    SetMarked(Input(), QStringLiteral("<p>{|}</p>"));
    w.ActShowAutoCompleteExecute();
    QVERIFY(!Assist()->ListShown());
  }

  void ShortcutInsertsBetweenSemicolonAndBrace() {
    Start();
    SetMarked(Input(), QStringLiteral("p { color: red;|}"));
    window_->Action("ActShowAutoComplete")->trigger();
    QVERIFY(Assist()->ListShown());
    Choose(QStringLiteral("margin"));
    QCOMPARE(Shown(Input()), QStringLiteral("p { color: red;margin: |;}"));
  }

  void ShortcutReplacesAPartialName() {
    Start();
    SetMarked(Input(), QStringLiteral("p {\r\n  col|\r\n}"));
    window_->ActShowAutoCompleteExecute();
    QVERIFY(Assist()->ListShown());
    QCOMPARE(Assist()->ListWindow()->currentItem()->text(), QStringLiteral("color"));
    QTest::keyClick(Input(), Qt::Key_Return);
    QCOMPARE(Shown(Input()), QStringLiteral("p {\r\n  color: |;\r\n}"));
  }

  void CharactersThatEndANameCloseTheList() {
    Start();
    for (const char c : {':', '"', '\'', '=', '>'}) {
      SetMarked(Input(), QStringLiteral("p {\r\n  |\r\n}"));
      window_->ActShowAutoCompleteExecute();
      QVERIFY(Assist()->ListShown());
      QTest::keyClicks(Input(), QStringLiteral("co") + QLatin1Char(c));
      QVERIFY2(!Assist()->ListShown(), &c);
      QCOMPARE(Shown(Input()), QStringLiteral("p {\r\n  co") + QLatin1Char(c) + QStringLiteral("|\r\n}"));
    }
  }

  void NoListWithoutPropertyNames() {
    // A program folder whose general definitions name no property.
    QDir folder(dir_->path());
    QVERIFY(folder.mkpath(QStringLiteral("prog/cssdefs")));
    for (const char* sub : {"highlight", "Templates"})
      QVERIFY(QFile::link(kData + QLatin1String(sub), folder.filePath(QStringLiteral("prog/") + QLatin1String(sub))));
    QFile general(folder.filePath(QStringLiteral("prog/cssdefs/CSS General.ini")));
    QVERIFY(general.open(QIODevice::WriteOnly));
    general.write("[%properties]\r\n");
    general.close();
    TZuriveDuvoR& w = StartWindow(folder.filePath(QStringLiteral("prog/")), {});
    SetMarked(w.EditorSource, QStringLiteral("p {|}"));
    w.ActShowAutoCompleteExecute();
    QCOMPARE(w.InputAssist->InsertForm(), 0);  // the place was found
    QVERIFY(!w.InputAssist->ListShown());
    QVERIFY(w.InputAssist->Items().empty());
  }

  void RequestsThatShowNothing() {
    Start();
    // A scheduled request right after a semicolon.
    SetMarked(Input(), QStringLiteral("p { color: red;|\r\n}"));
    Assist()->ScheduleRequest(32);
    QVERIFY(!ListOpens());
    // The editor's own request after a letter.
    SetMarked(Input(), QStringLiteral("p {\r\n  |\r\n}"));
    Assist()->ScheduleRequest('c');
    QVERIFY(!ListOpens());
    // In a selector.
    SetMarked(Input(), QStringLiteral("p| {}"));
    window_->ActShowAutoCompleteExecute();
    QVERIFY(!Assist()->ListShown());
    // The Output page in front: the shortcut is the Input's alone.
    SetMarked(Input(), QStringLiteral("p {|}"));
    window_->editorTabs->setCurrentIndex(TZuriveDuvoR::kOutputPage);
    window_->ActShowAutoCompleteExecute();
    QVERIFY(!Assist()->ListShown());
  }

  // The shortcut reads the place from the CSS around the caret: names in
  // nested rules and in conditional rules inside a rule, values of the
  // property before the colon, nothing where a selector belongs.
  void ShortcutFollowsNestingAndValues() {
    Start();
    const struct {
      const char* marked;
      const char* selected;  // the item the typed text selects; nullptr: no list
      const char* offered;   // another item the list holds
    } rows[] = {
        {".d { &:hover { col| } }", "color", "z-index"},
        {".d {\r\n  &:hover {\r\n    |\r\n  }\r\n}", nullptr, "accent-color"},
        {".d {\r\n  @media (width > 1px) {\r\n    marg|\r\n  }\r\n}", "margin", "color"},
        {"@media (width > 1px) {\r\n  |\r\n}", nullptr, nullptr},
        {"@media (width > 1px) {\r\n  p|\r\n}", nullptr, nullptr},
        {".d {\r\n  .c| {}\r\n}", nullptr, nullptr},
        {".d { &:hover { color: rg| } }", "rgb()", "red"},
        {"p { color: red| }", "red", "currentcolor"},
        {"p { display: | }", nullptr, "flex"},
        {":root { --accent: red; }\r\np { color: |; }", nullptr, "var(--accent)"},
        {":root { --accent: red; }\r\np { color: var(--|); }", "--accent", nullptr},
        {"p { color: red; /* a: | */ }", nullptr, nullptr},
        {"p { unknown-name: | }", nullptr, nullptr},
    };
    for (const auto& row : rows) {
      SetMarked(Input(), QString::fromLatin1(row.marked));
      window_->ActShowAutoCompleteExecute();
      const bool list = row.selected != nullptr || row.offered != nullptr;
      QVERIFY2(Assist()->ListShown() == list, row.marked);
      if (!list) continue;
      const auto& items = Assist()->Items();
      if (row.offered != nullptr)
        QVERIFY2(std::find(items.begin(), items.end(), std::string(row.offered)) != items.end(), row.marked);
      if (row.selected != nullptr) {
        QVERIFY2(Assist()->ListWindow()->currentItem() != nullptr, row.marked);
        QCOMPARE(Assist()->ListWindow()->currentItem()->text(), QString::fromLatin1(row.selected));
      }
      Input()->SendScintilla(Sci::SCI_AUTOCCANCEL);
      QTest::qWait(1);
    }
  }

  // Typed as a user would: the list opens inside a nested block, a chosen
  // name gets its punctuation, the colon opens the values and a chosen
  // function keeps the caret between its parentheses.
  void TypingInANestedRule() {
    Start();
    SetMarked(Input(), QStringLiteral(".d {\r\n  |\r\n}"));
    QTest::keyClicks(Input(), QStringLiteral("&:hover {"));
    QVERIFY(ListOpens());
    Choose(QStringLiteral("backgr"));
    QCOMPARE(Shown(Input()), QStringLiteral(".d {\r\n  &:hover {\r\n    background: |;\r\n  }\r\n}"));
    QVERIFY(!ListOpens());

    SetMarked(Input(), QStringLiteral(".d {\r\n  &:hover {\r\n    color|\r\n  }\r\n}"));
    QTest::keyClicks(Input(), QStringLiteral(":"));
    QVERIFY(ListOpens());
    QVERIFY(Assist()->ValueList());
    Choose(QStringLiteral(" rg"));
    QCOMPARE(Shown(Input()), QStringLiteral(".d {\r\n  &:hover {\r\n    color: rgb(|)\r\n  }\r\n}"));

    // A value the list does not hold closes it; Enter then breaks the line.
    SetMarked(Input(), QStringLiteral("p { width|}"));
    QTest::keyClicks(Input(), QStringLiteral(":"));
    QVERIFY(ListOpens());
    QTest::keyClicks(Input(), QStringLiteral(" 1"));
    QVERIFY(!Assist()->ListShown());
    QCOMPARE(Shown(Input()), QStringLiteral("p { width: 1|}"));

    // A block of rules opens nothing: the next Enter breaks the line.
    SetMarked(Input(), QStringLiteral("|"));
    QTest::keyClicks(Input(), QStringLiteral("@media (width > 1px) {"));
    QVERIFY(!ListOpens());
    QTest::keyClick(Input(), Qt::Key_Return);
    QCOMPARE(Shown(Input()), QStringLiteral("@media (width > 1px) {\r\n  \r\n  |\r\n}"));

    // A colon in a selector opens nothing.
    SetMarked(Input(), QStringLiteral("a|"));
    QTest::keyClicks(Input(), QStringLiteral(":"));
    QVERIFY(!ListOpens());
  }

  void TypedSpaceOpensTheListBeforeALineBreak() {
    Start();
    SetMarked(Input(), QStringLiteral("p {|\r\n}"));
    QTest::keyClick(Input(), Qt::Key_Space, Qt::NoModifier);
    QVERIFY(ListOpens());
    Input()->SendScintilla(Sci::SCI_AUTOCCANCEL);
    // At the very end of the text the character after the caret is none.
    SetMarked(Input(), QStringLiteral("p {|"));
    QTest::keyClick(Input(), Qt::Key_Space, Qt::NoModifier);
    QVERIFY(!ListOpens());
  }

  void VirtualSpaceFillsTheGapWithBlanks() {
    Start();
    SetMarked(Input(), QStringLiteral("p {\r\n|\r\n}"));
    const long caret = Input()->SendScintilla(Sci::SCI_GETCURRENTPOS);
    Input()->SendScintilla(Sci::SCI_SETSELECTIONNCARET, 0, caret);
    Input()->SendScintilla(Sci::SCI_SETSELECTIONNANCHOR, 0, caret);
    Input()->SendScintilla(Sci::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0, 4);
    Input()->SendScintilla(Sci::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0, 4);
    window_->ActShowAutoCompleteExecute();
    QVERIFY(Assist()->ListShown());
    const int color = static_cast<int>(std::find(Assist()->Items().begin(), Assist()->Items().end(), "color") -
                                       Assist()->Items().begin());
    Assist()->ListWindow()->setCurrentRow(color);
    QTest::keyClick(Input(), Qt::Key_Return);
    QCOMPARE(Shown(Input()), QStringLiteral("p {\r\n    color: |;\r\n}"));

    // Typing in virtual space makes its blanks real; the name still lands after them.
    SetMarked(Input(), QStringLiteral("p {\r\n|\r\n}"));
    Input()->SendScintilla(Sci::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0, 4);
    Input()->SendScintilla(Sci::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0, 4);
    window_->ActShowAutoCompleteExecute();
    QVERIFY(Assist()->ListShown());
    Choose(QStringLiteral("col"));
    // The editor fills the gap as it indents (blanks or a tab): column 4 either way.
    QCOMPARE(Input()->SendScintilla(Sci::SCI_GETLINEINDENTATION, 1), 4L);
    QCOMPARE(Input()->text(1), QStringLiteral("%1color: ;\r\n").arg(Input()->text(1).section(QLatin1Char('c'), 0, 0)));
    QVERIFY(Shown(Input()).endsWith(QStringLiteral("color: |;\r\n}")));
  }

  void SoftTabsAndBlockIndent() {
    Start();
    SetMarked(Input(), QStringLiteral("abcde|"));
    QTest::keyClick(Input(), Qt::Key_Tab);
    QCOMPARE(Shown(Input()), QStringLiteral("abcde   |"));
    QTest::keyClick(Input(), Qt::Key_Tab);
    QCOMPARE(Shown(Input()), QStringLiteral("abcde       |"));
    // A blank selection is replaced like typing would.
    SetMarked(Input(), QStringLiteral("ab|   c"));
    Input()->SendScintilla(Sci::SCI_SETSEL, 2, 5);
    QTest::keyClick(Input(), Qt::Key_Tab);
    QCOMPARE(Shown(Input()), QStringLiteral("ab  |c"));

    // A selection with text indents its lines, Shift+Tab takes it back.
    Input()->setText(QStringLiteral("a {\r\n  b: c;\r\n\r\n}\r\nd"));
    Input()->SendScintilla(Sci::SCI_SETSEL, 0, Input()->SendScintilla(Sci::SCI_POSITIONFROMLINE, 4));
    QTest::keyClick(Input(), Qt::Key_Tab);
    QCOMPARE(Input()->text(), QStringLiteral("    a {\r\n      b: c;\r\n\r\n    }\r\nd"));
    QCOMPARE(Input()->selectedText(), QStringLiteral("    a {\r\n      b: c;\r\n\r\n    }\r\n"));
    QTest::keyClick(Input(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(Input()->text(), QStringLiteral("a {\r\n  b: c;\r\n\r\n}\r\nd"));
  }

  void OutputEditorHasNoAids() {
    TZuriveDuvoR& w = Start();
    w.EditorResult->setEnabled(true);
    w.EditorResult->setText(QStringLiteral("p "));
    w.EditorResult->SendScintilla(Sci::SCI_DOCUMENTEND);
    QTest::keyClick(w.EditorResult, '{');
    QCOMPARE(Shown(w.EditorResult), QStringLiteral("p {|"));
  }

  // ---- Find ----

  stylora::TfmFind* OpenFind(const QString& pattern, bool up, bool match_case) {
    window_->Action("cmdFind")->trigger();
    stylora::TfmFind* find = window_->fmFind;
    if (find == nullptr) return nullptr;
    find->edFind->setText(pattern);
    (up ? find->rbFindUp : find->rbFindDown)->setChecked(true);
    find->chFindCase->setChecked(match_case);
    return find;
  }

  void FindDownWithoutCaseThenNothingMore() {
    Start();
    SetMarked(Input(), QStringLiteral("|aXa"));
    stylora::TfmFind* find = OpenFind(QStringLiteral("xa"), false, false);
    QVERIFY(find != nullptr);
    QVERIFY(find->isVisible());
    find->btnFind->click();
    QCOMPARE(Input()->selectedText(), QStringLiteral("Xa"));
    QCOMPARE(Input()->SendScintilla(Sci::SCI_GETSELECTIONSTART), 1L);
    QVERIFY(prompter_.Messages.isEmpty());
    find->btnFind->click();
    QCOMPARE(prompter_.Messages.size(), 1);
    QCOMPARE(prompter_.Messages[0].Text, QStringLiteral("Can not find \"xa\"."));
    QCOMPARE(prompter_.Messages[0].Icon, stylora::MessageIcon::Information);
    QCOMPARE(prompter_.Messages[0].Owner, static_cast<QWidget*>(find));  // above the dialog, not under it
    QCOMPARE(prompter_.Parent, static_cast<QWidget*>(window_.get()));
    QCOMPARE(Input()->selectedText(), QStringLiteral("Xa"));  // nothing changed

    find->chFindCase->setChecked(true);
    Input()->SendScintilla(Sci::SCI_GOTOPOS, 0);
    find->btnFind->click();
    QCOMPARE(prompter_.Messages.size(), 2);
    QVERIFY(!Input()->hasSelectedText());
  }

  void FindUp() {
    Start();
    SetMarked(Input(), QStringLiteral("ab ab ab|"));
    Input()->SendScintilla(Sci::SCI_SETSEL, 6, 8);
    stylora::TfmFind* find = OpenFind(QStringLiteral("ab"), true, false);
    find->btnFind->click();
    QCOMPARE(Input()->SendScintilla(Sci::SCI_GETSELECTIONSTART), 3L);
    find->btnFind->click();
    QCOMPARE(Input()->SendScintilla(Sci::SCI_GETSELECTIONSTART), 0L);
    // The caret inside "ab": the character after it counts.
    SetMarked(Input(), QStringLiteral("a|b"));
    find->btnFind->click();
    QCOMPARE(Input()->selectedText(), QStringLiteral("ab"));
    QVERIFY(prompter_.Messages.isEmpty());
  }

  // F3 and Shift+F3 repeat the last search after the dialog is gone, down
  // and up, with its case option; "Wrap around" (off at first) goes on from
  // the other end instead of saying there is no more.
  void FindAgainAfterTheDialogAndWrapAround() {
    TZuriveDuvoR& w = Start();
    SetMarked(Input(), QStringLiteral("|ab AB ab"));
    stylora::TfmFind* find = OpenFind(QStringLiteral("ab"), false, true);
    QVERIFY(!find->chWrapAround->isChecked());
    find->btnFind->click();
    QCOMPARE(Input()->SendScintilla(Sci::SCI_GETSELECTIONSTART), 0L);
    find->btnCancel->click();
    QVERIFY(w.fmFind == nullptr);
    QAction* next = w.Action("ActFindAgain");
    QAction* previous = w.Action("ActFindAgainUp");
    QCOMPARE(next->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(previous->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    next->trigger();
    QCOMPARE(Input()->SendScintilla(Sci::SCI_GETSELECTIONSTART), 6L);  // "AB" differs in case
    next->trigger();
    QCOMPARE(prompter_.Messages.size(), 1);
    QCOMPARE(prompter_.Messages[0].Text, QStringLiteral("Can not find \"ab\"."));
    previous->trigger();
    QCOMPARE(Input()->SendScintilla(Sci::SCI_GETSELECTIONSTART), 0L);

    find = OpenFind(QStringLiteral("ab"), false, true);
    find->chWrapAround->setChecked(true);
    find->btnCancel->click();
    Input()->SendScintilla(Sci::SCI_SETSEL, 6, 8);
    next->trigger();
    QCOMPARE(Input()->SendScintilla(Sci::SCI_GETSELECTIONSTART), 0L);
    previous->trigger();
    QCOMPARE(Input()->SendScintilla(Sci::SCI_GETSELECTIONSTART), 6L);
    QCOMPARE(prompter_.Messages.size(), 1);
    // The choice lasts while the program runs: the dialog opens with it.
    find = OpenFind(QStringLiteral("ab"), false, true);
    QVERIFY(find->chWrapAround->isChecked());
  }

  // F3 before any search opens the dialog.
  void FindAgainWithoutASearchOpensTheDialog() {
    TZuriveDuvoR& w = Start();
    w.Action("ActFindAgain")->trigger();
    QVERIFY(w.fmFind != nullptr && w.fmFind->isVisible());
    QVERIFY(prompter_.Messages.isEmpty());
  }

  void FindSelectsExactlyAfterWideCharacters() {
    TZuriveDuvoR& w = Start();
    // Both editors: the Output too, when it is in front.
    w.EditorResult->setEnabled(true);
    for (QsciScintilla* editor : {w.EditorSource, w.EditorResult}) {
      w.editorTabs->setCurrentIndex(editor == w.EditorSource ? TZuriveDuvoR::kInputPage : TZuriveDuvoR::kOutputPage);
      SetMarked(editor, QStringLiteral("|\u00e9t\u00e9 \u4e2d\u6587 XY \u00e9"));
      stylora::TfmFind* find = OpenFind(QStringLiteral("xy"), false, false);
      find->btnFind->click();
      QCOMPARE(editor->selectedText(), QStringLiteral("XY"));
      find->edFind->setText(QStringLiteral("\u00e9"));
      find->btnFind->click();
      QCOMPARE(editor->selectedText(), QStringLiteral("\u00e9"));
      QCOMPARE(editor->SendScintilla(Sci::SCI_GETSELECTIONEND), static_cast<long>(editor->text().toUtf8().size()));
    }
  }

  void FindDialogTextOptionsAndClipboard() {
    Start();
    SetMarked(Input(), QStringLiteral("|one two"));
    Input()->SendScintilla(Sci::SCI_SETSEL, 4, 7);
    window_->cmdFindExecute();
    stylora::TfmFind* find = window_->fmFind;
    QCOMPARE(find->edFind->text(), QStringLiteral("two"));
    QVERIFY(find->btnFind->isEnabled());
    find->edFind->clear();
    QVERIFY(!find->btnFind->isEnabled());
    QVERIFY(find->rbFindDown->isChecked());

    // Clipboard keys go to the search box, not to the editor's commands.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    find->activateWindow();
    find->edFind->setFocus();
    QTest::keyClick(find->edFind, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(find->edFind->text(), QStringLiteral("pasted"));
    QCOMPARE(Input()->text(), QStringLiteral("one two"));

    // The title bar hides it with its options; Cancel ends it and keeps the case option.
    find->chFindCase->setChecked(true);
    find->close();
    QVERIFY(window_->fmFind == find);
    Input()->SendScintilla(Sci::SCI_SETEMPTYSELECTION, 0);
    window_->cmdFindExecute();
    QVERIFY(find->chFindCase->isChecked());
    QCOMPARE(find->edFind->text(), QString());
    find->btnCancel->click();
    QVERIFY(window_->fmFind == nullptr);
    QVERIFY(window_->FindMatchCase);
    window_->cmdFindExecute();
    QVERIFY(window_->fmFind->chFindCase->isChecked());
  }

  // ---- Replace ----

  // Each row: the Input with its caret, the dialog's texts and options, and
  // the buttons or keys in turn ("r" Replace, "a" Replace All, "u" Ctrl+Z in
  // the editor, "y" Ctrl+Y); then the text, the selection and the
  // messages shown.
  void Replace_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("messages");
    const QStringList none;
    QTest::newRow("replace finds first, then replaces the match and selects the next")
        << "|ab AB ab" << "ab" << "x" << false << false << false << "rr" << "x AB ab" << "AB" << none;
    QTest::newRow("replace with case, to the last match")
        << "|ab AB ab" << "ab" << "x" << true << false << false << "rrr" << "x AB x" << "x"
        << QStringList{"Can not find \"ab\"."};
    QTest::newRow("replace upwards")
        << "ab ab|" << "ab" << "x" << false << false << true << "rr" << "ab x" << "ab" << none;
    QTest::newRow("whole word: the end of a hyphenated name is no match")
        << "|color: red; background-color: red" << "color" << "colour" << false << true << false << "rr"
        << "colour: red; background-color: red" << "colour" << QStringList{"Can not find \"color\"."};
    QTest::newRow("replace all counts")
        << "|.a { color: red } .b { color: red; border-color: red }" << "red" << "blue" << false << false << false
        << "a" << ".a { color: blue } .b { color: blue; border-color: blue }" << ""
        << QStringList{"Replaced 3 occurrences of \"red\"."};
    QTest::newRow("replace all, whole words")
        << "color: red; background-color: red|" << "color" << "colour" << false << true << false << "a"
        << "colour: red; background-color: red" << "" << QStringList{"Replaced 1 occurrence of \"color\"."};
    QTest::newRow("replace all, match case")
        << "|Red red RED" << "red" << "x" << true << false << false << "a" << "Red x RED" << ""
        << QStringList{"Replaced 1 occurrence of \"red\"."};
    QTest::newRow("replace all without case, by nothing")
        << "|Red-red-RED" << "red" << "" << false << false << false << "a" << "--" << ""
        << QStringList{"Replaced 3 occurrences of \"red\"."};
    QTest::newRow("replace all is one step of undo and redo")
        << "|a a\na a" << "a" << "bb" << false << false << false << "au" << "a a\na a" << ""
        << QStringList{"Replaced 4 occurrences of \"a\"."};
    QTest::newRow("redo after undo")
        << "|a a\na a" << "a" << "bb" << false << false << false << "auy" << "bb bb\nbb bb" << ""
        << QStringList{"Replaced 4 occurrences of \"a\"."};
    QTest::newRow("no match changes nothing")
        << "|abc" << "x" << "y" << false << false << false << "ar" << "abc" << ""
        << QStringList{"Can not find \"x\".", "Can not find \"x\"."};
  }

  void Replace() {
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(bool, up);
    QFETCH(QString, steps);
    QFETCH(QString, after);
    QFETCH(QString, selected);
    QFETCH(QStringList, messages);
    TZuriveDuvoR& w = Start();
    SetMarked(Input(), text);
    Input()->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    w.Action("cmdReplace")->trigger();
    stylora::TfmFind* dialog = w.fmFind;
    QVERIFY(dialog != nullptr && dialog->isVisible() && dialog->Replacing());
    dialog->edFind->setText(find);
    dialog->edReplace->setText(replace);
    dialog->chFindCase->setChecked(matchCase);
    dialog->chWholeWord->setChecked(wholeWord);
    (up ? dialog->rbFindUp : dialog->rbFindDown)->setChecked(true);
    for (const QChar step : steps) {
      if (step == QLatin1Char('r')) dialog->btnReplace->click();
      if (step == QLatin1Char('a')) dialog->btnReplaceAll->click();
      if (step == QLatin1Char('u')) QTest::keyClick(Input(), Qt::Key_Z, Qt::ControlModifier);
      if (step == QLatin1Char('y')) QTest::keyClick(Input(), Qt::Key_Y, Qt::ControlModifier);
    }
    QCOMPARE(Input()->text(), after);
    QCOMPARE(Input()->selectedText(), selected);
    QStringList shown;
    for (const auto& m : prompter_.Messages) {
      shown << m.Text;
      QCOMPARE(m.Owner, static_cast<QWidget*>(dialog));
    }
    QCOMPARE(shown, messages);
  }

  // Ctrl+H opens the dialog with the replace controls, Ctrl+F the same
  // dialog without them; Replace works in the editor in front.
  void ReplaceDialogAndTheOutput() {
    TZuriveDuvoR& w = Start();
    QCOMPARE(w.Action("cmdReplace")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    SetMarked(Input(), QStringLiteral("|a { color: red }"));
    w.EditorResult->setEnabled(true);
    w.EditorResult->setText(QStringLiteral("a{color:red}b{color:red}"));
    w.editorTabs->setCurrentIndex(TZuriveDuvoR::kOutputPage);
    w.Action("cmdReplace")->trigger();
    stylora::TfmFind* dialog = w.fmFind;
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Replace"));
    QVERIFY(dialog->edReplace->isVisible() && dialog->btnReplaceAll->isVisible());
    dialog->edFind->setText(QStringLiteral("red"));
    dialog->edReplace->setText(QStringLiteral("blue"));
    dialog->btnReplaceAll->click();
    QCOMPARE(w.EditorResult->text(), QStringLiteral("a{color:blue}b{color:blue}"));
    QCOMPARE(Input()->text(), QStringLiteral("a { color: red }"));
    // An empty search text replaces nothing: the buttons are off.
    dialog->edFind->clear();
    QVERIFY(!dialog->btnReplace->isEnabled() && !dialog->btnReplaceAll->isEnabled());
    // Ctrl+F: the same dialog, searching only, its options kept.
    dialog->chWholeWord->setChecked(true);
    w.cmdFindExecute();
    QVERIFY(w.fmFind == dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Find"));
    QVERIFY(!dialog->edReplace->isVisible() && !dialog->btnReplace->isVisible());
    QVERIFY(dialog->chWholeWord->isChecked());
    dialog->btnCancel->click();
    QVERIFY(w.FindWholeWord);
  }
};

QTEST_MAIN(AssistTest)
#include "assist_test.moc"
