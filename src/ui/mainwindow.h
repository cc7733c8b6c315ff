// The main window: the Input and Output editors on two pages, the options
// panel, the results panel, the command table with its menus and toolbar,
// and the two documents with their files, types and encoding.
//
// Every command handler runs to its end on the user-interface thread; what
// it has to tell or ask goes through the window's UiPrompter.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

#include <functional>
#include <string_view>

#include "checker/validcss.h"
#include "format/formatCssAPI.h"
#include "resultsmodel.h"
#include "settings.h"
#include "text/encoding.h"
#include "text/lines.h"
#include "uiprompter.h"

class QsciScintilla;
class QDockWidget;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeView;

namespace stylora {

class TOptionsPanel;
class THighlighters;
class TInputAssist;
class TLiveCheck;
class TfmFind;

// Tabs 90 pixels wide at least, each painted in its own colour.
class TColouredTabBar : public QTabBar {
  Q_OBJECT
 public:
  using QTabBar::QTabBar;
  void SetTabColour(int index, const QColor& colour);
  QColor TabColour(int index) const;

 protected:
  QSize tabSizeHint(int index) const override;
  void paintEvent(QPaintEvent* event) override;
};

class TEditorPages : public QTabWidget {
  Q_OBJECT
 public:
  explicit TEditorPages(QWidget* parent = nullptr);
  TColouredTabBar* Tabs() const { return tabs_; }

 private:
  TColouredTabBar* tabs_;
};

class TZuriveDuvoR : public QMainWindow {
  Q_OBJECT

 public:
  enum TDocType { dtHTML = 1, dtCSS = 3 };
  static constexpr int kInputPage = 0;
  static constexpr int kOutputPage = 1;

  // `program_folder` (with its trailing "/") holds Templates/ and help/.
  TZuriveDuvoR(UiPrompter& prompter, const QString& program_folder, QWidget* parent = nullptr);
  ~TZuriveDuvoR() override;

  // The arguments after the program's name; the show step opens them.
  QStringList CommandLine;

  // The window.
  QsciScintilla* GetEditor() const;
  void ManageStatus();
  void ManageActns();
  void SetStatusModified(int page, bool modified);
  QAction* Action(const char* name) const;

  // The documents.
  bool Openfile(const QString& file_name);
  // A file into the Input after both documents were closed: the Output
  // emptied, the Input page shown, the status and actions brought up to date.
  // False when the file could not be opened (the user was told why).
  bool OpenIntoInput(const QString& file_name);
  void LoadDoc(const QString& file_name, bool modified, TextEncoding encoding, const QString& text);
  bool CreateNewFile(const QString& extension);
  void ResetInput();
  void ResetOutput();
  bool CloseInput();
  bool CloseOutput();
  bool SaveFile(int page);
  bool SaveFileAs(int page);
  QString GetFileExtension() const;
  void InitDocType();
  // The document text as the checker and the engine take it: every line
  // followed by CR LF.
  QString DocumentText(int page) const;
  // The same in UTF-8, where a byte of the file that is no UTF-8 stays as it is.
  std::string DocumentBytes(int page) const;
  // What saving the page writes, before encoding: the Input's lines in the
  // line-break style it was loaded with and with the final line break it had;
  // the Output's with LF and one final line break.
  std::u16string FileText(int page) const;

  // The stored settings: read from and written to the user's settings file;
  // writeSettings takes the options panel's state into Stored.
  void LoadUserSettings();
  void SaveUserSettings();
  void writeSettings();

  // A page of a web site, or of the shipped help while the maker's site is unset.
  QUrl MakerPage(const QString& path) const;
  QUrl HelpPage() const;

  // Files dropped on the window or on an editor.
  void DropFiles(const QList<QUrl>& urls);

  // Document state.
  QString InputFileName;
  QString OutputFileName;
  // What each page's file looked like on disk when it was last read or
  // written here: a save over a file another program changed asks first.
  struct DiskStamp {
    QDateTime modified;
    qint64 size = -1;
    bool operator==(const DiskStamp&) const = default;
  };
  static DiskStamp StampOf(const QString& file_name);
  DiskStamp DiskStamps[2];
  QString NewDocExt;
  QString SaveAsFileName;
  int InputUntitledNo = 0;
  int OutputUntitledNo = 0;
  TDocType DocType = dtHTML;
  TextEncoding DocEncoding = encAnsi;
  // How the Input's file writes line breaks (a new document: LF), and whether
  // it ends with one, which the editor does not show as a line of its own.
  LineBreakStyle InputLineBreaks = lbLf;
  bool InputFinalBreak = true;
  QString InputSaveDir;
  QString OutputSaveDir;
  // The Open and Save dialogs' starting folders.
  QString OpenDlgDir;
  QString SaveDlgDir;

  StoredSettings Stored;

  // The records of the last check; none from the start of a check until it

  // has run.

  std::shared_ptr<const TCSSVldtnRslts> CheckResults;
  // The records of the last check, and the engine's side of formatting.
  FormatBridge Bridge;
  SiteAddresses Sites;
  bool FindMatchCase = false;

  // Controls.
  TEditorPages* editorTabs;
  QWidget* TabEditorSource;
  QWidget* TabEditorResult;
  QsciScintilla* EditorSource;
  QsciScintilla* EditorResult;
  // Above the Input: the offer, once per sheet opened, to re-format a sheet
  // of one long line into the Output for reading.
  QWidget* OneLineBar;
  QPushButton* btnOneLineFormat;
  QPushButton* btnOneLineNever;
  QToolButton* btnOneLineClose;
  // Whether `text` (CR LF breaks) reads as a minified sheet: one line that
  // is long and holds most of the text.
  static bool IsOneLineSheet(std::u16string_view text);
  QDockWidget* resultsDock;
  QTreeView* lvOutput;
  TResultsModel* ResultsList;  // what lvOutput shows
  QDockWidget* OptionsDock;
  TOptionsPanel* Options;
  QPushButton* btnFormat;
  QPushButton* btnCheck;
  QLabel* lblMakerLink;
  QLabel* lblTip = nullptr;
  QLabel* lblTipSite;
  QToolBar* MainToolBar;
  QToolButton* btnOtherTools;

  // The status bar: the caret's line and column (counted from 1, the column
  // in characters), the active document's encoding and line-break style, and
  // whether typing inserts or overwrites (habits.cpp).
  QLabel* lblCaretPlace;
  QLabel* lblEncoding;
  QLabel* lblLineBreaks;
  QLabel* lblInsertMode;
  void UpdateStatusBar();
  // File > Recent Files: the last ten files opened or saved in the Input,
  // the latest first.
  QMenu* RecentMenu = nullptr;
  // The menus later parts of the window add to, kept as they are made.
  QMenu* FileMenu = nullptr;
  QMenu* EditMenu = nullptr;
  QMenu* ToolsMenu = nullptr;
  void RememberRecentFile(const QString& file_name);
  // F6: the focus to the next of the editor in front, the options panel and
  // the results list (while it is shown).
  void FocusNextArea();

  // The highlighters: the rule sets CSSParser and HTMLParser and
  // what each editor uses of them. InitHighlighter attaches the set of the
  // document kind to the enabled editors; RefreshParser replaces the known
  // properties of the active editor's set by those of the definition file.
  THighlighters* Highlighters = nullptr;
  void InitHighlighter();
  void RefreshParser();

  // Editing assistance: the property list and typing aids of the Input
  // editor, and Find in the active editor (editassist.cpp).
  TInputAssist* InputAssist = nullptr;
  void ActShowAutoCompleteExecute();
  // Checking the Input while typing (livecheck.cpp).
  TLiveCheck* LiveCheck = nullptr;
  TfmFind* fmFind = nullptr;  // from the first Ctrl+F or Ctrl+H until its Cancel
  void cmdFindExecute();
  // Ctrl+H: the same dialog with the text to put in and its buttons.
  void cmdReplaceExecute();
  // Replace: the selection when it is a match, then the next match. Replace
  // All: every match of the active editor as one step of Undo, and how many.
  enum class TFindAction { Search, Close, Replace, ReplaceAll };
  void FindNext(TFindAction action);
  // The last search, kept when the dialog goes: F3 and Shift+F3 repeat it
  // down and up.
  struct LastSearch {
    QString text;
    bool up = false;
  };
  LastSearch Searched;
  bool FindWrapAround = false;
  bool FindWholeWord = false;
  void FindAgain(bool up);
  void Search(const QString& what, bool up);
  void OpenFindDialog(bool replacing);
  // The dialog's options kept for F3 and the next dialog.
  void TakeFindOptions();
  // A message above the dialog while it is open, the focus given back to it.
  void ShowFindMessage(const QString& text);
  // Replace, or Replace All.
  void Replace(bool all);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ColourTipBox();
  void CreateEditors();
  void CreateOptionsDock();
  QWidget* CreateOneLineBar();
  void CreateActions();
  void CreateMenusAndToolBar();
  void CreateHabits();
  void FillRecentMenu();
  void ConfigureEditor(QsciScintilla* editor, int tab_width);
  // The line number margin as wide as the document's line count needs.
  void FitLineNumbers(QsciScintilla* editor);
  static int LineNumberDigits(const QsciScintilla* editor);
  void ColourEditor(QsciScintilla* editor);
  QsciScintilla* EditorOf(int page) const;
  void SetPage(int page);
  void FormShow();
  bool FormCloseQuery();
  void OpenLink(const QString& link);
  void UpdateSiteTexts();
  // Runs a handler so that no exception reaches Qt: an unexpected one is
  // shown as an error message.
  void Guarded(const std::function<void()>& work);

  // Commands.
 public:
  void CmdValidateExecute();
  void lvOutputDblClick();
  // The results panel's caption with the counts of the list's errors and warnings.
  void ShowResultCount();
  // Empties the stored results and the list: the Input holds another document.
  void ClearCheckResults();
  void CmdFormatExecute();
  void cmdCompressExecute();
  void cmdW3CValidateExecute();
  void btnBeautifyClick();
  void ApplyFormatOptions();
  // Focuses the editor of the page in front.
  void SetEditorFocus();

 private:
  // Puts the caret at a 0-based line and a column counted in characters.
  void SetCaret(QsciScintilla* editor, int line, int column);
  void CmdOpenExecute();
  void CmdSaveExecute();
  void CmdSaveAsExecute();
  void CmdUndoExecute();
  void CmdRedoExecute();
  void CmdAboutExecute();

  UiPrompter& prompter_;
  QString program_folder_;
  bool shown_ = false;
  QHash<const QsciScintilla*, int> margin_widths_;  // each line number margin's width in pixels
  QHash<const QsciScintilla*, int> margin_digits_;  // and the digits it was measured for
};

}  // namespace stylora
