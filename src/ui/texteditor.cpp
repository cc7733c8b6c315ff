#include "texteditor.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAccessibleWidget>

#include <algorithm>
#include <vector>

namespace stylora {

namespace {

std::vector<TTextEditor*>& Editors() {
  static std::vector<TTextEditor*> editors;
  return editors;
}

QAccessibleInterface* PlainWhileInactive(const QString& class_name, QObject* object) {
  if (QAccessible::isActive() || class_name != QLatin1String(TTextEditor::staticMetaObject.className()))
    return nullptr;  // QScintilla's own factory answers for its base class
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

// When an assistive technology starts listening, the plain interfaces made
// before go, so that the next query makes QScintilla's.
class ActivationWatch : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    if (!active) return;
    for (TTextEditor* editor : Editors())
      if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(editor))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
  }
};

void InstallPlainAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The factory is asked by the most derived class name first, before
  // QScintilla's, whatever the order of installation.
  QAccessible::installFactory(PlainWhileInactive);
  static ActivationWatch watch;
  QAccessible::installActivationObserver(&watch);
}

// `text` with every CR LF and lone CR as LF.
QByteArray WithLfBreaks(QByteArray text) {
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  return text;
}

}  // namespace

TTextEditor::TTextEditor(QWidget* parent) : QsciScintilla(parent) {
  InstallPlainAccessibility();
  Editors().push_back(this);
  // A notification passes when any of its flags is in the mask, and the ones
  // after a change carry the flags of who made it: so only these.
  SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CHANGEFOLD);
  change_done_.setSingleShot(true);
  change_done_.setInterval(0);
  connect(&change_done_, &QTimer::timeout, this, &TTextEditor::ChangeDone);
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this, [this](int, int type) {
    if ((type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) == 0) return;
    if (!changing_) lines_ = lines();
    changing_ = true;
    change_done_.start();
  });
  connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &TTextEditor::ChangeDone);
}

void TTextEditor::ChangeDone() {
  if (!changing_) return;
  changing_ = false;
  change_done_.stop();
  emit textChanged();
  const int now = lines();
  if (now == lines_) return;
  lines_ = now;
  emit linesChanged();
}

TTextEditor::~TTextEditor() { Editors().erase(std::find(Editors().begin(), Editors().end(), this)); }

void TTextEditor::keyPressEvent(QKeyEvent* event) {
  const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                     (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (!enter) {
    QsciScintilla::keyPressEvent(event);
    return;
  }
  SendScintilla(SCI_BEGINUNDOACTION);
  QsciScintilla::keyPressEvent(event);
  SendScintilla(SCI_ENDUNDOACTION);
}

QMimeData* TTextEditor::toMimeData(const QByteArray& text, bool rectangular) const {
  return QsciScintilla::toMimeData(WithLfBreaks(text), rectangular);
}

}  // namespace stylora
