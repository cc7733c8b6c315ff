// The highlighters in the window: the rule set of the document
// kind on each enabled editor, styles read back through the editor at
// positions of an opened sheet and page, the keyword refresh from the
// program's definition file, brace matching that skips comments, the colours
// on a light and a dark palette, and edits that colour exactly as tokenizing
// the whole text afresh would, while tokenizing only what they must.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtTest/QtTest>

#include <vector>

#include "assist/styles.h"
#include "highlighter.h"
#include "mainwindow.h"
#include "window_fixture.h"

using stylora::THighlighters;
using stylora::TRuleLexer;
using stylora::TZuriveDuvoR;

namespace {

// Paths are built by plain concatenation, as in kData + "highlight/" + "css.rules", so
// STYLORA_DATA_DIR has to end in a slash.
const QString kData = QStringLiteral(STYLORA_DATA_DIR);
using Sci = QsciScintillaBase;

// Opened without the Text flag, so "\r\n" and "\n" reach the disk exactly as a test spells them.
// QVERIFY leaves only this helper when it fails: the test is marked failed, but the caller runs
// on.
void WriteText(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A file that can't be opened gives an empty array, the same as an empty file; a test that depends
// on the content has to check for that, as the edit test does with its sheet.
QByteArray ReadText(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The byte position of the first `what` in the editor's text, plus `offset`.
int PositionOf(QsciScintilla* editor, const QByteArray& what, int offset = 0) {
  // Scintilla counts positions in bytes, and these editors hold UTF-8, so the search runs over the
  // UTF-8 form. An index into the QString would drift after the first non-ASCII character.
  const QByteArray text = editor->text().toUtf8();
  const int at = static_cast<int>(text.indexOf(what));
  // The offset is added only to a real hit. Otherwise a missing text with offset 4 would come back
  // as 3 and pass for a valid position.
  return at < 0 ? -1 : at + offset;
}

QColor StyleFore(QsciScintilla* editor, int style) {
  // Scintilla packs a colour as 0xBBGGRR, red in the lowest byte: 0xFF8866 is taken apart here
  // into red 0x66, green 0x88, blue 0xFF.
  const long bgr = editor->SendScintilla(Sci::SCI_STYLEGETFORE, style);
  return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

QColor StyleBack(QsciScintilla* editor, int style) {
  const long bgr = editor->SendScintilla(Sci::SCI_STYLEGETBACK, style);
  return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

// QColor hands out its channels as ints from 0 to 255, so the casts to a byte lose nothing.
stylora::TRgb Rgb(const QColor& c) {
  return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())};
}

// Every byte's style and every line's end state as tokenizing the whole text
// from its first line gives them.
struct Expected {
  // One entry per byte of the text. The bytes of line ends are never passed to the rules and keep
  // 0.
  std::vector<uint8_t> styles;
  // One entry per line, counting the empty line behind a final line end: "a\n" gives two states.
  std::vector<int> states;
};
// The reference the editor is measured against: a plain walk from the first line to the last, with
// no stored state and no shortcut. It splits lines the way Scintilla does, because
// CompareWithFresh looks the states up by Scintilla's line numbers.
Expected Fresh(const stylora::TRuleSet& rules, const QByteArray& text) {
  Expected e;
  e.styles.assign(static_cast<size_t>(text.size()), 0);
  int state = 0;
  int offset = 0;
  const int n = static_cast<int>(text.size());
  // The end of the text is tested at the bottom, so an empty text still yields one line, and a
  // text that ends in a line end yields its last, empty line.
  while (true) {
    int eol = offset;
    while (eol < n && text[eol] != '\r' && text[eol] != '\n') ++eol;
    // The state goes in as the previous line left it and comes out for the next, which is how a
    // comment opened on one line reaches the lines below. The styles of the line are written in
    // place, starting at its offset.
    state = rules.HighlightLineApart(std::string_view(text.constData() + offset, eol - offset), state,
                                     e.styles.data() + offset);
    // The rules write a token number, with kApartMark set on some bytes. The mark is taken off
    // before the token is mapped to a style, then turned into a shift by kTwinStyles, so one token
    // can show as two different styles. The lexer's own styles have to come out the same way for
    // the comparison to hold.
    for (int i = offset; i < eol; ++i) {
      const int mark = e.styles[i] & stylora::TRuleSet::kApartMark;
      e.styles[i] = static_cast<uint8_t>(TRuleLexer::StyleOfToken(e.styles[i] & ~stylora::TRuleSet::kApartMark) +
                                         (mark != 0 ? TRuleLexer::kTwinStyles : 0));
    }
    e.states.push_back(state);
    // Steps over one line end of any kind. For "\r\n" with eol at 5, the first test moves next to
    // 6 and the second to 7, so the pair counts once; "\n\n" or "\r\r" moves it only to 6, which
    // leaves an empty line for the next turn.
    int next = eol;
    if (next < n && text[next] == '\r') ++next;
    if (next < n && text[next] == '\n' && (next == eol || text[eol] == '\r')) ++next;
    // The scan above stops only at a line end or at the end of the text, so if nothing was stepped
    // over, this was the last line.
    if (next == eol) break;
    offset = next;
  }
  return e;
}

}  // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one of the same name with
// _data. The helpers above the slots are ordinary methods and are not run by themselves. A test
// starts with Open or StartWindow and then asks the window's highlighters, or Scintilla itself,
// about byte positions.
class HighlightTest : public WindowFixture {
  Q_OBJECT

  TZuriveDuvoR& Open(const QString& name, const QByteArray& text, const QString& folder = kData) {
    // The file has to exist before the window starts, since the window is given its name to open.
    // The events are then processed so that work queued during the start is done before a test
    // looks. The window belongs to the fixture, so the returned reference must not be used after
    // window_ is reset.
    WriteText(File(name), text);
    TZuriveDuvoR& w = StartWindow(folder, {File(name)});
    QCoreApplication::processEvents();
    return w;
  }
  // Both failures come back as marker texts instead of stopping the test, so the comparison in the
  // caller shows which one happened. An empty answer is a third case: there is a lexer, but it has
  // no token for the position.
  QString Token(TZuriveDuvoR& w, const QByteArray& what, int offset = 0) {
    const int at = PositionOf(w.EditorSource, what, offset);
    if (at < 0) return QStringLiteral("<not found>");
    TRuleLexer* lexer = w.Highlighters->Lexer(w.EditorSource);
    return lexer != nullptr ? lexer->TokenAt(at) : QStringLiteral("<no lexer>");
  }
  // The description of the style Scintilla holds at the position.
  QString Description(TZuriveDuvoR& w, const QByteArray& what) {
    const int at = PositionOf(w.EditorSource, what);
    // Scintilla styles text lazily, so a position that was never painted would still read as style
    // 0. Colouring up to it first makes the number below meaningful.
    w.Highlighters->Lexer(w.EditorSource)->EnsureStyled(at);
    // The mask reduces the answer to an unsigned byte, so a style number above 127 can't turn up
    // as a negative one.
    const int style = static_cast<int>(w.EditorSource->SendScintilla(Sci::SCI_GETSTYLEAT, at)) & 0xFF;
    return w.EditorSource->lexer()->description(style);
  }
  // Styles and line states of the whole editor against a fresh tokenizing.
  void CompareWithFresh(QsciScintilla* editor, TRuleLexer* lexer, const char* what) {
    // Both sides work on this one copy of the text: its bytes are the positions asked of the
    // editor, and Fresh tokenizes the same bytes. Everything has to be coloured before the first
    // read, or the unstyled rest would differ from the reference for no fault of the lexer.
    const QByteArray text = editor->text().toUtf8();
    lexer->EnsureStyled(static_cast<int>(text.size()));
    const Expected e = Fresh(lexer->Set().Rules(), text);
    for (int i = 0; i < text.size(); ++i) {
      const int style = static_cast<int>(editor->SendScintilla(Sci::SCI_GETSTYLEAT, i)) & 0xFF;
      if (style != e.styles[i]) {
        // QFAIL returns from this method only, so a caller that loops has to ask
        // QTest::currentTestFailed() itself. The message shows up to 20 bytes before the position
        // and 20 from it onwards.
        QFAIL(qPrintable(QStringLiteral("%1: byte %2 has style %3, afresh %4; text near it: %5")
                             .arg(QLatin1String(what))
                             .arg(i)
                             .arg(style)
                             .arg(e.styles[i])
                             .arg(QString::fromUtf8(text.mid(std::max(0, i - 20), 40)))));
      }
    }
    // Equal styles are not enough. A wrong end state may not show yet, but the next edit below it
    // would start tokenizing from that state and colour wrongly.
    for (int line = 0; line < static_cast<int>(e.states.size()); ++line) {
      const int state = static_cast<int>(editor->SendScintilla(Sci::SCI_GETLINESTATE, line));
      if (state != e.states[line])
        QFAIL(qPrintable(QStringLiteral("%1: line %2 ends in state %3, afresh %4")
                             .arg(QLatin1String(what))
                             .arg(line)
                             .arg(state)
                             .arg(e.states[line])));
    }
  }

 private slots:
  void documentKind_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("set");
    QTest::newRow(".CSS in capitals") << "SITE.CSS"
                                      << "CSS";
    QTest::newRow(".css") << "site.css"
                          << "CSS";
    QTest::newRow(".htm") << "page.htm"
                          << "HTML";
    QTest::newRow(".html") << "page.html"
                           << "HTML";
    QTest::newRow("any other extension") << "notes.txt"
                                         << "HTML";
    QTest::newRow("no extension") << "README"
                                  << "HTML";
  }
  void documentKind() {
    QFETCH(QString, name);
    QFETCH(QString, set);
    // Every row opens the same text, which reads like a style sheet, so only the file name can
    // decide between the two sets.
    TZuriveDuvoR& w = Open(name, "a { color: red }\n");
    THighlighters& h = *w.Highlighters;
    // Checked before it is dereferenced: a failed QVERIFY leaves the test here instead of crashing
    // on the next line.
    QVERIFY(h.Attached(w.EditorSource) != nullptr);
    QCOMPARE(h.Attached(w.EditorSource)->Name(), set);
    QCOMPARE(QString::fromLatin1(w.EditorSource->lexer()->language()), set);
    // The Output has no document: it is disabled and shows no colours.
    QVERIFY(!w.EditorResult->isEnabled());
    QVERIFY(h.Attached(w.EditorResult) == nullptr);
    QVERIFY(w.EditorResult->lexer() == nullptr);
    const QStringList comments = set == QLatin1String("CSS")
                                     ? QStringList{QStringLiteral("tcsscomment")}
                                     : QStringList{QStringLiteral("tcomment"), QStringLiteral("tnone")};
    // The lists are compared in order. For a page the text outside tags is listed beside the real
    // comments.
    QCOMPARE(h.CommentTokens(w.EditorSource), comments);
    QVERIFY(h.CommentTokens(w.EditorResult).isEmpty());
  }

  void bothEditorsOnceTheOutputHasText() {
    TZuriveDuvoR& w = Open(QStringLiteral("page.html"), "<p>x</p>\n");
    // The Output gets a set only when it is enabled and the status is refreshed, so ManageStatus
    // has to come after both the text and the enabling.
    w.EditorResult->setEnabled(true);
    w.EditorResult->setText(QStringLiteral("<style>p { color: red }</style>\n"));
    w.ManageStatus();
    QCOMPARE(w.Highlighters->Attached(w.EditorResult), w.Highlighters->HTMLParser);
    // Index 11 is the c of color: "<style>" takes 0 to 6, p is 7, the brace is 9. The answer shows
    // that the style sheet inside the page is coloured by its own rules.
    QCOMPARE(w.Highlighters->TokenAt(w.EditorResult, 0, 11), QStringLiteral("tcssresword"));
    w.EditorResult->setModified(false);
    // A new style sheet takes both to the style-sheet set; the disabled
    // Output loses its set.
    QVERIFY(w.CreateNewFile(QStringLiteral(".CSS")));
    QCOMPARE(w.Highlighters->Attached(w.EditorSource), w.Highlighters->CSSParser);
    QVERIFY(w.Highlighters->Attached(w.EditorResult) == nullptr);
    // A new document without an extension is a page.
    w.EditorSource->setModified(false);
    QVERIFY(w.CreateNewFile(QString()));
    QCOMPARE(w.Highlighters->Attached(w.EditorSource), w.Highlighters->HTMLParser);
  }

  void styleSheetStylesReadBack() {
    // "colr" is misspelt on purpose: it is the property the rules must not know, next to the known
    // "color".
    TZuriveDuvoR& w = Open(QStringLiteral("site.css"),
                           "/* head */\r\nbody {\r\n  color: #fff;\r\n  colr: 1.5em;\r\n  content: \"x\";\r\n}\r\n");
    QCOMPARE(Token(w, "head"), QStringLiteral("tcsscomment"));
    QCOMPARE(Token(w, "body"), QStringLiteral("tcssselector"));
    QCOMPARE(Token(w, "{"), QStringLiteral("tcssbracket"));
    QCOMPARE(Token(w, "color"), QStringLiteral("tcssresword"));
    QCOMPARE(Token(w, "#fff"), QStringLiteral("tcssinteger"));
    QCOMPARE(Token(w, "colr"), QStringLiteral("tcssproperty"));
    QCOMPARE(Token(w, "1.5"), QStringLiteral("tcssfloat"));
    // A number and its unit are separate tokens: "1.5" is a float, and the "em" right behind it a
    // value.
    QCOMPARE(Token(w, "em;"), QStringLiteral("tcssvalue"));
    QCOMPARE(Token(w, "\"x\""), QStringLiteral("tcssstring"));
    QCOMPARE(Description(w, "color"), QStringLiteral("CSS Known Property"));
    QCOMPARE(Description(w, "colr"), QStringLiteral("CSS Unknown Property"));
    // The tables' colours and fonts on the offscreen (light) palette.
    const int known = TRuleLexer::StyleOfToken(w.Highlighters->CSSParser->Rules().TokenIndex("tcssresword"));
    // A known property has this colour in normal weight, while an unknown one is red and bold, so
    // the two differ by more than colour.
    QCOMPARE(StyleFore(w.EditorSource, known), QColor(0x66, 0x88, 0xFF));
    const int unknown = TRuleLexer::StyleOfToken(w.Highlighters->CSSParser->Rules().TokenIndex("tcssproperty"));
    QCOMPARE(StyleFore(w.EditorSource, unknown), QColor(0xFF, 0x00, 0x00));
    QVERIFY(w.EditorSource->lexer()->font(unknown).bold());
    QVERIFY(!w.EditorSource->lexer()->font(known).bold());
    QCOMPARE(StyleBack(w.EditorSource, unknown), w.EditorSource->palette().color(QPalette::Base));
    // The line numbers keep the editor's font.
    QByteArray family(256, '\0');
    // Scintilla copies the font name into the buffer and ends it with a zero byte. The conversion
    // below stops at the first zero, so the rest of the 256 bytes doesn't matter.
    w.EditorSource->SendScintilla(Sci::SCI_STYLEGETFONT, Sci::STYLE_LINENUMBER, static_cast<void*>(family.data()));
    QCOMPARE(QString::fromLatin1(family.constData()), w.EditorSource->font().family());
  }

  void pageWithStyleAndScript() {
    // One page that passes through all the languages of the set and back: markup, a style sheet
    // wrapped in an HTML comment, a script, and markup again. The probes on both closing tags
    // check that the state returns to the markup.
    TZuriveDuvoR& w = Open(QStringLiteral("page.htm"),
                           "<!DOCTYPE html>\r\n<html><head>\r\n<style type=\"text/css\">\r\n<!--\r\n"
                           "p.note { color: red; colr: 0 }\r\n-->\r\n</style>\r\n"
                           "<script>\r\nvar n = 'it\\'s'; // done\r\n</script>\r\n</head>\r\n"
                           "<body><p class=note>Caf&eacute; &amp; bar</p><blink>x</blink></body></html>\r\n");
    QCOMPARE(Token(w, "DOCTYPE"), QStringLiteral("tdoctype"));
    // The longer text is needed because a bare "html" would first be found inside the DOCTYPE
    // line.
    QCOMPARE(Token(w, "html><head>"), QStringLiteral("tresword"));
    QCOMPARE(Token(w, "<style"), QStringLiteral("thtmlstyle"));
    QCOMPARE(Token(w, "<!--"), QStringLiteral("tcsscomment"));
    QCOMPARE(Token(w, "note {"), QStringLiteral("tcssselector"));
    QCOMPARE(Token(w, "color"), QStringLiteral("tcssresword"));
    QCOMPARE(Token(w, "colr"), QStringLiteral("tcssproperty"));
    QCOMPARE(Token(w, "</style>"), QStringLiteral("thtmlstyle"));
    QCOMPARE(Token(w, "var"), QStringLiteral("tjsresword"));
    QCOMPARE(Token(w, "'it"), QStringLiteral("tjsstring"));
    // Also covers the escaped quote before it. If \' ended the string, the last quote of 'it\'s'
    // would open a new one and swallow the comment.
    QCOMPARE(Token(w, "// done"), QStringLiteral("tjscomment"));
    QCOMPARE(Token(w, "</script>"), QStringLiteral("thtmlscript"));
    QCOMPARE(Token(w, "body>"), QStringLiteral("tresword"));
    QCOMPARE(Token(w, "class="), QStringLiteral("tident"));
    QCOMPARE(Token(w, "&eacute;"), QStringLiteral("tentity"));
    QCOMPARE(Token(w, "blink"), QStringLiteral("tunknown"));
    QCOMPARE(Token(w, "Caf"), QStringLiteral("tnone"));
    // By line and character index, as the caret analysis asks.
    QCOMPARE(w.Highlighters->TokenAt(w.EditorSource, 4, 0), QStringLiteral("tcssselector"));
    // The page has far fewer than 100 lines; a line that doesn't exist gives an empty name.
    QCOMPARE(w.Highlighters->TokenAt(w.EditorSource, 99, 0), QString());
  }

  // Nested rules: their selectors and at-rules coloured as at the top,
  // the declarations inside them as declarations at every depth, and the
  // rules after them as before. Each probe is "text=token": the token at the
  // first byte of the text's first occurrence.
  void nestedRules_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("probes");
    // Probe texts are made long enough to hit the intended place first. "color: blue" finds the
    // declaration in the inner rule, where "color" alone would find the one before it.
    QTest::newRow("nesting selector and class")
        << QStringLiteral("n.css") << QByteArray(".d { color: red; &:hover { color: blue; } .c { margin: 0 } }\np { top: 0 }")
        << QStringList{"&:hover=tcssselector", "hover=tcssselector", "color: blue=tcssresword", "blue=tcssvalue",
                       ".c {=tcssselector", "c {=tcssselector", "margin=tcssresword", "0 }=tcssinteger",
                       "} }=tcssbracket", "p {=tcssselector", "top=tcssresword"};
    QTest::newRow("type selectors and combinators, one per line")
        << QStringLiteral("n.css")
        << QByteArray("ul {\r\n  b:hover { color: red }\r\n  > li {\r\n    padding: 0;\r\n  }\r\n  span,\r\n  em {\r\n"
                      "    margin: 0\r\n  }\r\n}\r\nnext { top: 0 }\r\n")
        << QStringList{"b:hover=tcssselector", "color=tcssresword", "> li=tcssselector", "li {=tcssselector",
                       "padding=tcssresword", "span=tcssselector", "em {=tcssselector", "margin=tcssresword",
                       "next=tcssselector", "top=tcssresword"};
    // "width: 50" and not "width", which would be found inside "(min-width: 40em)" first.
    QTest::newRow("conditional rule inside a rule")
        << QStringLiteral("n.css")
        << QByteArray(".a {\n  @media (min-width: 40em) {\n    width: 50%;\n  }\n  color: red;\n}\n.b { top: 0 }\n")
        << QStringList{"@media=tcssmedia", "(min-width=tcssmedia", "width: 50=tcssresword", "color=tcssresword",
                       ".b=tcssselector", "top=tcssresword"};
    QTest::newRow("four deep")
        << QStringLiteral("n.css") << QByteArray(".a { .b { .c { & > .d { margin: 0 } } } @media print { top: 1px } }\n.e { top: 0 }")
        << QStringList{".c=tcssselector", "& >=tcssselector", "margin=tcssresword", "@media=tcssmedia",
                       "{ top: 1px=tcssbracket", "top: 1px=tcssresword", ".e=tcssselector", "top: 0=tcssresword"};
    // Lines that could be taken for nested rules but are not: a value carried on to a second line,
    // a property with a leading asterisk, and a custom property whose value has braces. The margin
    // after them shows that the block is still open.
    QTest::newRow("declarations stay declarations")
        << QStringLiteral("n.css")
        << QByteArray(".a {\n  font-family: a,\n    b;\n  *zoom: 1;\n  --x: { y };\n  margin: 0\n}\n.b { top: 0 }\n")
        << QStringList{"font-family=tcssresword", "b;=tcssvalue", "*zoom=tcsssymbol", "--x=tcsscustom",
                       "margin=tcssresword", ".b=tcssselector", "top=tcssresword"};
    // The brace that closes the @media block carries the token of the at-rule, not the one of an
    // ordinary bracket, and the p right behind it is a selector again.
    QTest::newRow("rules of a conditional rule at the top")
        << QStringLiteral("n.css") << QByteArray("@media print {\n  a { color: red }\n} p { top: 0 }\n")
        << QStringList{"@media=tcssmedia", "a {=tcssselector", "color=tcssresword", "} p=tcssmedia",
                       "p {=tcssselector", "top=tcssresword"};
    QTest::newRow("frames of an animation")
        << QStringLiteral("n.css") << QByteArray("@keyframes spin {\n  from { opacity: 0 }\n}\n.x { top: 0 }\n")
        << QStringList{"from=tcssselector", ".x=tcssselector", "top=tcssresword"};
    QTest::newRow("in a page")
        << QStringLiteral("n.htm")
        << QByteArray("<html><head><style>\n.d { &:hover { color: red } }\n</style></head><body><p>x</p></body></html>\n")
        << QStringList{"&:hover=tcssselector", "color=tcssresword", "</style>=thtmlstyle", "body>=tresword"};
  }

  void nestedRules() {
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, probes);
    TZuriveDuvoR& w = Open(name, text);
    for (const QString& probe : probes) {
      // Split at the last equals sign, so the text of a probe may contain one itself; the token
      // name after it may not.
      const qsizetype eq = probe.lastIndexOf(QLatin1Char('='));
      const QByteArray what = probe.left(eq).toUtf8();
      // The probe is rebuilt with the token actually found, so a failure shows the text and both
      // tokens at once.
      QCOMPARE(QStringLiteral("%1=%2").arg(QString::fromUtf8(what), Token(w, what)), probe);
    }
    // The two braces of every block pair up: the editor pairs only braces of
    // one style.
    QsciScintilla* e = w.EditorSource;
    const QByteArray shown = e->text().toUtf8();
    // Matching compares the styles of the braces, so the text has to be coloured to its last byte
    // before the loop asks for partners.
    w.Highlighters->Lexer(e)->EnsureStyled(static_cast<int>(shown.size()) - 1);
    for (int i = 0; i < shown.size(); ++i)
      if (shown[i] == '{' || shown[i] == '}')
        QVERIFY2(e->SendScintilla(Sci::SCI_BRACEMATCH, static_cast<unsigned long>(i), 0L) >= 0,
                 qPrintable(QStringLiteral("no partner for the brace at %1: %2").arg(i).arg(QString::fromUtf8(shown.mid(i, 20)))));
  }

  void keywordRefreshFromTheProgramsDefinitionFile() {
    // A program folder of its own, whose general definitions list gap but
    // not azimuth.
    const QString folder = File(QStringLiteral("program/"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("cssdefs")));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("highlight")));
    // The rule files are copied unchanged, so the only thing that sets this program folder apart
    // is its list of properties. What gap and azimuth turn into can then only come from that list.
    for (const char* set : {"css.rules", "html.rules"})
      WriteText(folder + QStringLiteral("highlight/") + QLatin1String(set),
                ReadText(kData + QStringLiteral("highlight/") + QLatin1String(set)));
    WriteText(folder + QStringLiteral("cssdefs/CSS General.ini"), "[%properties]\r\ngap\r\ncolor\r\n");
    TZuriveDuvoR& w = Open(QStringLiteral("a.css"), "a { gap: 1; azimuth: 2; color: 3 }\r\n", folder);
    QCOMPARE(Token(w, "gap"), QStringLiteral("tcssresword"));
    QCOMPARE(Token(w, "azimuth"), QStringLiteral("tcssproperty"));
    QCOMPARE(Token(w, "color"), QStringLiteral("tcssresword"));
    // Every status refresh refreshes again, to the same text.
    const std::string once = w.Highlighters->CSSParser->Rules().Text();
    w.ManageStatus();
    QCOMPARE(w.Highlighters->CSSParser->Rules().Text(), once);
  }

  void missingRuleFilesLeaveTheTextUncoloured() {
    // A program folder with neither rules nor definitions in it.
    const QString folder = File(QStringLiteral("bare/"));
    QVERIFY(QDir().mkpath(folder));
    TZuriveDuvoR& w = Open(QStringLiteral("a.css"), "a { color: red }\r\n", folder);
    // Empty, not "<no lexer>": the editor still has its lexer, which just has no tokens to name.
    // Byte 4, read below, is the c of color and keeps Scintilla's default style 0.
    QCOMPARE(Token(w, "color"), QString());
    QCOMPARE(w.EditorSource->SendScintilla(Sci::SCI_GETSTYLEAT, 4), 0L);
  }

  void everyCorpusSheetOpensColouredInBothEditors() {
    if (!QDir(QStringLiteral(STYLORA_CORPUS)).exists()) QSKIP("no corpus at ../shared/corpus beside the repository: the real-world sheets are kept outside it (see README)");
    const QDir corpus(QStringLiteral(STYLORA_CORPUS));
    const QStringList sheets = corpus.entryList({QStringLiteral("*.css")}, QDir::Files, QDir::Name);
    // Without a lower bound, an existing but empty folder would let the loop run zero times and
    // the test pass.
    QVERIFY(sheets.size() >= 8);
    for (const QString& name : sheets) {
      TZuriveDuvoR& w = StartWindow(kData, {corpus.filePath(name)});
      QCoreApplication::processEvents();
      // The Output as the Format command leaves it: enabled, the same text.
      w.EditorResult->setEnabled(true);
      w.EditorResult->setText(w.EditorSource->text());
      w.EditorResult->setModified(false);
      w.ManageStatus();
      for (QsciScintilla* e : {w.EditorSource, w.EditorResult}) {
        QCOMPARE(w.Highlighters->Attached(e), w.Highlighters->CSSParser);
        // Grabbing the viewport paints it off screen, and painting is what makes Scintilla ask for
        // the colours of the visible lines. No EnsureStyled here: the test is about what a user
        // would see after opening.
        e->viewport()->grab();
        // The first screen holds selectors, properties and values at least.
        const int end = static_cast<int>(e->SendScintilla(Sci::SCI_POSITIONFROMLINE, 40));
        QVERIFY2(e->SendScintilla(Sci::SCI_GETENDSTYLED) >= end, qPrintable(name));
        QSet<int> tokens;
        for (int i = 0; i < end; ++i) tokens.insert(static_cast<int>(e->SendScintilla(Sci::SCI_GETSTYLEAT, i)));
        // Four different styles in the first 40 lines rule out a sheet that was styled to the end
        // but in a single colour.
        QVERIFY2(tokens.size() >= 4, qPrintable(QStringLiteral("%1: %2 styles").arg(name).arg(tokens.size())));
      }
      // Each sheet gets a window of its own. The reference w and both editor pointers are dead
      // after the reset, so nothing of them may be carried into the next turn.
      window_->close();
      window_.reset();
    }
  }

  void bracesInCommentsAreNotMatched() {
    TZuriveDuvoR& w = Open(QStringLiteral("a.css"), "a { /* } */ color: red }\r\n");
    THighlighters& h = *w.Highlighters;
    QsciScintilla* e = w.EditorSource;
    // In this text the braces are at 2, 7 (inside the comment) and 23. The offset 4 into "red }",
    // which starts at 19, gives the last one.
    const int open = PositionOf(e, "{");
    const int comment_brace = PositionOf(e, "} */");
    const int close = PositionOf(e, "red }", 4);
    // The caret is placed behind a brace here and for the closing one, and in front of the opening
    // one further down, so both sides of the caret are covered. The pair 2 and 23 also proves that
    // the brace at 7 is skipped while searching.
    e->SendScintilla(Sci::SCI_GOTOPOS, comment_brace + 1);
    QCOMPARE(h.MatchBrace(e).brace, -1);
    e->SendScintilla(Sci::SCI_GOTOPOS, close + 1);
    QCOMPARE(h.MatchBrace(e).brace, close);
    QCOMPARE(h.MatchBrace(e).partner, open);
    e->SendScintilla(Sci::SCI_GOTOPOS, open);
    QCOMPARE(h.MatchBrace(e).brace, open);
    QCOMPARE(h.MatchBrace(e).partner, close);
    // In a page, text outside tags (tnone) counts as a comment too.
    TZuriveDuvoR& page = Open(QStringLiteral("p.html"), "<p>f(x)</p>\r\n");
    page.EditorSource->SendScintilla(Sci::SCI_GOTOPOS, PositionOf(page.EditorSource, "(") + 1);
    QCOMPARE(page.Highlighters->MatchBrace(page.EditorSource).brace, -1);
  }

  void contrastOnLightAndDarkPalettes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    QTest::newRow("sheet, light") << "a.css" << false;
    QTest::newRow("page, light") << "a.html" << false;
    QTest::newRow("sheet, dark") << "a.css" << true;
    QTest::newRow("page, dark") << "a.html" << true;
  }
  void contrastOnLightAndDarkPalettes() {
    QFETCH(QString, name);
    QFETCH(bool, dark);
    TZuriveDuvoR& w = Open(name, "a { color: red }\r\n");
    QsciScintilla* e = w.EditorSource;
    if (dark) {
      // Starts from a copy of the editor's palette, so only the background and the text colour
      // change.
      QPalette p = e->palette();
      p.setColor(QPalette::Base, QColor(0x2D, 0x2D, 0x2D));
      p.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
      e->setPalette(p);  // the highlighters follow the palette change
    }
    const stylora::THighlighterSet* set = w.Highlighters->Attached(e);
    const stylora::TRuleSet& rules = set->Rules();
    const QColor window = e->palette().color(QPalette::Base);
    // Goes through every token of the set, not just those in the short text, since Scintilla keeps
    // a colour for each style whether it is used or not.
    for (int token = 0; token < rules.TokenCount(); ++token) {
      const int style = TRuleLexer::StyleOfToken(token);
      const QColor fore = StyleFore(e, style);
      QCOMPARE(StyleBack(e, style), window);
      const stylora::TTokenStyle* row = set->StyleOf(rules.TokenName(token));
      QVERIFY(row != nullptr);
      // A row either follows the palette's text colour or brings a colour of its own.
      const QColor part = row->window_text ? e->palette().color(QPalette::Text)
                                           : QColor(row->text.r, row->text.g, row->text.b);
      if (dark) {
        // On the dark background the table's colours may be adapted, so only legibility is
        // demanded: 4.5:1, the usual minimum contrast for normal text. On the light one the colour
        // must be exactly the table's.
        const double ratio = stylora::ContrastRatio(Rgb(fore), Rgb(window));
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("%1: %2 on %3 is %4:1")
                                .arg(QString::fromStdString(rules.TokenName(token)), fore.name(), window.name())
                                .arg(ratio)));
      } else {
        QCOMPARE(fore, part);
      }
    }
  }

  void editsColourAsAFreshTokenizing() {
    if (!QDir(QStringLiteral(STYLORA_CORPUS)).exists()) QSKIP("no corpus at ../shared/corpus beside the repository: the real-world sheets are kept outside it (see README)");
    // Start from a real sheet; each edit is followed by colouring the whole
    // text, which must equal tokenizing it afresh, bytes and line states.
    QByteArray sheet = ReadText(QStringLiteral(STYLORA_CORPUS "/normalize-8.0.1.css"));
    QVERIFY(!sheet.isEmpty());
    TZuriveDuvoR& w = Open(QStringLiteral("n.css"), sheet);
    QsciScintilla* e = w.EditorSource;
    TRuleLexer* lexer = w.Highlighters->Lexer(e);
    CompareWithFresh(e, lexer, "as loaded");
    // Mostly pieces that open or close something reaching past their own line, such as comments,
    // strings and blocks, plus line ends of every kind. A lone "\n" landing behind a "\r" joins
    // them into one line end, which leaves the number of lines unchanged.
    const char* pieces[] = {"/*",           "*/",      "\"",   "'",          "{",     "}",    ":",        ";",  "\r\n",
                            "\r\n/* x\r\n", "*/\r\n}", "url(", "@media x {", "color", "<!--", "\r\n\r\n", "\n", "\r",
                            "&:hover {",    ".c { top: 0 }"};
    // STYLORA_EDIT_ROUNDS and STYLORA_EDIT_SEED make a longer run by hand.
    const int rounds = qEnvironmentVariableIsSet("STYLORA_EDIT_ROUNDS")
                           ? qEnvironmentVariableIntValue("STYLORA_EDIT_ROUNDS")
                           : 250;
    // The seed is fixed unless the environment gives another, so a failing round comes back with
    // the same edits on the next run.
    QRandomGenerator random(
        qEnvironmentVariableIsSet("STYLORA_EDIT_SEED") ? qEnvironmentVariableIntValue("STYLORA_EDIT_SEED") : 15);
    for (int round = 0; round < rounds; ++round) {
      // One to three edits, then colouring: several edits may come between
      // two paints.
      QString what;
      for (int edits = 1 + static_cast<int>(random.bounded(3)); edits > 0; --edits) {
        // Read anew for every edit, since the one before changed it. The position may equal the
        // length, which is the very end of the text.
        const int length = static_cast<int>(e->SendScintilla(Sci::SCI_GETLENGTH));
        const int at = static_cast<int>(random.bounded(length + 1));
        // Deleting takes more than typing gives: pasting a piece of the
        // sheet keeps the text about its size.
        const int kind = length < sheet.size() / 2 ? 10 : static_cast<int>(random.bounded(11));
        // Of the kinds 0 to 10, 10 pastes, 0 to 5 insert a piece, 6 and 7 delete up to 7 bytes, 8
        // deletes up to 399, and 9 undoes. A text below half of the sheet's size always gets a
        // paste.
        if (kind == 10) {
          const int from = static_cast<int>(random.bounded(static_cast<int>(sheet.size())));
          const QByteArray piece = sheet.mid(from, static_cast<int>(random.bounded(2000)));
          e->SendScintilla(Sci::SCI_INSERTTEXT, at, piece.constData());
          what += QStringLiteral("paste %1 bytes at %2; ").arg(piece.size()).arg(at);
        } else if (kind < 6) {
          const char* piece = pieces[random.bounded(static_cast<int>(std::size(pieces)))];
          e->SendScintilla(Sci::SCI_INSERTTEXT, at, piece);
          what += QStringLiteral("insert %1 at %2; ").arg(QString::fromLatin1(piece).toHtmlEscaped()).arg(at);
        } else if (kind < 9) {
          // Cut to what is left behind the position; at the very end of the text that is 0.
          const int count = std::min(length - at, static_cast<int>(random.bounded(kind == 8 ? 400 : 8)));
          e->SendScintilla(Sci::SCI_DELETERANGE, at, count);
          what += QStringLiteral("delete %1 at %2; ").arg(count).arg(at);
        } else {
          e->undo();
          what += QStringLiteral("undo; ");
        }
      }
      // Colour what is visible somewhere, as painting would; now and then
      // everything, and compare.
      e->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, random.bounded(std::max(1, e->lines())));
      e->recolor(static_cast<int>(e->SendScintilla(Sci::SCI_GETENDSTYLED)), -1);
      // About every third round goes on without a comparison. CompareWithFresh colours everything,
      // so these rounds are the ones that leave a partly coloured text for the next edits to meet.
      if (random.bounded(3) == 0) continue;
      CompareWithFresh(e, lexer, qPrintable(QStringLiteral("round %1, %2").arg(round).arg(what)));
      if (QTest::currentTestFailed()) return;
    }
  }

  void anEditTokenizesOnlyUntilTheStateConverges() {
    if (!QDir(QStringLiteral(STYLORA_CORPUS)).exists()) QSKIP("no corpus at ../shared/corpus beside the repository: the real-world sheets are kept outside it (see README)");
    // The corpus ten times, about 9 MB, without its comments: so "/*" typed
    // on the first line turns the whole rest into one.
    QString one;
    for (const QString& name : QDir(QStringLiteral(STYLORA_CORPUS)).entryList({QStringLiteral("*.css")}))
      one += QString::fromUtf8(ReadText(QStringLiteral(STYLORA_CORPUS "/") + name));
    one.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    QVERIFY(!one.contains(QLatin1String("*/")));
    QByteArray big;
    for (int i = 0; i < 10; ++i) big += one.toUtf8();
    TZuriveDuvoR& w = Open(QStringLiteral("big.css"), big);
    QsciScintilla* e = w.EditorSource;
    TRuleLexer* lexer = w.Highlighters->Lexer(e);
    const int lines = e->lines();
    // With this many lines, the limit of 1000 below really separates colouring a screen from
    // colouring the sheet.
    QVERIFY(lines > 100000);
    // Loading colours one screen or two, not the sheet.
    e->viewport()->grab();
    QVERIFY2(lexer->LinesTokenized() < 1000, qPrintable(QString::number(lexer->LinesTokenized())));
    // Everything coloured once; then a keystroke in the middle.
    lexer->EnsureStyled(static_cast<int>(e->SendScintilla(Sci::SCI_GETLENGTH)) - 1);
    const int middle = lines / 2;
    e->setCursorPosition(middle, 0);
    e->ensureLineVisible(middle);
    // LinesTokenized keeps counting up, so the cost of a step is a difference. The start value is
    // read after the caret has moved, right before the typing.
    long long before = lexer->LinesTokenized();
    e->insert(QStringLiteral("x"));
    e->viewport()->grab();
    // Asks for the colours to the very end, yet fewer than 5 lines may be tokenized: once a line
    // ends in the state it had before the edit, everything below it is still right.
    lexer->EnsureStyled(static_cast<int>(e->SendScintilla(Sci::SCI_GETLENGTH)) - 1);
    QVERIFY2(lexer->LinesTokenized() - before < 5,
             qPrintable(QStringLiteral("%1 lines").arg(lexer->LinesTokenized() - before)));
    // "/*" on the first line turns the rest into a comment: only what is
    // shown is tokenized.
    e->setCursorPosition(0, 0);
    e->ensureLineVisible(0);
    before = lexer->LinesTokenized();
    e->insert(QStringLiteral("/*"));
    e->viewport()->grab();
    QVERIFY2(lexer->LinesTokenized() - before < 1000,
             qPrintable(QStringLiteral("%1 lines").arg(lexer->LinesTokenized() - before)));
    QCOMPARE(w.Highlighters->TokenAt(e, 30, 0), QStringLiteral("tcsscomment"));
    // The end of the sheet, when it is shown, is a comment too.
    e->SendScintilla(Sci::SCI_DOCUMENTEND);
    // The paint at the new place has to carry the comment state down from the first line, over all
    // the lines that were not coloured before.
    e->viewport()->grab();
    // Steps back over trailing blanks and line ends to a byte that belongs to the comment's text.
    // The cast keeps bytes of 0x80 and above from counting as negative and so as blanks.
    int last = static_cast<int>(e->SendScintilla(Sci::SCI_GETLENGTH)) - 1;
    while (last > 0 && static_cast<unsigned char>(e->SendScintilla(Sci::SCI_GETCHARAT, last)) <= ' ') --last;
    QCOMPARE(lexer->TokenAt(last), QStringLiteral("tcsscomment"));
    e->setModified(false);
  }
};

// Supplies main() with an application object and runs the slots. The class is declared in this
// .cpp file, so its moc output has to be included below it.
QTEST_MAIN(HighlightTest)
#include "highlight_test.moc"
