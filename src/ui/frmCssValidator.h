// The chooser of the CSS level a check runs against ("CSS Check"): a list of
// the levels named in css.dat of the definition folder, under it the Baseline
// target of the current level (which browser support to warn about), OK and
// Cancel.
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

  // Selects the target stored as "widely", "newly", a year or "off"; one the
  // list lacks selects the default, widely available.
  void SelectBaseline(const QString& target);
  QString BaselineText() const;

  QComboBox* cbxSpec;
  QComboBox* cbxBaseline;  // enabled while the current level is chosen
};

}  // namespace stylora
