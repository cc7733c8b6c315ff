// What the Input editor does for a person typing a style sheet: the
// property list where a name may be written (Ctrl+Space, and after a typed
// space or Enter), the chosen name inserted with the punctuation its place
// needs, a typed "{" that opens an indented block, and soft tabs.
//
// The list is QScintilla's user list. Where it may open is read from the CSS
// around the caret (live/context.h: nested rules, conditional rules inside a
// rule, values); how a chosen name is inserted comes from the token context
// analysis (assist/context.h) over the editor's own buffer and line states.
// In a value the list offers the property's keywords, functions and var() of
// the custom properties. The Output editor has none of this.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <functional>
#include <string>
#include <vector>

class QKeyEvent;
class QListWidget;
class QsciScintilla;

namespace stylora {

class THighlighters;

class TInputAssist : public QObject {
  Q_OBJECT
 public:
  // `program_folder` (with its trailing "/") holds cssdefs/.
  TInputAssist(QsciScintilla* editor, THighlighters*& highlighters, const QString& program_folder,
               QObject* parent = nullptr);

  // The shortcut: a request at once, analysed as asked for explicitly.
  void ShowAutoComplete();

  // The completion request with its key code (33 the shortcut, 32 a space,
  // the follow-up and the brace, 10 Enter, else the character typed).
  void EditorSourceAutoComplete(int key);
  // The item that the text typed from the replaced range's start matches, or -1.
  int EditorSourceFindStringInPopup() const;
  // Inserts the chosen item with its punctuation over the range it replaces.
  void EditorSourceBeforeInsertPopup(const QString& item);
  // Closes the list on the characters that end a name; never consumes.
  void EditorSourceKeyPress(const QString& text);
  // The brace block and the soft tab; true when the key was consumed.
  bool EditorSourceKeyDown(QKeyEvent* event);
  void EditorSourceKeyUp(int key);
  void EditorSourceMouseUp();

  // A request after the editor's delay; a newer one replaces it.
  void ScheduleRequest(int key);
  bool RequestPending() const { return timer_.isActive(); }
  int RequestDelay = 300;  // milliseconds
  // Whether the document is a page whose style elements hold the CSS.
  std::function<bool()> IsMarkup;

  // The list window while it is shown, else nullptr.
  QListWidget* ListWindow() const;
  bool ListShown() const;
  const std::vector<std::string>& Items() const { return items_; }

  // What the last request that found a context left.
  int InsertForm() const { return insert_form_; }
  // Whether the list shown offers values rather than names.
  bool ValueList() const { return value_list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnListChosen(const char* text, int id, int ch, int method);
  void SelectTypedItem();
  // Whether the text typed since the list opened is blank (or none).
  bool TypedBlank() const;
  void FitListWindow();
  bool BraceBlock();
  bool StepOverClosingBrace();
  bool SoftTab(bool back);
  void IndentLines(bool back);
  long Send(unsigned int message, unsigned long w = 0, long l = 0) const;

  QsciScintilla* editor_;
  QObject* viewport_;
  THighlighters*& highlighters_;
  QString program_folder_;
  QTimer timer_;
  int pending_key_ = 0;
  bool forwarding_ = false;
  bool list_took_key_ = false;  // the list was open when the last key went down
  // Keys that went down in the editor: a release of any other key (the Enter
  // that closed a dialog, say) belongs to a window that is gone.
  QSet<int> pressed_;

  bool explicit_ = false;
  int insert_form_ = 2;
  // The replaced range and the caret at the request, as byte offsets.
  int replace_start_ = 0;
  int replace_bytes_ = 0;
  int request_at_ = 0;
  int beyond_end_ = 0;
  int follow_up_ = 0;
  bool value_list_ = false;
  std::vector<std::string> items_;
};

}  // namespace stylora
