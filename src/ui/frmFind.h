// The Find dialog: the text to search for, the direction and the case,
// whole-word and wrap options; opened for Replace, it shows the text to put
// in and its two buttons as well. It stays open beside the main window,
// which does the searching and replacing (TZuriveDuvoR::FindNext); "Cancel"
// ends it, the title bar only hides it.
#pragma once

#include <QtWidgets/QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace stylora {

class TZuriveDuvoR;

class TfmFind : public QDialog {
  Q_OBJECT
 public:
  explicit TfmFind(TZuriveDuvoR& owner);

  QLabel* lbSearchFor;
  QLineEdit* edFind;
  QRadioButton* rbFindUp;
  QRadioButton* rbFindDown;
  QCheckBox* chFindCase;
  // Only matches with no letter, digit, "_" or "-" beside them.
  QCheckBox* chWholeWord;
  // From the other end of the text when a search reaches its end; off, a
  // search that reaches it says so.
  QCheckBox* chWrapAround;
  QPushButton* btnFind;
  QPushButton* btnCancel;
  // Shown for Replace only.
  QLabel* lbReplaceWith;
  QLineEdit* edReplace;
  QPushButton* btnReplace;
  QPushButton* btnReplaceAll;

  // Find alone, or Find and Replace: the title and the controls shown.
  void SetReplacing(bool replacing);
  bool Replacing() const { return replacing_; }

  // What edFind receives when the dialog becomes visible.
  QString TextToShow;

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void edFindChange();
  void btnFindClick();
  void btnCancelClick();
  bool FormShortCut(QKeyEvent* event);

  TZuriveDuvoR& owner_;
  bool replacing_ = false;
};

}  // namespace stylora
