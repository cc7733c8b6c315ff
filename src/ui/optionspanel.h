// The options panel "CSS Formatting Options": five pages of controls, each
// carrying one formatting option, with the panel's small rules (the two
// white-space boxes exclude each other; "Check All" follows the fourteen
// shorthand boxes). The panel is filled once from the stored options and is
// the master from then on.
#pragma once

#include <QtWidgets/QWidget>

#include <array>

#include "format/formatCssAPI.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace stylora {

class TOptionsPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TOptionsPanel(QWidget* parent = nullptr);

  // Controls from the options; codes outside a group's list change nothing.
  void ShowOptions(const FormatOptions& options);
  // The options from the controls; a radio group with no choice keeps the
  // option's previous code.
  void CopyInto(FormatOptions& options) const;
  int PageIndex() const;
  void SetPageIndex(int index);
  // The browsers Compress aims at: "all", "widely", "newly" or a year; a
  // value the list lacks shows as All.
  QString Browsers() const;
  void SetBrowsers(const QString& target);

  // The address the shorthand note links to.
  void SetShorthandLink(const QString& url);

  QTabWidget* Pages = nullptr;
  QRadioButton *rbMultipleLines, *rbSingleLine, *rbSingleLineIfShorter;
  // The longest rule written on one line; the option is named BlockIndent.
  QSpinBox *seSingleLineLimit, *seBlankLines, *seIndCharCnt;
  QCheckBox* chCombineRules;
  QRadioButton *rbSOrderUnchanged, *rbSOrderByType, *rbSOrderByName;
  QRadioButton *rbSCaseUnchanged, *rbSCaseUpper, *rbSCaseLower;
  QRadioButton *rbPCaseUnchanged, *rbPCaseUpper, *rbPCaseLower;
  QRadioButton *rbPOrderUnchanged, *rbPOrderAsc;
  QCheckBox* chRemDupProperty;
  QCheckBox *chShortFont, *chShortBackground, *chShortMargin, *chShortPadding, *chShortBorder, *chShortBorderTop,
      *chShortBorderRight, *chShortBorderBottom, *chShortBorderLeft, *chShortBorderColor, *chShortBorderWidth,
      *chShortBorderStyle, *chShortList, *chShortOutline;
  QPushButton* btnCheckAll;
  QCheckBox* chMinimizeShort;
  QRadioButton *rbColorUnchanged, *rbColorHexa, *rbColorRGBNum, *rbColorRGBPerc, *rbColorNamed, *rbColorHexaShort;
  QRadioButton *rbSpace, *rbTab;
  QCheckBox *chKeepWs, *chRemWs, *chRemComments, *chRemExtraSemi, *chRemBlankLines;
  QComboBox* cbxBrowsers;
  QLabel* lblShorthandNote;

 signals:
  // A link of the panel's notes was clicked.
  void linkActivated(const QString& link);

 private:
  struct RadioGroup {
    const char* Option;
    QButtonGroup* Group;
  };
  std::array<QCheckBox*, 14> Shorthands() const;
  void UpdateCheckAllCaption();
  void CheckAllClick();

  std::array<RadioGroup, 6> groups_{};
};

}  // namespace stylora
