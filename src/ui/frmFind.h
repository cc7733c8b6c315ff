// The Find dialog: the text to search for, the direction and the case
// option. It stays open beside the main window, which does the searching
// (TZuriveDuvoR::FindNext); "Cancel" ends it, the title bar only hides it.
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
  // From the other end of the text when a search reaches its end; off, a
  // search that reaches it says so.
  QCheckBox* chWrapAround;
  QPushButton* btnFind;
  QPushButton* btnCancel;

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
};

}  // namespace stylora
