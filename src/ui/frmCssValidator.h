// The chooser of the CSS level a check runs against ("CSS Check"): a list of
// the levels named in css.dat of the definition folder, OK and Cancel.
#pragma once

#include <QtWidgets/QDialog>

class QComboBox;

namespace stylora {

class TfmCssValidator : public QDialog {
  Q_OBJECT

 public:
  // Fills the list from `defs_folder` + "css.dat", one level per line; a
  // missing file leaves it empty.
  explicit TfmCssValidator(const QString& defs_folder, QWidget* parent = nullptr);

  // Selects the level named `spec` (any case), or none.
  void SelectSpec(const QString& spec);
  QString SpecText() const;

  QComboBox* cbxSpec;
};

}  // namespace stylora
