// The editors' colours: the two rule sets, CSSParser and
// HTMLParser, each with the styles of its tokens, and per editor a QScintilla
// lexer for each set that colours the text with the set's tokenizer.
//
// A lexer keeps the state every line ends in (Scintilla's line state), so a
// line is tokenized from the state its previous line ended in. After an edit
// it tokenizes from the changed line until a line ends in the state it ended
// in before, and it never tokenizes beyond what is visible or about to be:
// typing "/*" on the first line of a large sheet costs one screen, not the
// sheet.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPalette>

#include <array>
#include <vector>

#include "assist/rules.h"
#include "assist/styles.h"

class QsciScintilla;

namespace stylora {

// One rule set with its style list. Its rule text is shared by every editor
// that uses it; changing the text tells them to colour anew.
class THighlighterSet : public QObject {
  Q_OBJECT
 public:
  THighlighterSet(const QString& name, const std::vector<TTokenStyle>& styles,
                  const std::vector<TEditorStyle>& editor_styles, QObject* parent = nullptr);

  const QString& Name() const { return name_; }
  // Reads the rule text from a file of lines; a file that cannot be read
  // leaves an empty set, which colours nothing.
  bool LoadRules(const QString& file_name);
  const TRuleSet& Rules() const { return rules_; }
  // Replaces the rule text (read anew) and tells the editors.
  void SetLines(std::vector<std::string> lines);
  // The keyword refresh from `definition_file`; true when the text changed.
  bool RefreshKnownProperties(const std::string& definition_file);
  // The same with the names given.
  bool RefreshKnownProperties(const std::vector<std::string>& names);

  // The style row of a token name (by token name, then by description).
  const TTokenStyle* StyleOf(const std::string& token) const { return FindTokenStyle(styles_, token); }
  const std::vector<TTokenStyle>& Styles() const { return styles_; }
  const TEditorStyle* EditorStyle(const char* name) const { return FindEditorStyle(editor_styles_, name); }

 signals:
  void RulesChanged();

 private:
  QString name_;
  TRuleSet rules_;
  std::vector<TTokenStyle> styles_;
  std::vector<TEditorStyle> editor_styles_;
};

// The colours of a palette the styles are drawn with.
struct TStylePalette {
  QColor window;       // every style's background
  QColor window_text;  // "window text"
  QColor highlight, highlight_text, button_face;
  static TStylePalette From(const QPalette& palette);
};

// Colours one editor with one rule set.
class TRuleLexer : public QsciLexerCustom {
  Q_OBJECT
 public:
  TRuleLexer(THighlighterSet& set, QsciScintilla* editor);

  THighlighterSet& Set() const { return set_; }
  // Sets every style from the set's table in `palette`'s colours and `font`.
  void ApplyStyles(const TStylePalette& palette, const QFont& font);

  // Scintilla style numbers skip the predefined styles 32 to 39. The styles
  // from kTwinStyles on are twins of those below, drawn alike: neighbouring
  // spans of one token alternate between a style and its twin, so that
  // Scintilla measures a long line in short pieces it keeps in its cache
  // instead of long runs it measures anew after every change.
  static constexpr int kTwinStyles = 128;
  static int StyleOfToken(int token) { return token < 32 ? token : token + 8; }
  static int TokenOfStyle(int style) {
    if (style >= kTwinStyles) style -= kTwinStyles;
    return style < 32 ? style : style - 8;
  }

  // The name of the token at a byte position of the editor's text, styling
  // up to it first; empty when there is none.
  QString TokenAt(int position);
  // Tokenizes everything up to `position` whatever is visible.
  void EnsureStyled(int position);
  // Colours anew from the first line (after the rules changed).
  void Invalidate();

  // What the lexer has tokenized since it was created, and the processor
  // time its styling took, for the benchmarks.
  long long LinesTokenized() const { return lines_tokenized_; }
  long long BytesTokenized() const { return bytes_tokenized_; }
  long long StylingNanoseconds() const { return styling_ns_; }

  // QsciLexer
  const char* language() const override;
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  QColor defaultPaper(int style) const override;
  QFont defaultFont(int style) const override;
  void setEditor(QsciScintilla* editor) override;
  void styleText(int start, int end) override;

 private:
  void OnModified(int position, int type, const char* text, int length, int lines_added, int line, int fold_now,
                  int fold_before, int token, int annotation_lines);
  // The last line worth tokenizing now: this screen and the next.
  int VisibleLimitLine() const;
  void StyleLines(int first, int last);

  THighlighterSet& set_;
  QByteArray language_;
  std::array<uint8_t, 256> style_of_token_{};
  QColor paper_;
  QColor text_;
  QFont font_;
  std::vector<uint8_t> styles_;  // the styles of the range being coloured

  // Lines below valid_end_ hold styles and end states as tokenizing them gave
  // (from the end state stored for the line before); lines below dirty_end_
  // may have changed since. So a line at or past dirty_end_ whose new end
  // state equals its stored one leaves the lines after it right up to
  // valid_end_.
  int valid_end_ = 0;
  int dirty_end_ = 0;
  // A change Scintilla announced and has not reported done.
  struct Change {
    bool pending = false;
    bool insert = false;
    int position = 0;
    int length = 0;
    int old_length = 0;
    int old_lines = 0;
    int first_line = 0;   // the old line of the change's position
    int tail_line = 0;    // the old line holding the end of the changed text
    int tail_state = -1;  // its end state; -1 when not known
  };
  Change change_;
  void ApplyChange();
  // Takes in a change announced and done; true when there was one.
  bool SettleChange();
  bool unbounded_ = false;
  long long lines_tokenized_ = 0;
  long long bytes_tokenized_ = 0;
  long long styling_ns_ = 0;
};

// Both sets, and what each of the two editors uses of them: the set
// attached (or none), its comment-token list, and brace matching that
// ignores brackets inside comment tokens.
class THighlighters : public QObject {
  Q_OBJECT
 public:
  // Reads "highlight/css.rules" and "highlight/html.rules" from
  // `program_folder` (with its trailing "/").
  THighlighters(const QString& program_folder, QsciScintilla* input, QsciScintilla* output, QObject* parent = nullptr);

  THighlighterSet* CSSParser;
  THighlighterSet* HTMLParser;

  // Attaches `set` (CSSParser, HTMLParser or nullptr) to `editor`; nothing
  // happens when it is attached already.
  void Attach(QsciScintilla* editor, THighlighterSet* set);
  THighlighterSet* Attached(QsciScintilla* editor) const;
  TRuleLexer* Lexer(QsciScintilla* editor) const;
  // Colours anew every editor `set` is attached to.
  void Notify(THighlighterSet* set);
  QStringList& CommentTokens(QsciScintilla* editor);

  // The name of the token covering a character (line and index counted from
  // 0, the index in characters); empty when the editor has no set or there
  // is no character.
  QString TokenAt(QsciScintilla* editor, int line, int index);

  // The bracket at the caret (just before it, else at it) and its partner,
  // as byte positions; -1 for none. A bracket in a comment token is none.
  struct BracePair {
    int brace = -1;
    int partner = -1;
  };
  BracePair MatchBrace(QsciScintilla* editor);

  // Sets the styles anew from the editors' palette (also when it changes).
  void ApplyPalette();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Editor {
    QsciScintilla* editor = nullptr;
    TRuleLexer* css = nullptr;
    TRuleLexer* html = nullptr;
    THighlighterSet* attached = nullptr;
    QStringList comment_tokens;
  };
  Editor& Of(QsciScintilla* editor);
  const Editor& Of(QsciScintilla* editor) const;
  void HighlightBraces(QsciScintilla* editor);
  void ApplyEditorStyles(Editor& e);

  std::array<Editor, 2> editors_;
};

}  // namespace stylora
