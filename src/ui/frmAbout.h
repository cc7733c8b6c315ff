// The About dialog: title, version, credits and three links to the maker's
// site (or to the shipped help page while that site is unset).
#pragma once

#include <QtWidgets/QDialog>

#include "settings.h"

class QLabel;
class QPushButton;

namespace stylora {

class UiPrompter;

class TfmAbout : public QDialog {
  Q_OBJECT
 public:
  TfmAbout(const SiteAddresses& sites, const QUrl& help_page, UiPrompter& prompter, QWidget* parent = nullptr);

  QLabel* lblHome;
  QLabel* lblSupport;
  QLabel* lblForum;
  QPushButton* btnOK;
};

}  // namespace stylora
