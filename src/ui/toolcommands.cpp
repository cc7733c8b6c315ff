// Check CSS, Re-Format and Compress: the Input goes to the checker or the
// formatting engine, the results to the results list or the Output.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>

#include "frmCssValidator.h"
#include "mainwindow.h"
#include "messages.h"
#include "optionspanel.h"
#include "text/encoding.h"
#include "text/lines.h"

namespace stylora {

namespace {

// Images of the results list, in the order of the message kinds' icons.
enum { kImageInformation = 0, kImageWarning = 1, kImageError = 2 };
constexpr int kImageRole = Qt::UserRole;
constexpr int kPlaceRole = Qt::UserRole + 1;

// The busy cursor for as long as a command runs.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

QIcon ImageIcon(int image) {
  const QStyle* style = QApplication::style();
  switch (image) {
    case kImageWarning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case kImageError: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    default: return style->standardIcon(QStyle::SP_MessageBoxInformation);
  }
}

}  // namespace

void TZuriveDuvoR::SetEditorFocus() { GetEditor()->setFocus(); }

void TZuriveDuvoR::SetCaret(QsciScintilla* editor, int line, int column) {
  if (line < 0 || column < 0) return;
  line = std::min(line, std::max(editor->lines() - 1, 0));
  // The editor counts in bytes of UTF-8; the column counts characters.
  const QString text = editor->text(line);
  int units = 0;
  for (int chars = 0; chars < column && units < text.size(); ++chars) {
    units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
  }
  QString prefix = text.left(units);
  while (prefix.endsWith(QLatin1Char('\n')) || prefix.endsWith(QLatin1Char('\r'))) prefix.chop(1);
  const long start = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(start + prefix.toUtf8().size()));
}

void TZuriveDuvoR::CmdValidateExecute() {
  if (!EditorSource->isEnabled()) {
    prompter_.ShowMessage(msg::kNoFileOpened, MessageIcon::Information);
    return;
  }
  if (editorTabs->currentIndex() == kOutputPage) {
    prompter_.ShowMessage(msg::kCheckOnlyInput, MessageIcon::Information);
    SetPage(kInputPage);
    return;
  }
  CheckResults.clear();
  const QString defs = program_folder_ + QStringLiteral("cssdefs/");
  TfmCssValidator chooser(defs, this);
  chooser.SelectSpec(Stored.CssSpec);
  if (prompter_.RunDialog(chooser) != QDialog::Accepted) return;
  Stored.CssSpec = chooser.SpecText();

  lvOutput->clear();
  resultsDock->show();
  const std::string text = WideToUtf8(DocumentText(kInputPage).toStdU16String());
  bool no_content = false;
  {
    BusyCursor busy;
    CssCheck check = ValidateCss(text, Stored.CssSpec.toStdString(), DocType == dtHTML, defs.toStdString());
    CheckResults = std::move(check.Results);
    no_content = check.NoContent;
  }
  if (no_content) {
    prompter_.ShowMessage(msg::kNoStyleBlocks, MessageIcon::Information);
    return;
  }
  if (CheckResults.empty()) return;

  lvOutput->setHeaderLabels({tr("Selector"), tr("Message")});
  lvOutput->setColumnWidth(0, 120);
  lvOutput->setColumnWidth(1, std::max(lvOutput->width() - 120, 0));
  lvOutput->header()->setVisible(true);
  lvOutput->setUpdatesEnabled(false);
  const LineIndex lines(text);
  QList<QTreeWidgetItem*> items;
  for (auto r = CheckResults.rbegin(); r != CheckResults.rend(); ++r) {
    for (const TVldtnMsg& m : r->Messages) {
      auto* item = new QTreeWidgetItem;
      // A selector written over several lines is shown on one.
      QString selector = QString::fromStdString(r->Selector);
      selector.replace(QRegularExpression(QStringLiteral("[\r\n\t]+")), QStringLiteral(" "));
      item->setText(0, QStringLiteral("  ") + selector);
      item->setText(1, QString::fromStdString(m.Text).trimmed());
      const int image = m.Kind == vkWarning ? kImageWarning : m.Kind == vkError ? kImageError : kImageInformation;
      item->setData(0, kImageRole, image);
      item->setIcon(0, ImageIcon(image));
      if (m.Pos > 0) {
        const LineIndex::Place place = lines.At(m.Pos);
        item->setData(0, kPlaceRole, QStringLiteral("%1;%2").arg(place.line).arg(place.column));
      }
      items << item;
    }
  }
  lvOutput->addTopLevelItems(items);
  lvOutput->setUpdatesEnabled(true);
  EditorSource->setFocus();
}

void TZuriveDuvoR::lvOutputDblClick() {
  const QTreeWidgetItem* item = lvOutput->currentItem();
  if (!item || !item->isSelected()) return;
  const int image = item->data(0, kImageRole).toInt();
  if (image != kImageWarning && image != kImageError) {
    const QString caption = item->text(0).trimmed();
    prompter_.ShowMessage((caption.isEmpty() ? QString::fromLatin1(msg::kNoSyntaxErrors) : caption).toStdString(),
                          MessageIcon::Information);
    return;
  }
  const QStringList place = item->data(0, kPlaceRole).toString().split(QLatin1Char(';'));
  if (place.size() != 2) return;
  SetCaret(GetEditor(), place[0].toInt() - 1, place[1].toInt() - 1);
  SetEditorFocus();
}

void TZuriveDuvoR::ApplyFormatOptions() {
  writeSettings();
  SaveUserSettings();
  Bridge.Options = Stored.Options;
}

void TZuriveDuvoR::CmdFormatExecute() {
  Bridge.CompressMode = false;
  btnBeautifyClick();
}

void TZuriveDuvoR::cmdCompressExecute() {
  Bridge.CompressMode = true;
  btnBeautifyClick();
}

void TZuriveDuvoR::btnBeautifyClick() {
  if (!EditorSource->isEnabled()) {
    prompter_.ShowMessage(msg::kNoFileOpened, MessageIcon::Information);
    return;
  }
  writeSettings();
  {
    BusyCursor busy;
    const QString input = DocumentText(kInputPage);
    const std::string text = WideToUtf8(input.toStdU16String());  // stray bytes go back as they were
    const std::string ext = GetFileExtension().toLower().toStdString();
    ApplyFormatOptions();
    Bridge.SpecName = "CSS General";
    Bridge.ProgramFolder = program_folder_.toStdString();
    Bridge.DefsFolder = "cssdefs/";
    const FormatResult formatted = Bridge.FormatCssText(text, ext);
    if (formatted.Ok) {
      const bool changed = DocumentText(kOutputPage) != input;
      EditorResult->beginUndoAction();
      EditorResult->SendScintilla(QsciScintillaBase::SCI_SETTEXT, formatted.Text.c_str());
      EditorResult->endUndoAction();
      SetPage(kOutputPage);
      if (OutputFileName.isEmpty() && !EditorResult->isEnabled()) {
        OutputUntitledNo = std::max(InputUntitledNo, OutputUntitledNo) + 1;
      }
      EditorResult->setEnabled(true);
      EditorResult->setModified(changed);
      SetStatusModified(kOutputPage, changed);
    } else {
      SetCaret(EditorSource, formatted.Pos.Y, formatted.Pos.X);
      prompter_.ShowMessage(std::string(msg::kOperationFailed) + "\r\n\r\n" + formatted.Message,
                            MessageIcon::Warning);
      SetPage(kInputPage);
      EditorSource->setFocus();
    }
  }
  ManageStatus();
  ManageActns();
}

}  // namespace stylora
