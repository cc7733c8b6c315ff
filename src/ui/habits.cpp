// What users of Linux editors reach for without looking: the status bar,
// recent files, Select All, Ctrl+Q and Ctrl+Shift+Z, F6 between the areas
// of the window, and F3 / Shift+F3 for the last search.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTreeView>

#include "mainwindow.h"
#include "optionspanel.h"
#include "text/lines.h"
#include "texteditor.h"

namespace stylora {

namespace {

using Sci = QsciScintillaBase;

QString EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case encAnsi:
      return QStringLiteral("Windows-1252");
    case encUtf8Bom:
      return QStringLiteral("UTF-8 with BOM");
    case encUtf8:
      return QStringLiteral("UTF-8");
    case encUtf16Le:
      return QStringLiteral("UTF-16 LE");
    case encUtf16Be:
      return QStringLiteral("UTF-16 BE");
  }
  return QString();
}

QString LineBreakName(LineBreakStyle style) {
  switch (style) {
    case lbCrLf:
      return QStringLiteral("CR LF");
    case lbLf:
      return QStringLiteral("LF");
    case lbCr:
      return QStringLiteral("CR");
  }
  return QString();
}


}  // namespace

void TZuriveDuvoR::CreateHabits() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  lblCaretPlace = new QLabel;
  lblCaretPlace->setObjectName(QStringLiteral("lblCaretPlace"));
  lblEncoding = new QLabel;
  lblEncoding->setObjectName(QStringLiteral("lblEncoding"));
  lblLineBreaks = new QLabel;
  lblLineBreaks->setObjectName(QStringLiteral("lblLineBreaks"));
  lblInsertMode = new QLabel;
  lblInsertMode->setObjectName(QStringLiteral("lblInsertMode"));
  for (QLabel* label : {lblCaretPlace, lblEncoding, lblLineBreaks, lblInsertMode}) {
    label->setContentsMargins(6, 0, 6, 0);
    bar->addPermanentWidget(label);
  }
  for (QsciScintilla* editor : {EditorSource, EditorResult}) {
    // One refresh a keystroke: Scintilla's update after a change of text or of
    // the caret, which also tells of Insert toggling overwriting. Scrolling
    // alone moves neither.
    connect(editor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
      if ((updated & (QsciScintillaBase::SC_UPDATE_CONTENT | QsciScintillaBase::SC_UPDATE_SELECTION)) != 0)
        UpdateStatusBar();
    });
  }
  connect(editorTabs, &QTabWidget::currentChanged, this, [this] { UpdateStatusBar(); });

  // Habits beside the command table, off the toolbar.
  Action("CmdExit")->setShortcuts({QKeySequence(QStringLiteral("Alt+F4")), QKeySequence(QStringLiteral("Ctrl+Q"))});
  Action("CmdRedo")->setShortcuts(
      {QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});
  const auto habit = [this](const char* name, const QString& caption, const QKeySequence& key, auto work) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, [this, work] { Guarded(work); });
    addAction(action);
    return action;
  };
  habit("ActSelectAll", tr("Select &All"), QKeySequence::SelectAll, [this] {
    if (GetEditor()->isEnabled()) GetEditor()->selectAll();
  });
  habit("ActFindAgain", tr("Find &Next"), QKeySequence(Qt::Key_F3), [this] { FindAgain(false); });
  habit("ActFindAgainUp", tr("Find Pre&vious"), QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindAgain(true); });
  habit("ActNextArea", tr("Next Area"), QKeySequence(Qt::Key_F6), [this] { FocusNextArea(); });

  // The menus: Recent Files after Save As, Select All and Find again in Edit.
  RecentMenu = new QMenu(tr("Recent &Files"), this);
  RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
  FileMenu->insertMenu(Action("CmdExit"), RecentMenu)->setObjectName(QStringLiteral("RecentItem"));
  FileMenu->insertSeparator(Action("CmdExit"));
  EditMenu->insertAction(Action("CmdCut"), Action("ActSelectAll"));
  EditMenu->addActions({Action("ActFindAgain"), Action("ActFindAgainUp")});
  FillRecentMenu();
  UpdateStatusBar();
}

void TZuriveDuvoR::UpdateStatusBar() {
  QsciScintilla* editor = GetEditor();
  if (!editor->isEnabled()) {
    for (QLabel* label : {lblCaretPlace, lblEncoding, lblLineBreaks, lblInsertMode}) label->clear();
    return;
  }
  // The caret's place in the document: the bytes before it end where the
  // editor's gap is when typing, so reading them moves nothing, and counting
  // them is a pass over memory.
  const TTextEditor::Place place = TTextEditor::Of(editor)->PlaceOf(editor->SendScintilla(Sci::SCI_GETCURRENTPOS));
  const long line = place.line;
  const long column = place.column;
  const long virtual_space = editor->SendScintilla(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE,
                                                   editor->SendScintilla(Sci::SCI_GETMAINSELECTION));
  lblCaretPlace->setText(tr("Ln %1, Col %2").arg(line + 1).arg(column + virtual_space + 1));
  const bool input = editor == EditorSource;
  // The Output is saved in UTF-8 with LF breaks whatever the Input's file is.
  lblEncoding->setText(input ? EncodingName(DocEncoding) : EncodingName(encUtf8));
  lblLineBreaks->setText(LineBreakName(input ? InputLineBreaks : lbLf));
  lblInsertMode->setText(editor->overwriteMode() ? tr("OVR") : tr("INS"));
}

void TZuriveDuvoR::RememberRecentFile(const QString& file_name) {
  if (file_name.isEmpty()) return;
  const QString path = QFileInfo(file_name).absoluteFilePath();
  Stored.RecentFiles.removeAll(path);
  Stored.RecentFiles.prepend(path);
  while (Stored.RecentFiles.size() > StoredSettings::kRecentFiles) Stored.RecentFiles.removeLast();
  FillRecentMenu();
}

void TZuriveDuvoR::FillRecentMenu() {
  RecentMenu->clear();
  for (int i = 0; i < Stored.RecentFiles.size(); ++i) {
    const QString path = Stored.RecentFiles.at(i);
    // "&1" to "&9", then "1&0": a key for each.
    const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
    QString shown = path;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* item = RecentMenu->addAction(number + QLatin1Char(' ') + shown);
    connect(item, &QAction::triggered, this, [this, path] {
      Guarded([this, path] {
        if (!CloseOutput() || !CloseInput()) return;
        if (!OpenIntoInput(path)) {
          // Gone or unreadable: the message said so; the list forgets it.
          Stored.RecentFiles.removeAll(path);
          FillRecentMenu();
        }
      });
    });
  }
  RecentMenu->setEnabled(!Stored.RecentFiles.isEmpty());
}

void TZuriveDuvoR::FocusNextArea() {
  QList<QWidget*> areas{GetEditor()};
  if (OptionsDock->isVisible()) areas << Options;
  if (resultsDock->isVisible() && GetEditor() == EditorSource) areas << lvOutput;
  int now = -1;
  for (int i = 0; i < areas.size(); ++i)
    if (areas[i] == QApplication::focusWidget() || areas[i]->isAncestorOf(QApplication::focusWidget())) now = i;
  QWidget* next = areas[(now + 1) % areas.size()];
  if (next == Options) {
    // The panel's first control that takes the keyboard.
    next->setFocus(Qt::TabFocusReason);
    if (QWidget* first = next->nextInFocusChain(); first != nullptr && next->isAncestorOf(first))
      first->setFocus(Qt::TabFocusReason);
    return;
  }
  next->setFocus(Qt::OtherFocusReason);
}

}  // namespace stylora
