#include "frmCssValidator.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "definitions/folders.h"

namespace stylora {

TfmCssValidator::TfmCssValidator(const QString& defs_folder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfmCssValidator"));
  setWindowTitle(tr("CSS Check"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  cbxSpec = new QComboBox;
  cbxSpec->setObjectName(QStringLiteral("cbxSpec"));
  cbxSpec->setEditable(false);
  cbxSpec->setMinimumWidth(260);
  for (const std::string& name : ReadSpecList(defs_folder.toStdString())) {
    cbxSpec->addItem(QString::fromStdString(name));
  }
  cbxSpec->setCurrentIndex(-1);

  auto* label = new QLabel(tr("&Select CSS Specification:"));
  label->setBuddy(cbxSpec);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(cbxSpec);
  layout->addSpacing(8);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfmCssValidator::SelectSpec(const QString& spec) {
  cbxSpec->setCurrentIndex(cbxSpec->findText(spec, Qt::MatchFixedString));
}

QString TfmCssValidator::SpecText() const { return cbxSpec->currentText(); }

}  // namespace stylora
