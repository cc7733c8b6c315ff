// The information dialog shown at some closings: one 640 x 480 picture
// advertising the maker's full CSS editor, with four invisible click areas.
#pragma once

#include <QtCore/QUrl>
#include <QtWidgets/QDialog>
#include <QtGui/QPixmap>

#include <vector>

class QAbstractButton;

namespace stylora {

class UiPrompter;

class TfmAdvert : public QDialog {
  Q_OBJECT
 public:
  // `referral` is the page a click on an advertising area opens.
  TfmAdvert(const QUrl& referral, UiPrompter& prompter, QWidget* parent = nullptr);

  // The click areas in the picture's order of description.
  std::vector<QAbstractButton*> Areas;
  const QPixmap& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};

// The advertisement, drawn for this program.
QPixmap DrawAdvertPicture();

}  // namespace stylora
