#include "frmFind.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include "mainwindow.h"

namespace stylora {

TfmFind::TfmFind(TZuriveDuvoR& owner)
    : QDialog(&owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint), owner_(owner) {
  setObjectName(QStringLiteral("fmFind"));
  setModal(false);

  lbSearchFor = new QLabel(tr("Search for:"));
  edFind = new QLineEdit;
  edFind->setObjectName(QStringLiteral("edFind"));
  lbSearchFor->setBuddy(edFind);
  auto* direction = new QGroupBox(tr("Direction"));
  rbFindUp = new QRadioButton(tr("Up"));
  rbFindUp->setObjectName(QStringLiteral("rbFindUp"));
  rbFindDown = new QRadioButton(tr("Down"));
  rbFindDown->setObjectName(QStringLiteral("rbFindDown"));
  rbFindDown->setChecked(true);
  auto* directionLayout = new QHBoxLayout(direction);
  directionLayout->addWidget(rbFindUp);
  directionLayout->addWidget(rbFindDown);
  chFindCase = new QCheckBox(tr("Case sensitive"));
  chFindCase->setObjectName(QStringLiteral("chFindCase"));
  chWholeWord = new QCheckBox(tr("Whole w&ord"));
  chWholeWord->setObjectName(QStringLiteral("chWholeWord"));
  chWrapAround = new QCheckBox(tr("&Wrap around"));
  chWrapAround->setObjectName(QStringLiteral("chWrapAround"));
  btnFind = new QPushButton(tr("Find next"));
  btnFind->setObjectName(QStringLiteral("btnFind"));
  btnFind->setDefault(true);
  btnCancel = new QPushButton(tr("Cancel"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  lbReplaceWith = new QLabel(tr("Replace with:"));
  edReplace = new QLineEdit;
  edReplace->setObjectName(QStringLiteral("edReplace"));
  lbReplaceWith->setBuddy(edReplace);
  btnReplace = new QPushButton(tr("&Replace"));
  btnReplace->setObjectName(QStringLiteral("btnReplace"));
  btnReplace->setAutoDefault(false);
  btnReplaceAll = new QPushButton(tr("Replace &All"));
  btnReplaceAll->setObjectName(QStringLiteral("btnReplaceAll"));
  btnReplaceAll->setAutoDefault(false);

  auto* grid = new QGridLayout;
  grid->addWidget(lbSearchFor, 0, 0);
  grid->addWidget(edFind, 0, 1, 1, 2);
  grid->addWidget(lbReplaceWith, 1, 0);
  grid->addWidget(edReplace, 1, 1, 1, 2);
  grid->addWidget(direction, 2, 0, 2, 2);
  grid->addWidget(chFindCase, 4, 0, 1, 2);
  grid->addWidget(chWholeWord, 5, 0, 1, 2);
  grid->addWidget(chWrapAround, 6, 0, 1, 2);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnFind);
  buttons->addWidget(btnReplace);
  buttons->addWidget(btnReplaceAll);
  buttons->addWidget(btnCancel);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addLayout(buttons);
  // A dialog border: the size its controls need, not resizable.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  edFind->setMinimumWidth(200);

  connect(edFind, &QLineEdit::textChanged, this, [this] { edFindChange(); });
  connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(btnReplace, &QPushButton::clicked, this,
          [this] { owner_.FindNext(TZuriveDuvoR::TFindAction::Replace); });
  connect(btnReplaceAll, &QPushButton::clicked, this,
          [this] { owner_.FindNext(TZuriveDuvoR::TFindAction::ReplaceAll); });
  for (QWidget* control : std::initializer_list<QWidget*>{edFind, edReplace, rbFindUp, rbFindDown, chFindCase,
                                                         chWholeWord, chWrapAround, btnFind, btnReplace,
                                                         btnReplaceAll, btnCancel})
    control->installEventFilter(this);
  SetReplacing(false);
  edFindChange();
}

void TfmFind::SetReplacing(bool replacing) {
  replacing_ = replacing;
  setWindowTitle(replacing ? tr("Replace") : tr("Find"));
  for (QWidget* control : std::initializer_list<QWidget*>{lbReplaceWith, edReplace, btnReplace, btnReplaceAll})
    control->setVisible(replacing);
}

void TfmFind::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfmFind::FormShow() {
  edFind->setText(TextToShow);
  edFind->selectAll();
  edFind->setFocus();
}

void TfmFind::edFindChange() {
  const bool searchable = !edFind->text().isEmpty();
  for (QPushButton* button : {btnFind, btnReplace, btnReplaceAll}) button->setEnabled(searchable);
}

void TfmFind::btnFindClick() { owner_.FindNext(TZuriveDuvoR::TFindAction::Search); }

void TfmFind::btnCancelClick() { owner_.FindNext(TZuriveDuvoR::TFindAction::Close); }

// Esc is the Cancel button.
void TfmFind::reject() { btnCancelClick(); }

// The title bar's close button only hides the dialog, options and all.
void TfmFind::closeEvent(QCloseEvent* event) { event->accept(); }

bool TfmFind::FormShortCut(QKeyEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return false;
  auto* edit = qobject_cast<QLineEdit*>(focusWidget());
  const int key = event->key();
  if (key != Qt::Key_V && key != Qt::Key_C && key != Qt::Key_Insert && key != Qt::Key_X) return false;
  if (edit != nullptr) {
    if (key == Qt::Key_V)
      edit->paste();
    else if (key == Qt::Key_X)
      edit->cut();
    else
      edit->copy();
  }
  return true;
}

bool TfmFind::eventFilter(QObject* watched, QEvent* event) {
  // The clipboard keys belong to the focused control, never to the main
  // window's commands on the same keys.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    if ((key->modifiers() & Qt::ControlModifier) &&
        (k == Qt::Key_V || k == Qt::Key_C || k == Qt::Key_Insert || k == Qt::Key_X)) {
      event->accept();
      return true;
    }
  } else if (event->type() == QEvent::KeyPress) {
    if (FormShortCut(static_cast<QKeyEvent*>(event))) return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace stylora
