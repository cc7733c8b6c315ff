// Check CSS, Re-Format and Compress: the Input goes to the checker or the
// formatting engine, the results to the results list or the Output.
#include <Qsci/qsciscintilla.h>


#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeView>

#include "checker/current/baseline.h"
#include "cssformat.h"
#include "definitions/folders.h"
#include "frmCssValidator.h"
#include "mainwindow.h"
#include "messages.h"
#include "optionspanel.h"
#include "text/encoding.h"
#include "text/lines.h"
#include "texteditor.h"

namespace stylora {

namespace {

// The busy cursor for as long as a command runs.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

void TZuriveDuvoR::SetEditorFocus() { GetEditor()->setFocus(); }

void TZuriveDuvoR::SetCaret(QsciScintilla* editor, int line, int column) {
  if (line < 0 || column < 0) return;
  if (const TTextEditor* text = TTextEditor::Of(editor); text->HasDisplayBreaks()) {
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, text->PositionOf(line, column));
    return;
  }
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
  CheckResults.reset();
  const QString defs = program_folder_ + QStringLiteral("cssdefs/");
  TfmCssValidator chooser(defs, this);
  chooser.SelectSpec(Stored.CssSpec);
  chooser.SelectBaseline(Stored.CssBaseline);
  if (prompter_.RunDialog(chooser) != QDialog::Accepted) return;
  Stored.CssSpec = chooser.SpecText();
  Stored.CssBaseline = chooser.BaselineText();
  BaselineTarget baseline;
  ParseBaselineTarget(Stored.CssBaseline.toStdString(), baseline);
  if (Stored.CssSpec != QLatin1String(kCurrentLevelName)) baseline.kind = BaselineTarget::Off;
  // Checked against no definitions, every property would be reported.
  std::string damaged = DamagedDefinitionFile(defs.toStdString(), Stored.CssSpec.toStdString());
  if (damaged.empty() && baseline.kind != BaselineTarget::Off) {
    damaged = DamagedDefinitionFile(defs.toStdString(), kBaselineTableName);
  }
  if (!damaged.empty()) {
    prompter_.ShowMessage("The definitions of \"" + Stored.CssSpec.toStdString() + "\" could not be read from " +
                              damaged + ".",
                          MessageIcon::Error);
    return;
  }

  resultsDock->show();
  std::string text = DocumentBytes(kInputPage);
  CssCheck check;
  {
    BusyCursor busy;
    check = ValidateCss(text, Stored.CssSpec.toStdString(), DocType == dtHTML, defs.toStdString(), baseline);
  }
  if (check.NoContent) {
    prompter_.ShowMessage(msg::kNoStyleBlocks, MessageIcon::Information);
    return;
  }
  if (check.Results.empty()) return;

  CheckResults = std::make_shared<const TCSSVldtnRslts>(std::move(check.Results));
  ResultsList->SetResults(CheckResults, std::move(text));
  // A new check is shown in the order of the sheet's lines, whatever the
  // user sorted the last one by; the Line heading shows its arrow.
  lvOutput->sortByColumn(TResultsModel::LineColumn, Qt::AscendingOrder);
  ShowResultCount();
  lvOutput->setColumnWidth(TResultsModel::SelectorColumn, 120);
  EditorSource->setFocus();
}

void TZuriveDuvoR::ClearCheckResults() {
  CheckResults.reset();
  ResultsList->Clear();
  ShowResultCount();
}

void TZuriveDuvoR::ShowResultCount() {
  QString caption = tr("Syntax Check Results");
  if (ResultsList->rowCount() > 0) {
    const auto count = [](int n, const QString& one, const QString& more) {
      return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : more);
    };
    caption += QStringLiteral(" (") + count(ResultsList->Errors(), tr("error"), tr("errors")) + QStringLiteral(", ") +
               count(ResultsList->Warnings(), tr("warning"), tr("warnings")) + QLatin1Char(')');
  }
  resultsDock->setWindowTitle(caption);
}

void TZuriveDuvoR::lvOutputDblClick() {
  const QModelIndex current = lvOutput->currentIndex();
  if (!current.isValid() || !lvOutput->selectionModel()->isRowSelected(current.row(), QModelIndex())) return;
  const QModelIndex first = current.siblingAtColumn(TResultsModel::SelectorColumn);
  const int image = first.data(TResultsModel::kImageRole).toInt();
  if (image != TResultsModel::kImageWarning && image != TResultsModel::kImageError) {
    const QString caption = first.data(Qt::DisplayRole).toString().trimmed();
    prompter_.ShowMessage((caption.isEmpty() ? QString::fromLatin1(msg::kNoSyntaxErrors) : caption).toStdString(),
                          MessageIcon::Information);
    return;
  }
  const QStringList place = first.data(TResultsModel::kPlaceRole).toString().split(QLatin1Char(';'));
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
    const std::string text = DocumentBytes(kInputPage);
    const std::string ext = GetFileExtension().toLower().toStdString();
    ApplyFormatOptions();
    // The engine reads the browsers to compress for from its environment;
    // Re-Format writes for every browser.
    if (Bridge.CompressMode) {
      qputenv(CSSFORMAT_TARGET_VARIABLE, Stored.CompressBrowsers.toLatin1());
    } else {
      qunsetenv(CSSFORMAT_TARGET_VARIABLE);
    }
    Bridge.SpecName = "CSS General";
    Bridge.ProgramFolder = program_folder_.toStdString();
    Bridge.DefsFolder = "cssdefs/";
    const FormatResult formatted = Bridge.FormatCssText(text, ext);
    const bool shown = !formatted.Ok || !OutputTooLarge(text.size(), formatted.Text.size()) ||
                       prompter_.Confirm(QString::fromLatin1(msg::kOutputTooLarge)
                                             .arg(formatted.Text.size() >> 20)
                                             .arg(kOutputFactor)
                                             .arg(kOutputAllowance >> 20),
                                         tr("Show"));
    if (!shown) {
      // The Output keeps what it had.
    } else if (formatted.Ok) {
      const bool changed = DocumentBytes(kOutputPage) != text;
      EditorResult->beginUndoAction();
      TTextEditor::Of(EditorResult)->SetDocumentBytes(formatted.Text);
      // The new text from its start, whatever the old one was scrolled to.
      // Nothing here may ask for the caret's place on the screen: Scintilla
      // would measure the first line before it is coloured, and a minified
      // sheet's one line uncoloured is measured slowly, in long pieces.
      EditorResult->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
      EditorResult->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, 0UL);
      EditorResult->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 0UL);
      EditorResult->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0UL);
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
      // The engine's message, then why the system refused (never where the
      // temporary copy lay) and which file of the installation is missing.
      std::string message = std::string(msg::kOperationFailed) + "\r\n\r\n" + formatted.Message;
      if (!formatted.Cause.empty()) message += " (" + formatted.Cause + ")";
      if (const std::string missing = Bridge.MissingPart(); !missing.empty()) {
        message += "\r\n\r\nMissing or damaged: " + missing;
      }
      prompter_.ShowMessage(message, MessageIcon::Warning);
      SetPage(kInputPage);
      EditorSource->setFocus();
    }
  }
  ManageStatus();
  ManageActns();
}

}  // namespace stylora
