#include "optionspanel.h"

#include <QtWidgets/QButtonGroup>
#include <QtCore/QDate>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include <cstring>

namespace stylora {

namespace {

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

QCheckBox* Check(const char* name, const QString& caption) { return Named(new QCheckBox(caption), name); }
QRadioButton* Radio(const char* name, const QString& caption) { return Named(new QRadioButton(caption), name); }

QSpinBox* Spin(const char* name) {
  auto* spin = Named(new QSpinBox, name);
  spin->setRange(0, 300);
  spin->setAccelerated(true);
  return spin;
}

// A group box whose radio buttons stand one under the other; the first is
// the initial choice.
QGroupBox* RadioBox(const QString& title, QButtonGroup*& group, std::initializer_list<std::pair<QRadioButton*, int>> buttons,
                    QWidget* parent) {
  auto* box = new QGroupBox(title);
  auto* layout = new QVBoxLayout(box);
  group = new QButtonGroup(parent);
  bool first = true;
  for (const auto& [button, code] : buttons) {
    group->addButton(button, code);
    layout->addWidget(button);
    if (first) button->setChecked(true);
    first = false;
  }
  return box;
}

QLabel* Note(const QString& rich) {
  auto* label = new QLabel(rich);
  label->setWordWrap(true);
  label->setTextFormat(Qt::RichText);
  return label;
}

}  // namespace

TOptionsPanel::TOptionsPanel(QWidget* parent) : QWidget(parent) {
  Pages = Named(new QTabWidget, "optionPages");
  Pages->setTabShape(QTabWidget::Rounded);
  Pages->setDocumentMode(false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(Pages);

  // Rules
  {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    rbMultipleLines = Radio("rbMultipleLines", tr("Multiple lines"));
    rbSingleLine = Radio("rbSingleLine", tr("Single line"));
    rbSingleLineIfShorter = Radio("rbSingleLineIfShorter", tr("Single line if rule is less than"));
    seSingleLineLimit = Spin("seSingleLineLimit");
    auto* ruleBox = RadioBox(tr("Rule format"), groups_[0].Group,
                             {{rbMultipleLines, 0}, {rbSingleLine, 1}, {rbSingleLineIfShorter, 2}}, this);
    groups_[0].Option = "RuleFormat";
    auto* limitRow = new QHBoxLayout;
    limitRow->addSpacing(20);
    limitRow->addWidget(seSingleLineLimit);
    limitRow->addWidget(new QLabel(tr("characters")));
    limitRow->addStretch();
    static_cast<QVBoxLayout*>(ruleBox->layout())->addLayout(limitRow);
    layout->addWidget(ruleBox);
    chCombineRules = Check("chCombineRules", tr("Combine rules with exact same properties"));
    layout->addWidget(chCombineRules);
    auto* blankRow = new QHBoxLayout;
    seBlankLines = Spin("seBlankLines");
    blankRow->addWidget(new QLabel(tr("Add")));
    blankRow->addWidget(seBlankLines);
    blankRow->addWidget(new QLabel(tr("blank lines between rules")));
    blankRow->addStretch();
    layout->addLayout(blankRow);
    layout->addStretch();
    Pages->addTab(page, tr("Rules"));
  }
  // Selectors
  {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    rbSOrderUnchanged = Radio("rbSOrderUnchanged", tr("Unchanged"));
    rbSOrderByType = Radio("rbSOrderByType", tr("By Type"));
    rbSOrderByName = Radio("rbSOrderByName", tr("By Name (alphabetic)"));
    layout->addWidget(RadioBox(tr("Selector order"), groups_[1].Group,
                               {{rbSOrderUnchanged, 0}, {rbSOrderByType, 1}, {rbSOrderByName, 3}}, this));
    groups_[1].Option = "SelectorOrder";
    rbSCaseUnchanged = Radio("rbSCaseUnchanged", tr("Unchanged"));
    rbSCaseUpper = Radio("rbSCaseUpper", tr("Upper"));
    rbSCaseLower = Radio("rbSCaseLower", tr("Lower"));
    auto* caseBox = RadioBox(tr("Selector case"), groups_[2].Group,
                             {{rbSCaseUnchanged, 0}, {rbSCaseUpper, 1}, {rbSCaseLower, 2}}, this);
    groups_[2].Option = "SelectorCase";
    caseBox->layout()->addWidget(
        Note(tr("<b>Important Note</b><br>Many web browsers consider class names to be case-sensitive")));
    layout->addWidget(caseBox);
    layout->addStretch();
    Pages->addTab(page, tr("Selectors"));
  }
  // Properties
  {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    rbPCaseUnchanged = Radio("rbPCaseUnchanged", tr("Unchanged"));
    rbPCaseUpper = Radio("rbPCaseUpper", tr("Upper"));
    rbPCaseLower = Radio("rbPCaseLower", tr("Lower"));
    layout->addWidget(RadioBox(tr("Property case"), groups_[3].Group,
                               {{rbPCaseUnchanged, 0}, {rbPCaseUpper, 1}, {rbPCaseLower, 2}}, this));
    groups_[3].Option = "PropCase";
    rbPOrderUnchanged = Radio("rbPOrderUnchanged", tr("Unchanged"));
    rbPOrderAsc = Radio("rbPOrderAsc", tr("Ascending (alphabetic)"));
    layout->addWidget(
        RadioBox(tr("Property order"), groups_[4].Group, {{rbPOrderUnchanged, 0}, {rbPOrderAsc, 1}}, this));
    groups_[4].Option = "PropOrder";
    chRemDupProperty = Check("chRemDupProperty", tr("Remove duplicate properties"));
    chRemDupProperty->setChecked(true);  // the layout's state; the show step sets the stored one
    layout->addWidget(chRemDupProperty);
    layout->addStretch();
    Pages->addTab(page, tr("Properties"));
  }
  // Shorthand properties
  {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* box = new QGroupBox(tr("Create shorthand properties"));
    auto* grid = new QGridLayout(box);
    chShortFont = Check("chShortFont", tr("Font"));
    chShortBackground = Check("chShortBackground", tr("Background"));
    chShortMargin = Check("chShortMargin", tr("Margin"));
    chShortPadding = Check("chShortPadding", tr("Padding"));
    chShortList = Check("chShortList", tr("List-Style"));
    chShortOutline = Check("chShortOutline", tr("Outline"));
    chShortBorder = Check("chShortBorder", tr("Border"));
    chShortBorderColor = Check("chShortBorderColor", tr("Border-Color"));
    chShortBorderWidth = Check("chShortBorderWidth", tr("Border-Width"));
    chShortBorderStyle = Check("chShortBorderStyle", tr("Border-Style"));
    chShortBorderTop = Check("chShortBorderTop", tr("Border-Top"));
    chShortBorderRight = Check("chShortBorderRight", tr("Border-Right"));
    chShortBorderBottom = Check("chShortBorderBottom", tr("Border-Bottom"));
    chShortBorderLeft = Check("chShortBorderLeft", tr("Border-Left"));
    const QCheckBox* left[] = {chShortFont, chShortBackground, chShortMargin, chShortPadding, chShortList, chShortOutline};
    const QCheckBox* right[] = {chShortBorder,    chShortBorderColor, chShortBorderWidth,  chShortBorderStyle,
                                chShortBorderTop, chShortBorderRight, chShortBorderBottom, chShortBorderLeft};
    for (int i = 0; i < 6; ++i) grid->addWidget(const_cast<QCheckBox*>(left[i]), i, 0);
    for (int i = 0; i < 8; ++i) grid->addWidget(const_cast<QCheckBox*>(right[i]), i, 1);
    btnCheckAll = Named(new QPushButton(tr("Check All")), "btnCheckAll");
    grid->addWidget(btnCheckAll, 7, 0, Qt::AlignLeft | Qt::AlignBottom);
    layout->addWidget(box);
    chMinimizeShort = Check("chMinimizeShort", tr("Minimize value only if all values match"));
    layout->addWidget(chMinimizeShort);
    lblShorthandNote = Note(QString());
    connect(lblShorthandNote, &QLabel::linkActivated, this, &TOptionsPanel::linkActivated);
    layout->addWidget(lblShorthandNote);
    layout->addStretch();
    Pages->addTab(page, tr("Shorthand Prop."));
    for (QCheckBox* box : Shorthands())
      connect(box, &QCheckBox::toggled, this, &TOptionsPanel::UpdateCheckAllCaption);
    connect(btnCheckAll, &QPushButton::clicked, this, &TOptionsPanel::CheckAllClick);
  }
  // Misc
  {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* ws = new QGroupBox(tr("White space"));
    auto* wsLayout = new QGridLayout(ws);
    seIndCharCnt = Spin("seIndCharCnt");
    wsLayout->addWidget(new QLabel(tr("Indent size:")), 0, 0);
    wsLayout->addWidget(seIndCharCnt, 0, 1, Qt::AlignLeft);
    wsLayout->addWidget(new QLabel(tr("Indent with:")), 1, 0);
    rbSpace = Radio("rbSpace", tr("Space"));
    rbTab = Radio("rbTab", tr("TAB"));
    auto* indentWith = new QWidget;  // its own parent keeps the pair apart from the colour group
    auto* indentLayout = new QHBoxLayout(indentWith);
    indentLayout->setContentsMargins(0, 0, 0, 0);
    indentLayout->addWidget(rbSpace);
    indentLayout->addWidget(rbTab);
    indentLayout->addStretch();
    rbSpace->setChecked(true);
    wsLayout->addWidget(indentWith, 1, 1);
    chKeepWs = Check("chKeepWs", tr("Preserve original whitespaces"));
    chRemWs = Check("chRemWs", tr("Remove extra spaces"));
    chRemComments = Check("chRemComments", tr("Remove comments"));
    chRemExtraSemi = Check("chRemExtraSemi", tr("Remove extra semicolon"));
    chRemBlankLines = Check("chRemBlankLines", tr("Remove blank lines"));
    int row = 2;
    for (QCheckBox* box : {chKeepWs, chRemWs, chRemComments, chRemExtraSemi, chRemBlankLines})
      wsLayout->addWidget(box, row++, 0, 1, 2);
    layout->addWidget(ws);
    rbColorUnchanged = Radio("rbColorUnchanged", tr("Unchanged"));
    rbColorHexa = Radio("rbColorHexa", tr("Hexadecimal"));
    rbColorRGBNum = Radio("rbColorRGBNum", tr("RGB numbers"));
    rbColorRGBPerc = Radio("rbColorRGBPerc", tr("RGB %"));
    rbColorNamed = Radio("rbColorNamed", tr("Named"));
    rbColorHexaShort = Radio("rbColorHexaShort", tr("Hexadecimal short"));
    layout->addWidget(RadioBox(tr("Color format"), groups_[5].Group,
                               {{rbColorUnchanged, 0},
                                {rbColorHexa, 1},
                                {rbColorRGBNum, 2},
                                {rbColorRGBPerc, 3},
                                {rbColorNamed, 4},
                                {rbColorHexaShort, 5}},
                               this));
    groups_[5].Option = "ColorFormat";
    // Not an engine option: Compress takes its preset, and this beside it.
    auto* compress = new QGroupBox(tr("Compress"));
    auto* compressRow = new QHBoxLayout(compress);
    cbxBrowsers = Named(new QComboBox, "cbxBrowsers");
    cbxBrowsers->addItem(tr("All"), QStringLiteral("all"));
    cbxBrowsers->addItem(tr("Widely available"), QStringLiteral("widely"));
    cbxBrowsers->addItem(tr("Newly available"), QStringLiteral("newly"));
    for (int year = QDate::currentDate().year(); year >= 2015; --year)
      cbxBrowsers->addItem(QString::number(year), QString::number(year));
    cbxBrowsers->setToolTip(tr("The browsers Compress writes for: All keeps what every browser reads"));
    auto* browsersLabel = new QLabel(tr("&Browsers:"));
    browsersLabel->setBuddy(cbxBrowsers);
    compressRow->addWidget(browsersLabel);
    compressRow->addWidget(cbxBrowsers);
    compressRow->addStretch();
    layout->addWidget(compress);
    layout->addStretch();
    Pages->addTab(page, tr("Misc"));
    // The engine would get both "keep" and "remove" white space otherwise.
    connect(chKeepWs, &QCheckBox::toggled, this, [this] {
      if (chKeepWs->isChecked()) chRemWs->setChecked(false);
    });
    connect(chRemWs, &QCheckBox::toggled, this, [this] {
      if (chRemWs->isChecked()) chKeepWs->setChecked(false);
    });
  }
  SetShorthandLink(QString());
}

void TOptionsPanel::SetShorthandLink(const QString& url) {
  lblShorthandNote->setText(
      tr("<b>Important Note</b><br>Shorthand properties will be created only if the required basic properties "
         "exist. <a href=\"%1\">Click here</a> to learn more about shorthand properties.")
          .arg(url.toHtmlEscaped()));
}

std::array<QCheckBox*, 14> TOptionsPanel::Shorthands() const {
  return {chShortFont,       chShortBackground,  chShortMargin,      chShortPadding,    chShortBorder,
          chShortBorderTop,  chShortBorderRight, chShortBorderBottom, chShortBorderLeft, chShortBorderColor,
          chShortBorderWidth, chShortBorderStyle, chShortList,        chShortOutline};
}

void TOptionsPanel::UpdateCheckAllCaption() {
  bool all = true;
  for (QCheckBox* box : Shorthands()) all = all && box->isChecked();
  btnCheckAll->setText(all ? tr("Uncheck All") : tr("Check All"));
}

void TOptionsPanel::CheckAllClick() {
  bool all = true;
  for (QCheckBox* box : Shorthands()) all = all && box->isChecked();
  for (QCheckBox* box : Shorthands()) box->setChecked(!all);
  btnCheckAll->setText(all ? tr("Check All") : tr("Uncheck All"));
}

void TOptionsPanel::ShowOptions(const FormatOptions& options) {
  for (const FormatOptionInfo& info : FormatOptionTable()) {
    const QString name = QLatin1String(info.Name);
    switch (info.Type) {
      case FormatOptionInfo::Boolean:
        if (name == QLatin1String("KeepComments"))
          chRemComments->setChecked(info.Get(options) == 0);
        else if (auto* box = findChild<QCheckBox*>(QStringLiteral("ch") + name))
          box->setChecked(info.Get(options) != 0);
        break;
      case FormatOptionInfo::Character:
        (options.IndentCharacter == '\t' ? rbTab : rbSpace)->setChecked(true);
        break;
      case FormatOptionInfo::Integer: {
        const int value = info.Get(options);
        if (name == QLatin1String("BlankLineCount")) seBlankLines->setValue(value);
        else if (name == QLatin1String("IndCharCnt")) seIndCharCnt->setValue(value);
        else if (name == QLatin1String("BlockIndent")) seSingleLineLimit->setValue(value);
        for (const RadioGroup& g : groups_)
          if (std::strcmp(g.Option, info.Name) == 0)
            if (QAbstractButton* button = g.Group->button(value)) button->setChecked(true);
        break;
      }
    }
  }
}

void TOptionsPanel::CopyInto(FormatOptions& options) const {
  for (const FormatOptionInfo& info : FormatOptionTable()) {
    const QString name = QLatin1String(info.Name);
    switch (info.Type) {
      case FormatOptionInfo::Boolean:
        if (name == QLatin1String("KeepComments"))
          info.Set(options, !chRemComments->isChecked());
        else if (auto* box = findChild<QCheckBox*>(QStringLiteral("ch") + name))
          info.Set(options, box->isChecked());
        break;
      case FormatOptionInfo::Character:
        options.IndentCharacter = rbTab->isChecked() ? '\t' : ' ';
        break;
      case FormatOptionInfo::Integer:
        if (name == QLatin1String("BlankLineCount")) info.Set(options, seBlankLines->value());
        else if (name == QLatin1String("IndCharCnt")) info.Set(options, seIndCharCnt->value());
        else if (name == QLatin1String("BlockIndent")) info.Set(options, seSingleLineLimit->value());
        for (const RadioGroup& g : groups_)
          if (std::strcmp(g.Option, info.Name) == 0 && g.Group->checkedId() != -1)
            info.Set(options, g.Group->checkedId());
        break;
    }
  }
}

QString TOptionsPanel::Browsers() const { return cbxBrowsers->currentData().toString(); }

void TOptionsPanel::SetBrowsers(const QString& target) {
  const int i = cbxBrowsers->findData(target.trimmed().toLower());
  cbxBrowsers->setCurrentIndex(i < 0 ? 0 : i);
}

int TOptionsPanel::PageIndex() const { return Pages->currentIndex(); }
void TOptionsPanel::SetPageIndex(int index) {
  if (index >= 0 && index < Pages->count()) Pages->setCurrentIndex(index);
}

}  // namespace stylora
