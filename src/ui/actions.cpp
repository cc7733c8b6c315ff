// The command table, the menus and the toolbar, and the small commands that
// work on the active editor or open a page.
#include <Qsci/qsciscintilla.h>

#include <QtGui/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include "frmAbout.h"
#include "icons.h"
#include "mainwindow.h"
#include "messages.h"

namespace stylora {

namespace {

// One row per command, turned into a QAction by CreateActions. A field with nothing to say holds
// an empty string, not a null pointer: CreateActions reads the first character of Shortcut and
// Hint without a null check.
struct CommandRow {
  // Becomes the object name, which is the key Action() looks up, so it must be unique and match
  // the names used below letter for letter, "Cmd" and "cmd" prefixes included.
  const char* Name;
  // Kept only as the action's "category" property; the menus are put together by hand and do not
  // read it. ActShowAutoComplete has "Script" here, for example, while no such menu is built.
  const char* Category;
  // An ampersand marks the mnemonic key of the letter after it.
  const char* Caption;
  const char* Shortcut;
  // Serves as both tool tip and status tip. When empty, the tool tip falls back to Qt's own, the
  // caption without its mnemonic mark, and the status tip stays empty.
  const char* Hint;
  const char* ThemeIcon;
  const char* OwnIcon;
};

// Captions and hints stand as the users of earlier versions know them,
// trailing blanks included.
const CommandRow kCommands[] = {
    {"CmdNew", "File", "&New", "Ctrl+N", "New", "document-new", "new"},
    {"CmdOpen", "File", "&Open", "Ctrl+O", "Open", "document-open", "open"},
    {"CmdSave", "File", "&Save", "Ctrl+S", "Save", "document-save", "save"},
    {"CmdSaveAs", "File", "Save &As...", "", "", "document-save-as", "save-as"},
    {"CmdNewCSS", "File", "New &Cascading Style Sheet", "Ctrl+N", "New Cascading Style Sheet", "", "new-css"},
    {"CmdNewHTML", "File", "New &HTML Page", "", "New HTML Page", "", "new-html"},
    {"CmdExit", "File", "E&xit", "Alt+F4", "Exit", "application-exit", "exit"},
    {"CmdCut", "Edit", "Cu&t", "Ctrl+X", "", "edit-cut", "cut"},
    {"CmdCopy", "Edit", "&Copy", "Ctrl+C", "", "edit-copy", "copy"},
    {"CmdPaste", "Edit", "&Paste", "Ctrl+V", "", "edit-paste", "paste"},
    {"CmdUndo", "Edit", "&Undo", "Ctrl+Z", "Undo", "edit-undo", "undo"},
    {"CmdRedo", "Edit", "&Redo", "Ctrl+Y", "Redo", "edit-redo", "redo"},
    {"cmdFind", "Edit", "&Find", "Ctrl+F", "", "edit-find", "find"},
    {"cmdReplace", "Edit", "R&eplace...", "Ctrl+H", "", "edit-find-replace", "find"},
    {"CmdValidate", "Tools", "Check CSS", "Ctrl+E", "Check CSS", "", "check"},
    {"CmdFormat", "Tools", "Re-Format CSS", "Ctrl+R", "Re-Format CSS", "", "format"},
    {"cmdW3CValidate", "Tools", "W3C CSS Validator", "Ctrl+W", "W3C CSS Validator", "", "w3c"},
    {"cmdCompress", "Tools", "Compress CSS", "Ctrl+M", "Mnimize size of CSS as much as possible", "", "compress"},
    {"CmdHelp", "Help", "Help Topics", "F1", "For support visit our home page ", "help-contents", "help"},
    {"CmdHelpLevel2", "Help", "CSS Level 2 Specification ", "", "", "", "spec"},
    {"CmdHelpTutorial", "Help", "CSS Tutorial by W3Schools", "", "", "", "tutorial"},
    {"CmdAbout", "Help", "About...", "", "About", "help-about", "about"},
    {"CmdMarketing", "Help", "Get Full-Power CSS Editor Now", "", "", "", "marketing"},
    {"ActShowAutoComplete", "Script", "Show Auto Complete", "Ctrl+Space", "", "", "autocomplete"},
};

// A menu item or toolbar button with a caption or hint of its own that runs
// its command and follows its enabled state.
QAction* Proxy(QAction* command, const QString& text, const QString& hint, QObject* parent) {
  // The caption and icon are copied once, here; a later change to the command's text or icon does
  // not reach the proxy. The proxy gets no shortcut, so the key belongs to the command alone and
  // does not become ambiguous.
  auto* proxy = new QAction(command->icon(), text.isEmpty() ? command->text() : text, parent);
  // The suffix keeps the proxy apart from its command: Action() searches the whole object tree by
  // exact name, so "CmdOpen" must not also name a proxy, which is "CmdOpenItem".
  proxy->setObjectName(command->objectName() + QStringLiteral("Item"));
  proxy->setToolTip(hint.isEmpty() ? command->toolTip() : hint);
  proxy->setStatusTip(proxy->toolTip());
  proxy->setEnabled(command->isEnabled());
  // Triggering the command, rather than repeating its work, sends menu, toolbar and shortcut
  // through the one handler connected in CreateActions.
  QObject::connect(proxy, &QAction::triggered, command, &QAction::trigger);
  // The proxy is the context object, so the connection ends with it and the lambda cannot run on a
  // deleted proxy. The state flows one way, from command to proxy; disabling a proxy would leave
  // its command enabled.
  QObject::connect(command, &QAction::changed, proxy, [proxy, command] { proxy->setEnabled(command->isEnabled()); });
  return proxy;
}

// Call it after the action was added to the bar: the bar makes the button at that moment, and
// before it widgetForAction gives null and nothing happens.
void TextBeside(QToolBar* bar, QAction* action, bool bold = false) {
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) {
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (bold) {
      QFont f = button->font();
      f.setBold(true);
      button->setFont(f);
    }
  }
}

}  // namespace

// Searches the window's children at every depth. An unknown name gives null, which the callers
// here do not test, so a command renamed in the table must be renamed at each call too.
QAction* TZuriveDuvoR::Action(const char* name) const { return findChild<QAction*>(QLatin1String(name)); }

// Has to run before CreateMenusAndToolBar, which fetches the finished commands by name. The first
// pass creates every action, the second part connects each to its work.
void TZuriveDuvoR::CreateActions() {
  // Adding an action to the window makes its shortcut work even when no menu or toolbar shows it,
  // as with Ctrl+Space for ActShowAutoComplete.
  for (const CommandRow& row : kCommands) {
    // The window as parent owns the action and is also what lets findChild reach it.
    auto* action = new QAction(CommandIcon(row.ThemeIcon, row.OwnIcon), QString::fromUtf8(row.Caption), this);
    action->setObjectName(QLatin1String(row.Name));
    action->setProperty("category", QLatin1String(row.Category));
    if (*row.Shortcut != '\0') action->setShortcut(QKeySequence(QLatin1String(row.Shortcut)));
    if (*row.Hint != '\0') {
      action->setToolTip(QString::fromUtf8(row.Hint));
      action->setStatusTip(QString::fromUtf8(row.Hint));
    }
    // CmdNew stays off every widget, so Ctrl+N is New Cascading Style Sheet's.
    if (QLatin1String(row.Name) != QLatin1String("CmdNew")) addAction(action);
  }
  // Connects a command to its work, with every call passing through Guarded. The work is copied
  // into the connection because the lambdas passed in below are temporaries.
  const auto on = [this](const char* name, auto work) {
    connect(Action(name), &QAction::triggered, this, [this, work] { Guarded(work); });
  };
  on("CmdNew", [this] { CreateNewFile(QString()); });
  on("CmdNewCSS", [this] { CreateNewFile(QStringLiteral(".CSS")); });
  on("CmdNewHTML", [this] { CreateNewFile(QStringLiteral(".HTML")); });
  on("CmdOpen", [this] { CmdOpenExecute(); });
  on("CmdSave", [this] { CmdSaveExecute(); });
  on("CmdSaveAs", [this] { CmdSaveAsExecute(); });
  // Closing the window sends it a close event, which may still be refused, instead of ending the
  // program outright.
  on("CmdExit", [this] { close(); });
  // GetEditor is asked when the command runs, not when it is connected, so the command acts on the
  // editor of that moment.
  on("CmdCut", [this] { GetEditor()->cut(); });
  on("CmdCopy", [this] { GetEditor()->copy(); });
  on("CmdPaste", [this] { GetEditor()->paste(); });
  on("CmdUndo", [this] { CmdUndoExecute(); });
  on("CmdRedo", [this] { CmdRedoExecute(); });
  // Without a maker's site configured, the help command opens HelpPage() instead of an address
  // built from an empty base.
  on("CmdHelp", [this] { OpenInBrowser(prompter_, Sites.Maker.isEmpty() ? HelpPage() : MakerPage("/stylora/help.php")); });
  on("CmdMarketing", [this] { OpenInBrowser(prompter_, MakerPage("/sheetsmith/")); });
  on("CmdHelpLevel2", [this] { OpenInBrowser(prompter_, QUrl(Sites.W3C + QStringLiteral("/TR/REC-CSS2/"))); });
  on("CmdHelpTutorial", [this] { OpenInBrowser(prompter_, QUrl(Sites.W3Schools + QStringLiteral("/css/default.asp"))); });
  on("CmdAbout", [this] { CmdAboutExecute(); });
  on("CmdValidate", [this] { CmdValidateExecute(); });
  on("CmdFormat", [this] { CmdFormatExecute(); });
  on("cmdCompress", [this] { cmdCompressExecute(); });
  on("cmdW3CValidate", [this] { cmdW3CValidateExecute(); });
  on("ActShowAutoComplete", [this] { ActShowAutoCompleteExecute(); });
  on("cmdFind", [this] { cmdFindExecute(); });
  on("cmdReplace", [this] { cmdReplaceExecute(); });
}

void TZuriveDuvoR::CreateMenusAndToolBar() {
  QMenuBar* bar = menuBar();
  QMenu* file = FileMenu = bar->addMenu(tr("&File"));
  // These are the commands themselves, not proxies, so the menu shows the table's caption,
  // shortcut and enabled state directly.
  file->addActions({Action("CmdNewCSS"), Action("CmdNewHTML")});
  file->addSeparator();
  file->addActions({Action("CmdOpen"), Action("CmdSave"), Action("CmdSaveAs")});
  file->addSeparator();
  file->addAction(Action("CmdExit"));
  QMenu* edit = EditMenu = bar->addMenu(tr("&Edit"));
  edit->addActions({Action("CmdUndo"), Action("CmdRedo")});
  edit->addSeparator();
  edit->addActions({Action("CmdCut"), Action("CmdCopy"), Action("CmdPaste")});
  edit->addSeparator();
  edit->addActions({Action("cmdFind"), Action("cmdReplace")});
  QMenu* tools = ToolsMenu = bar->addMenu(tr("&Tools"));
  // The text after the TAB is the shortcut column; the key itself stays the command's.
  tools->addAction(Proxy(Action("CmdValidate"), tr("Ch&eck CSS\tCtrl+E"), QString(), tools));
  tools->addAction(Proxy(Action("CmdFormat"), tr("&Re-Format CSS\tCtrl+R"), QString(), tools));
  tools->addAction(Proxy(Action("cmdW3CValidate"), tr("&W3C CSS Validator\tCtrl+W"), QString(), tools));
  tools->addAction(Proxy(Action("cmdCompress"), tr("Co&mpress CSS\tCtrl+M"), QString(), tools));
  QMenu* help = bar->addMenu(tr("&Help"));
  // Each item with a key of its own; the commands keep their captions.
  help->addAction(Proxy(Action("CmdHelp"), tr("&Help Topics\tF1"), QString(), help));
  help->addSeparator();
  help->addAction(Proxy(Action("CmdHelpLevel2"), tr("CSS &Level 2 Specification "), QString(), help));
  help->addAction(Proxy(Action("CmdHelpTutorial"), tr("CSS &Tutorial by W3Schools"), QString(), help));
  help->addSeparator();
  help->addAction(Proxy(Action("CmdAbout"), tr("&About..."), QString(), help));

  // A menu bar holds one widget per corner, so the separator line and the link label share this
  // container. The layout makes both its children, which is why they are created without a parent.
  auto* corner = new QWidget(bar);
  auto* cornerLayout = new QHBoxLayout(corner);
  cornerLayout->setContentsMargins(6, 0, 8, 0);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  cornerLayout->addWidget(line);
  lblMakerLink = new QLabel;
  lblMakerLink->setObjectName(QStringLiteral("lblMakerLink"));
  lblMakerLink->setToolTip(QLatin1String(msg::kMakerLinkHint));
  lblMakerLink->setCursor(Qt::PointingHandCursor);
  // QLabel does not open links by itself unless told to; it emits this signal, and the link goes
  // to OpenLink.
  connect(lblMakerLink, &QLabel::linkActivated, this, [this](const QString& link) { OpenLink(link); });
  cornerLayout->addWidget(lblMakerLink);
  bar->setCornerWidget(corner, Qt::TopRightCorner);

  MainToolBar = addToolBar(tr("Toolbar"));
  // QMainWindow identifies toolbars by object name when it saves and restores its state.
  MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
  MainToolBar->setIconSize(QSize(24, 24));
  MainToolBar->setMovable(false);
  MainToolBar->addAction(Action("CmdNewCSS"));
  // The empty text keeps the command's caption, and only the hint differs from it: "Open..." on
  // the button, "Open" on the command.
  MainToolBar->addAction(Proxy(Action("CmdOpen"), QString(), tr("Open..."), MainToolBar));
  MainToolBar->addAction(Action("CmdSave"));
  MainToolBar->addSeparator();
  MainToolBar->addAction(Proxy(Action("CmdCut"), QString(), tr("Cut"), MainToolBar));
  MainToolBar->addAction(Proxy(Action("CmdCopy"), QString(), tr("Copy"), MainToolBar));
  MainToolBar->addAction(Proxy(Action("CmdPaste"), QString(), tr("Paste"), MainToolBar));
  MainToolBar->addSeparator();
  MainToolBar->addActions({Action("CmdUndo"), Action("CmdRedo")});
  MainToolBar->addSeparator();
  QAction* check = Proxy(Action("CmdValidate"), QString(), tr("Check syntax for Input"), MainToolBar);
  MainToolBar->addAction(check);
  TextBeside(MainToolBar, check);
  MainToolBar->addAction(Action("CmdFormat"));
  TextBeside(MainToolBar, Action("CmdFormat"));
  btnOtherTools = new QToolButton;
  btnOtherTools->setObjectName(QStringLiteral("btnOtherTools"));
  btnOtherTools->setText(tr("Other Tools"));
  btnOtherTools->setIcon(CommandIcon("", "tools"));
  btnOtherTools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnOtherTools->setPopupMode(QToolButton::InstantPopup);
  // setMenu does not take ownership, so the button is given as parent to delete the menu with it.
  auto* others = new QMenu(btnOtherTools);
  others->addActions({Action("cmdW3CValidate"), Action("cmdCompress")});
  btnOtherTools->setMenu(others);
  MainToolBar->addWidget(btnOtherTools);
  MainToolBar->addSeparator();
  MainToolBar->addAction(Action("CmdHelp"));
  MainToolBar->addSeparator();
  QAction* marketing = Proxy(Action("CmdMarketing"), QString(), tr("Check out the price for a complete CSS editor"),
                             MainToolBar);
  MainToolBar->addAction(marketing);
  TextBeside(MainToolBar, marketing, true);
}

// Both states are read back from the editor after the step, since one undo can change both:
// undoing the only edit turns Undo off and Redo on. The menu and the toolbar hold these same two
// actions and follow at once.
void TZuriveDuvoR::CmdUndoExecute() {
  QsciScintilla* editor = GetEditor();
  editor->undo();
  Action("CmdUndo")->setEnabled(editor->isUndoAvailable());
  Action("CmdRedo")->setEnabled(editor->isRedoAvailable());
}

// The mirror of CmdUndoExecute: redoing the last undone step turns Redo off and leaves Undo on.
void TZuriveDuvoR::CmdRedoExecute() {
  QsciScintilla* editor = GetEditor();
  editor->redo();
  Action("CmdUndo")->setEnabled(editor->isUndoAvailable());
  Action("CmdRedo")->setEnabled(editor->isRedoAvailable());
}

// The dialog lives on the stack and is destroyed on return, so RunDialog must be done with it by
// then.
void TZuriveDuvoR::CmdAboutExecute() {
  TfmAbout about(Sites, HelpPage(), prompter_, this);
  prompter_.RunDialog(about);
}

}  // namespace stylora
