#include "frmCssValidator.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "text/textfiles.h"

namespace stylora {

TfmCssValidator::TfmCssValidator(const QString& defs_folder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfmCssValidator"));
  setWindowTitle(tr("CSS Check"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  cbxSpec = new QComboBox;
  cbxSpec->setObjectName(QStringLiteral("cbxSpec"));
  cbxSpec->setEditable(false);
  cbxSpec->setMinimumWidth(260);
  const QString list = QString::fromUtf8(TryReadFileText((defs_folder + QStringLiteral("css.dat")).toStdString()));
  for (QString line : list.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    if (!line.trimmed().isEmpty()) cbxSpec->addItem(line);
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
