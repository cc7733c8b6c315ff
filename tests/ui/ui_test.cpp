// The main window driven as a user would: start-up, documents, save
// questions, stored settings, panel rules, drops and the dialogs. Every
// question and dialog is answered by FakePrompter, so nothing waits.
#include <Qsci/qsciscintilla.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QDropEvent>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include <unistd.h>

#include "frmAdvert.h"
#include "icons.h"
#include "mainwindow.h"
#include "messages.h"
#include "optionspanel.h"
#include "assist/styles.h"
#include "window_fixture.h"

using stylora::Answer;
using stylora::TZuriveDuvoR;

// The saveQuestion and closingWithModifiedDocuments tables have columns of answer lists. QTest
// stores column values by meta-type, so the list type is declared here, at global scope, because
// the macro specialises a Qt template and cannot stand inside a namespace.
Q_DECLARE_METATYPE(QList<Answer>)

namespace {

// The program folder that Start hands to the window unless a test gives another. The path has to
// end in a slash, since webPages appends help/index.html to it directly.
const QString kData = QStringLiteral(STYLORA_DATA_DIR);
// The whole question for an untitled Input. For an Input with a file, closingWithModifiedDocuments
// expects a blank line and the full path after this text.
const QString kInputQuestion = QStringLiteral("Input has changed. Would you like to save Input contents to your file?");
// A failed save, and the Save As it offers.
const QString kCannotSaveDoc = QStringLiteral(
    "The file can not be saved with the specified name.\r\n\r\nEnsure that the file doc.css "
    "is not Read-Only or specify different filename. [Save As...]");
const QString kOutputQuestion =
    QStringLiteral("Output has changed. Would you like to save Output contents to your file?");

// Tests use this both to prepare values before Start and to read what a closed window left. The
// sync on each call flushes pending values and rereads the store. A test that keeps the reference
// and sets values through it calls sync itself before it starts the window. Tests such as
// firstRunDefaults and closingWithModifiedDocuments count on an empty store at their start.
QSettings& Stored() {
  static QSettings s(QStringLiteral("Veldmark"), QStringLiteral("Stylora"));
  s.sync();
  return s;
}

// Writes in binary mode, so line breaks and encoding bytes land exactly as given, and replaces
// what the file held. A plain literal passed here ends at its first zero byte. A failing QVERIFY
// leaves only this helper: the failure is recorded, but the calling test runs on.
void WriteBytes(const QString& name, const QByteArray& bytes) {
  QFile f(name);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A file that cannot be opened gives a marker text instead of an empty array, so it cannot be
// mistaken for the empty file that saveKeepsTheFile expects in one of its rows. In saveQuestion
// the marker also counts as not written once the folder is gone, because it does not start with
// "new".
QByteArray ReadBytes(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Gives the Output a text as the Format command will.
void FillOutput(TZuriveDuvoR& w, const QString& text) {
  // The Output editor is disabled while there is no Output, as startsWithNewStyleSheet checks, and
  // openCommand takes the enabled state as the sign that one exists. So filling in the text alone
  // would not be enough.
  w.EditorResult->setEnabled(true);
  w.EditorResult->setText(text);
  // The mark is what makes the Output question due in openCommand, saveQuestion and the closing
  // tests.
  w.EditorResult->setModified(true);
}

// Plays a file manager's drag without a mouse: the enter event offers the files as local URLs,
// then the drop delivers them. sendEvent returns only after the target has handled the event, so
// the mime data can live on the stack.
void Drop(QWidget* target, const QStringList& files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& f : files) urls << QUrl::fromLocalFile(f);
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

}  // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the table for its
// namesake, which then runs once per row. The window, the prompter and the temporary folder come
// from WindowFixture. A test lays out the prompter's answers before the step that asks for them,
// then compares the questions, messages and requests it recorded.
class UiTest : public WindowFixture {
  Q_OBJECT

  TZuriveDuvoR& Start(const QStringList& args = {}, const QString& folder = kData) { return StartWindow(folder, args); }
  // Closes without the information dialog's or the questions' help.
  bool Close() { return window_->close(); }

 private slots:
  // Without arguments the window opens on a new style sheet filled from the template. The star in
  // the caption belongs to a document that has no file yet, not to the modified mark: here the
  // text is unmodified and the tab reads plain "Input".
  void startsWithNewStyleSheet() {
    TZuriveDuvoR& w = Start();
    QCOMPARE(w.editorTabs->currentIndex(), TZuriveDuvoR::kInputPage);
    QVERIFY(w.EditorSource->isEnabled());
    QVERIFY(!w.EditorResult->isEnabled());
    QCOMPARE(w.windowTitle(), QStringLiteral("Stylora - [Untitled1 *]"));
    QVERIFY(w.EditorSource->text().startsWith(QStringLiteral("/* Style sheet */")));
    QVERIFY(!w.EditorSource->isModified());
    // If loading the template left an undo step, the first Undo in a fresh window would take the
    // template text away.
    QVERIFY(!w.EditorSource->isUndoAvailable());
    QCOMPARE(w.DocType, TZuriveDuvoR::dtCSS);
    QCOMPARE(w.editorTabs->tabText(0), QStringLiteral("Input"));
    QVERIFY(!w.resultsDock->isVisibleTo(&w));
    QVERIFY(prompter_.Messages.isEmpty());
  }

  void startsWithCommandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("opens");
    QTest::newRow("one argument") << QStringList{QStringLiteral("plain.css")} << true;
    QTest::newRow("a path split at a blank") << QStringList{QStringLiteral("my"), QStringLiteral("sheet.css")} << true;
    QTest::newRow("a file that does not exist") << QStringList{QStringLiteral("missing.css")} << false;
  }
  void startsWithCommandLine() {
    QFETCH(QStringList, args);
    QFETCH(bool, opens);
    WriteBytes(File("plain.css"), "p { }\r\n");
    WriteBytes(File("my sheet.css"), "a { color: red }\r\n");
    // Only the first argument gets the folder, because further arguments are the rest of the same
    // path. "my" and "sheet.css" become the folder's "my", and the join with a blank then gives
    // the full name of "my sheet.css".
    args.first() = File(args.first());
    const QString whole = args.join(QLatin1Char(' '));
    TZuriveDuvoR& w = Start(args);
    if (opens) {
      QCOMPARE(w.InputFileName, whole);
      QCOMPARE(w.windowTitle(), QStringLiteral("Stylora - [%1]").arg(whole));
      QVERIFY(w.EditorSource->isEnabled());
      QVERIFY(prompter_.Messages.isEmpty());
    } else {
      // A file that does not exist leaves the window without a document: one message, the bare
      // title and both editors disabled, instead of falling back to a new style sheet. The message
      // names the file without its folder.
      QCOMPARE(prompter_.Messages.size(), 1);
      QCOMPARE(prompter_.Messages[0].Text, QStringLiteral("File missing.css could not be opened."));
      QCOMPARE(w.windowTitle(), QStringLiteral("Stylora"));
      QVERIFY(!w.EditorSource->isEnabled());
      QVERIFY(!w.EditorResult->isEnabled());
    }
  }

  // With several files the first one that opens becomes the Input. Here missing.css is passed
  // over, a.css is taken and b.html is left out although it exists. A single message reports all
  // three by full path, with the ones not opened in the order of the arguments.
  void startsWithSeveralFiles() {
    WriteBytes(File("a.css"), "a { }\r\n");
    WriteBytes(File("b.html"), "<p>\r\n");
    TZuriveDuvoR& w = Start({File("missing.css"), File("a.css"), File("b.html")});
    QCOMPARE(w.InputFileName, File("a.css"));
    QVERIFY(w.EditorSource->isEnabled());
    QCOMPARE(prompter_.Messages.size(), 1);
    QCOMPARE(prompter_.Messages[0].Text, QStringLiteral("The Input holds one document; %1 opened, not opened: %2, %3")
                                             .arg(File("a.css"), File("missing.css"), File("b.html")));
  }

  void captionAndTabs() {
    TZuriveDuvoR& w = Start();
    // The button colour of the window's palette is what an unmarked tab is expected to carry; a
    // modified one is white.
    const QColor face = w.palette().color(QPalette::Button);
    w.SetStatusModified(TZuriveDuvoR::kOutputPage, true);
    QCOMPARE(w.editorTabs->tabText(1), QStringLiteral("Output *"));
    QCOMPARE(w.editorTabs->Tabs()->TabColour(1), QColor(Qt::white));
    // The colour is painted whether the tab is in front or not.
    QCOMPARE(w.editorTabs->currentIndex(), TZuriveDuvoR::kInputPage);
    // Takes a picture of the tab bar and reads one pixel, five to the right of the tab's left edge
    // and half way down. Unlike TabColour, which only returns the stored colour, this shows that
    // the colour really reaches the screen.
    const auto painted = [&w](int tab) {
      const QRect r = w.editorTabs->Tabs()->tabRect(tab);
      return w.editorTabs->Tabs()->grab().toImage().pixelColor(r.left() + 5, r.center().y());
    };
    QCOMPARE(painted(1), QColor(Qt::white));
    QVERIFY(painted(0) != QColor(Qt::white));
    w.SetStatusModified(TZuriveDuvoR::kOutputPage, false);
    QCOMPARE(w.editorTabs->tabText(1), QStringLiteral("Output"));
    QCOMPARE(w.editorTabs->Tabs()->TabColour(1), face);
    QVERIFY(painted(1) != QColor(Qt::white));

    // A named, modified Input: the tab carries the marker, the caption does not.
    WriteBytes(File("site.css"), "a {}\r\n");
    QVERIFY(w.Openfile(File("site.css")));
    w.EditorSource->insert(QStringLiteral("x"));
    QCOMPARE(w.editorTabs->tabText(0), QStringLiteral("Input *"));
    QCOMPARE(w.editorTabs->Tabs()->TabColour(0), QColor(Qt::white));
    QCOMPARE(w.windowTitle(), QStringLiteral("Stylora - [%1]").arg(File("site.css")));

    // A path that holds the title already is shown as it is.
    QDir(dir_->path()).mkdir(QStringLiteral("Stylora"));
    WriteBytes(File("Stylora/b.css"), "b {}\r\n");
    w.EditorSource->setModified(false);
    QVERIFY(w.Openfile(File("Stylora/b.css")));
    QCOMPARE(w.windowTitle(), File("Stylora/b.css"));

    // The Output page in front with no Output: the bare title.
    w.editorTabs->setCurrentIndex(TZuriveDuvoR::kOutputPage);
    // Refreshes the caption directly, so the check does not depend on whether the change of page
    // alone has already done so.
    w.ManageStatus();
    QCOMPARE(w.windowTitle(), QStringLiteral("Stylora"));
  }

  void enabledStates() {
    TZuriveDuvoR& w = Start();
    w.editorTabs->setCurrentIndex(TZuriveDuvoR::kOutputPage);
    // With the Output page in front and no Output, there is nothing to edit, search or save. The
    // commands of the second list do not depend on that page and have to stay usable.
    for (const char* name : {"CmdPaste", "CmdSaveAs", "cmdFind", "CmdCut", "CmdCopy", "CmdSave"})
      QVERIFY2(!w.Action(name)->isEnabled(), name);
    for (const char* name : {"CmdNewCSS", "CmdOpen", "CmdValidate", "CmdFormat"})
      QVERIFY2(w.Action(name)->isEnabled(), name);

    w.editorTabs->setCurrentIndex(TZuriveDuvoR::kInputPage);
    QVERIFY(w.Action("CmdPaste")->isEnabled());
    QVERIFY(!w.Action("CmdCut")->isEnabled());
    w.EditorSource->selectAll();
    QVERIFY(w.Action("CmdCut")->isEnabled());
    QVERIFY(w.Action("CmdCopy")->isEnabled());
    // Passing false clears the selection, and Copy has to go off along with it.
    w.EditorSource->selectAll(false);
    QVERIFY(!w.Action("CmdCopy")->isEnabled());

    // Undo down to nothing: the states follow at once, before any other event.
    w.EditorSource->insert(QStringLiteral("a"));
    // Called by hand after the insertion, so that Undo and Save have caught up before the check.
    // After the Undo and Redo triggers below it is deliberately absent, since those have to
    // refresh the states themselves.
    w.ManageActns();
    QVERIFY(w.Action("CmdUndo")->isEnabled());
    QVERIFY(w.Action("CmdSave")->isEnabled());
    w.Action("CmdUndo")->trigger();
    QVERIFY(!w.Action("CmdUndo")->isEnabled());
    QVERIFY(w.Action("CmdRedo")->isEnabled());
    w.Action("CmdRedo")->trigger();
    QVERIFY(w.Action("CmdUndo")->isEnabled());
    QVERIFY(!w.Action("CmdRedo")->isEnabled());
  }

  // Paste stays enabled whatever the clipboard holds, so triggering it with nothing to paste has
  // to be harmless.
  void pasteWithEmptyClipboardChangesNothing() {
    TZuriveDuvoR& w = Start();
    QApplication::clipboard()->clear();
    const QString before = w.EditorSource->text();
    w.Action("CmdPaste")->trigger();
    QCOMPARE(w.EditorSource->text(), before);
    QVERIFY(w.Action("CmdPaste")->isEnabled());
  }

  void everyCommandHasAPicture() {
    TZuriveDuvoR& w = Start();
    const auto actions = w.findChildren<QAction*>();
    int commands = 0;
    for (QAction* a : actions) {
      // The "category" property tells the program's commands from the other actions found under
      // the window, which need no picture.
      if (a->property("category").isNull()) continue;
      ++commands;
      QVERIFY2(!a->icon().pixmap(24, 24).isNull(), qPrintable(a->objectName()));
    }
    // Without the count, a window whose actions had all lost the property would pass the loop with
    // nothing checked. A command added or removed changes this number.
    QCOMPARE(commands, 24);
    QVERIFY(!w.btnOtherTools->icon().pixmap(24, 24).isNull());
    QVERIFY(!stylora::ProgramIcon().pixmap(32, 32).isNull());
  }

  // The extension is reported in upper case with its dot, and only .CSS makes a style sheet
  // document; the other names here, even one without an extension, count as HTML.
  void documentType_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("type");
    QTest::newRow("upper-case .CSS") << "Site.CSS" << ".CSS" << int(TZuriveDuvoR::dtCSS);
    QTest::newRow(".htm") << "page.htm" << ".HTM" << int(TZuriveDuvoR::dtHTML);
    QTest::newRow(".txt") << "page.txt" << ".TXT" << int(TZuriveDuvoR::dtHTML);
    QTest::newRow("no extension") << "page" << "" << int(TZuriveDuvoR::dtHTML);
    // The extension must come from the file name alone. A search for the last dot in the whole
    // path would find the one in the folder and give ".CSS/PAGE".
    QTest::newRow("dot only in the folder") << "d.css/page" << "" << int(TZuriveDuvoR::dtHTML);
  }
  void documentType() {
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(int, type);
    QDir(dir_->path()).mkpath(QStringLiteral("d.css"));
    WriteBytes(File(name), "x {}");
    TZuriveDuvoR& w = Start({File(name)});
    QCOMPARE(w.GetFileExtension(), extension);
    QCOMPARE(int(w.DocType), type);
  }

  void newDocuments() {
    QTemporaryDir empty;  // a program folder without templates
    TZuriveDuvoR& w = Start({}, empty.path() + QLatin1Char('/'));
    QCOMPARE(w.InputUntitledNo, 1);
    // A missing template is no error: the document simply starts empty.
    QVERIFY(w.EditorSource->text().isEmpty());
    w.Action("CmdNewHTML")->trigger();
    QCOMPARE(w.InputUntitledNo, 2);
    QCOMPARE(w.GetFileExtension(), QStringLiteral(".HTML"));
    QCOMPARE(int(w.DocType), int(TZuriveDuvoR::dtHTML));
    QVERIFY(w.EditorSource->isEnabled());
    QCOMPARE(w.windowTitle(), QStringLiteral("Stylora - [Untitled2 *]"));

    // The Output's number counts too.
    w.OutputUntitledNo = 5;
    w.Action("CmdNewCSS")->trigger();
    QCOMPARE(w.InputUntitledNo, 6);

    // A new document is UTF-8 with LF line breaks: every character typed is
    // saved as it is, and the file ends with a line break.
    w.EditorSource->setText(QStringLiteral("p::after { content: \"caf\u00e9 \u4e2d \u20ac\" }\r\nb {}"));
    prompter_.SaveAnswers = {File("new.css")};
    QVERIFY(w.SaveFileAs(TZuriveDuvoR::kInputPage));
    QCOMPARE(ReadBytes(File("new.css")),
             QByteArray("p::after { content: \"caf\xC3\xA9 \xE4\xB8\xAD \xE2\x82\xAC\" }\nb {}\n"));
  }

  void newFromTemplate() {
    TZuriveDuvoR& w = Start();
    w.Action("CmdNewHTML")->trigger();
    QVERIFY(w.EditorSource->text().contains(QStringLiteral("<style type=\"text/css\">")));
    QVERIFY(!w.EditorSource->isModified());
    // The pattern finds an LF that follows something other than CR. The editor keeps CR LF breaks
    // even for documents that are saved with LF, as newDocuments shows, so a lone LF in the text
    // would break that rule.
    QVERIFY(!w.EditorSource->text().contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
  }

  // The Open command asks about the Output first, then about the Input, and only then shows the
  // file dialog. A Cancel ends the chain at that point. The three rounds stop it at the first
  // question, stop it at the dialog and let it run through.
  void openCommand() {
    WriteBytes(File("a.css"), "a { }\r\n");
    TZuriveDuvoR& w = Start();
    w.OpenDlgDir = QStringLiteral("/tmp");
    w.EditorSource->insert(QStringLiteral("typed"));
    FillOutput(w, QStringLiteral("out"));

    // Cancel on the Output question: no Input question, no dialog.
    prompter_.Answers = {Answer::Cancel};
    w.Action("CmdOpen")->trigger();
    QCOMPARE(prompter_.Questions, QStringList{kOutputQuestion});
    QCOMPARE(w.editorTabs->currentIndex(), TZuriveDuvoR::kOutputPage);
    QVERIFY(prompter_.OpenRequests.isEmpty());

    // Both discarded, dialog cancelled: both documents stay.
    prompter_.Questions.clear();
    prompter_.Answers = {Answer::No, Answer::No};
    // A null name stands for a cancelled dialog. The two No answers only permit the loss: the
    // documents are given up when a file is really opened, not when the questions are answered.
    prompter_.OpenAnswers = {QString()};
    w.Action("CmdOpen")->trigger();
    QCOMPARE(prompter_.Questions, (QStringList{kOutputQuestion, kInputQuestion}));
    QVERIFY(w.EditorResult->isEnabled());
    QVERIFY(w.EditorSource->text().contains(QStringLiteral("typed")));
    QCOMPARE(prompter_.OpenRequests.last().Directory, QStringLiteral("/tmp"));
    QCOMPARE(prompter_.OpenRequests.last().DefaultSuffix, QStringLiteral("CSS"));

    // Both documents are still there and still modified after the cancelled dialog, so both
    // questions are due again.
    prompter_.Answers = {Answer::No, Answer::No};
    prompter_.OpenAnswers = {File("a.css")};
    w.Action("CmdOpen")->trigger();
    QCOMPARE(w.InputFileName, File("a.css"));
    // Opening by command also empties and disables the Output, unlike a dropped file, which leaves
    // it alone; see drops.
    QVERIFY(!w.EditorResult->isEnabled());
    QVERIFY(w.EditorResult->text().isEmpty());
    // The folder of the opened file replaces /tmp as the place where the next dialog starts.
    QCOMPARE(w.OpenDlgDir, dir_->path());
    QCOMPARE(w.editorTabs->currentIndex(), TZuriveDuvoR::kInputPage);
  }

  // Each row gives the bytes of a file and what a save without any edit must write. The two differ
  // only where the line breaks are mixed.
  void saveKeepsTheFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("no final break") << QByteArray("a {}\r\nb {}") << QByteArray("a {}\r\nb {}");
    QTest::newRow("final break") << QByteArray("a {}\r\nb {}\r\n") << QByteArray("a {}\r\nb {}\r\n");
    QTest::newRow("LF") << QByteArray("a {}\nb {}\n") << QByteArray("a {}\nb {}\n");
    QTest::newRow("CR, no final break") << QByteArray("a {}\rb {}") << QByteArray("a {}\rb {}");
    // The LF after the first rule sets the style for the whole file, so the later CR LF and the
    // final CR are both written as LF.
    QTest::newRow("the first break decides") << QByteArray("a {}\nb {}\r\nc {}\r") << QByteArray("a {}\nb {}\nc {}\n");
    QTest::newRow("empty lines at the end") << QByteArray("a {}\n\n\n") << QByteArray("a {}\n\n\n");
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBFp:after { content: \"\xC3\xA9\" }\r\n")
                                     << QByteArray("\xEF\xBB\xBFp:after { content: \"\xC3\xA9\" }\r\n");
    // A single E9 followed by a quotation mark is not valid UTF-8, so the file is read as
    // Windows-1252. It has to come back as the same one byte and not as C3 A9.
    QTest::newRow("Windows-1252") << QByteArray("p:after { content: \"\xE9\" }") << QByteArray("p:after { content: \"\xE9\" }");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    // FF never occurs in UTF-8, yet the C3 A9 before it is a valid sequence. Whichever way the
    // text is decoded, both have to survive the round trip unchanged.
    QTest::newRow("a stray byte in UTF-8") << QByteArray("p:after { content: \"caf\xC3\xA9 \xFF\" }\r\n")
                                           << QByteArray("p:after { content: \"caf\xC3\xA9 \xFF\" }\r\n");
    // The length is given because the text holds zero bytes and a bare literal would end at the
    // first one. The 14 bytes are the two of the mark and six characters of two bytes each.
    QTest::newRow("UTF-16 LE with mark") << QByteArray("\xFF\xFEp\0{\0}\0\r\0\n\0\xE9\0", 14)
                                         << QByteArray("\xFF\xFEp\0{\0}\0\r\0\n\0\xE9\0", 14);
    QTest::newRow("UTF-16 BE with mark, LF") << QByteArray("\xFE\xFF\0p\0\n", 6)
                                             << QByteArray("\xFE\xFF\0p\0\n", 6);
  }
  void saveKeepsTheFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, written);
    WriteBytes(File("k.css"), bytes);
    TZuriveDuvoR& w = Start({File("k.css")});
    // Other content is put in the file while the window holds the original text. If the save wrote
    // nothing, the original bytes would still be there and the comparison would pass for the wrong
    // reason.
    WriteBytes(File("k.css"), "overwritten by the save");
    prompter_.Answers << stylora::Answer::Yes;  // changed on disk: overwrite
    QVERIFY(w.SaveFile(TZuriveDuvoR::kInputPage));
    QCOMPARE(ReadBytes(File("k.css")), written);
  }

  // A save over a file another program changed since it was read or written
  // here asks first: overwrite, reload, or leave both.
  void saveOverAFileChangedOnDisk() {
    // Yes overwrites the file, No loads the other program's text into the Input, and Cancel
    // touches neither. The first row scripts a Cancel that must not be used: if the question came
    // up after all, the count of questions would show it.
    const struct {
      const char* row;
      bool changed_on_disk;
      stylora::Answer answer;
      QByteArray file_after;
      QString input_after;
    } rows[] = {
        {"unchanged: no question", false, stylora::Answer::Cancel, "b {}", QStringLiteral("b {}")},
        {"overwrite", true, stylora::Answer::Yes, "b {}", QStringLiteral("b {}")},
        {"reload", true, stylora::Answer::No, "theirs {}", QStringLiteral("theirs {}")},
        {"leave both", true, stylora::Answer::Cancel, "theirs {}", QStringLiteral("b {}")},
    };
    for (const auto& row : rows) {
      WriteBytes(File("d.css"), "a {}");
      TZuriveDuvoR& w = Start({File("d.css")});
      w.EditorSource->setText(QStringLiteral("b {}"));
      if (row.changed_on_disk) {
        WriteBytes(File("d.css"), "theirs {}");
        // Another program may write within the same second: the time moves on.
        QFile f(File("d.css"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The time is set five seconds ahead, so a comparison of modification times sees the
        // change even where the file system or the program only counts whole seconds.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
      }
      prompter_.Questions.clear();
      prompter_.Answers << row.answer;
      // The result is not checked here because it differs between the rows; the file and the
      // editor text show what happened.
      w.SaveFile(TZuriveDuvoR::kInputPage);
      QCOMPARE(prompter_.Questions.size(), row.changed_on_disk ? 1 : 0);
      if (row.changed_on_disk) QVERIFY2(prompter_.Questions.front().contains(QStringLiteral("d.css")), row.row);
      QCOMPARE(ReadBytes(File("d.css")), row.file_after);
      QCOMPARE(w.EditorSource->text(), row.input_after);
      // The row without a question leaves its Cancel in the queue, where it would answer the next
      // row's question instead of the intended Yes.
      prompter_.Answers.clear();
      prompter_.Unexpected.clear();
      // Saved once, the file is ours again: the next save asks nothing.
      if (row.answer == stylora::Answer::Yes) {
        prompter_.Questions.clear();
        w.EditorSource->setText(QStringLiteral("c {}"));
        QVERIFY(w.SaveFile(TZuriveDuvoR::kInputPage));
        QVERIFY(prompter_.Questions.isEmpty());
      }
      // The row that leaves both ends with unsaved text in the Input; clearing the mark keeps that
      // from counting as a change when the next window takes over.
      w.EditorSource->setModified(false);
    }
  }

  // A write the disk has no room for says so, not that the file is read-only.
  void saveOnAFullDisk() {
    // Linux offers this device for exactly such checks: it opens for writing, but a write to it
    // fails for lack of space. Systems without it skip the test.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full on this system");
    TZuriveDuvoR& w = Start({});
    FillOutput(w, QStringLiteral("a {}"));
    // With a file name set, SaveFile goes straight to writing and does not ask for a name first.
    // The message then shows only the last part of the path, "full".
    w.OutputFileName = QStringLiteral("/dev/full");
    prompter_.Messages.clear();
    QVERIFY(!w.SaveFile(TZuriveDuvoR::kOutputPage));
    QCOMPARE(prompter_.Messages.size(), 1);
    QCOMPARE(prompter_.Messages[0].Text, QStringLiteral("The file full could not be saved: the disk is full."));
    QCOMPARE(prompter_.Messages[0].Icon, stylora::MessageIcon::Error);
    // A failed save must not clear the mark, or the text could be lost on closing without a
    // question. The test clears it itself afterwards.
    QVERIFY(w.EditorResult->isModified());
    w.EditorResult->setModified(false);
  }

  // A file that cannot be written offers Save As, and the text lands there.
  void saveAsAfterAFailedSave() {
    const QString file = File("locked.css");
    WriteBytes(file, "old");
    // Only the file is locked here; its folder stays writable, so copy.css can be created beside
    // it.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    TZuriveDuvoR& w = Start({file});
    w.EditorSource->setText(QStringLiteral("new"));
    w.EditorSource->setModified(true);
    // Accepts the offer to save under another name. SaveFile then shows the Save dialog, takes
    // copy.css from the prompter and reports the success of that second attempt.
    prompter_.Confirms = {true};
    prompter_.SaveAnswers = {File("copy.css")};
    QVERIFY(w.SaveFile(TZuriveDuvoR::kInputPage));
    // Restored ahead of the remaining checks, because a failed check leaves the function at once
    // and the file would stay locked.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(prompter_.Questions.size(), 1);
    QVERIFY(prompter_.Questions[0].contains(QStringLiteral("locked.css is not Read-Only")));
    QCOMPARE(ReadBytes(file), QByteArray("old"));
    QVERIFY(ReadBytes(File("copy.css")).startsWith("new"));
    // The document now belongs to the copy, so a later save goes there and not to the locked file.
    QCOMPARE(w.InputFileName, File("copy.css"));
    QVERIFY(!w.EditorSource->isModified());
  }

  void saveAsUntitledOutput() {
    WriteBytes(File("site.css"), "a {}\r\n");
    TZuriveDuvoR& w = Start({File("site.css")});
    // The Output has text but no file name. Save As therefore proposes the Input's name, and the
    // title shows two blanks where the name would stand.
    FillOutput(w, QStringLiteral("a{}"));
    w.OutputUntitledNo = 2;
    // The command works on the page in front, so the Output has to be brought there first.
    w.editorTabs->setCurrentIndex(TZuriveDuvoR::kOutputPage);
    prompter_.SaveAnswers = {File("out.html")};
    w.Action("CmdSaveAs")->trigger();
    const stylora::FileDialogRequest& r = prompter_.SaveRequests.last();
    QCOMPARE(r.Title, QStringLiteral("Save [Output]  As"));
    QCOMPARE(r.ProposedName, File("site.css"));
    QCOMPARE(r.FilterIndex, 1);
    // The Output ends with one line break, LF, as the command line writes it.
    QCOMPARE(ReadBytes(File("out.html")), QByteArray("a{}\n"));
    QCOMPARE(w.OutputFileName, File("out.html"));
    // The document type follows the Input only.
    QCOMPARE(int(w.DocType), int(TZuriveDuvoR::dtCSS));
    QCOMPARE(w.editorTabs->tabText(1), QStringLiteral("Output"));

    // Later, the Input question at closing writes the Input to its own file.
    w.editorTabs->setCurrentIndex(TZuriveDuvoR::kInputPage);
    w.EditorSource->setText(QStringLiteral("b {}"));
    w.EditorSource->setModified(true);
    // One answer is enough: the Output was saved above and is no longer modified, so only the
    // Input asks. Its text has to go to site.css, with the final CR LF that file came with, and
    // must not touch the Output's out.html.
    prompter_.Answers = {Answer::Yes};
    QVERIFY(Close());
    QCOMPARE(ReadBytes(File("site.css")), QByteArray("b {}\r\n"));
    QCOMPARE(ReadBytes(File("out.html")), QByteArray("a{}\n"));
  }

  void saveAsFilterAndProposal_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("title");
    // The extension of the Input picks the entry: .htm and .html both take the second, and
    // everything else shown here falls back to the first.
    QTest::newRow(".htm picks the *.html entry") << "p.htm" << 2 << "Save [Input] p.htm As";
    QTest::newRow(".html") << "p.html" << 2 << "Save [Input] p.html As";
    QTest::newRow("no extension") << "p" << 1 << "Save [Input] p As";
    QTest::newRow(".txt") << "p.txt" << 1 << "Save [Input] p.txt As";
  }
  void saveAsFilterAndProposal() {
    QFETCH(QString, input);
    QFETCH(int, filter);
    QFETCH(QString, title);
    WriteBytes(File(input), "a {}");
    TZuriveDuvoR& w = Start({File(input)});
    // A null name cancels the dialog. SaveFileAs then returns false, while the request it made has
    // already been recorded.
    prompter_.SaveAnswers = {QString()};
    QVERIFY(!w.SaveFileAs(TZuriveDuvoR::kInputPage));
    QCOMPARE(prompter_.SaveRequests.last().FilterIndex, filter);
    QCOMPARE(prompter_.SaveRequests.last().Title, title);
    QCOMPARE(prompter_.SaveRequests.last().ProposedName, File(input));
  }

  // Filter numbers count from 1, as in FileDialogRequest. The expected suffix is the first mask of
  // the filter in force, without the dot, and is empty for the entry that shows every file.
  void fileDialogSuffixFollowsTheFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("chosen");  // the filter the user picks afterwards; 0 for none
    QTest::addColumn<QString>("suffix");
    const QString save = QLatin1String(stylora::msg::kSaveFilter);
    const QString open = QLatin1String(stylora::msg::kOpenFilter);
    QTest::newRow("style sheet filter") << save << 1 << 0 << "css";
    QTest::newRow("HTML filter given") << save << 2 << 0 << "html";
    QTest::newRow("HTML filter picked") << save << 1 << 3 << "htm";
    QTest::newRow("every file: no suffix") << save << 1 << 4 << "";
    QTest::newRow("open: first mask of the supported files") << open << 1 << 0 << "css";
    QTest::newRow("open: HTML documents") << open << 1 << 3 << "htm";
  }
  void fileDialogSuffixFollowsTheFilter() {
    QFETCH(QString, filter);
    QFETCH(int, index);
    QFETCH(int, chosen);
    QFETCH(QString, suffix);
    QFileDialog dialog;
    stylora::FileDialogRequest request;
    request.Filter = filter;
    request.FilterIndex = index;
    // The request's own suffix is upper case and differs from all the expected ones, so a pass
    // shows that the filter decides.
    request.DefaultSuffix = QStringLiteral("CSS");
    stylora::PrepareFileDialog(dialog, request);
    if (chosen > 0) {
      const QString name = dialog.nameFilters().at(chosen - 1);
      dialog.selectNameFilter(name);
      // selectNameFilter changes the filter from code, whereas Qt emits this signal when the user
      // picks one. The test emits it itself so that the handler connected by PrepareFileDialog
      // runs.
      emit dialog.filterSelected(name);
    }
    QCOMPARE(dialog.defaultSuffix(), suffix);
  }

  // The target words choose the preparation in saveQuestion: "ro" locks the file and its folder,
  // "ro-file" locks the file alone, and "gone" removes the folder. The last column is the page
  // expected in front at the end. The test starts on the other page, so only a Cancel, which
  // leaves the user at the document in question, ends on the page that asked.
  void saveQuestion_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QString>("target");  // "": the document's own file; else a file under the folder
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("front");
    const int in = TZuriveDuvoR::kInputPage, out = TZuriveDuvoR::kOutputPage;
    QTest::newRow("Input, No") << in << QList<Answer>{Answer::No} << "" << true << false << out;
    QTest::newRow("Input, Cancel") << in << QList<Answer>{Answer::Cancel} << "" << false << false << in;
    QTest::newRow("Input, Yes") << in << QList<Answer>{Answer::Yes} << "" << true << true << out;
    QTest::newRow("Input, Yes, read-only file") << in << QList<Answer>{Answer::Yes} << "ro" << false << false << out;
    QTest::newRow("Input, Yes, read-only file in a writable folder")
        << in << QList<Answer>{Answer::Yes} << "ro-file" << false << false << out;
    QTest::newRow("Input, Yes, folder gone") << in << QList<Answer>{Answer::Yes} << "gone" << false << false << out;
    QTest::newRow("Output, No") << out << QList<Answer>{Answer::No} << "" << true << false << in;
    QTest::newRow("Output, Cancel") << out << QList<Answer>{Answer::Cancel} << "" << false << false << out;
    QTest::newRow("Output, Yes") << out << QList<Answer>{Answer::Yes} << "" << true << true << in;
    QTest::newRow("Output, Yes, folder gone") << out << QList<Answer>{Answer::Yes} << "gone" << false << false << in;
  }
  void saveQuestion() {
    QFETCH(int, page);
    QFETCH(QList<Answer>, answers);
    QFETCH(QString, target);
    QFETCH(bool, result);
    QFETCH(bool, written);
    QFETCH(int, front);
    QDir(dir_->path()).mkpath(QStringLiteral("sub"));
    QString file = File("sub/doc.css");
    WriteBytes(file, "old");
    if (target == QLatin1String("ro")) {
      // Permissions do not hold the superuser back, so the expected failure would not come about.
      if (::geteuid() == 0) QSKIP("the superuser writes read-only files too");
      QFile::setPermissions(file, QFile::ReadOwner);
      // The folder loses its write permission too, so a save can neither write into the file nor
      // put a new one in its place.
      QFile::setPermissions(File("sub"), QFile::ReadOwner | QFile::ExeOwner);
    }
    // The rename that replaces a file would get past its permissions.
    if (target == QLatin1String("ro-file")) {
      QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    TZuriveDuvoR& w = Start({file});
    if (page == TZuriveDuvoR::kOutputPage) {
      FillOutput(w, QStringLiteral("new"));
      w.OutputFileName = file;
    } else {
      w.EditorSource->setText(QStringLiteral("new"));
      w.EditorSource->setModified(true);
    }
    if (target == QLatin1String("gone")) QDir(File("sub")).removeRecursively();
    // The page in front is the other one: a Yes brings it back afterwards.
    w.editorTabs->setCurrentIndex(1 - page);
    prompter_.Answers = answers;
    prompter_.Confirms = {false};  // no Save As after a failed save
    const bool answer = page == TZuriveDuvoR::kInputPage ? w.CloseInput() : w.CloseOutput();
    // The permissions come back before the first check, both because ReadBytes needs the file and
    // because a locked folder could not be cleared away if a check fails. Where the folder is
    // gone, the calls have no effect.
    QFile::setPermissions(File("sub"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(answer, result);
    QCOMPARE(ReadBytes(file).startsWith("new"), written);
    QCOMPARE(w.editorTabs->currentIndex(), front);
    const bool failed = !target.isEmpty();
    // A failed save adds a second question, the offer of Save As, which the scripted false
    // declines. The failure is told by that question alone, without a message box, and the star on
    // the tab shows that the text is still unsaved.
    QCOMPARE(prompter_.Questions.size(), failed ? 2 : 1);
    QCOMPARE(prompter_.Messages.size(), 0);
    if (failed) {
      QCOMPARE(prompter_.Questions[1], kCannotSaveDoc);
      QCOMPARE(w.editorTabs->tabText(page), page == 0 ? QStringLiteral("Input *") : QStringLiteral("Output *"));
    }
  }

  void closingWithModifiedDocuments_data() {
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<bool>("gone");  // the Input's folder vanished before the close
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("front");
    // Closing asks about the Input first and the Output second, the reverse of the Open command.
    // The Output is asked about even after a Cancel, but the Input page has to be in front at the
    // end, since that is where the close was refused. A front value of -1 is not checked.
    QTest::newRow("Cancel on Input still asks Output") << QList<Answer>{Answer::Cancel, Answer::No} << false << false
                                                        << int(TZuriveDuvoR::kInputPage);
    QTest::newRow("Cancel on Output") << QList<Answer>{Answer::No, Answer::Cancel} << false << false
                                      << int(TZuriveDuvoR::kOutputPage);
    QTest::newRow("No, No") << QList<Answer>{Answer::No, Answer::No} << false << true << -1;
    QTest::newRow("Yes on an Input that cannot be written") << QList<Answer>{Answer::Yes, Answer::No} << true << false
                                                             << -1;
  }
  void closingWithModifiedDocuments() {
    QFETCH(QList<Answer>, answers);
    QFETCH(bool, gone);
    QFETCH(bool, closes);
    QFETCH(int, front);
    QDir(dir_->path()).mkpath(QStringLiteral("c"));
    WriteBytes(File("c/in.css"), "a {}");
    TZuriveDuvoR& w = Start({File("c/in.css")});
    w.EditorSource->insert(QStringLiteral("x"));
    FillOutput(w, QStringLiteral("out"));
    if (gone) QDir(File("c")).removeRecursively();
    prompter_.Answers = answers;
    if (gone) prompter_.Confirms = {false};
    QCOMPARE(Close(), closes);
    if (gone) {
      // The Input that cannot be written brings the Save As offer between the two save questions.
      // It is checked here and then taken out, so that one comparison below serves all the rows.
      QCOMPARE(prompter_.Questions.size(), 3);
      QVERIFY(prompter_.Questions[1].endsWith(QStringLiteral("[Save As...]")));
      prompter_.Questions.removeAt(1);
    }
    // The question names the Input's file; the Output has none.
    QCOMPARE(prompter_.Questions, (QStringList{kInputQuestion + QStringLiteral("\r\n\r\n") + File("c/in.css"),
                                               kOutputQuestion}));
    if (front >= 0) QCOMPARE(w.editorTabs->currentIndex(), front);
    // Settings are written only by a close that goes on.
    QCOMPARE(Stored().contains(QStringLiteral("LaunchTimes")), closes);
    QCOMPARE(w.isVisible(), !closes);
  }

  // Settings are read in a fixed order, and a value of the wrong type ends the reading. The word
  // "many" is no number, so the four boxes read before it keep their stored state, while the
  // values read after it fall back to defaults: two indent characters instead of 7, launch count 1
  // instead of 9. Changing the order of reading changes what this test must expect.
  void settingsStopAtAValueOfAnotherType() {
    QSettings& s = Stored();
    for (const char* name : {"KeepWs", "RemBlankLines", "RemDupProperty", "CombineRules", "RemWs", "ShortFont"})
      s.setValue(QLatin1String(name), 1);
    s.setValue(QStringLiteral("BlankLineCount"), QStringLiteral("many"));
    s.setValue(QStringLiteral("IndCharCnt"), 7);
    s.setValue(QStringLiteral("Top"), 5);
    s.setValue(QStringLiteral("Left"), 5);
    s.setValue(QStringLiteral("LaunchTimes"), 9);
    s.sync();
    TZuriveDuvoR& w = Start();
    stylora::TOptionsPanel& p = *w.Options;
    QVERIFY(p.chKeepWs->isChecked());
    QVERIFY(p.chRemBlankLines->isChecked());
    QVERIFY(p.chRemDupProperty->isChecked());
    QVERIFY(p.chCombineRules->isChecked());
    QCOMPARE(p.seBlankLines->value(), 1);
    QVERIFY(!p.chRemWs->isChecked());
    QVERIFY(!p.chShortFont->isChecked());
    QCOMPARE(p.seIndCharCnt->value(), 2);
    QCOMPARE(w.Stored.LaunchTimes, 1);
    // These are the defaults for settings that exist but were not read to the end; a first run
    // without settings gets a different place and size, see firstRunDefaults.
    QCOMPARE(w.pos(), QPoint(286, 196));
    QCOMPARE(w.size(), QSize(890, 670));
  }

  // Stored values that contradict each other or are not in use have to end in a valid panel state,
  // and closing writes that state back instead of the old values.
  void settingsShownInThePanel() {
    QSettings& s = Stored();
    // Both white space options are set, though the panel allows only one. RemWs wins, and KeepWs
    // is stored as 0 on closing.
    s.setValue(QStringLiteral("KeepWs"), 1);
    s.setValue(QStringLiteral("RemWs"), 1);
    // The stored value is the opposite of the box: 0 for keeping comments shows as a ticked
    // chRemComments.
    s.setValue(QStringLiteral("KeepComments"), 0);
    // The setting holds the character itself, so the word "Tab" is not recognised and a blank is
    // used and written back. A real tab character is covered by tabIndentRoundTrip.
    s.setValue(QStringLiteral("IndentCharacter"), QStringLiteral("Tab"));
    s.setValue(QStringLiteral("SelectorOrder"), 2);
    s.setValue(QStringLiteral("SelectorCase"), 2);
    s.setValue(QStringLiteral("ColorFormat"), 5);
    s.setValue(QStringLiteral("RuleFormat"), 2);
    // The number stored under this key appears in the panel as the length limit for single-line
    // rules.
    s.setValue(QStringLiteral("BlockIndent"), 44);
    s.setValue(QStringLiteral("OpenPageIndex"), 3);
    s.setValue(QStringLiteral("CssSpec"), QStringLiteral("CSS Level 2.1"));
    s.setValue(QStringLiteral("CssBaseline"), QStringLiteral("2023"));
    s.sync();
    TZuriveDuvoR& w = Start();
    stylora::TOptionsPanel& p = *w.Options;
    QVERIFY(p.chRemWs->isChecked());
    QVERIFY(!p.chKeepWs->isChecked());
    QVERIFY(p.chRemComments->isChecked());
    QVERIFY(p.rbSpace->isChecked());
    QVERIFY(p.rbSOrderUnchanged->isChecked());
    QVERIFY(p.rbSCaseLower->isChecked());
    QVERIFY(p.rbColorHexaShort->isChecked());
    QVERIFY(p.rbSingleLineIfShorter->isChecked());
    QCOMPARE(p.seSingleLineLimit->value(), 44);
    QCOMPARE(p.PageIndex(), 3);
    QCOMPARE(w.Stored.CssSpec, QStringLiteral("CSS Level 2.1"));
    QVERIFY(Close());
    QSettings& after = Stored();
    QCOMPARE(after.value(QStringLiteral("IndentCharacter")).toString(), QStringLiteral(" "));
    QCOMPARE(after.value(QStringLiteral("KeepComments")).toInt(), 0);
    QCOMPARE(after.value(QStringLiteral("KeepWs")).toInt(), 0);
    // The unused code showed as "Unchanged", and that is what is written back.
    QCOMPARE(after.value(QStringLiteral("SelectorOrder")).toInt(), 0);
    QCOMPARE(after.value(QStringLiteral("OpenPageIndex")).toInt(), 3);
    QCOMPARE(after.value(QStringLiteral("CssSpec")).toString(), QStringLiteral("CSS Level 2.1"));
    QCOMPARE(after.value(QStringLiteral("CssBaseline")).toString(), QStringLiteral("2023"));
  }

  // A Baseline target it cannot read keeps the default and stops no later value.
  void unreadableBaselineTarget() {
    QSettings& s = Stored();
    s.setValue(QStringLiteral("CssBaseline"), QStringLiteral("soon"));
    s.setValue(QStringLiteral("LaunchTimes"), 5);
    s.sync();
    TZuriveDuvoR& w = Start();
    QCOMPARE(w.Stored.CssBaseline, QStringLiteral("widely"));
    // Here the value has the right type and only its content is unknown, so reading goes on and
    // the count arrives. A value of the wrong type would have left it at 1, as
    // settingsStopAtAValueOfAnotherType shows.
    QCOMPARE(w.Stored.LaunchTimes, 5);
  }

  // The browsers Compress writes for are kept beside the options; a value
  // Compress does not know shows as All and stops no later value.
  void compressBrowsersAreStored() {
    QSettings& s = Stored();
    s.setValue(QStringLiteral("CompressBrowsers"), QStringLiteral("2023"));
    s.sync();
    {
      // The block limits this reference to the first window, which is replaced when Start runs
      // again below.
      TZuriveDuvoR& w = Start();
      QCOMPARE(w.Options->cbxBrowsers->currentText(), QStringLiteral("2023"));
      w.Options->SetBrowsers(QStringLiteral("newly"));
      QVERIFY(Close());
      QCOMPARE(Stored().value(QStringLiteral("CompressBrowsers")).toString(), QStringLiteral("newly"));
    }
    s.setValue(QStringLiteral("CompressBrowsers"), QStringLiteral("soon"));
    // Overwrites the count that the first window stored on closing, so the 5 checked at the end
    // can only come from reading past the unknown browser value.
    s.setValue(QStringLiteral("LaunchTimes"), 5);
    s.sync();
    TZuriveDuvoR& w = Start();
    QCOMPARE(w.Options->Browsers(), QStringLiteral("all"));
    QCOMPARE(w.Stored.LaunchTimes, 5);
  }

  void firstRunDefaults() {
    TZuriveDuvoR& w = Start();
    stylora::TOptionsPanel& p = *w.Options;
    QVERIFY(!p.chRemComments->isChecked());
    QVERIFY(!p.chRemDupProperty->isChecked());
    QCOMPARE(p.seBlankLines->value(), 1);
    QCOMPARE(p.seIndCharCnt->value(), 2);
    QCOMPARE(p.seSingleLineLimit->value(), 60);
    QVERIFY(p.rbSpace->isChecked());
    QCOMPARE(p.btnCheckAll->text(), QStringLiteral("Check All"));
    QCOMPARE(p.PageIndex(), 0);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QCOMPARE(w.pos(), QPoint(20, 20));
    // The division comes first and drops the remainder: a screen 800 wide gives 133 times 5, or
    // 665, and not 666. On a small screen the minimum size takes over.
    QCOMPARE(w.size(), QSize(screen.width() / 6 * 5, screen.height() / 6 * 5).expandedTo(w.minimumSize()));
  }

  void tabIndentRoundTrip() {
    Stored().setValue(QStringLiteral("IndentCharacter"), QStringLiteral("\t"));
    Stored().sync();
    TZuriveDuvoR& w = Start();
    QVERIFY(w.Options->rbTab->isChecked());
    QVERIFY(Close());
    QCOMPARE(Stored().value(QStringLiteral("IndentCharacter")).toString(), QStringLiteral("\t"));
  }

  // The dialog belongs to launches whose stored count is a multiple of seven. A 0 in this table
  // means that nothing is stored, which is read as launch 1.
  void launchCountAndInformationDialog_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("shown");
    QTest::newRow("first run") << 0 << false;
    QTest::newRow("6th") << 6 << false;
    QTest::newRow("7th") << 7 << true;
    QTest::newRow("8th") << 8 << false;
    QTest::newRow("14th") << 14 << true;
  }
  void launchCountAndInformationDialog() {
    QFETCH(int, stored);
    QFETCH(bool, shown);
    if (stored > 0) {
      Stored().setValue(QStringLiteral("LaunchTimes"), stored);
      Stored().sync();
    }
    const int read = stored > 0 ? stored : 1;
    TZuriveDuvoR& w = Start();
    // Format runs store the settings too; the count written stays the same.
    w.writeSettings();
    w.SaveUserSettings();
    w.SaveUserSettings();
    bool hiddenFirst = false;
    // Runs while Close is showing the dialog and notes whether the window was already hidden.
    // Where no dialog is due it never runs and the flag stays false, so one comparison with the
    // shown column covers both cases.
    prompter_.OnDialog = [&](QDialog&) {
      hiddenFirst = !w.isVisible();
      return QDialog::Accepted;
    };
    QVERIFY(Close());
    QCOMPARE(Stored().value(QStringLiteral("LaunchTimes")).toInt(), read + 1);
    QCOMPARE(prompter_.Dialogs, shown ? QStringList{QStringLiteral("fmAdvert")} : QStringList{});
    QCOMPARE(hiddenFirst, shown);
  }

  // Closing a maximized window stores the fact itself but keeps the normal place and size. If the
  // screen-filling size were stored instead, restoring the window later would have nothing smaller
  // to go back to.
  void maximizedKeepsThePlacement() {
    QSettings& s = Stored();
    s.setValue(QStringLiteral("Top"), 40);
    s.setValue(QStringLiteral("Left"), 50);
    s.setValue(QStringLiteral("Width"), 800);
    s.setValue(QStringLiteral("Height"), 700);
    s.sync();
    TZuriveDuvoR& w = Start();
    QCOMPARE(w.pos(), QPoint(50, 40));
    w.setWindowState(Qt::WindowMaximized);
    QVERIFY(Close());
    QCOMPARE(Stored().value(QStringLiteral("Maximized")).toInt(), 1);
    QCOMPARE(Stored().value(QStringLiteral("Top")).toInt(), 40);
    QCOMPARE(Stored().value(QStringLiteral("Width")).toInt(), 800);
    Start();
    // Start has made a new window, so the state is read through window_; the reference above
    // belongs to the earlier one.
    QVERIFY(window_->windowState() & Qt::WindowMaximized);
  }

  void checkAllButton() {
    // All fourteen boxes have to be on for the caption to read "Uncheck All": it names what the
    // next click will do, and a single missing box turns it back to "Check All".
    QSettings& s = Stored();
    for (const char* name : {"ShortFont", "ShortBackground", "ShortMargin", "ShortPadding", "ShortBorder",
                             "ShortBorderTop", "ShortBorderRight", "ShortBorderBottom", "ShortBorderLeft",
                             "ShortBorderColor", "ShortBorderWidth", "ShortBorderStyle", "ShortList", "ShortOutline"})
      s.setValue(QLatin1String(name), 1);
    s.sync();
    TZuriveDuvoR& w = Start();
    stylora::TOptionsPanel& p = *w.Options;
    // Brings the page with these boxes and the button to the front, so that the clicks below reach
    // visible widgets.
    p.SetPageIndex(3);
    QCOMPARE(p.btnCheckAll->text(), QStringLiteral("Uncheck All"));
    QTest::mouseClick(p.btnCheckAll, Qt::LeftButton);
    QCOMPARE(p.btnCheckAll->text(), QStringLiteral("Check All"));
    for (QCheckBox* box : p.findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^chShort"))))
      QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    // Ticking all fourteen by hand turns the caption too.
    for (QCheckBox* box : p.findChildren<QCheckBox*>(QRegularExpression(QStringLiteral("^chShort"))))
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QCOMPARE(p.btnCheckAll->text(), QStringLiteral("Uncheck All"));
    // With thirteen boxes left on, a click on the button must tick the missing one and not clear
    // the others.
    QTest::mouseClick(p.chShortList, Qt::LeftButton, {}, QPoint(5, p.chShortList->height() / 2));
    QCOMPARE(p.btnCheckAll->text(), QStringLiteral("Check All"));
    QTest::mouseClick(p.btnCheckAll, Qt::LeftButton);
    QVERIFY(p.chShortList->isChecked());
    QCOMPARE(p.btnCheckAll->text(), QStringLiteral("Uncheck All"));
  }

  void whiteSpaceBoxesExcludeEachOther() {
    TZuriveDuvoR& w = Start();
    stylora::TOptionsPanel& p = *w.Options;
    p.SetPageIndex(4);
    const auto click = [](QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2)); };
    click(p.chKeepWs);
    QVERIFY(p.chKeepWs->isChecked());
    click(p.chRemWs);
    QVERIFY(p.chRemWs->isChecked());
    QVERIFY(!p.chKeepWs->isChecked());
    // The rule has to hold for the keyboard as well as for the mouse, so the way back goes through
    // the space bar.
    p.chKeepWs->setFocus();
    QTest::keyClick(p.chKeepWs, Qt::Key_Space);
    QVERIFY(p.chKeepWs->isChecked());
    QVERIFY(!p.chRemWs->isChecked());
    stylora::FormatOptions o;
    // The options handed on for formatting must show the same exclusive choice as the boxes.
    p.CopyInto(o);
    QVERIFY(o.KeepWs);
    QVERIFY(!o.RemWs);
  }

  // The rows come in pairs because the window and the editor receive drops separately and have to
  // agree. A single style sheet or HTML file is opened, in upper case too; a .txt file is refused,
  // and so are two files together, without taking the first of them.
  void drops_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("onEditor");
    QTest::addColumn<bool>("opens");
    QTest::newRow("one .css") << QStringList{"d.css"} << false << true;
    QTest::newRow("one .css on the editor") << QStringList{"d.css"} << true << true;
    QTest::newRow("upper-case .HTML") << QStringList{"PAGE.HTML"} << false << true;
    QTest::newRow("upper-case .HTML on the editor") << QStringList{"PAGE.HTML"} << true << true;
    QTest::newRow(".txt") << QStringList{"notes.txt"} << false << false;
    QTest::newRow(".txt on the editor") << QStringList{"notes.txt"} << true << false;
    QTest::newRow("two .css") << QStringList{"d.css", "e.css"} << false << false;
    QTest::newRow("two .css on the editor") << QStringList{"d.css", "e.css"} << true << false;
  }
  void drops() {
    QFETCH(QStringList, files);
    QFETCH(bool, onEditor);
    QFETCH(bool, opens);
    // Changes the names in the list to full paths while creating the files, so the later
    // comparison with InputFileName is between full paths.
    for (QString& f : files) {
      f = File(f);
      WriteBytes(f, "dropped { }\r\n");
    }
    TZuriveDuvoR& w = Start();
    FillOutput(w, QStringLiteral("out"));
    // A scrolling editor gets its drag and drop events on its viewport, so the events are sent
    // there and not to the editor.
    Drop(onEditor ? w.EditorSource->viewport() : static_cast<QWidget*>(&w), files);
    QCOMPARE(w.InputFileName, opens ? files.first() : QString());
    QCOMPARE(w.EditorSource->text().startsWith(QStringLiteral("dropped")), opens);
    QCOMPARE(w.EditorResult->text(), QStringLiteral("out"));
    // The Input is a fresh document without changes, so nothing is asked. The modified Output
    // gives no reason to ask either, because a drop leaves it in place.
    QVERIFY(prompter_.Questions.isEmpty());
  }

  void dropOnAModifiedInput_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("Cancel keeps the Input") << Answer::Cancel << false;
    QTest::newRow("No replaces it") << Answer::No << true;
  }
  void dropOnAModifiedInput() {
    QFETCH(Answer, answer);
    QFETCH(bool, replaced);
    WriteBytes(File("d.css"), "dropped { }\r\n");
    TZuriveDuvoR& w = Start();
    w.EditorSource->setText(QStringLiteral("mine"));
    w.EditorSource->setModified(true);
    FillOutput(w, QStringLiteral("out"));
    // One answer is enough: although both documents are modified, a drop replaces the Input only.
    // The Output has to keep its text and its modified mark.
    prompter_.Answers = {answer};
    Drop(&w, {File("d.css")});
    QCOMPARE(prompter_.Questions, QStringList{kInputQuestion});
    QCOMPARE(w.EditorSource->text().startsWith(QStringLiteral("dropped")), replaced);
    QCOMPARE(w.EditorResult->text(), QStringLiteral("out"));
    QVERIFY(w.EditorResult->isModified());
  }

  // Without a maker's site, both the help and the product page lead to the local help file. The
  // two maker rows differ in the trailing slash, and the joined address must contain exactly one
  // in either case. Pages of other sites do not depend on the setting.
  void webPages_data() {
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("url");
    const QString help = QUrl::fromLocalFile(kData + QStringLiteral("help/index.html")).toString();
    QTest::newRow("help, no maker site") << "" << "CmdHelp" << help;
    QTest::newRow("product page, no maker site") << "" << "CmdMarketing" << help;
    QTest::newRow("help") << "https://maker.example" << "CmdHelp" << "https://maker.example/stylora/help.php";
    QTest::newRow("product page") << "https://maker.example/" << "CmdMarketing" << "https://maker.example/sheetsmith/";
    QTest::newRow("CSS 2") << "" << "CmdHelpLevel2" << "https://www.w3.org/TR/REC-CSS2/";
    QTest::newRow("tutorial") << "" << "CmdHelpTutorial" << "https://www.w3schools.com/css/default.asp";
  }
  void webPages() {
    QFETCH(QString, maker);
    QFETCH(QString, command);
    QFETCH(QString, url);
    if (!maker.isEmpty()) {
      // Stored before the window is started, so that it finds the address when it looks for its
      // sites.
      Stored().setValue(QStringLiteral("Sites/Maker"), maker);
      Stored().sync();
    }
    TZuriveDuvoR& w = Start();
    w.Action(command.toLatin1().constData())->trigger();
    QCOMPARE(prompter_.Urls.size(), 1);
    QCOMPARE(prompter_.Urls[0].toString(), url);
    QVERIFY(prompter_.Messages.isEmpty());

    // Without a browser the user learns which page it was.
    prompter_.BrowserStarts = false;
    w.Action(command.toLatin1().constData())->trigger();
    QCOMPARE(prompter_.Messages.size(), 1);
    // A local page is shown to the user as a file path, a web page by its address.
    const QString shown = url.startsWith(QLatin1String("file:")) ? QUrl(url).toLocalFile() : url;
    QCOMPARE(prompter_.Messages[0].Text, QStringLiteral("No web browser could be started to show %1.").arg(shown));
  }

  // What the user sees of a file is its lines, no more; typing after the last
  // of them continues it, and the file keeps its final line break.
  void editorShowsTheFilesLines_data() {
    // The final line break belongs to the file and is not shown as an extra empty line, so "a {}",
    // LF, LF counts as two lines. An X typed at the end lands on the second of them and the last
    // LF is put back after it.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("LF, final break") << QByteArray("a {}\nb {}\n") << 2 << QByteArray("a {}\nb {}X\n");
    QTest::newRow("CR LF, no final break") << QByteArray("a {}\r\nb {}") << 2 << QByteArray("a {}\r\nb {}X");
    QTest::newRow("an empty last line") << QByteArray("a {}\n\n") << 2 << QByteArray("a {}\nX\n");
    QTest::newRow("CR") << QByteArray("a {}\r") << 1 << QByteArray("a {}X\r");
  }
  void editorShowsTheFilesLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    QFETCH(QByteArray, written);
    WriteBytes(File("k.css"), bytes);
    TZuriveDuvoR& w = Start({File("k.css")});
    QCOMPARE(w.EditorSource->lines(), lines);
    w.EditorSource->setFocus();
    // Goes to the end of the text by key, as a user would, so the test depends on where the editor
    // itself places the end.
    QTest::keyClick(w.EditorSource, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w.EditorSource, QStringLiteral("X"));
    QVERIFY(w.EditorSource->isModified());
    QVERIFY(w.SaveFile(TZuriveDuvoR::kInputPage));
    QCOMPARE(ReadBytes(File("k.css")), written);
  }

  void copiedTextHasLfBreaks() {
    WriteBytes(File("k.css"), "a {}\r\nb {}\r\n");
    TZuriveDuvoR& w = Start({File("k.css")});
    w.EditorSource->selectAll();
    w.Action("CmdCopy")->trigger();
    // The editor holds CR LF, but other programs get plain LF. The final break of the file is not
    // part of the selection, because the editor does not show it.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a {}\nb {}"));
    // Pasted back, the text takes the editor's own breaks and the file its style.
    w.EditorSource->setCursorPosition(1, 4);
    w.Action("CmdPaste")->trigger();
    QVERIFY(w.SaveFile(TZuriveDuvoR::kInputPage));
    QCOMPARE(ReadBytes(File("k.css")), QByteArray("a {}\r\nb {}a {}\r\nb {}\r\n"));
  }

  // A Windows-1252 file cannot hold every character typed into it: the user
  // chooses UTF-8 or keeps the file as it was.
  void charactersTheEncodingLacks() {
    WriteBytes(File("w.css"), "p:after { content: \"\xE9\" }\n");
    TZuriveDuvoR& w = Start({File("w.css")});
    QCOMPARE(int(w.DocEncoding), int(stylora::encAnsi));
    // The é stands at index 20 of the line, so the new character goes right behind it, still
    // inside the quotation marks.
    w.EditorSource->setCursorPosition(0, 21);
    w.EditorSource->insert(QStringLiteral("\u4e2d"));
    w.EditorSource->setModified(true);
    const QString question = QStringLiteral(
        "w.css is in the Windows-1252 encoding, which has no \"\u4e2d\" (line 1) and perhaps other characters of "
        "the text. Saving it in that encoding would write \"?\" in their place.\r\n\r\nSave the file as UTF-8 "
        "instead? [Save as UTF-8]");

    // Declining leaves everything as it was: the save reports failure, the file keeps its bytes,
    // and the text stays modified in the old encoding.
    prompter_.Confirms = {false};
    QVERIFY(!w.SaveFile(TZuriveDuvoR::kInputPage));
    QCOMPARE(prompter_.Questions, QStringList{question});
    QCOMPARE(ReadBytes(File("w.css")), QByteArray("p:after { content: \"\xE9\" }\n"));
    QVERIFY(w.EditorSource->isModified());
    QCOMPARE(int(w.DocEncoding), int(stylora::encAnsi));

    prompter_.Confirms = {true};
    QVERIFY(w.SaveFile(TZuriveDuvoR::kInputPage));
    // Accepting converts the whole file and not just the new character: the é that was the single
    // byte E9 is now C3 A9.
    QCOMPARE(ReadBytes(File("w.css")), QByteArray("p:after { content: \"\xC3\xA9\xE4\xB8\xAD\" }\n"));
    QVERIFY(!w.EditorSource->isModified());
    QCOMPARE(int(w.DocEncoding), int(stylora::encUtf8));

    // From now on the file is UTF-8, and no question is asked.
    w.EditorSource->insert(QStringLiteral("\u20ac"));
    w.EditorSource->setModified(true);
    QVERIFY(w.SaveFile(TZuriveDuvoR::kInputPage));
    // The two questions are those of the two saves above; the third save, with a euro sign added,
    // brought none.
    QCOMPARE(prompter_.Questions.size(), 2);

    // Characters Windows-1252 has need no question.
    WriteBytes(File("w2.css"), "p {}\n");
    // Ends the first window, so the reference w must not be used from here on; the next one has
    // its own name.
    window_.reset();
    TZuriveDuvoR& again = Start({File("w2.css")});
    again.EditorSource->insert(QStringLiteral("\u20ac\u00e9 "));
    again.EditorSource->setModified(true);
    QVERIFY(again.SaveFile(TZuriveDuvoR::kInputPage));
    // Pure ASCII text such as this file counts as Windows-1252. Both inserted characters exist
    // there, the euro sign as 80 and é as E9, so it stays one byte per character and no question
    // comes up.
    QCOMPARE(ReadBytes(File("w2.css")), QByteArray("\x80\xE9 p {}\n"));
  }

  // The status bar tells where the caret is (column in characters), the
  // document's encoding and line breaks, and insert or overwrite.
  void statusBar() {
    const QString name = File(QStringLiteral("s.css"));
    WriteBytes(name, "a {}\r\n\xC3\xA9t\xC3\xA9 b\r\n");
    TZuriveDuvoR& w = Start({name});
    // After "été": five bytes into the line, three characters.
    w.EditorSource->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                                  w.EditorSource->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1) + 5);
    // Scintilla counts positions in bytes: é, t and é take 2 + 1 + 2 = 5. The status bar counts
    // characters from 1, so the caret stands in column 4 and not 6. The retrying compare gives the
    // label time to be refreshed by the event loop.
    QTRY_COMPARE(w.lblCaretPlace->text(), QStringLiteral("Ln 2, Col 4"));
    QCOMPARE(w.lblEncoding->text(), QStringLiteral("UTF-8"));
    QCOMPARE(w.lblLineBreaks->text(), QStringLiteral("CR LF"));
    QCOMPARE(w.lblInsertMode->text(), QStringLiteral("INS"));
    w.EditorSource->setFocus();
    QTest::keyClick(w.EditorSource, Qt::Key_Insert);
    QTRY_COMPARE(w.lblInsertMode->text(), QStringLiteral("OVR"));
    // The Output tells its own: it is saved in UTF-8 with LF.
    w.EditorResult->setEnabled(true);
    w.editorTabs->setCurrentIndex(TZuriveDuvoR::kOutputPage);
    QCOMPARE(w.lblLineBreaks->text(), QStringLiteral("LF"));
    w.EditorSource->setModified(false);
  }

  // Select All, Redo also on Ctrl+Shift+Z, Exit also on Ctrl+Q, and one
  // Enter with its indentation goes with one undo.
  void editorHabits() {
    TZuriveDuvoR& w = Start();
    QsciScintilla* e = w.EditorSource;
    e->setText(QStringLiteral("a {\r\n    b"));
    // Forgets the step that setting the text may have left, so the single Undo below can only take
    // back the Enter.
    e->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    e->setFocus();
    e->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClick(e, Qt::Key_Return);
    // The four blanks before the b come back as one tab on the new line. Break and indentation
    // have to form one undo step, or the Undo would leave an empty third line.
    const QString indented = QStringLiteral("a {\r\n    b\r\n\t");  // the Input indents with tabs
    QCOMPARE(e->text(), indented);
    w.Action("CmdUndo")->trigger();
    QCOMPARE(e->text(), QStringLiteral("a {\r\n    b"));
    w.Action("CmdRedo")->trigger();
    QCOMPARE(e->text(), indented);
    QVERIFY(w.Action("CmdRedo")->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));
    QVERIFY(w.Action("CmdExit")->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Q"))));
    QCOMPARE(w.Action("ActSelectAll")->shortcut(), QKeySequence(QKeySequence::SelectAll));
    w.Action("ActSelectAll")->trigger();
    QCOMPARE(e->selectedText(), e->text());
    // Unmarks the text so that Exit closes the window without a save question.
    e->setModified(false);
    w.Action("CmdExit")->trigger();
    QVERIFY(!w.isVisible());
  }

  // File > Recent Files: the latest first, ten at most, kept between runs; a
  // file gone is said so and forgotten.
  void recentFiles() {
    QStringList names;
    for (int i = 0; i < 12; ++i) {
      names << File(QStringLiteral("r%1.css").arg(i));
      WriteBytes(names.last(), "a{}\n");
    }
    TZuriveDuvoR& w = Start({names[0]});
    for (int i = 1; i < 12; ++i) w.Openfile(names[i]);
    // Opening r5 again moves it to the front and does not add it twice. Of the twelve files the
    // list then holds r5, r11, r10 down to r6, and r4, r3, r2; r0 and r1 have dropped off the end.
    w.Openfile(names[5]);
    QCOMPARE(w.Stored.RecentFiles.size(), 10);
    QCOMPARE(w.Stored.RecentFiles.first(), names[5]);
    QCOMPARE(w.Stored.RecentFiles.at(1), names[11]);
    QVERIFY(!w.Stored.RecentFiles.contains(names[1]));
    QCOMPARE(w.RecentMenu->actions().size(), 10);
    QVERIFY(w.RecentMenu->actions().first()->text().endsWith(names[5]));
    QFile::remove(names[11]);
    // The second item is r11, just deleted. It gives one message and leaves the list, and the menu
    // shrinks to nine items.
    w.RecentMenu->actions().at(1)->trigger();
    QCOMPARE(prompter_.Messages.size(), 1);
    QVERIFY(!w.Stored.RecentFiles.contains(names[11]));
    QCOMPARE(w.RecentMenu->actions().size(), 9);
    // The list now begins r5, r10, r9, so this opens r9, which moves to the front as the latest
    // file.
    w.RecentMenu->actions().at(2)->trigger();
    QCOMPARE(w.InputFileName, w.Stored.RecentFiles.first());
    QVERIFY(Close());
    QCOMPARE(Stored().value(QStringLiteral("RecentFiles")).toStringList(), w.Stored.RecentFiles);
  }

  // F6 goes from the editor to the options panel, to the results while they
  // are shown, and back.
  void f6CyclesTheAreas() {
    TZuriveDuvoR& w = Start();
    w.activateWindow();
    w.EditorSource->setFocus();
    // The results are hidden at the start and would then be left out of the round.
    w.resultsDock->show();
    QApplication::processEvents();
    // Gives 0 for the editor, 1 for the options panel and 2 for the results. The focus usually
    // sits on a child widget, so the ancestors are checked too; -1 means that the focus is
    // elsewhere or nowhere.
    const auto area = [&w] {
      QWidget* f = QApplication::focusWidget();
      if (f == w.EditorSource || w.EditorSource->isAncestorOf(f)) return 0;
      if (w.Options->isAncestorOf(f)) return 1;
      if (f == w.lvOutput || w.lvOutput->isAncestorOf(f)) return 2;
      return -1;
    };
    QCOMPARE(area(), 0);
    for (int expected : {1, 2, 0}) {
      w.Action("ActNextArea")->trigger();
      QCOMPARE(area(), expected);
    }
  }

  // The line numbers' margin holds six digits whole.
  void lineNumberMarginNeverClips() {
    TZuriveDuvoR& w = Start();
    QsciScintilla* e = w.EditorSource;
    // That many line breaks give one line more, 442605, the number whose width is measured below.
    e->setText(QString(442604, QLatin1Char('\n')));
    QTRY_COMPARE(e->lines(), 442605);
    const int digits = static_cast<int>(
        e->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER, "442605"));
    // The width is measured in the style of the line numbers, and four pixels are asked for on top
    // of it. The check retries because the margin may only follow the line count a little later.
    QTRY_VERIFY(e->marginWidth(0) >= digits + 4);
    e->setModified(false);
  }

  // Every item of the Help menu has a key of its own, and runs its command.
  void helpMenuMnemonics() {
    TZuriveDuvoR& w = Start();
    QMenu* help = w.menuBar()->actions().last()->menu();
    QSet<QChar> keys;
    for (QAction* item : help->actions()) {
      if (item->isSeparator()) continue;
      const qsizetype amp = item->text().indexOf(QLatin1Char('&'));
      // The mnemonic is the character after the ampersand, so one must be present and must not be
      // the last character of the text.
      QVERIFY2(amp >= 0 && amp + 1 < item->text().size(), qPrintable(item->text()));
      keys.insert(item->text().at(amp + 1).toLower());
    }
    // A set drops doubles: if two of the four items shared a letter, ignoring case, only three
    // keys would be left.
    QCOMPARE(keys.size(), 4);
    help->actions().first()->trigger();
    QCOMPARE(prompter_.Urls.size(), 1);
  }

  // On a dark desktop the menu bar's link and the tip box stay readable.
  void linksReadOnADarkPalette() {
    TZuriveDuvoR& w = Start();
    QPalette dark = w.palette();
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::ToolTipBase, QColor(0x40, 0x40, 0x40));
    dark.setColor(QPalette::ToolTipText, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    w.setPalette(dark);
    QApplication::processEvents();
    // Reads the link colour out of the label's rich text. If the text holds no such colour, the
    // result is an invalid QColor whose parts are all 0; it then counts as black, which fails the
    // contrast check against these dark backgrounds.
    const auto colour_in = [](const QLabel* label) {
      const QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("color:(#[0-9a-f]{6})")).match(label->text());
      return QColor(m.captured(1));
    };
    const auto ratio = [](const QColor& a, const QColor& b) {
      const auto rgb = [](const QColor& c) {
        return stylora::TRgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                             static_cast<uint8_t>(c.blue())};
      };
      return stylora::ContrastRatio(rgb(a), rgb(b));
    };
    QVERIFY(ratio(colour_in(w.lblMakerLink), w.menuBar()->palette().color(QPalette::Window)) >= 4.5);
    const QColor tip_back = w.lblTip->parentWidget()->palette().color(QPalette::Window);
    // The tip box has to take the palette's tool tip colours and not those of the window, so its
    // contrast is measured against its own background.
    QCOMPARE(tip_back, QColor(0x40, 0x40, 0x40));
    QVERIFY(ratio(colour_in(w.lblTip), tip_back) >= 4.5);
    QVERIFY(ratio(colour_in(w.lblTipSite), tip_back) >= 4.5);
    QVERIFY(ratio(w.lblTip->parentWidget()->palette().color(QPalette::WindowText), tip_back) >= 4.5);
  }

  void aboutDialog() {
    TZuriveDuvoR& w = Start();
    w.Action("CmdAbout")->trigger();
    QCOMPARE(prompter_.Dialogs, QStringList{QStringLiteral("fmAbout")});
  }

  void informationDialogAreas_data() {
    QTest::addColumn<int>("area");
    QTest::addColumn<bool>("opens");
    // Clicking an area closes the dialog as accepted in each case; the second button is the only
    // one of the four that does so without opening the referral page.
    QTest::newRow("first button") << 0 << true;
    QTest::newRow("second button only closes") << 1 << false;
    QTest::newRow("picture") << 2 << true;
    QTest::newRow("link line") << 3 << true;
  }
  void informationDialogAreas() {
    QFETCH(int, area);
    QFETCH(bool, opens);
    const QUrl referral(QStringLiteral("https://maker.example/sheetsmith/?refid=cssexit"));
    // The dialog opens web pages through the prompter it is given, so the address is recorded and
    // no browser starts.
    stylora::TfmAdvert advert(referral, prompter_);
    advert.show();
    QCOMPARE(advert.size(), QSize(640, 480));
    QCOMPARE(advert.Picture().size(), QSize(640, 480));
    QTest::mouseClick(advert.Areas[area], Qt::LeftButton);
    QCOMPARE(prompter_.Urls, opens ? QList<QUrl>{referral} : QList<QUrl>{});
    QVERIFY(!advert.isVisible());
    QCOMPARE(advert.result(), int(QDialog::Accepted));
  }
};

// Creates the QApplication the widgets need and runs the slots of the class. The class is declared
// in a source file, not a header, so its generated meta-object code has to be included after it in
// the same unit.
QTEST_MAIN(UiTest)
#include "ui_test.moc"
