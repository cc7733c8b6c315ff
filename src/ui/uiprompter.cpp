#include "uiprompter.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace stylora {

QString ApplicationTitle() { return QStringLiteral("Stylora"); }

QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList result;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList masks = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& m : masks)
      if (m == QLatin1String("*.*")) m = QStringLiteral("*");
    QString description = parts[i];
    // The description usually repeats its masks in brackets; Qt shows the
    // masks itself, so the bracketed part is replaced, not doubled.
    description.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")));
    result << description + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return result;
}

void QtPrompter::ShowMessage(const std::string& text, MessageIcon icon) {
  const QString message = QString::fromStdString(text);
  switch (icon) {
    case MessageIcon::Information:
      QMessageBox::information(Parent, ApplicationTitle(), message);
      break;
    case MessageIcon::Warning:
      QMessageBox::warning(Parent, ApplicationTitle(), message);
      break;
    case MessageIcon::Error:
      QMessageBox::critical(Parent, ApplicationTitle(), message);
      break;
  }
}

Answer QtPrompter::AskYesNoCancel(const QString& text) {
  const auto button = QMessageBox::warning(Parent, ApplicationTitle(), text,
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (button == QMessageBox::Yes) return Answer::Yes;
  if (button == QMessageBox::No) return Answer::No;
  return Answer::Cancel;
}

namespace {

// The suffix of a Qt name filter's first mask ("Style Sheets (*.css)" gives
// "css"); empty for "*"; `fallback` when the mask names no single suffix.
QString SuffixOfFilter(const QString& filter, const QString& fallback) {
  static const QRegularExpression kFirstMask(QStringLiteral("\\(([^ )]*)"));
  const QString mask = kFirstMask.match(filter).captured(1);
  if (mask == QLatin1String("*")) return {};
  static const QRegularExpression kSuffix(QStringLiteral("^\\*\\.([A-Za-z0-9]+)$"));
  const QRegularExpressionMatch m = kSuffix.match(mask);
  return m.hasMatch() ? m.captured(1).toLower() : fallback;
}

}  // namespace

void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
  dialog.setWindowTitle(request.Title);
  const QStringList filters = QtNameFilters(request.Filter);
  dialog.setNameFilters(filters);
  if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
    dialog.selectNameFilter(filters[request.FilterIndex - 1]);
  const QString fallback = request.DefaultSuffix.toLower();
  dialog.setDefaultSuffix(SuffixOfFilter(dialog.selectedNameFilter(), fallback));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, fallback](const QString& filter) {
    dialog.setDefaultSuffix(SuffixOfFilter(filter, fallback));
  });
  if (!request.Directory.isEmpty()) dialog.setDirectory(request.Directory);
}

QString QtPrompter::OpenFileName(const FileDialogRequest& request) {
  QFileDialog dialog(Parent);
  PrepareFileDialog(dialog, request);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

QString QtPrompter::SaveFileName(const FileDialogRequest& request) {
  QFileDialog dialog(Parent);
  PrepareFileDialog(dialog, request);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!request.ProposedName.isEmpty()) dialog.selectFile(request.ProposedName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

bool QtPrompter::Confirm(const QString& text, const QString& accept) {
  QMessageBox box(QMessageBox::Warning, ApplicationTitle(), text, QMessageBox::NoButton, Parent);
  QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(yes);
  box.exec();
  return box.clickedButton() == yes;
}

bool QtPrompter::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void OpenInBrowser(UiPrompter& prompter, const QUrl& url) {
  if (prompter.OpenUrl(url)) return;
  const QString where = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
  prompter.ShowMessage(QStringLiteral("No web browser could be started to show %1.").arg(where).toStdString(),
                       MessageIcon::Warning);
}

int QtPrompter::RunDialog(QDialog& dialog) { return dialog.exec(); }

}  // namespace stylora
