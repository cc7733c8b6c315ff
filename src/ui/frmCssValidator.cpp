#include "frmCssValidator.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <cstdlib>

#include "checker/current/baseline.h"
#include "checker/validcss.h"
#include "definitions/folders.h"

namespace stylora {

namespace {
// The year the Baseline data's oldest features became newly available.
constexpr int kFirstBaselineYear = 2015;
}  // namespace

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

  // Years from the table's own data year down to the first Baseline year.
  cbxBaseline = new QComboBox;
  cbxBaseline->setObjectName(QStringLiteral("cbxBaseline"));
  cbxBaseline->addItem(tr("Widely available"), QStringLiteral("widely"));
  cbxBaseline->addItem(tr("Newly available"), QStringLiteral("newly"));
  current::BaselineTable table;
  table.Load(defs_folder.toStdString() + kBaselineFileName);
  const int newest = table.DataDate().size() >= 4 ? std::atoi(table.DataDate().substr(0, 4).c_str()) : 0;
  for (int year = newest; year >= kFirstBaselineYear; --year) {
    cbxBaseline->addItem(tr("Baseline %1 or before").arg(year), QString::number(year));
  }
  cbxBaseline->addItem(tr("Off"), QStringLiteral("off"));
  auto* baselineLabel = new QLabel(tr("&Browser support (CSS Current):"));
  baselineLabel->setBuddy(cbxBaseline);
  auto enable = [this, baselineLabel] {
    const bool current = cbxSpec->currentText() == QLatin1String(kCurrentLevelName);
    cbxBaseline->setEnabled(current);
    baselineLabel->setEnabled(current);
  };
  connect(cbxSpec, &QComboBox::currentIndexChanged, this, enable);
  enable();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(cbxSpec);
  layout->addSpacing(4);
  layout->addWidget(baselineLabel);
  layout->addWidget(cbxBaseline);
  layout->addSpacing(8);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfmCssValidator::SelectSpec(const QString& spec) {
  cbxSpec->setCurrentIndex(cbxSpec->findText(spec, Qt::MatchFixedString));
}

QString TfmCssValidator::SpecText() const { return cbxSpec->currentText(); }

void TfmCssValidator::SelectBaseline(const QString& target) {
  const int i = cbxBaseline->findData(target.trimmed().toLower());
  cbxBaseline->setCurrentIndex(i >= 0 ? i : 0);
}

QString TfmCssValidator::BaselineText() const { return cbxBaseline->currentData().toString(); }

}  // namespace stylora
