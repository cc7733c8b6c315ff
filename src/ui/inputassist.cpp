#include "inputassist.h"

#include <Qsci/qsciscintilla.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSizeGrip>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "assist/completion.h"
#include "assist/context.h"
#include "assist/keywords.h"
#include "live/assist.h"
#include "live/context.h"
#include "highlighter.h"
#include "icons.h"

namespace stylora {

namespace {

using Sci = QsciScintillaBase;

constexpr int kListId = 1;
constexpr char kItemSeparator = '\n';
// Between an item and its image number; a character no property name holds.
constexpr char kImageSeparator = '\x1e';
constexpr int kListWidth = 256;
constexpr int kListHeight = 160;
// Marks the closing braces the brace block added, invisibly; Scintilla moves
// the mark with the text.
constexpr int kAutoBraceIndicator = 8;
// A typed "}" looks this far ahead for an added brace, so that its cost
// never depends on the text.
constexpr int kStepOverReach = 4096;

bool AllBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

TInputAssist::TInputAssist(QsciScintilla* editor, THighlighters*& highlighters, const QString& program_folder,
                           QObject* parent)
    : QObject(parent),
      editor_(editor),
      viewport_(editor->viewport()),
      highlighters_(highlighters),
      program_folder_(program_folder) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] {
    try {
      EditorSourceAutoComplete(pending_key_);
    } catch (...) {
      // A request that fails shows nothing, as one that finds nothing.
    }
  });
  editor_->installEventFilter(this);
  viewport_->installEventFilter(this);
  editor_->registerImage(0, CommandIcon("", "autocomplete").pixmap(16, 16));
  connect(editor_, qOverload<const char*, int, int, int, int>(&QsciScintillaBase::SCN_USERLISTSELECTION), this,
          [this](const char* text, int id, int ch, int method, int) { OnListChosen(text, id, ch, method); });
}

long TInputAssist::Send(unsigned int message, unsigned long w, long l) const {
  return editor_->SendScintilla(message, w, l);
}

bool TInputAssist::ListShown() const { return Send(Sci::SCI_AUTOCACTIVE) != 0; }

QListWidget* TInputAssist::ListWindow() const {
  if (!ListShown()) return nullptr;
  for (QListWidget* list : editor_->findChildren<QListWidget*>())
    if (list->isVisible()) return list;
  return nullptr;
}

// ---- requests ----

void TInputAssist::ShowAutoComplete() {
  explicit_ = true;
  timer_.stop();
  EditorSourceAutoComplete(kKeyShortcut);
}

void TInputAssist::ScheduleRequest(int key) {
  pending_key_ = key;
  timer_.start(RequestDelay);
}

namespace {

// The analysis' view of an editor around byte `around`: its buffer from the
// start of a line some way before it to the end of a line some way after,
// the rule set attached to it and the end state its lexer keeps for every
// line it coloured. The work gets the view and the byte offset of its start.
// The view keeps a request's cost to the neighbourhood of the caret, however
// long the text before it.
constexpr int kViewReach = 1 << 16;

// The byte where the line holding byte `pos` starts, and where the line
// holding byte `pos` ends (before its line break).
int LineStartAround(QsciScintilla* editor, int pos) {
  return static_cast<int>(
      editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos)));
}
int LineEndAround(QsciScintilla* editor, int pos) {
  return static_cast<int>(
      editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, pos)));
}

// The editor's bytes from `from` to `to`, read in place; nullopt where the
// editor cannot lend them.
std::optional<std::string_view> EditorBytes(QsciScintilla* editor, int from, int to) {
  if (to <= from) return std::string_view();
  const char* buffer =
      reinterpret_cast<const char*>(editor->SendScintilla(Sci::SCI_GETRANGEPOINTER, from, to - from));
  if (buffer == nullptr) return std::nullopt;
  return std::string_view(buffer, static_cast<size_t>(to - from));
}

template <class Work>
bool WithEditorText(QsciScintilla* editor, THighlighters* highlighters, int around, Work work) {
  if (highlighters == nullptr) return false;
  THighlighterSet* set = highlighters->Attached(editor);
  TRuleLexer* lexer = highlighters->Lexer(editor);
  if (set == nullptr || lexer == nullptr) return false;
  const int length = static_cast<int>(editor->SendScintilla(Sci::SCI_GETLENGTH));
  around = std::clamp(around, 0, length);
  const int base = LineStartAround(editor, std::max(0, around - kViewReach));
  const int end = LineEndAround(editor, std::min(length, around + kViewReach));
  TContextText text(
      EditorBytes(editor, base, end).value_or(std::string_view()), set->Rules(),
      [editor, lexer, base](int line_start) {
        const int line = static_cast<int>(editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, base + line_start));
        if (line <= 0) return 0;
        lexer->EnsureStyled(base + line_start - 1);
        return static_cast<int>(editor->SendScintilla(Sci::SCI_GETLINESTATE, line - 1));
      });
  work(text, base);
  return true;
}

}  // namespace

namespace {

// The CSS place at byte `at` of an editor, read from the line some way before
// it to the end of its own line: nested rules and their selectors are told
// from the tokens, at a cost that never depends on the text before.
struct CssAround {
  bool read = false;
  live::CssCompletions found;
  int base = 0;            // the byte of the editor the offsets of `found` count from
  bool valueBlank = false; // in a value with nothing written before the place
};

CssAround ReadCssAround(QsciScintilla* editor, int at, bool markup, const std::string& program_folder) {
  CssAround out;
  const int from = LineStartAround(editor, std::max(0, at - kViewReach));
  const int to = LineEndAround(editor, at);
  if (to < at || from > at) return out;
  const std::optional<std::string_view> view = EditorBytes(editor, from, to);
  if (!view) return out;
  const auto region = live::RegionAt(*view, markup, static_cast<size_t>(at - from));
  if (!region) return out;
  live::LiveSettings settings;
  settings.defsFolder = program_folder + "cssdefs/";
  const size_t offset = static_cast<size_t>(at - from) - region->Base();
  // Property names come from the window's own list, with its vendor names.
  out.found = live::CompleteInCss(region->Css(), offset, settings, false);
  out.base = from + static_cast<int>(region->Base());
  out.read = true;
  const live::CssPlace& place = out.found.place;
  out.valueBlank = place.kind == live::CssPlace::Value && place.valueBegin <= offset &&
                   AllBlank(region->Css().substr(place.valueBegin, offset - place.valueBegin));
  return out;
}

}  // namespace

void TInputAssist::EditorSourceAutoComplete(int key) {
  const bool explicit_request = explicit_;
  explicit_ = false;
  // A typed colon may open the values of the property before it.
  if (!RequestAllowed(explicit_request, key) && key != ':') return;
  if (!editor_->isEnabled() || ListShown()) return;
  items_.clear();
  value_list_ = false;

  CompletionContext found;
  bool quoted = false;  // in a comment or a string, where no help fits
  const int caret = static_cast<int>(Send(Sci::SCI_GETCURRENTPOS));
  const int sel_start = static_cast<int>(Send(Sci::SCI_GETSELECTIONSTART));
  const int sel_end = static_cast<int>(Send(Sci::SCI_GETSELECTIONEND));
  const int line = static_cast<int>(Send(Sci::SCI_LINEFROMPOSITION, sel_start));
  const int line_start = static_cast<int>(Send(Sci::SCI_POSITIONFROMLINE, line));
  const int virtual_space = sel_end > sel_start ? 0
                                                : static_cast<int>(Send(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE,
                                                                        Send(Sci::SCI_GETMAINSELECTION)));
  const int column = static_cast<int>(Send(Sci::SCI_COUNTCHARACTERS, line_start, sel_start)) + virtual_space;
  WithEditorText(editor_, highlighters_, sel_start, [&](TContextText& text, int base) {
    const int selected = sel_end > sel_start
                             ? text.PositionOfByte(sel_end - base) - text.PositionOfByte(sel_start - base)
                             : 0;
    const int offset = text.PositionOfByte(sel_start - base) - 1;
    const std::string& token = offset > 0 ? text.TokenAt(offset) : text.LineStartTokenAt(offset + 1);
    quoted = token == "tcssstring" || token == "tcsscomment";
    TContextAnalysis analysis(text);
    found = analysis.FindCompletionContext({offset, column, selected}, explicit_request);
    if (!found.found) return;
    replace_start_ = base + text.ByteOf(found.start);
    replace_bytes_ = base + text.ByteOf(found.start + found.length) - replace_start_;
  });
  if (found.found) {
    insert_form_ = found.form;
    beyond_end_ = found.beyondEnd;
    request_at_ = caret;
  }

  const CssAround css = ReadCssAround(editor_, sel_start, IsMarkup && IsMarkup(), program_folder_.toStdString());
  const live::CssPlace& place = css.found.place;
  // Where the CSS could not be read (a style element begun far before), the
  // token analysis decides alone.
  const bool token_name = found.found && found.kind == 1;
  bool name_place = css.read ? place.kind == live::CssPlace::Name && !quoted : token_name;
  // Where only the CSS reading finds a name (a nested rule), the editor's
  // own request opens the list as at any other name: after a blank or a line
  // break, with nothing after the caret on its line, and not at the very end
  // of the text.
  if (name_place && !token_name && !explicit_request) {
    const int end = static_cast<int>(Send(Sci::SCI_GETLINEENDPOSITION, line));
    bool rest_blank = caret > 0 && caret < static_cast<int>(Send(Sci::SCI_GETLENGTH)) &&
                      std::strchr(" \t\r\n", static_cast<int>(Send(Sci::SCI_GETCHARAT, caret - 1))) != nullptr;
    for (int p = caret; rest_blank && p < end; ++p)
      rest_blank = std::strchr(" \t", static_cast<int>(Send(Sci::SCI_GETCHARAT, p))) != nullptr;
    name_place = rest_blank;
  }
  // Values open by themselves only right after a typed colon.
  const bool value_place = css.read && !quoted && place.kind == live::CssPlace::Value && !css.found.items.empty() &&
                           (explicit_request || (css.valueBlank && key == ':'));
  if (key == ':' && !value_place) return;
  if (!name_place && !value_place) return;

  if (!(token_name && name_place)) {
    // A place the token analysis does not see (a nested rule): the word
    // around the caret is replaced, with the colon only where none follows.
    replace_start_ = css.base + static_cast<int>(place.wordBegin);
    replace_bytes_ = static_cast<int>(place.wordEnd - place.wordBegin);
    bool colon = false;
    for (int p = css.base + static_cast<int>(place.wordEnd), end = static_cast<int>(Send(Sci::SCI_GETLINEENDPOSITION, line));
         p < end; ++p) {
      const int c = static_cast<int>(Send(Sci::SCI_GETCHARAT, p));
      if (c == ' ' || c == '\t') continue;
      colon = c == ':';
      break;
    }
    insert_form_ = value_place || colon ? 2 : 0;
    beyond_end_ = virtual_space;
    request_at_ = caret;
  }

  if (value_place || !place.atRule.empty()) {
    value_list_ = value_place;
    for (const live::CompletionItem& item : css.found.items) items_.push_back(item.insert.empty() ? item.label : item.insert);
    // Descriptors come with their punctuation as property names do.
    if (!value_place)
      for (std::string& item : items_)
        if (item.ends_with(": ")) item.resize(item.size() - 2);
  } else {
    items_ = KnownProperties(program_folder_.toStdString()).completion;
  }
  if (items_.empty()) return;
  std::string joined;
  for (const std::string& item : items_) {
    if (!joined.empty()) joined += kItemSeparator;
    joined += item;
    joined += kImageSeparator;
    joined += '0';
  }
  Send(Sci::SCI_AUTOCSETSEPARATOR, static_cast<unsigned char>(kItemSeparator));
  Send(Sci::SCI_AUTOCSETTYPESEPARATOR, static_cast<unsigned char>(kImageSeparator));
  Send(Sci::SCI_AUTOCSETIGNORECASE, 1);
  // The list stays open while nothing matches, keeps the file's order, and
  // finds the earliest item in that order.
  Send(Sci::SCI_AUTOCSETAUTOHIDE, 0);
  Send(Sci::SCI_AUTOCSETORDER, Sci::SC_ORDER_CUSTOM);
  Send(Sci::SCI_AUTOCSETMAXHEIGHT, 10);
  editor_->SendScintilla(Sci::SCI_USERLISTSHOW, kListId, joined.c_str());
  FitListWindow();
  SelectTypedItem();
}

bool TInputAssist::TypedBlank() const {
  const int caret = static_cast<int>(Send(Sci::SCI_GETCURRENTPOS));
  for (int p = replace_start_; p < caret; ++p)
    if (std::strchr(" \t", static_cast<int>(Send(Sci::SCI_GETCHARAT, p))) == nullptr) return false;
  return true;
}

int TInputAssist::EditorSourceFindStringInPopup() const {
  const int caret = static_cast<int>(Send(Sci::SCI_GETCURRENTPOS));
  std::string typed;
  if (caret > replace_start_) {
    const auto* range = reinterpret_cast<const char*>(
        Send(Sci::SCI_GETRANGEPOINTER, replace_start_, caret - replace_start_));
    if (range != nullptr) typed.assign(range, static_cast<size_t>(caret - replace_start_));
  }
  return FindStringInPopup(items_, typed);
}

void TInputAssist::SelectTypedItem() {
  QListWidget* list = ListWindow();
  if (list == nullptr) return;
  const int index = EditorSourceFindStringInPopup();
  if (index < 0 || index >= list->count()) return;
  list->setCurrentRow(index);
  list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
}

void TInputAssist::FitListWindow() {
  QListWidget* list = ListWindow();
  if (list == nullptr) return;
  const QRect before = list->geometry();
  const int caret = static_cast<int>(Send(Sci::SCI_GETCURRENTPOS));
  const QPoint caret_top = editor_->viewport()->mapToGlobal(
      QPoint(0, static_cast<int>(Send(Sci::SCI_POINTYFROMPOSITION, 0, caret))));
  QRect rect(before.topLeft(), QSize(kListWidth, kListHeight));
  // A list above the caret keeps its lower edge on the caret's line.
  if (before.top() < caret_top.y()) rect.moveBottom(before.bottom());
  list->setGeometry(rect);
  if (list->findChild<QSizeGrip*>() == nullptr) {
    auto* grip = new QSizeGrip(list);
    grip->setObjectName(QStringLiteral("ListSizeGrip"));
  }
  if (auto* grip = list->findChild<QSizeGrip*>()) {
    grip->resize(grip->sizeHint());
    grip->move(list->width() - grip->width(), list->height() - grip->height());
    grip->show();
  }
}

void TInputAssist::OnListChosen(const char* text, int id, int, int method) {
  if (id != kListId || text == nullptr) return;
  EditorSourceBeforeInsertPopup(QString::fromUtf8(text));
  // A double click never releases the mouse over the editor.
  if (method == Sci::SC_AC_DOUBLECLICK && follow_up_ == 2) {
    follow_up_ = 0;
    ScheduleRequest(kKeySpace);
  }
}

void TInputAssist::EditorSourceBeforeInsertPopup(const QString& item) {
  bool follow = false;
  const std::string text = InsertionText(item.toStdString(), insert_form_, follow);
  follow_up_ = follow ? 2 : 0;
  const int length = static_cast<int>(Send(Sci::SCI_GETLENGTH));
  const int now = static_cast<int>(Send(Sci::SCI_GETCURRENTPOS));
  int start = static_cast<int>(Send(Sci::SCI_GETSELECTIONSTART));
  int end = static_cast<int>(Send(Sci::SCI_GETSELECTIONEND));
  int beyond = beyond_end_;
  if (end > start) {
    beyond = 0;
  } else {
    start = std::clamp(replace_start_, 0, length);
    end = std::clamp(start + replace_bytes_ + std::max(0, now - request_at_), start, length);
    // Typing in virtual space filled the gap (with blanks or tabs, as the
    // editor indents): the name goes after the fill; so does a value after
    // the blank typed behind its colon.
    if ((beyond > 0 || value_list_) && now != request_at_) {
      beyond = 0;
      while (start < end && start < now &&
             std::strchr(" \t", static_cast<int>(Send(Sci::SCI_GETCHARAT, start))) != nullptr)
        ++start;
    }
  }
  const std::string inserted = std::string(static_cast<size_t>(beyond), ' ') + text;
  Send(Sci::SCI_BEGINUNDOACTION);
  Send(Sci::SCI_SETSEL, start, end);
  editor_->SendScintilla(Sci::SCI_REPLACESEL, 0UL, inserted.c_str());
  // Form 0 leaves the caret between the blank and the semicolon.
  if (insert_form_ == 0) Send(Sci::SCI_GOTOPOS, Send(Sci::SCI_GETCURRENTPOS) - 1);
  // A function's arguments are written between its parentheses.
  if (value_list_ && text.ends_with("()")) Send(Sci::SCI_GOTOPOS, Send(Sci::SCI_GETCURRENTPOS) - 1);
  Send(Sci::SCI_ENDUNDOACTION);
}

// ---- keys and mouse ----

void TInputAssist::EditorSourceKeyPress(const QString& text) {
  if (text.size() == 1 && QStringLiteral("\"':=>").contains(text.at(0)) && ListShown()) Send(Sci::SCI_AUTOCCANCEL);
}

bool TInputAssist::EditorSourceKeyDown(QKeyEvent* event) {
  if (event->text() == QLatin1String("{")) return BraceBlock();
  if (event->text() == QLatin1String("}")) return StepOverClosingBrace();
  const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
  if (plain && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab))
    return SoftTab(event->key() == Qt::Key_Backtab);
  return false;
}

void TInputAssist::EditorSourceKeyUp(int key) {
  if (follow_up_ == 2) {
    follow_up_ = 0;
    ScheduleRequest(kKeySpace);
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    ScheduleRequest(kKeyEnter);
  }
}

void TInputAssist::EditorSourceMouseUp() {
  if (follow_up_ != 2) return;
  follow_up_ = 0;
  ScheduleRequest(kKeySpace);
}

bool TInputAssist::BraceBlock() {
  if (Send(Sci::SCI_GETSELECTIONEND) > Send(Sci::SCI_GETSELECTIONSTART)) return false;
  const int caret = static_cast<int>(Send(Sci::SCI_GETCURRENTPOS));
  const int line = static_cast<int>(Send(Sci::SCI_LINEFROMPOSITION, caret));
  const int line_start = static_cast<int>(Send(Sci::SCI_POSITIONFROMLINE, line));
  const int line_end = static_cast<int>(Send(Sci::SCI_GETLINEENDPOSITION, line));
  const int virtual_space = static_cast<int>(
      Send(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, Send(Sci::SCI_GETMAINSELECTION)));
  std::string token;
  std::string line_text;
  WithEditorText(editor_, highlighters_, caret, [&](TContextText& text, int base) {
    line_text.assign(
        text.Bytes().substr(static_cast<size_t>(line_start - base), static_cast<size_t>(line_end - line_start)));
    if (virtual_space > 0 && line_end > line_start)
      token = text.TokenAt(text.PositionOfByte(line_end - base) - 1);
    else if (virtual_space > 0 || caret == line_start)
      token = text.LineStartTokenAt(text.PositionOfByte(line_start - base));
    else
      token = text.TokenAt(text.PositionOfByte(caret - base) - 1);
  });
  if (token == "tcssstring" || token == "tcsscomment") return false;

  const int indent = LeadingBlanks(line_text);
  const long eol_mode = Send(Sci::SCI_GETEOLMODE);
  const std::string eol = eol_mode == Sci::SC_EOL_CRLF ? "\r\n" : eol_mode == Sci::SC_EOL_CR ? "\r" : "\n";
  // The rest of the line moves behind the "}" onto a line of its own; with
  // nothing there, no empty line is left after the block.
  const bool rest = virtual_space == 0 && !AllBlank(std::string_view(line_text).substr(static_cast<size_t>(
                                              std::clamp(caret - line_start, 0, line_end - line_start))));
  const std::string inner = "{" + eol + std::string(static_cast<size_t>(indent + kIndentStep), ' ') + eol +
                            std::string(static_cast<size_t>(indent), ' ');
  const std::string block = std::string(static_cast<size_t>(virtual_space), ' ') + inner + "}" + (rest ? eol : "");
  const int brace = caret + virtual_space + static_cast<int>(inner.size());
  Send(Sci::SCI_BEGINUNDOACTION);
  editor_->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(caret), block.c_str());
  Send(Sci::SCI_INDICSETSTYLE, kAutoBraceIndicator, Sci::INDIC_HIDDEN);
  Send(Sci::SCI_SETINDICATORCURRENT, kAutoBraceIndicator);
  Send(Sci::SCI_INDICATORFILLRANGE, brace, 1);
  Send(Sci::SCI_GOTOPOS, caret + virtual_space + 1 + static_cast<int>(eol.size()) + indent + kIndentStep);
  Send(Sci::SCI_ENDUNDOACTION);
  ScheduleRequest(kKeySpace);
  return true;
}

bool TInputAssist::StepOverClosingBrace() {
  if (Send(Sci::SCI_GETSELECTIONEND) > Send(Sci::SCI_GETSELECTIONSTART)) return false;
  const int caret = static_cast<int>(Send(Sci::SCI_GETCURRENTPOS));
  const int length = static_cast<int>(Send(Sci::SCI_GETLENGTH));
  const int reach = std::min(length, caret + kStepOverReach);
  int brace = caret;
  while (brace < reach && std::strchr(" \t\r\n", static_cast<int>(Send(Sci::SCI_GETCHARAT, brace))) != nullptr &&
         Send(Sci::SCI_GETCHARAT, brace) != 0)
    ++brace;
  if (brace >= reach || Send(Sci::SCI_GETCHARAT, brace) != '}' ||
      Send(Sci::SCI_INDICATORVALUEAT, kAutoBraceIndicator, brace) == 0)
    return false;
  Send(Sci::SCI_BEGINUNDOACTION);
  Send(Sci::SCI_SETINDICATORCURRENT, kAutoBraceIndicator);
  Send(Sci::SCI_INDICATORCLEARRANGE, brace, 1);
  // The empty line the block left for its content goes when it stayed empty.
  const int line = static_cast<int>(Send(Sci::SCI_LINEFROMPOSITION, caret));
  const int line_start = static_cast<int>(Send(Sci::SCI_POSITIONFROMLINE, line));
  const int next_start = static_cast<int>(Send(Sci::SCI_POSITIONFROMLINE, line + 1));
  bool blank_line = line != Send(Sci::SCI_LINEFROMPOSITION, brace) && next_start > line_start;
  for (int p = line_start; blank_line && p < next_start; ++p)
    blank_line = std::strchr(" \t\r\n", static_cast<int>(Send(Sci::SCI_GETCHARAT, p))) != nullptr;
  if (blank_line) {
    Send(Sci::SCI_DELETERANGE, line_start, next_start - line_start);
    brace -= next_start - line_start;
  }
  Send(Sci::SCI_GOTOPOS, brace + 1);
  Send(Sci::SCI_ENDUNDOACTION);
  return true;
}

bool TInputAssist::SoftTab(bool back) {
  const int sel_start = static_cast<int>(Send(Sci::SCI_GETSELECTIONSTART));
  const int sel_end = static_cast<int>(Send(Sci::SCI_GETSELECTIONEND));
  if (sel_end > sel_start) {
    const auto* selected = reinterpret_cast<const char*>(
        Send(Sci::SCI_GETRANGEPOINTER, sel_start, sel_end - sel_start));
    if (selected != nullptr && !AllBlank(std::string_view(selected, static_cast<size_t>(sel_end - sel_start)))) {
      IndentLines(back);
      return true;
    }
  }
  Send(Sci::SCI_BEGINUNDOACTION);
  if (sel_end > sel_start) editor_->SendScintilla(Sci::SCI_REPLACESEL, 0UL, "");
  const int caret = static_cast<int>(Send(Sci::SCI_GETCURRENTPOS));
  const int virtual_space = static_cast<int>(
      Send(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, Send(Sci::SCI_GETMAINSELECTION)));
  const int column = static_cast<int>(Send(Sci::SCI_GETCOLUMN, caret)) + virtual_space;
  const std::string blanks(static_cast<size_t>(virtual_space + SoftTabWidth(column)), ' ');
  editor_->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(caret), blanks.c_str());
  Send(Sci::SCI_GOTOPOS, caret + static_cast<int>(blanks.size()));
  Send(Sci::SCI_ENDUNDOACTION);
  return true;
}

void TInputAssist::IndentLines(bool back) {
  const int sel_start = static_cast<int>(Send(Sci::SCI_GETSELECTIONSTART));
  const int sel_end = static_cast<int>(Send(Sci::SCI_GETSELECTIONEND));
  const int first = static_cast<int>(Send(Sci::SCI_LINEFROMPOSITION, sel_start));
  int last = static_cast<int>(Send(Sci::SCI_LINEFROMPOSITION, sel_end));
  // A selection that ends at the start of a line leaves that line alone.
  const bool whole_lines = last > first && sel_end == Send(Sci::SCI_POSITIONFROMLINE, last);
  if (whole_lines) --last;
  const std::string step(kTabWidth, ' ');
  Send(Sci::SCI_BEGINUNDOACTION);
  for (int line = first; line <= last; ++line) {
    const int start = static_cast<int>(Send(Sci::SCI_POSITIONFROMLINE, line));
    const int end = static_cast<int>(Send(Sci::SCI_GETLINEENDPOSITION, line));
    if (!back) {
      if (end > start) editor_->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(start), step.c_str());
      continue;
    }
    // One tab, or up to a tab width of blanks.
    int remove = 0;
    if (end > start && Send(Sci::SCI_GETCHARAT, start) == '\t') {
      remove = 1;
    } else {
      while (remove < kTabWidth && start + remove < end && Send(Sci::SCI_GETCHARAT, start + remove) == ' ') ++remove;
    }
    if (remove > 0) Send(Sci::SCI_DELETERANGE, start, remove);
  }
  const int new_end = whole_lines ? static_cast<int>(Send(Sci::SCI_POSITIONFROMLINE, last + 1))
                                  : static_cast<int>(Send(Sci::SCI_GETLINEENDPOSITION, last));
  Send(Sci::SCI_SETSEL, Send(Sci::SCI_POSITIONFROMLINE, first), new_end);
  Send(Sci::SCI_ENDUNDOACTION);
}

bool TInputAssist::eventFilter(QObject* watched, QEvent* event) {
  // Compared by address only: the editor may be part way through its destruction.
  if (forwarding_ || (watched != editor_ && watched != viewport_)) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      pressed_.insert(key->key());
      if (!editor_->isEnabled() || editor_->isReadOnly()) break;
      const QString text = key->text();
      const bool typed = !text.isEmpty() && text.at(0) >= QLatin1Char(' ') && text.at(0) != QChar(0x7f);
      list_took_key_ = ListShown();
      if (list_took_key_) {
        EditorSourceKeyPress(text);
        if (text == QLatin1String("{") || text == QLatin1String("}")) Send(Sci::SCI_AUTOCCANCEL);
        if (ListShown()) {
          if (!typed && key->key() != Qt::Key_Backspace) break;  // the list's own keys
          // The editor takes the key first; then the item the typed text matches is chosen.
          forwarding_ = true;
          QCoreApplication::sendEvent(editor_, event);
          forwarding_ = false;
          SelectTypedItem();
          // A value the list does not offer (a number, a colour) closes it,
          // so that Enter goes on to the text.
          if (value_list_ && ListShown() && EditorSourceFindStringInPopup() < 0 && !TypedBlank())
            Send(Sci::SCI_AUTOCCANCEL);
          return true;
        }
      }
      if (EditorSourceKeyDown(key)) return true;
      // The editor's own request after every typed character; only a space gets through.
      if (typed) ScheduleRequest(text.at(0).unicode());
      break;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->isAutoRepeat()) break;
      if (!pressed_.remove(key->key())) break;
      // Enter that chose from the list asks for nothing more than the choice does.
      if (list_took_key_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && follow_up_ != 2) {
        list_took_key_ = false;
        break;
      }
      list_took_key_ = false;
      EditorSourceKeyUp(key->key());
      break;
    }
    case QEvent::FocusOut:
      if (watched == editor_) pressed_.clear();
      break;
    case QEvent::MouseButtonRelease:
      EditorSourceMouseUp();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace stylora
