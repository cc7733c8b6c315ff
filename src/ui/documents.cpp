// The two documents: opening, new documents from templates, saving under
// their own or a chosen name, the save questions, and the document type.
#include <Qsci/qsciscintilla.h>

#include <cerrno>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QCloseEvent>

#include <algorithm>

#include "mainwindow.h"
#include "messages.h"
#include "text/encoding.h"
#include "text/lines.h"
#include "text/names.h"
#include "text/textfiles.h"
#include "texteditor.h"

namespace stylora {

namespace {

std::string Local(const QString& file_name) { return file_name.toStdString(); }

// The folder part of a path, empty for an empty path.
QString FolderOf(const QString& file_name) {
  return file_name.isEmpty() ? QString() : QFileInfo(file_name).absolutePath();
}

void ClearUndo(QsciScintilla* editor) { editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER); }

}  // namespace

QString TZuriveDuvoR::GetFileExtension() const {
  if (!InputFileName.isEmpty() || NewDocExt.isEmpty()) {
    const QString bare = QFileInfo(InputFileName).fileName();
    const qsizetype dot = bare.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : bare.mid(dot).toUpper();
  }
  return NewDocExt.toUpper();
}

void TZuriveDuvoR::InitDocType() {
  DocType = GetFileExtension().toLower() == QLatin1String(".css") ? dtCSS : dtHTML;
  InitHighlighter();
}

namespace {

// The document's bytes, not the editor's QString: a byte of the file that is
// no UTF-8 stays as it is (and apart in Utf8ToWide) instead of becoming
// U+FFFD. The editors keep CR LF; what was pasted in may still carry other
// breaks. The breaks that are only shown are no part of it.
std::string EditorBytes(QsciScintilla* editor) { return NormalizeLineBreaks(TTextEditor::Of(editor)->DocumentBytes()); }

std::u16string EditorText(QsciScintilla* editor) { return Utf8ToWide(EditorBytes(editor)); }

bool EndsWithBreak(std::u16string_view text) { return text.ends_with(u"\r\n"); }

std::u16string_view View(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// The question before a changed document is closed, naming its file when
// it has one: with both documents changed, the user must know which is asked.
QString ChangedQuestion(const char* question, const QString& file) {
  QString text = QLatin1String(question);
  if (!file.isEmpty()) text += QStringLiteral("\r\n\r\n") + QDir::toNativeSeparators(file);
  return text;
}

// The question before a save would put "?" for characters the document's
// encoding lacks; `at` is the first of them in `text` (CR LF breaks).
QString LossQuestion(const QString& file, std::u16string_view text, size_t at) {
  const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), u'\n') + 1;
  const bool pair = at + 1 < text.size() && text[at] >= 0xD800 && text[at] <= 0xDBFF;
  const QString character = QString::fromStdU16String(std::u16string(text.substr(at, pair ? 2 : 1)));
  return QStringLiteral(
             "%1 is in the Windows-1252 encoding, which has no \"%2\" (line %3) and perhaps other characters "
             "of the text. Saving it in that encoding would write \"?\" in their place.\r\n\r\n"
             "Save the file as UTF-8 instead?")
      .arg(file, character)
      .arg(line);
}

}  // namespace

std::string TZuriveDuvoR::DocumentBytes(int page) const {
  std::string text = EditorBytes(EditorOf(page));
  if (!text.empty() && !text.ends_with("\r\n")) text += "\r\n";
  return text;
}

QString TZuriveDuvoR::DocumentText(int page) const {
  return QString::fromStdU16String(Utf8ToWide(DocumentBytes(page)));
}

std::u16string TZuriveDuvoR::FileText(int page) const {
  std::u16string text = EditorText(EditorOf(page));
  LineBreakStyle style = lbLf;
  bool final_break = true;
  if (page == kInputPage) {
    style = InputLineBreaks;
    final_break = InputFinalBreak;
  } else if (EndsWithBreak(text)) {
    text.resize(text.size() - 2);  // the one final line break is added below
  }
  if (final_break && !text.empty()) text += u"\r\n";
  text += u"\r\n";  // ConvertLineBreaks takes one final line break away
  return ConvertLineBreaks(text, style);
}

void TZuriveDuvoR::ResetInput() {
  OneLineBar->hide();
  EditorSource->setEnabled(false);
  EditorSource->clear();
  EditorSource->setModified(false);
  ClearUndo(EditorSource);
  ColourEditor(EditorSource);
  InputLineBreaks = lbLf;
  InputFinalBreak = true;
  InputFileName.clear();
  DiskStamps[kInputPage] = DiskStamp{};
  SaveAsFileName.clear();
  NewDocExt.clear();
  ClearCheckResults();
}

void TZuriveDuvoR::ResetOutput() {
  EditorResult->setEnabled(false);
  EditorResult->clear();
  EditorResult->setModified(false);
  ClearUndo(EditorResult);
  ColourEditor(EditorResult);
  OutputFileName.clear();
  DiskStamps[kOutputPage] = DiskStamp{};
  SaveAsFileName.clear();
}

bool TZuriveDuvoR::Openfile(const QString& file_name) {
  std::u16string text;
  TextEncoding encoding = encAnsi;
  if (!ReadTextFile(Local(file_name), text, encoding, prompter_)) return false;
  EditorSource->setEnabled(true);
  ColourEditor(EditorSource);
  LoadDoc(file_name, false, encoding, QString::fromStdU16String(text));
  DiskStamps[kInputPage] = StampOf(file_name);
  RememberRecentFile(file_name);
  return true;
}

TZuriveDuvoR::DiskStamp TZuriveDuvoR::StampOf(const QString& file_name) {
  const QFileInfo info(file_name);
  if (!info.exists()) return DiskStamp{};
  return DiskStamp{info.lastModified(), info.size()};
}

void TZuriveDuvoR::LoadDoc(const QString& file_name, bool modified, TextEncoding encoding, const QString& text) {
  // Results of another document would place the caret at random in this one.
  ClearCheckResults();
  InputFileName = file_name;
  DocEncoding = encoding;
  // The file's lines are shown as they are; its line-break style and final
  // line break return when it is saved.
  InputLineBreaks = LineBreakStyleOf(View(text));
  std::u16string normal = NormalizeLineBreaks(View(text));
  InputFinalBreak = EndsWithBreak(normal);
  if (InputFinalBreak) normal.resize(normal.size() - 2);
  // As bytes: a byte of the file that is no UTF-8 is kept as it is.
  TTextEditor::Of(EditorSource)->SetDocumentBytes(WideToUtf8(normal));
  // The loaded text is where undo starts: undoing past it would empty the page.
  ClearUndo(EditorSource);
  EditorSource->setModified(modified);
  SetStatusModified(kInputPage, false);
  InitDocType();
  OneLineBar->setVisible(Stored.OfferFormatOneLine && IsOneLineSheet(normal));
  ManageStatus();
  ManageActns();
}

bool TZuriveDuvoR::CreateNewFile(const QString& extension) {
  if (!CloseOutput()) return false;
  ResetOutput();
  if (!CloseInput()) return false;
  ResetInput();
  NewDocExt = extension;
  // The system's own code page here is UTF-8: a new document holds any
  // character, and its lines end as text files here end them.
  DocEncoding = encUtf8;
  InputLineBreaks = lbLf;
  InputFinalBreak = true;
  EditorSource->setEnabled(true);
  ColourEditor(EditorSource);
  InitDocType();
  SetPage(kInputPage);
  EditorSource->setFocus();
  QFile templ(program_folder_ + QStringLiteral("Templates/template") + extension);
  if (templ.open(QIODevice::ReadOnly)) {
    const QString text = QString::fromUtf8(templ.readAll());
    std::u16string normal = NormalizeLineBreaks(View(text));
    if (EndsWithBreak(normal)) normal.resize(normal.size() - 2);  // saving adds it again
    EditorSource->setText(QString::fromStdU16String(normal));
    ClearUndo(EditorSource);
  }
  EditorSource->setModified(false);
  SetStatusModified(kInputPage, false);
  InputUntitledNo = std::max(InputUntitledNo, OutputUntitledNo) + 1;
  ManageStatus();
  ManageActns();
  return true;
}

void TZuriveDuvoR::CmdOpenExecute() {
  if (!CloseOutput() || !CloseInput()) return;
  FileDialogRequest request;
  request.Title = tr("Open");
  request.Filter = QLatin1String(msg::kOpenFilter);
  request.DefaultSuffix = QStringLiteral("CSS");
  request.Directory = OpenDlgDir;
  const QString chosen = prompter_.OpenFileName(request);
  if (chosen.isEmpty()) return;
  OpenDlgDir = FolderOf(chosen);
  OpenIntoInput(chosen);
}

bool TZuriveDuvoR::OpenIntoInput(const QString& file_name) {
  ResetOutput();
  ResetInput();
  const bool opened = Openfile(file_name);
  SetPage(kInputPage);
  ManageStatus();
  ManageActns();
  return opened;
}

void TZuriveDuvoR::CmdSaveExecute() {
  SaveAsFileName.clear();
  SaveFile(editorTabs->currentIndex());
  InitDocType();
}

void TZuriveDuvoR::CmdSaveAsExecute() {
  SaveFileAs(editorTabs->currentIndex());
  InitDocType();
}

bool TZuriveDuvoR::SaveFile(int page) {
  QsciScintilla* editor = EditorOf(page);
  const QString own = page == kInputPage ? InputFileName : OutputFileName;
  if (own.isEmpty() && SaveAsFileName.isEmpty()) return SaveFileAs(page);
  const bool fromDialog = !SaveAsFileName.isEmpty();
  const QString target = fromDialog ? SaveAsFileName : own;
  SaveAsFileName.clear();

  // A file gone from the disk is simply written again (or fails as before).
  const DiskStamp on_disk = StampOf(target);
  if (!fromDialog && DiskStamps[page].size >= 0 && on_disk.size >= 0 && on_disk != DiskStamps[page]) {
    const QString question =
        QString::fromLatin1(msg::kChangedOnDisk).arg(QString::fromStdString(DisplayFileName(Local(target))));
    switch (prompter_.AskYesNoCancel(question)) {
      case Answer::Yes:
        break;
      case Answer::No:
        // Only the Input is read from a file; the Output has nothing to reload.
        if (page == kInputPage) Openfile(target);
        return false;
      default:
        return false;
    }
  }

  const std::u16string text = FileText(page);
  TextEncoding encoding = DocEncoding;
  if (FirstUnencodable(text, encoding) != std::u16string::npos) {
    // Nothing is written unless the user takes UTF-8 instead.
    const std::u16string shown = EditorText(editor);
    const QString question = LossQuestion(QString::fromStdString(DisplayFileName(Local(target))), shown,
                                          FirstUnencodable(shown, encoding));
    if (!prompter_.Confirm(question, tr("Save as UTF-8"))) return false;
    encoding = encUtf8;
  }
  if (!WriteFileText(EncodeText(text, encoding), Local(target))) {
    // A full disk is no read-only file: saying so sends the user the wrong way.
    const bool full = errno == ENOSPC || errno == EDQUOT;
    const QString message = QString::fromLatin1(full ? msg::kDiskFull : msg::kCannotSave)
                                .arg(QString::fromStdString(DisplayFileName(Local(target))));
    if (full) {
      prompter_.ShowMessage(message.toStdString(), MessageIcon::Error);
      return false;
    }
    // The way out the message names, one click away.
    return prompter_.Confirm(message, tr("Save As...")) && SaveFileAs(page);
  }
  DiskStamps[page] = StampOf(target);
  editor->setModified(false);
  SetStatusModified(page, editor->isModified());
  if (page == kInputPage) {
    InputFileName = target;
    DocEncoding = encoding;  // UTF-8 from now on when the user took it
    RememberRecentFile(target);
  } else if (fromDialog) {
    OutputFileName = target;
  }
  ManageStatus();
  ManageActns();
  return true;
}

bool TZuriveDuvoR::SaveFileAs(int page) {
  SaveAsFileName.clear();
  const bool input = page == kInputPage;
  const QString own = input ? InputFileName : OutputFileName;
  const QString label = input ? tr("Input") : tr("Output");
  FileDialogRequest request;
  request.Title = QStringLiteral("Save [") + label + QStringLiteral("] ") +
                  QString::fromStdString(DisplayFileName(Local(own))) + QStringLiteral(" As");
  request.Filter = QLatin1String(msg::kSaveFilter);
  request.DefaultSuffix = QStringLiteral("CSS");
  request.Directory = SaveDlgDir;
  request.FilterIndex = FilterIndexOf(GetFileExtension().toLower().toStdString(), request.Filter.toLower().toStdString());
  if (!own.isEmpty())
    request.ProposedName = own;
  else if (input)
    request.ProposedName = QStringLiteral("Untitled%1").arg(InputUntitledNo);
  else
    request.ProposedName =
        InputFileName.isEmpty() ? QStringLiteral("Untitled%1").arg(OutputUntitledNo) : InputFileName;

  bool saved = false;
  const QString chosen = prompter_.SaveFileName(request);
  if (!chosen.isEmpty()) {
    SaveAsFileName = chosen;
    if (SaveFile(page)) {
      InitDocType();
      SetStatusModified(page, EditorOf(page)->isModified());
      saved = true;
    }
  }
  ManageStatus();
  ManageActns();
  return saved;
}

bool TZuriveDuvoR::CloseInput() {
  if (!EditorSource->isModified()) return true;
  switch (prompter_.AskYesNoCancel(ChangedQuestion(msg::kInputChanged, InputFileName))) {
    case Answer::No:
      return true;
    case Answer::Cancel:
      SetPage(kInputPage);
      return false;
    case Answer::Yes:
      break;
  }
  const int front = editorTabs->currentIndex();
  SetPage(kInputPage);
  if (InputSaveDir.isEmpty()) InputSaveDir = FolderOf(InputFileName);
  SaveDlgDir = OutputSaveDir;
  const bool saved = SaveFile(kInputPage);
  SetPage(front);
  return saved && !EditorSource->isModified();
}

bool TZuriveDuvoR::CloseOutput() {
  if (!EditorResult->isModified()) return true;
  switch (prompter_.AskYesNoCancel(ChangedQuestion(msg::kOutputChanged, OutputFileName))) {
    case Answer::No:
      return true;
    case Answer::Cancel:
      SetPage(kOutputPage);
      return false;
    case Answer::Yes:
      break;
  }
  const int front = editorTabs->currentIndex();
  SetPage(kOutputPage);
  if (OutputSaveDir.isEmpty()) OutputSaveDir = InputSaveDir;
  SaveDlgDir = OutputSaveDir;
  const bool saved = SaveFile(kOutputPage);
  SetPage(front);
  return saved && !EditorResult->isModified();
}

bool TZuriveDuvoR::FormCloseQuery() {
  bool allow = true;
  const auto ask = [this, &allow](int page, const char* question) {
    QsciScintilla* editor = EditorOf(page);
    if (!editor->isModified()) return;
    switch (prompter_.AskYesNoCancel(ChangedQuestion(question, page == kInputPage ? InputFileName : OutputFileName))) {
      case Answer::Cancel:
        allow = false;
        SetPage(page);
        break;
      case Answer::Yes:
        SaveFile(page);
        if (editor->isModified()) allow = false;
        break;
      case Answer::No:
        break;
    }
  };
  ask(kInputPage, msg::kInputChanged);
  ask(kOutputPage, msg::kOutputChanged);
  return allow;
}

}  // namespace stylora
