// Everything the window asks of a person or of the desktop: message boxes,
// the Yes/No/Cancel question, the file dialogs, modal dialogs and the web
// browser. The window holds one UiPrompter; tests give it one that answers
// from a script, so nothing ever waits for a screen.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <string>

#include "text/prompter.h"

class QDialog;
class QFileDialog;
class QWidget;

namespace stylora {

enum class Answer { Yes, No, Cancel };

// One file dialog. The filter is written "description|mask|description|mask"
// with masks separated by ";", as the window's tables give it.
struct FileDialogRequest {
  QString Title;
  QString Filter;
  int FilterIndex = 1;  // 1-based
  QString DefaultSuffix;
  QString Directory;     // empty: the system's choice
  QString ProposedName;  // save dialogs only
};

class UiPrompter : public Prompter {
 public:
  // Caption: the application title; icon: warning; buttons Yes, No, Cancel.
  virtual Answer AskYesNoCancel(const QString& text) = 0;
  // The chosen file's full path, or empty when cancelled. The open dialog
  // takes one existing file; the save dialog asks before replacing one.
  virtual QString OpenFileName(const FileDialogRequest& request) = 0;
  virtual QString SaveFileName(const FileDialogRequest& request) = 0;
  // Caption: the application title; icon: warning; buttons `accept` and
  // Cancel. True for `accept`.
  virtual bool Confirm(const QString& text, const QString& accept) = 0;
  // Opens a web page or file in the desktop's handler; false when none could
  // be started.
  virtual bool OpenUrl(const QUrl& url) = 0;
  // Shows a dialog modally and returns its result.
  virtual int RunDialog(QDialog& dialog) = 0;

  // The parent of message boxes and dialogs.
  QWidget* Parent = nullptr;
};

// The real thing: Qt message boxes and file dialogs, the desktop's browser.
class QtPrompter : public UiPrompter {
 public:
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  Answer AskYesNoCancel(const QString& text) override;
  QString OpenFileName(const FileDialogRequest& request) override;
  QString SaveFileName(const FileDialogRequest& request) override;
  bool Confirm(const QString& text, const QString& accept) override;
  bool OpenUrl(const QUrl& url) override;
  int RunDialog(QDialog& dialog) override;
};

// Opens `url` in the desktop's browser; when none can be started, tells the
// user which address it was.
void OpenInBrowser(UiPrompter& prompter, const QUrl& url);

// The caption of every message box and the base of the window caption.
QString ApplicationTitle();

// A "description|mask" filter as Qt's file dialogs take it: one entry per
// pair, "description (mask mask)"; "*.*" means every file.
QStringList QtNameFilters(const QString& filter);

// Sets up a file dialog for `request`. A name typed without a suffix takes
// the one of the filter chosen, in lower case ("page" under the HTML filter
// becomes "page.html"), and none under a filter of every file; the request's
// DefaultSuffix serves only a filter that names no single suffix.
void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request);

}  // namespace stylora
