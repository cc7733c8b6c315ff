/*
 * Builds the main window around two editors, Input and Output, with a results panel, an options
 * dock and a live checker, and keeps caption, tabs and actions in step with them. The constructor
 * creates the parts in an order they depend on, reads the stored settings, and only then attaches
 * the helpers that work on the editors. ManageStatus refreshes what belongs to the page as a
 * whole, ManageActns the cheaper enabled states that follow each edit or selection. The first show
 * opens the files named at the start, and closing copies the panel into Stored and writes it out.
 * Much of the work set off by events runs inside Guarded, which turns an exception into a message.
 */
#include "mainwindow.h"

#include <Qsci/qsciscintilla.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QScopedPointer>
#include <QtCore/QSettings>
#include <QtGui/QCloseEvent>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleOptionTab>
#include <QtWidgets/QStylePainter>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <exception>

#include "frmAdvert.h"
#include "highlighter.h"
#include "icons.h"
#include "inputassist.h"
#include "livecheck.h"
#include "messages.h"
#include "optionspanel.h"
#include "texteditor.h"
#include "assist/styles.h"

namespace stylora {

// ---- tabs ----

void TColouredTabBar::SetTabColour(int index, const QColor& colour) {
  // Kept in the tab's own data, so the colour stays with its tab if tabs are moved or inserted.
  setTabData(index, colour);
  update();
}

// A tab that was given no colour yields an invalid one, which paintEvent takes as a sign to leave
// the style's look.
QColor TColouredTabBar::TabColour(int index) const { return tabData(index).value<QColor>(); }

QSize TColouredTabBar::tabSizeHint(int index) const {
  QSize size = QTabBar::tabSizeHint(index);
  // A tab is at least 90 pixels wide: a hint of 60 becomes 90, one of 120 stays.
  size.setWidth(std::max(size.width(), 90));
  return size;
}

void TColouredTabBar::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  for (int i = 0; i < count(); ++i) {
    QStyleOptionTab option;
    initStyleOption(&option, i);
    const QColor colour = TabColour(i);
    if (colour.isValid()) {
      option.palette.setColor(QPalette::Window, colour);
      option.palette.setColor(QPalette::Button, colour);
    }
    painter.drawControl(QStyle::CE_TabBarTabShape, option);
    // The style shades the tab by selection; the face inside its frame shows
    // the tab's own colour, selected or not.
    if (colour.isValid()) painter.fillRect(option.rect.adjusted(2, 2, -2, -2), colour);
    // Drawn last, since the fill would cover it. The fill leaves a frame of two pixels: a tab of
    // 90 by 24 is filled over 86 by 20.
    painter.drawControl(QStyle::CE_TabBarTabLabel, option);
  }
}

TEditorPages::TEditorPages(QWidget* parent) : QTabWidget(parent), tabs_(new TColouredTabBar) {
  // Qt wants its tab bar replaced before the first page is added; the tab widget then owns it.
  setTabBar(tabs_);
  setTabPosition(QTabWidget::South);
  setDocumentMode(true);
}

// ---- the window ----

TZuriveDuvoR::TZuriveDuvoR(UiPrompter& prompter, const QString& program_folder, QWidget* parent)
    : QMainWindow(parent), prompter_(prompter), program_folder_(program_folder) {
  setObjectName(QStringLiteral("ZuriveDuvoR"));
  // The prompter is made before the window, so it learns only here which window its dialogs belong
  // to.
  prompter_.Parent = this;
  setWindowTitle(ApplicationTitle());
  setWindowIcon(ProgramIcon());
  setMinimumSize(700, 670);
  QFont ui = font();
  // The family found before stays as the second choice, for systems without the first.
  ui.setFamilies({QStringLiteral("Tahoma"), ui.family()});
  ui.setPixelSize(11);
  setFont(ui);
  // The layout's own place, kept when the stored placement cannot be read.
  move(286, 196);
  resize(890, 670);

  // The order counts: CreateOptionsDock takes icons and tooltips from actions made by
  // CreateActions, and the connections below need editorTabs from CreateEditors.
  CreateActions();
  CreateEditors();
  CreateOptionsDock();
  CreateMenusAndToolBar();
  CreateHabits();

  // A click beside the tabs gives a negative index; the page then stays and only the states are
  // refreshed.
  connect(editorTabs, &QTabWidget::tabBarClicked, this, [this](int index) {
    Guarded([this, index] {
      // The click has not changed the page yet; the caption follows the new one.
      if (index >= 0) editorTabs->setCurrentIndex(index);
      ManageStatus();
      ManageActns();
    });
  });
  // A page changed by code comes here too, but this covers only the actions. Caption, editor
  // colours and highlighter need ManageStatus, as the constructor calls it after SetPage.
  connect(editorTabs, &QTabWidget::currentChanged, this, [this] { Guarded([this] { ManageActns(); }); });

  // Ends in UpdateSiteTexts, which writes into labels and the options panel, so these must exist
  // by now.
  LoadUserSettings();
  Highlighters = new THighlighters(program_folder_, EditorSource, EditorResult, this);
  InputAssist = new TInputAssist(EditorSource, Highlighters, program_folder_, this);
  // Asked at each use rather than stored, because DocType changes with the document.
  InputAssist->IsMarkup = [this] { return DocType == dtHTML; };
  LiveCheck = new TLiveCheck(
      EditorSource,
      [this] {
        // Today's CSS at the Baseline line the Check command last used.
        TLiveCheck::Subject s;
        s.markup = DocType == dtHTML;
        // program_folder_ must end in a slash, as the folder name is simply appended.
        s.settings.defsFolder = program_folder_.toStdString() + "cssdefs/";
        ParseBaselineTarget(Stored.CssBaseline.toStdString(), s.settings.baseline);
        return s;
      },
      this);
  ToolsMenu->addSeparator();
  ToolsMenu->addAction(LiveCheck->ToggleAction());
  SetPage(kInputPage);
  ResetInput();
  ResetOutput();
  InputUntitledNo = 0;
  OutputUntitledNo = 0;
  FindMatchCase = false;
  ManageStatus();
  ManageActns();
  setAcceptDrops(true);
}

// The editors are children and are destroyed after this body, when the window's own members are
// already gone. Without this their last events would still be sent through the window as a filter.
TZuriveDuvoR::~TZuriveDuvoR() {
  for (QsciScintilla* editor : {EditorSource, EditorResult}) {
    editor->viewport()->removeEventFilter(this);
    editor->removeEventFilter(this);
  }
}

void TZuriveDuvoR::ConfigureEditor(QsciScintilla* editor, int tab_width) {
  // In this mode Scintilla's positions count UTF-8 bytes, the unit in which the live check's
  // ranges are given.
  editor->setUtf8(true);
  editor->setEolMode(QsciScintilla::EolWindows);
  // The size aims at 13 pixels: at 96 dots per inch 13 * 72 / 96 gives 9.75 points. A missing font
  // is replaced by Qt, perhaps by a proportional one, and then the system's fixed font is used.
  // The lower bound of 1 keeps the division from meeting a zero.
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The editor component sizes its fonts in points only.
  font.setPointSizeF(13.0 * 72.0 / std::max(1, logicalDpiY()));
  editor->setFont(font);
  editor->setMarginsFont(font);
  editor->setMarginType(0, QsciScintilla::NumberMargin);
  editor->setMarginLineNumbers(0, true);
  // Comes after the margin's font is set, since the width is measured in it.
  FitLineNumbers(editor);
  // Measured again only when the last line number gains or loses a digit.
  connect(editor, &QsciScintilla::linesChanged, this, [this, editor] {
    if (LineNumberDigits(editor) != margin_digits_.value(editor, 0)) FitLineNumbers(editor);
  });
  // Room for the measures of the many short pieces a minified sheet's line
  // is drawn in: a change to the line measures only the pieces it touched.
  editor->SendScintilla(QsciScintillaBase::SCI_SETPOSITIONCACHE, 65536UL);
  // Qt already draws each widget into a buffer of its own: a second one in
  // the editor only copies every painted pixel once more.
  editor->SendScintilla(QsciScintillaBase::SCI_SETBUFFEREDDRAW, 0UL);
  // The horizontal scroll bar only when a line drawn is wider than the view.
  editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
  // Tracking only ever widens this value, and Scintilla starts at 2000 pixels, so without the
  // reset short lines would get a scroll bar too.
  editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
  editor->setCaretLineVisible(true);
  editor->setCaretLineBackgroundColor(QToolTip::palette().color(QPalette::ToolTipBase));
  editor->setIndentationsUseTabs(true);
  editor->setTabWidth(tab_width);
  editor->setAutoIndent(true);
  // Lets the caret, and rectangular selections, go past the end of a line.
  editor->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                        QsciScintillaBase::SCVS_RECTANGULARSELECTION | QsciScintillaBase::SCVS_USERACCESSIBLE);
  // Keys arrive at the editor, mouse and drag events at its viewport, so the filter sits on both.
  editor->installEventFilter(this);
  editor->viewport()->installEventFilter(this);
}

// Five digits at least, as many as the last line number needs.
int TZuriveDuvoR::LineNumberDigits(const QsciScintilla* editor) {
  // An empty text counts as one line. 99,999 lines need five digits, as one line does, and 100,000
  // need six.
  return std::max(5, static_cast<int>(QString::number(std::max(editor->lines(), 1)).size()));
}

void TZuriveDuvoR::FitLineNumbers(QsciScintilla* editor) {
  // The digits in the margin's font as it is now, and room on both sides
  // that Scintilla keeps around the number: the last digit is never cut off.
  const int digits = LineNumberDigits(editor);
  // Noted before the early return below, because linesChanged compares with it. Otherwise a new
  // digit count with the same width would be measured again at each change of lines.
  margin_digits_[editor] = digits;
  const QByteArray zeros(digits, '0');
  const int width = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                                           QsciScintillaBase::STYLE_LINENUMBER, zeros.constData())) +
                    8;
  // The font can change without the digits doing so, hence the second record, of widths. Both are
  // kept per editor, since the two may differ.
  if (width == margin_widths_.value(editor, 0)) return;
  margin_widths_[editor] = width;
  editor->setMarginWidth(0, width);
}

void TZuriveDuvoR::CreateEditors() {
  editorTabs = new TEditorPages;
  editorTabs->setObjectName(QStringLiteral("editorTabs"));

  // The Input page is a small window of its own so that the results panel
  // docks under the Input editor.
  auto* inputArea = new QMainWindow;
  // A QMainWindow is a window of its own by default; this flag lets it sit inside a tab as a plain
  // widget.
  inputArea->setWindowFlags(Qt::Widget);
  TabEditorSource = inputArea;
  TabEditorSource->setObjectName(QStringLiteral("TabEditorSource"));
  EditorSource = new TTextEditor;
  EditorSource->setObjectName(QStringLiteral("EditorSource"));
  ConfigureEditor(EditorSource, 4);
  auto* inputColumn = new QWidget;
  auto* inputLayout = new QVBoxLayout(inputColumn);
  inputLayout->setContentsMargins(0, 0, 0, 0);
  inputLayout->setSpacing(0);
  inputLayout->addWidget(CreateOneLineBar());
  inputLayout->addWidget(EditorSource, 1);
  inputArea->setCentralWidget(inputColumn);

  resultsDock = new QDockWidget(tr("Syntax Check Results"), inputArea);
  resultsDock->setObjectName(QStringLiteral("resultsDock"));
  resultsDock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
  // The window owns the model; the view only refers to it.
  ResultsList = new TResultsModel(this);
  lvOutput = new QTreeView;
  lvOutput->setObjectName(QStringLiteral("lvOutput"));
  lvOutput->setRootIsDecorated(false);
  lvOutput->setUniformRowHeights(true);  // rows are measured once, not each
  lvOutput->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvOutput->setSelectionMode(QAbstractItemView::SingleSelection);
  lvOutput->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvOutput->setModel(ResultsList);
  // The list's own order until the user clicks a heading.
  lvOutput->header()->setSortIndicator(-1, Qt::AscendingOrder);
  // Turning sorting on sorts at once by the column of the indicator, which is why the indicator
  // was set to none before.
  lvOutput->setSortingEnabled(true);
  lvOutput->setColumnWidth(TResultsModel::SelectorColumn, 120);
  // The message column takes the spare width instead; stretching the last one as well would work
  // against it.
  lvOutput->header()->setStretchLastSection(false);
  lvOutput->header()->setSectionResizeMode(TResultsModel::MessageColumn, QHeaderView::Stretch);
  lvOutput->header()->setSectionResizeMode(TResultsModel::LineColumn, QHeaderView::ResizeToContents);
  connect(lvOutput, &QTreeView::doubleClicked, this, [this] { Guarded([this] { lvOutputDblClick(); }); });
  resultsDock->setWidget(lvOutput);
  inputArea->addDockWidget(Qt::BottomDockWidgetArea, resultsDock);
  inputArea->resizeDocks({resultsDock}, {158}, Qt::Vertical);
  // Hidden only after its size is set, so that it has its height when it is first shown.
  resultsDock->hide();

  TabEditorResult = new QWidget;
  TabEditorResult->setObjectName(QStringLiteral("TabEditorResult"));
  auto* resultLayout = new QVBoxLayout(TabEditorResult);
  resultLayout->setContentsMargins(0, 0, 0, 0);
  EditorResult = new TTextEditor;
  EditorResult->setObjectName(QStringLiteral("EditorResult"));
  ConfigureEditor(EditorResult, 1);
  resultLayout->addWidget(EditorResult);

  // The order of these two calls gives the pages their indexes, and kInputPage and kOutputPage
  // must agree with it. Colours are set afterwards because they are stored in tabs that must
  // exist.
  editorTabs->addTab(TabEditorSource, tr("Input"));
  editorTabs->addTab(TabEditorResult, tr("Output"));
  const QColor face = palette().color(QPalette::Button);
  editorTabs->Tabs()->SetTabColour(kInputPage, face);
  editorTabs->Tabs()->SetTabColour(kOutputPage, face);
  setCentralWidget(editorTabs);

  for (QsciScintilla* editor : {EditorSource, EditorResult})
    connect(editor, &QsciScintilla::selectionChanged, this, [this] { Guarded([this] { ManageActns(); }); });
  // Both signals are needed. An edit can change undo and redo while the text stays modified, and
  // marking a text as saved changes the modified state without any edit.
  connect(EditorSource, &QsciScintilla::textChanged, this, [this] {
    SetStatusModified(kInputPage, EditorSource->isModified());
    ManageActns();
  });
  connect(EditorSource, &QsciScintilla::modificationChanged, this,
          [this](bool modified) { SetStatusModified(kInputPage, modified); });
  connect(EditorResult, &QsciScintilla::textChanged, this, [this] {
    SetStatusModified(kOutputPage, EditorResult->isModified());
    ManageActns();
  });
  connect(EditorResult, &QsciScintilla::modificationChanged, this,
          [this](bool modified) { SetStatusModified(kOutputPage, modified); });
}

// Returns the bar without a parent; the layout it is added to gives it one. It is built hidden.
QWidget* TZuriveDuvoR::CreateOneLineBar() {
  OneLineBar = new QFrame;
  OneLineBar->setObjectName(QStringLiteral("OneLineBar"));
  static_cast<QFrame*>(OneLineBar)->setFrameShape(QFrame::StyledPanel);
  // Without this Qt would not paint the palette's window colour behind the child widgets.
  OneLineBar->setAutoFillBackground(true);
  QPalette bar = OneLineBar->palette();
  bar.setColor(QPalette::Window, bar.color(QPalette::ToolTipBase));
  bar.setColor(QPalette::WindowText, bar.color(QPalette::ToolTipText));
  OneLineBar->setPalette(bar);
  auto* layout = new QHBoxLayout(OneLineBar);
  layout->setContentsMargins(6, 2, 2, 2);
  auto* text = new QLabel(tr("This sheet is one long line. Re-format a copy into the Output to read it? "
                             "The Input stays as it is."));
  text->setWordWrap(true);
  layout->addWidget(text, 1);
  btnOneLineFormat = new QPushButton(tr("Re-&Format into Output"));
  btnOneLineFormat->setObjectName(QStringLiteral("btnOneLineFormat"));
  btnOneLineNever = new QPushButton(tr("&Don't ask again"));
  btnOneLineNever->setObjectName(QStringLiteral("btnOneLineNever"));
  btnOneLineClose = new QToolButton;
  btnOneLineClose->setObjectName(QStringLiteral("btnOneLineClose"));
  btnOneLineClose->setAutoRaise(true);
  btnOneLineClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  btnOneLineClose->setToolTip(tr("Close"));
  layout->addWidget(btnOneLineFormat);
  layout->addWidget(btnOneLineNever);
  layout->addWidget(btnOneLineClose);
  connect(btnOneLineFormat, &QPushButton::clicked, this, [this] {
    // Hidden before the work, so the offer is gone even if formatting fails and Guarded shows a
    // message.
    OneLineBar->hide();
    Guarded([this] { CmdFormatExecute(); });
  });
  connect(btnOneLineNever, &QPushButton::clicked, this, [this] {
    OneLineBar->hide();
    // Changes only the copy in memory; SaveUserSettings writes it when the window closes.
    Stored.OfferFormatOneLine = false;
    EditorSource->setFocus();
  });
  connect(btnOneLineClose, &QToolButton::clicked, this, [this] {
    OneLineBar->hide();
    EditorSource->setFocus();
  });
  OneLineBar->hide();
  return OneLineBar;
}

bool TZuriveDuvoR::IsOneLineSheet(std::u16string_view text) {
  // A licence comment may stand on a line of its own before the sheet.
  constexpr size_t kLongLine = 5000;
  // Finds the longest line in UTF-16 units, without its line feed; the last line may lack one. An
  // empty text leaves 0 and is not a one-line sheet.
  size_t longest = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  // The line must be long in itself and make up at least half of the text. A 200-unit comment
  // before a line of 20,000 passes, since 40,000 exceeds 20,201. A line of 6,000 in a text of
  // 30,000 fails, since 12,000 does not reach it.
  return longest >= kLongLine && longest * 2 >= text.size();
}

void TZuriveDuvoR::CreateOptionsDock() {
  OptionsDock = new QDockWidget(tr("CSS Formatting Options"), this);
  OptionsDock->setObjectName(QStringLiteral("OptionsDock"));
  // Movable and floating but not closable, so the dock's title bar offers no way to lose the
  // panel.
  OptionsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  OptionsDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(4, 4, 4, 4);
  Options = new TOptionsPanel;
  Options->setObjectName(QStringLiteral("Options"));
  connect(Options, &TOptionsPanel::linkActivated, this, [this](const QString& link) { OpenLink(link); });
  layout->addWidget(Options, 1);

  btnFormat = new QPushButton(tr("Re-Format Now"));
  btnFormat->setObjectName(QStringLiteral("btnFormat"));
  btnFormat->setIcon(Action("CmdFormat")->icon());
  btnFormat->setToolTip(Action("CmdFormat")->toolTip());
  // The button sets off the action itself, so a click takes the same path as the menu entry.
  connect(btnFormat, &QPushButton::clicked, Action("CmdFormat"), &QAction::trigger);
  btnCheck = new QPushButton(tr("Syntax-Check Now"));
  btnCheck->setObjectName(QStringLiteral("btnCheck"));
  btnCheck->setIcon(Action("CmdValidate")->icon());
  btnCheck->setToolTip(tr("Check syntax for Input"));
  connect(btnCheck, &QPushButton::clicked, Action("CmdValidate"), &QAction::trigger);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnFormat);
  buttons->addWidget(btnCheck);
  layout->addLayout(buttons);

  auto* tipBand = new QLabel(tr("<b>Tip: Get yourself a decent CSS editor</b>"));
  tipBand->setAutoFillBackground(true);
  QPalette band = tipBand->palette();
  band.setColor(QPalette::Window, band.color(QPalette::Highlight));
  band.setColor(QPalette::WindowText, band.color(QPalette::HighlightedText));
  tipBand->setPalette(band);
  tipBand->setContentsMargins(6, 3, 6, 3);
  layout->addWidget(tipBand);
  auto* tipBox = new QWidget;
  tipBox->setAutoFillBackground(true);
  auto* tipLayout = new QVBoxLayout(tipBox);
  tipLayout->setContentsMargins(6, 6, 6, 4);
  lblTip = new QLabel;
  lblTip->setObjectName(QStringLiteral("lblTip"));
  lblTip->setWordWrap(true);
  lblTip->setTextFormat(Qt::RichText);
  connect(lblTip, &QLabel::linkActivated, this, [this](const QString& link) { OpenLink(link); });
  tipLayout->addWidget(lblTip);
  lblTipSite = new QLabel;
  lblTipSite->setObjectName(QStringLiteral("lblTipSite"));
  lblTipSite->setAlignment(Qt::AlignRight);
  lblTipSite->setCursor(Qt::PointingHandCursor);
  connect(lblTipSite, &QLabel::linkActivated, this, [this](const QString& link) { OpenLink(link); });
  tipLayout->addWidget(lblTipSite);
  // The box is found as the label's parent, so the label must already be in the layout.
  ColourTipBox();
  layout->addWidget(tipBox);

  // Wide enough for all five page tabs, so none hides behind scroll arrows.
  content->setMinimumWidth(Options->Pages->tabBar()->sizeHint().width() + 16);
  OptionsDock->setWidget(content);
  addDockWidget(Qt::RightDockWidgetArea, OptionsDock);
}

namespace {

TRgb Rgb(const QColor& c) {
  return TRgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue())};
}

// The first of the colours that reads on `background` (contrast 4.5:1), else
// the one that reads best.
QString Readable(const QColor& background, std::initializer_list<QColor> colours) {
  // The list is in order of preference: the first colour that reaches 4.5 wins even if a later one
  // has more contrast. The best so far is kept for the case that none does.
  QColor best;
  double best_ratio = 0;
  for (const QColor& c : colours) {
    const double ratio = ContrastRatio(Rgb(c), Rgb(background));
    if (ratio >= 4.5) return c.name();
    if (ratio > best_ratio) {
      best_ratio = ratio;
      best = c;
    }
  }
  return best.name();
}

}  // namespace

// Runs after the addresses are read and again when the palette changes, since each link carries
// its colour in its own markup.
void TZuriveDuvoR::UpdateSiteTexts() {
  const QUrl home = MakerPage(QStringLiteral("/"));
  const QString shown = Sites.Maker.isEmpty() ? tr("Stylora help") : Sites.Maker;
  const auto link = [](const QUrl& url, const QString& text, const QString& colour) {
    // One call of arg with three values replaces all the places in one pass. With chained calls a
    // "%20" in an encoded address could be taken for a place to fill.
    return QStringLiteral("<a href=\"%1\" style=\"color:%3\">%2</a>")
        .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), text.toHtmlEscaped(), colour);
  };
  // Blue and grey as on a light desktop; on a dark one the palette's own
  // link and text colours, so that the links stay readable.
  // The menu bar takes the window's palette (it may not have it yet while
  // the window hears of a change).
  const QPalette bar = palette();
  lblMakerLink->setText(link(home, shown,
                             Readable(bar.color(QPalette::Window),
                                      {QColor(0x00, 0x00, 0xff), bar.color(QPalette::Link),
                                       bar.color(QPalette::WindowText)})));
  // The tip has a background of its own, so its links are judged against the box's palette, not
  // the window's.
  const QPalette tip = lblTip->parentWidget()->palette();
  const QColor tip_back = tip.color(QPalette::Window);
  const QString tip_link =
      Readable(tip_back, {QColor(0x00, 0x00, 0xff), tip.color(QPalette::Link), tip.color(QPalette::WindowText)});
  // On the light yellow box the first grey has a contrast of about 3.9 by the usual WCAG measure
  // and is passed over; the darker second one has about 6.2 and is taken.
  lblTipSite->setText(
      link(home, shown, Readable(tip_back, {QColor(0x80, 0x80, 0x80), QColor(0x60, 0x60, 0x60),
                                            QColor(0xa0, 0xa0, 0xa0), tip.color(QPalette::WindowText)})));
  lblTip->setText(tr("<B>Save your time and boost productivity</B> by using a specialized CSS editor. We recommend "
                     "Sheetsmith. <BR>%1 to learn more.")
                      .arg(link(MakerPage(QStringLiteral("/sheetsmith/")), tr("Click here"), tip_link)));
  Options->SetShorthandLink(Sites.W3C + QStringLiteral("/TR/CSS21/about.html#shorthand"));
}

void TZuriveDuvoR::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The palette can change while the constructor is still at work and lblTip is not made yet.
  // Colouring the box sends the event to the box, not to the window, so this does not call itself.
  if (event->type() == QEvent::PaletteChange && lblTip != nullptr) {
    // The tip box takes the desktop's tooltip colours: light yellow on a
    // light desktop, the dark theme's own on a dark one.
    ColourTipBox();
    UpdateSiteTexts();
  }
}

void TZuriveDuvoR::ColourTipBox() {
  QWidget* box = lblTip->parentWidget();
  QPalette colours = box->palette();
  const QPalette desktop = palette();
  // Lightness runs from 0 to 255, so the lower half counts as dark. Background and text are then
  // chosen by the same test, which keeps them a matching pair.
  const bool dark = desktop.color(QPalette::Window).lightness() < 128;
  colours.setColor(QPalette::Window, dark ? desktop.color(QPalette::ToolTipBase) : QColor(0xff, 0xff, 0xe1));
  colours.setColor(QPalette::WindowText, dark ? desktop.color(QPalette::ToolTipText) : QColor(Qt::black));
  box->setPalette(colours);
}

QUrl TZuriveDuvoR::HelpPage() const { return QUrl::fromLocalFile(program_folder_ + QStringLiteral("help/index.html")); }

QUrl TZuriveDuvoR::MakerPage(const QString& path) const {
  // Without an address of its own each page falls back to the local help, and the path is dropped.
  if (Sites.Maker.isEmpty()) return HelpPage();
  // Joined as they stand, so the path must bring its leading slash.
  return QUrl(Sites.Maker + path);
}

void TZuriveDuvoR::OpenLink(const QString& link) {
  // Only real addresses leave the program; anything else in a label is text.
  if (link.contains(QLatin1String("://")) || link.contains(QLatin1String("mailto:")))
    OpenInBrowser(prompter_, QUrl(link));
}

// Runs the work at once, on the caller's thread. Qt does not support exceptions passing through
// its event loop, so they end here in a message and the window goes on. Steps of the work already
// done are not undone.
void TZuriveDuvoR::Guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    prompter_.ShowMessage(QString::fromLatin1(msg::kUnexpected).arg(QString::fromUtf8(e.what())).toStdString(),
                          MessageIcon::Error);
  } catch (...) {
    prompter_.ShowMessage(QString::fromLatin1(msg::kUnexpected).arg(QStringLiteral("?")).toStdString(),
                          MessageIcon::Error);
  }
}

// ---- caption, tabs and enabled states ----

QsciScintilla* TZuriveDuvoR::GetEditor() const {
  // The enabled state of the editor returned tells whether its page holds a document; ManageStatus
  // and ManageActns rely on that.
  return editorTabs->currentIndex() == kInputPage ? EditorSource : EditorResult;
}

QsciScintilla* TZuriveDuvoR::EditorOf(int page) const { return page == kInputPage ? EditorSource : EditorResult; }

void TZuriveDuvoR::SetPage(int page) { editorTabs->setCurrentIndex(page); }

void TZuriveDuvoR::ColourEditor(QsciScintilla* editor) {
  // White for an open document, the button colour for a page without one.
  const QColor paper = editor->isEnabled() ? QColor(Qt::white) : palette().color(QPalette::Button);
  // A new colour re-styles every style, and Scintilla then measures every
  // line anew with an empty cache: seconds on a minified sheet. So only a
  // change is made.
  if (editor->paper() != paper) editor->setPaper(paper);
  if (static_cast<bool>(editor->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE)) != editor->isEnabled())
    editor->setCaretLineVisible(editor->isEnabled());
}

void TZuriveDuvoR::ManageStatus() {
  ColourEditor(GetEditor());
  const QString title = ApplicationTitle();
  // Stays the plain title if the page shown has no document. Otherwise an unnamed text of number 1
  // gives the title followed by " - [Untitled1 *]".
  QString text = title;
  const int page = editorTabs->currentIndex();
  if (page == kInputPage && EditorSource->isEnabled())
    text = InputFileName.isEmpty() ? QStringLiteral("Untitled%1 *").arg(InputUntitledNo) : InputFileName;
  else if (page == kOutputPage && EditorResult->isEnabled())
    text = OutputFileName.isEmpty() ? QStringLiteral("Untitled%1 *").arg(OutputUntitledNo) : OutputFileName;
  if (!text.contains(title)) text = title + QStringLiteral(" - [") + text + QStringLiteral("]");
  setWindowTitle(text);
  InitHighlighter();
  RefreshParser();
  // The lexer brings the margin's font: the numbers' room follows it.
  FitLineNumbers(GetEditor());
  UpdateStatusBar();
}

// Connected to changes of text and selection in both editors, so it runs often and only reads
// states. It looks at the page shown, whichever editor sent the signal.
void TZuriveDuvoR::ManageActns() {
  QsciScintilla* editor = GetEditor();
  const bool open = editor->isEnabled();
  for (const char* name : {"CmdPaste", "CmdSaveAs", "cmdFind"}) Action(name)->setEnabled(open);
  Action("CmdSave")->setEnabled(editor->isModified());
  Action("CmdUndo")->setEnabled(editor->isUndoAvailable());
  Action("CmdRedo")->setEnabled(editor->isRedoAvailable());
  const bool selected = editor->hasSelectedText();
  Action("CmdCut")->setEnabled(selected);
  Action("CmdCopy")->setEnabled(selected);
}

void TZuriveDuvoR::SetStatusModified(int page, bool modified) {
  QString caption = page == kInputPage ? tr("Input") : tr("Output");
  if (modified) caption += QStringLiteral(" *");
  editorTabs->setTabText(page, caption);
  // An unsaved page shows twice, by the star in its caption and by a white tab.
  editorTabs->Tabs()->SetTabColour(page, modified ? QColor(Qt::white) : palette().color(QPalette::Button));
}

// ---- start, close, drops ----

void TZuriveDuvoR::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Show events also come when a hidden window is shown again. The flag is set before the work, so
  // a start that fails is not repeated.
  if (shown_) return;
  shown_ = true;
  Guarded([this] { FormShow(); });
}

void TZuriveDuvoR::FormShow() {
  if (CommandLine.isEmpty()) {
    CreateNewFile(QStringLiteral(".CSS"));
  } else {
    // The arguments are one name split at its blanks, unless that name does
    // not exist and they name files of their own: the Input takes the first.
    const QString joined = CommandLine.join(QLatin1Char(' '));
    QString name = joined;
    // "my sheet.css" given without quotes arrives as two arguments and is joined again if such a
    // file exists. For "a.css b.css" the joined name does not exist, so a.css is opened and the
    // message names b.css. If none of the arguments is a file either, the joined name goes to
    // Openfile.
    if (CommandLine.size() > 1 && !QFileInfo::exists(joined)) {
      const auto first = std::find_if(CommandLine.begin(), CommandLine.end(),
                                      [](const QString& arg) { return QFileInfo(arg).isFile(); });
      if (first != CommandLine.end()) name = *first;
    }
    Openfile(name);
    if (name != joined) {
      QStringList others = CommandLine;
      others.removeOne(name);
      prompter_.ShowMessage(
          tr("The Input holds one document; %1 opened, not opened: %2").arg(name, others.join(QStringLiteral(", ")))
              .toStdString(),
          MessageIcon::Information);
    }
  }
  // The panel is filled from Stored here, at the first show; writeSettings copies it back on
  // closing.
  Options->ShowOptions(Stored.Options);
  Options->SetBrowsers(Stored.CompressBrowsers);
  Options->SetPageIndex(Stored.OpenPageIndex);
}

void TZuriveDuvoR::closeEvent(QCloseEvent* event) {
  bool close = false;
  Guarded([&] {
    if (!FormCloseQuery()) return;
    // Set before the saving, so an exception there is reported but does not keep the window open.
    // If the user declines or the question itself fails, it stays false and the close is refused.
    close = true;
    // First the panel goes into Stored, then Stored to disk; the other way round the last choices
    // would be lost. Placement is read in the second step, while the window is still visible.
    writeSettings();
    SaveUserSettings();
    hide();
    // Holds at launches 7, 14, 21 and so on.
    if (Stored.LaunchTimes > 5 && Stored.LaunchTimes % 7 == 0) {
      TfmAdvert advert(MakerPage(QStringLiteral("/sheetsmith/?refid=cssexit")), prompter_);
      prompter_.RunDialog(advert);
    }
  });
  if (close)
    event->accept();
  else
    event->ignore();
}

namespace {

QList<QUrl> DroppedFiles(const QMimeData* data) {
  QList<QUrl> files;
  // Addresses of pages dragged from a browser are left out below; only files on this machine
  // count.
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url;
  return files;
}

}  // namespace

void TZuriveDuvoR::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TZuriveDuvoR::dropEvent(QDropEvent* event) {
  const QList<QUrl> files = DroppedFiles(event->mimeData());
  if (files.isEmpty()) return;
  event->acceptProposedAction();
  Guarded([this, files] { DropFiles(files); });
}

void TZuriveDuvoR::DropFiles(const QList<QUrl>& urls) {
  // Several files at once are turned down as a whole, rather than one being picked.
  if (urls.size() != 1) return;
  const QString name = urls.constFirst().toLocalFile();
  const QString lower = name.toLower();
  // The ending is compared in lower case, so PAGE.HTM is taken too; a name of four characters or
  // fewer could be no more than the ending.
  if (name.size() <= 4 || !(lower.endsWith(QLatin1String(".css")) || lower.endsWith(QLatin1String(".htm")) ||
                            lower.endsWith(QLatin1String(".html"))))
    return;
  // Replacing a modified Input without asking would lose the user's work.
  if (!CloseInput()) return;
  Openfile(name);
}

bool TZuriveDuvoR::eventFilter(QObject* watched, QEvent* event) {
  // While CreateEditors has made only the Input editor, EditorResult is not set yet. The result of
  // this test comes first in the next line and keeps it from being read.
  const bool source = watched == EditorSource || watched == EditorSource->viewport();
  const bool editor = source || watched == EditorResult || watched == EditorResult->viewport();
  if (!editor) return QMainWindow::eventFilter(watched, event);
  switch (event->type()) {
    // The editor would take dropped files itself, one at a time; the window
    // judges the whole drop instead.
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // A drag without local files, such as a piece of selected text, falls through to the
      // editor's own handling.
      if (!DroppedFiles(drag->mimeData()).isEmpty()) {
        drag->acceptProposedAction();
        return true;
      }
      break;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QList<QUrl> files = DroppedFiles(drop->mimeData());
      if (!files.isEmpty()) {
        drop->acceptProposedAction();
        Guarded([this, files] { DropFiles(files); });
        // True ends the event here, so the editor does not insert anything for the files itself.
        return true;
      }
      break;
    }
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
      if (source) Guarded([this] { ManageActns(); });
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- stored settings ----

void TZuriveDuvoR::LoadUserSettings() {
  QScopedPointer<QSettings> settings(NewUserSettings());
  const QScreen* screen = QGuiApplication::primaryScreen();
  // A size to fall back on when Qt reports no screen.
  const QSize screenSize = screen != nullptr ? screen->geometry().size() : QSize(1024, 768);
  const StoredPlacement placement = ReadStoredSettings(*settings, Stored, screenSize);
  if (placement.Result == StoredPlacement::Maximized) {
    // Added to the other state flags. The size set in the constructor stays as the one to return
    // to when the window is restored.
    setWindowState(windowState() | Qt::WindowMaximized);
  } else if (placement.Result == StoredPlacement::Placed) {
    move(placement.Geometry.topLeft());
    resize(placement.Geometry.size());
  }
  // An empty entry leaves the folder that OpenDlgDir already has.
  if (!Stored.OpenDlgDir.isEmpty()) OpenDlgDir = Stored.OpenDlgDir;
  Sites = ReadSiteAddresses(*settings);
  UpdateSiteTexts();
}

// Only gathers the panel's state into Stored; nothing reaches the disk until SaveUserSettings.
void TZuriveDuvoR::writeSettings() {
  Options->CopyInto(Stored.Options);
  Stored.CompressBrowsers = Options->Browsers();
  Stored.OpenPageIndex = Options->PageIndex();
}

void TZuriveDuvoR::SaveUserSettings() {
  QScopedPointer<QSettings> settings(NewUserSettings());
  Stored.Maximized = isMaximized();
  Stored.OpenDlgDir = OpenDlgDir;
  // x and y include the window frame, width and height do not. This matches move and resize in
  // LoadUserSettings, so the window does not creep from one run to the next.
  WriteStoredSettings(*settings, Stored, QRect(x(), y(), width(), height()));
  WriteSiteAddresses(*settings, Sites);
  // QSettings writes late by default. Writing now lets the status below tell whether it worked,
  // while the user can still be told.
  settings->sync();
  if (settings->status() != QSettings::NoError)
    prompter_.ShowMessage(QString::fromLatin1(msg::kSettingsNotSaved).arg(settings->fileName()).toStdString(),
                          MessageIcon::Error);
}

}  // namespace stylora
