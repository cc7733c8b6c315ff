// The main window's side of the highlighters: which rule set each
// editor uses, and the keyword refresh of the active editor's set.
#include <Qsci/qsciscintilla.h>

#include "assist/keywords.h"
#include "highlighter.h"
#include "mainwindow.h"

namespace stylora {

void TZuriveDuvoR::InitHighlighter() {
  if (Highlighters == nullptr) return;
  THighlighters& h = *Highlighters;
  h.CommentTokens(EditorSource).clear();
  h.CommentTokens(EditorResult).clear();
  const bool sheet = DocType == dtCSS;
  THighlighterSet* set = sheet ? h.CSSParser : h.HTMLParser;
  for (QsciScintilla* editor : {EditorSource, EditorResult}) {
    if (!editor->isEnabled()) {
      if (h.Attached(editor) != nullptr) {
        h.Attach(editor, nullptr);
        // Without a lexer the editor's own colours count again.
        ColourEditor(editor);
      }
      continue;
    }
    // An editor that has the set already is coloured with it: attaching
    // anew or notifying would only colour the same text again.
    h.Attach(editor, set);
    if (sheet)
      h.CommentTokens(editor) << QStringLiteral("tcsscomment");
    else
      h.CommentTokens(editor) << QStringLiteral("tcomment") << QStringLiteral("tnone");
  }
}

void TZuriveDuvoR::RefreshParser() {
  if (Highlighters == nullptr) return;
  QsciScintilla* editor = GetEditor();
  THighlighterSet* set = editor != nullptr ? Highlighters->Attached(editor) : nullptr;
  if (set == nullptr) return;
  // The rules are read anew, and the editors told, only when the list changed.
  set->RefreshKnownProperties(KnownProperties(program_folder_.toStdString()).keywords);
}

}  // namespace stylora
