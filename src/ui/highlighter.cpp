#include "highlighter.h"

#include <Qsci/qsciscintilla.h>

#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>

#include <time.h>

#include <algorithm>
#include <cstring>

#include "assist/keywords.h"

namespace stylora {

namespace {

using Sci = QsciScintillaBase;

// Processor time of the calling thread, for the lexer's own account.
long long ThreadNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

TRgb ToRgb(const QColor& c) {
  return TRgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())};
}
QColor ToQColor(TRgb c) { return QColor(c.r, c.g, c.b); }

long Send(QsciScintilla* editor, unsigned int message, unsigned long w = 0, long l = 0) {
  return editor->SendScintilla(message, w, l);
}

// The brace styles are given descriptions so that attaching the lexer sets
// them with the others (Scintilla resets every style when a lexer changes).
constexpr const char* kBraceMatch = "Brace Match";
constexpr const char* kBraceMismatch = "Brace Mismatch";

}  // namespace

// ---- THighlighterSet ----

THighlighterSet::THighlighterSet(const QString& name, const std::vector<TTokenStyle>& styles,
                                 const std::vector<TEditorStyle>& editor_styles, QObject* parent)
    : QObject(parent), name_(name), styles_(styles), editor_styles_(editor_styles) {}

bool THighlighterSet::LoadRules(const QString& file_name) {
  QFile file(file_name);
  if (!file.open(QIODevice::ReadOnly)) {
    SetLines({});
    return false;
  }
  const QByteArray bytes = file.readAll();
  SetLines(SplitLines(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))));
  return true;
}

void THighlighterSet::SetLines(std::vector<std::string> lines) {
  rules_.SetLines(std::move(lines));
  emit RulesChanged();
}

bool THighlighterSet::RefreshKnownProperties(const std::string& definition_file) {
  if (!stylora::RefreshKnownProperties(rules_, definition_file)) return false;
  emit RulesChanged();
  return true;
}

bool THighlighterSet::RefreshKnownProperties(const std::vector<std::string>& names) {
  if (!stylora::RefreshKnownProperties(rules_, names)) return false;
  emit RulesChanged();
  return true;
}

TStylePalette TStylePalette::From(const QPalette& palette) {
  TStylePalette p;
  p.window = palette.color(QPalette::Active, QPalette::Base);
  p.window_text = palette.color(QPalette::Active, QPalette::Text);
  p.highlight = palette.color(QPalette::Active, QPalette::Highlight);
  p.highlight_text = palette.color(QPalette::Active, QPalette::HighlightedText);
  p.button_face = palette.color(QPalette::Active, QPalette::Button);
  return p;
}

// ---- TRuleLexer ----

TRuleLexer::TRuleLexer(THighlighterSet& set, QsciScintilla* editor)
    : QsciLexerCustom(editor), set_(set), language_(set.Name().toLatin1()) {
  // A token whose style would reach the twins is drawn plain.
  for (int mark : {0, static_cast<int>(TRuleSet::kApartMark)})
    for (int token = 0; token < TRuleSet::kApartMark; ++token) {
      const int style = StyleOfToken(token) < kTwinStyles ? StyleOfToken(token) : 0;
      style_of_token_[token | mark] = static_cast<uint8_t>(style + (mark != 0 ? kTwinStyles : 0));
    }
}

const char* TRuleLexer::language() const { return language_.constData(); }

QString TRuleLexer::description(int style) const {
  if (style == Sci::STYLE_BRACELIGHT) return QString::fromLatin1(kBraceMatch);
  if (style == Sci::STYLE_BRACEBAD) return QString::fromLatin1(kBraceMismatch);
  if (style >= kTwinStyles) {
    const int base = style - kTwinStyles;
    return base >= 32 && base < 40 ? QString() : description(base);
  }
  if (style >= 32 && style < 40) return QString();
  const TRuleSet& rules = set_.Rules();
  const int token = TokenOfStyle(style);
  if (token < 0 || token >= rules.TokenCount()) return QString();
  const std::string& name = rules.TokenName(token);
  const TTokenStyle* row = set_.StyleOf(name);
  return QString::fromLatin1(row != nullptr ? row->description : name.c_str());
}

QColor TRuleLexer::defaultColor(int) const { return text_; }
QColor TRuleLexer::defaultPaper(int) const { return paper_; }
QFont TRuleLexer::defaultFont(int) const { return font_; }

void TRuleLexer::ApplyStyles(const TStylePalette& palette, const QFont& font) {
  paper_ = palette.window;
  font_ = font;
  const TRgb window = ToRgb(palette.window);
  const TRgb window_text = ToRgb(palette.window_text);
  const TTokenStyle plain{"", "", fsNormal, true, {}};
  text_ = ToQColor(TextColour(plain, window, window_text));
  const auto set_style = [&](int style, const TTokenStyle& row) {
    QFont f = font_;
    f.setBold(row.font & fsBold);
    f.setItalic(row.font & fsItalic);
    f.setUnderline(row.font & fsUnderline);
    for (const int s : {style, style + kTwinStyles}) {
      if (s > 255 || (s >= kTwinStyles && style < 40 && style >= 32)) continue;
      setColor(ToQColor(TextColour(row, window, window_text)), s);
      setPaper(paper_, s);
      setFont(f, s);
    }
  };
  set_style(Sci::STYLE_DEFAULT, plain);
  const TRuleSet& rules = set_.Rules();
  for (int token = 0; token < rules.TokenCount() && StyleOfToken(token) < kTwinStyles; ++token) {
    const TTokenStyle* row = set_.StyleOf(rules.TokenName(token));
    set_style(StyleOfToken(token), row != nullptr ? *row : plain);
  }
  // Our own choice: a matched bracket bold in the hue of the
  // brackets, an unmatched one in the hue of unknown names.
  set_style(Sci::STYLE_BRACELIGHT, TTokenStyle{"", kBraceMatch, fsBold, false, RgbOf(0x0000FF)});
  set_style(Sci::STYLE_BRACEBAD, TTokenStyle{"", kBraceMismatch, fsBold, false, RgbOf(0xFF0000)});
}

void TRuleLexer::setEditor(QsciScintilla* new_editor) {
  if (editor() != nullptr)
    disconnect(editor(), SIGNAL(SCN_MODIFIED(int, int, const char*, int, int, int, int, int, int, int)), this, nullptr);
  QsciLexerCustom::setEditor(new_editor);
  valid_end_ = 0;
  dirty_end_ = 0;
  change_ = Change{};
  if (new_editor == nullptr) return;
  connect(new_editor, &QsciScintillaBase::SCN_MODIFIED, this, &TRuleLexer::OnModified);
  // Style and line-state changes are ours; nobody needs to hear of them. The
  // editor may have left out other notifications too: a change is then taken
  // in when the next one is announced or colours are asked for.
  Send(new_editor, Sci::SCI_SETMODEVENTMASK,
       Send(new_editor, Sci::SCI_GETMODEVENTMASK) & ~(Sci::SC_MOD_CHANGESTYLE | Sci::SC_MOD_CHANGELINESTATE));
}

void TRuleLexer::OnModified(int position, int type, const char*, int length, int, int, int, int, int, int) {
  QsciScintilla* ed = editor();
  if (ed == nullptr) return;
  if (type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)) {
    SettleChange();
    // Before the change: the line that holds the end of the text it touches
    // and the state that line ends in, which is the state the unchanged line
    // after it starts in.
    change_ = Change{};
    change_.pending = true;
    change_.insert = (type & Sci::SC_MOD_BEFOREINSERT) != 0;
    change_.position = position;
    change_.length = length;
    change_.old_length = static_cast<int>(Send(ed, Sci::SCI_GETLENGTH));
    change_.old_lines = static_cast<int>(Send(ed, Sci::SCI_GETLINECOUNT));
    change_.first_line = static_cast<int>(Send(ed, Sci::SCI_LINEFROMPOSITION, position));
    change_.tail_line = static_cast<int>(
        Send(ed, Sci::SCI_LINEFROMPOSITION, change_.insert ? position : position + length));
    change_.tail_state = change_.tail_line < valid_end_
                             ? static_cast<int>(Send(ed, Sci::SCI_GETLINESTATE, change_.tail_line))
                             : -1;
    return;
  }
  if (!(type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT))) return;
  if (!change_.pending) {
    // A change not announced: everything from its line on is tokenized anew.
    const int first = static_cast<int>(Send(ed, Sci::SCI_LINEFROMPOSITION, position));
    valid_end_ = std::min(valid_end_, first);
    return;
  }
  ApplyChange();
}

bool TRuleLexer::SettleChange() {
  // Every insertion and deletion changes the length: an equal one means the
  // change announced has not happened yet.
  if (!change_.pending || editor() == nullptr || Send(editor(), Sci::SCI_GETLENGTH) == change_.old_length) return false;
  ApplyChange();
  return true;
}

void TRuleLexer::ApplyChange() {
  QsciScintilla* ed = editor();
  change_.pending = false;
  const auto line_of = [ed](int pos) { return static_cast<int>(Send(ed, Sci::SCI_LINEFROMPOSITION, pos)); };
  const int lines_added = static_cast<int>(Send(ed, Sci::SCI_GETLINECOUNT)) - change_.old_lines;
  // A line break put between CR and LF moves the changed position to the
  // next line; the line it was on changed too.
  const int first = std::min(line_of(change_.position), change_.first_line);
  const int first_pos = static_cast<int>(Send(ed, Sci::SCI_POSITIONFROMLINE, first));
  if (Send(ed, Sci::SCI_GETENDSTYLED) > first_pos) Send(ed, Sci::SCI_STARTSTYLING, first_pos);
  const int tail = line_of(change_.insert ? change_.position + change_.length : change_.position);
  // The line now holding the end of the changed text keeps the state its
  // old line ended in: a new end state equal to it is where colours converge.
  const bool known = change_.tail_state >= 0 && change_.tail_line + lines_added == tail;
  if (known) Send(ed, Sci::SCI_SETLINESTATE, tail, change_.tail_state);
  // Old lines after the old tail line moved by lines_added; a valid range
  // that ended inside the change ends before it.
  const int old_after = change_.tail_line + 1;
  const auto shift = [&](int v) { return known && v >= old_after ? v + lines_added : std::min(v, first); };
  valid_end_ = shift(valid_end_);
  dirty_end_ = std::max(shift(dirty_end_), tail + 1);
}

int TRuleLexer::VisibleLimitLine() const {
  QsciScintilla* ed = editor();
  const int first = static_cast<int>(Send(ed, Sci::SCI_GETFIRSTVISIBLELINE));
  const int on_screen = std::max(static_cast<int>(Send(ed, Sci::SCI_LINESONSCREEN)), 50);
  return static_cast<int>(Send(ed, Sci::SCI_DOCLINEFROMVISIBLE, first + 2 * on_screen));
}

void TRuleLexer::styleText(int start, int end) {
  QsciScintilla* ed = editor();
  if (ed == nullptr) return;
  // Scintilla may ask for colours in the middle of a change (a scroll bar
  // that follows a shorter text): the change is taken in first if the text
  // has it already; before it, the line it touches is no longer known.
  if (change_.pending && !SettleChange()) change_.tail_state = -1;
  const long long started = ThreadNanoseconds();
  const int first = static_cast<int>(Send(ed, Sci::SCI_LINEFROMPOSITION, start));
  int last = static_cast<int>(Send(ed, Sci::SCI_LINEFROMPOSITION, std::max(start, end - 1)));
  if (!unbounded_) last = std::min(last, std::max(first, VisibleLimitLine()));
  StyleLines(first, last);
  styling_ns_ += ThreadNanoseconds() - started;
}

void TRuleLexer::StyleLines(int first, int last) {
  QsciScintilla* ed = editor();
  const int line_count = static_cast<int>(Send(ed, Sci::SCI_GETLINECOUNT));
  const int doc_length = static_cast<int>(Send(ed, Sci::SCI_GETLENGTH));
  last = std::min(last, line_count - 1);
  const auto line_start = [&](int line) {
    return line < line_count ? static_cast<int>(Send(ed, Sci::SCI_POSITIONFROMLINE, line)) : doc_length;
  };
  const TRuleSet& rules = set_.Rules();
  while (first <= last) {
    const int start_pos = line_start(first);
    const int length = line_start(last + 1) - start_pos;
    const char* text = length > 0 ? reinterpret_cast<const char*>(Send(ed, Sci::SCI_GETRANGEPOINTER, start_pos, length))
                                  : "";
    styles_.resize(static_cast<size_t>(std::max(length, 1)));

    int state = first > 0 ? static_cast<int>(Send(ed, Sci::SCI_GETLINESTATE, first - 1)) : 0;
    int offset = 0;
    int line = first;
    bool converged = false;
    while (line <= last) {
      int eol = offset;
      while (eol < length && text[eol] != '\r' && text[eol] != '\n') ++eol;
      int next = eol;
      if (next < length && text[next] == '\r') ++next;
      if (next < length && text[next] == '\n' && (next == eol || text[eol] == '\r')) ++next;
      uint8_t* out = styles_.data() + offset;
      const int end_state = rules.HighlightLineApart(std::string_view(text + offset, eol - offset), state, out);
      for (int i = 0; i < eol - offset; ++i) out[i] = style_of_token_[out[i]];
      std::memset(styles_.data() + eol, 0, static_cast<size_t>(next - eol));
      const int old = static_cast<int>(Send(ed, Sci::SCI_GETLINESTATE, line));
      if (old != end_state) Send(ed, Sci::SCI_SETLINESTATE, line, end_state);
      ++lines_tokenized_;
      bytes_tokenized_ += next - offset;
      state = end_state;
      offset = next;
      ++line;
      if (line >= dirty_end_ && line < valid_end_ && end_state == old) {
        converged = true;
        break;
      }
    }
    Send(ed, Sci::SCI_STARTSTYLING, start_pos);
    if (offset > 0) ed->SendScintilla(Sci::SCI_SETSTYLINGEX, offset, reinterpret_cast<const char*>(styles_.data()));
    dirty_end_ = 0;
    if (!converged) {
      valid_end_ = line;
      return;
    }
    // The lines from here to valid_end_ are right as they are; what was asked
    // for beyond them is tokenized on from there.
    Send(ed, Sci::SCI_STARTSTYLING, line_start(valid_end_));
    first = valid_end_;
  }
}

void TRuleLexer::EnsureStyled(int position) {
  QsciScintilla* ed = editor();
  if (ed == nullptr) return;
  SettleChange();
  const int styled = static_cast<int>(Send(ed, Sci::SCI_GETENDSTYLED));
  if (styled > position) return;
  unbounded_ = true;
  styleText(styled, position + 1);
  unbounded_ = false;
}

QString TRuleLexer::TokenAt(int position) {
  QsciScintilla* ed = editor();
  if (ed == nullptr || position < 0 || position >= Send(ed, Sci::SCI_GETLENGTH)) return QString();
  EnsureStyled(position);
  // Scintilla hands the style out as a signed character.
  const int token = TokenOfStyle(static_cast<int>(Send(ed, Sci::SCI_GETSTYLEAT, position)) & 0xFF);
  const TRuleSet& rules = set_.Rules();
  return token >= 0 && token < rules.TokenCount() ? QString::fromStdString(rules.TokenName(token)) : QString();
}

void TRuleLexer::Invalidate() {
  QsciScintilla* ed = editor();
  valid_end_ = 0;
  dirty_end_ = 0;
  if (ed == nullptr) return;
  // From the first line, as far as is visible; the rest when it is shown.
  ed->recolor(0, -1);
}

// ---- THighlighters ----

THighlighters::THighlighters(const QString& program_folder, QsciScintilla* input, QsciScintilla* output,
                             QObject* parent)
    : QObject(parent),
      CSSParser(new THighlighterSet(QStringLiteral("CSS"), CssParserStyles(), CssParserEditorStyles(), this)),
      HTMLParser(new THighlighterSet(QStringLiteral("HTML"), HtmlParserStyles(), HtmlParserEditorStyles(), this)) {
  CSSParser->LoadRules(program_folder + QStringLiteral("highlight/css.rules"));
  HTMLParser->LoadRules(program_folder + QStringLiteral("highlight/html.rules"));
  QsciScintilla* both[] = {input, output};
  for (size_t i = 0; i < editors_.size(); ++i) {
    Editor& e = editors_[i];
    e.editor = both[i];
    e.css = new TRuleLexer(*CSSParser, e.editor);
    e.html = new TRuleLexer(*HTMLParser, e.editor);
    e.editor->installEventFilter(this);
    QsciScintilla* editor = e.editor;
    connect(editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this, editor](int updated) {
      if (updated & (Sci::SC_UPDATE_CONTENT | Sci::SC_UPDATE_SELECTION)) HighlightBraces(editor);
    });
  }
  for (THighlighterSet* set : {CSSParser, HTMLParser})
    connect(set, &THighlighterSet::RulesChanged, this, [this, set] { Notify(set); });
  ApplyPalette();
}

THighlighters::Editor& THighlighters::Of(QsciScintilla* editor) {
  return editors_[editor == editors_[0].editor ? 0 : 1];
}
const THighlighters::Editor& THighlighters::Of(QsciScintilla* editor) const {
  return editors_[editor == editors_[0].editor ? 0 : 1];
}

THighlighterSet* THighlighters::Attached(QsciScintilla* editor) const { return Of(editor).attached; }

TRuleLexer* THighlighters::Lexer(QsciScintilla* editor) const {
  const Editor& e = Of(editor);
  return e.attached == CSSParser ? e.css : e.attached == HTMLParser ? e.html : nullptr;
}

QStringList& THighlighters::CommentTokens(QsciScintilla* editor) { return Of(editor).comment_tokens; }

void THighlighters::Attach(QsciScintilla* editor, THighlighterSet* set) {
  Editor& e = Of(editor);
  if (e.attached == set) return;
  e.attached = set;
  // Attaching sets every style and colours anew what is visible.
  editor->setLexer(Lexer(editor));
  ApplyEditorStyles(e);
  HighlightBraces(editor);
}

void THighlighters::Notify(THighlighterSet* set) {
  for (Editor& e : editors_) {
    if (e.attached != set) continue;
    TRuleLexer* lexer = Lexer(e.editor);
    // New tokens may have come with the rules: their styles first.
    lexer->ApplyStyles(TStylePalette::From(e.editor->palette()), lexer->defaultFont(0));
    lexer->Invalidate();
  }
}

void THighlighters::ApplyPalette() {
  for (Editor& e : editors_) {
    const TStylePalette palette = TStylePalette::From(e.editor->palette());
    // The editor's own font: the lexer's styles replace it once attached.
    const QFont font = e.editor->font();
    e.css->ApplyStyles(palette, font);
    e.html->ApplyStyles(palette, font);
    if (e.attached != nullptr) ApplyEditorStyles(e);
  }
}

void THighlighters::ApplyEditorStyles(Editor& e) {
  if (e.attached == nullptr) return;
  const TStylePalette p = TStylePalette::From(e.editor->palette());
  const auto colour = [&p](TSystemColour c) {
    switch (c) {
      case TSystemColour::kWindow:
        return p.window;
      case TSystemColour::kWindowText:
        return p.window_text;
      case TSystemColour::kHighlight:
        return p.highlight;
      case TSystemColour::kHighlightText:
        return p.highlight_text;
      case TSystemColour::kButtonFace:
        return p.button_face;
      case TSystemColour::kGray:
        return QColor(Qt::gray);
      case TSystemColour::kWhite:
        return QColor(Qt::white);
      case TSystemColour::kBlack:
        return QColor(Qt::black);
      case TSystemColour::kNone:
        break;
    }
    return QColor();
  };
  // Scintilla draws one selection; "Active Selection" is it. The other
  // editor styles have no counterpart in it ("Search Match" waits for Find).
  if (const TEditorStyle* active = e.attached->EditorStyle("Active Selection")) {
    e.editor->setSelectionForegroundColor(colour(active->text));
    e.editor->setSelectionBackgroundColor(colour(active->background));
  }
  // Attaching a lexer resets every style, the margin's among them.
  const QFont font = Lexer(e.editor)->defaultFont(0);
  e.editor->setMarginsFont(font);
  e.editor->setMarginsForegroundColor(p.window_text);
  e.editor->setMarginsBackgroundColor(p.button_face);
  e.editor->setCaretForegroundColor(Lexer(e.editor)->defaultColor(0));
}

bool THighlighters::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::PaletteChange) {
    for (Editor& e : editors_)
      if (watched == e.editor) {
        ApplyPalette();
        break;
      }
  }
  return QObject::eventFilter(watched, event);
}

QString THighlighters::TokenAt(QsciScintilla* editor, int line, int index) {
  TRuleLexer* lexer = Lexer(editor);
  if (lexer == nullptr || line < 0 || line >= editor->lines()) return QString();
  const int position = editor->positionFromLineIndex(line, index);
  return lexer->TokenAt(position);
}

THighlighters::BracePair THighlighters::MatchBrace(QsciScintilla* editor) {
  BracePair pair;
  TRuleLexer* lexer = Lexer(editor);
  if (lexer == nullptr) return pair;
  const QStringList& comments = Of(editor).comment_tokens;
  const int caret = static_cast<int>(Send(editor, Sci::SCI_GETCURRENTPOS));
  const int length = static_cast<int>(Send(editor, Sci::SCI_GETLENGTH));
  for (int at : {caret - 1, caret}) {
    if (at < 0 || at >= length) continue;
    const char c = static_cast<char>(Send(editor, Sci::SCI_GETCHARAT, at));
    if (c == 0 || std::strchr("()[]{}", c) == nullptr) continue;
    if (comments.contains(lexer->TokenAt(at))) continue;
    pair.brace = at;
    pair.partner = static_cast<int>(Send(editor, Sci::SCI_BRACEMATCH, at, 0));
    break;
  }
  return pair;
}

void THighlighters::HighlightBraces(QsciScintilla* editor) {
  const BracePair pair = MatchBrace(editor);
  if (pair.brace < 0)
    Send(editor, Sci::SCI_BRACEHIGHLIGHT, static_cast<unsigned long>(-1), -1);
  else if (pair.partner < 0)
    Send(editor, Sci::SCI_BRACEBADLIGHT, pair.brace);
  else
    Send(editor, Sci::SCI_BRACEHIGHLIGHT, pair.brace, pair.partner);
}

}  // namespace stylora
