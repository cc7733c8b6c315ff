// The values kept between runs: the formatting options, the options page in
// front, the chosen CSS specification and Baseline target, the window's placement, the Open
// dialog's folder and the count of starts, each under its own value name in
// the user's settings file (organisation "Veldmark", application "Stylora").
//
// Reading goes in a fixed order and stops silently at the first value that
// cannot be read: that value and every later one keep their defaults.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "checker/validcss.h"
#include "format/formatCssAPI.h"

class QSettings;

namespace stylora {

struct StoredSettings {
  FormatOptions Options;
  int OpenPageIndex = 0;
  QString CssSpec = QString::fromLatin1(kCurrentLevelName);  // the chooser's choice before any is stored
  QString CssBaseline = QStringLiteral("widely");  // the current level's Baseline target: widely, newly, a year, off
  QString CompressBrowsers = QStringLiteral("all");  // the browsers Compress writes for: all, widely, newly, a year
  int LaunchTimes = 1;
  bool Maximized = false;
  QString OpenDlgDir;  // empty: none stored
  // Whether opening a sheet of one long line offers a formatted copy.
  bool OfferFormatOneLine = true;
  // The files last opened or saved in the Input, the latest first.
  QStringList RecentFiles;
  static constexpr int kRecentFiles = 10;  // how many File > Recent Files keeps
};

// How far the reading got with the window: not at all (it stopped before),
// maximized, or placed at Geometry (left, top, width, height).
struct StoredPlacement {
  enum Kind { Unread, Maximized, Placed };
  Kind Result = Unread;
  QRect Geometry;
};

// The web sites the program links to. The maker's site has no default: while
// it is empty, its pages are replaced by the help page shipped with the
// program.
struct SiteAddresses {
  QString Maker;
  QString W3C = QStringLiteral("https://www.w3.org");
  QString W3Schools = QStringLiteral("https://www.w3schools.com");
  // The online validation: the CSS validation service that takes the upload,
  // the markup validation service whose style sheet its answer links to, and
  // how long one attempt may take, in milliseconds.
  QString CssValidator = QStringLiteral("https://jigsaw.w3.org");
  QString MarkupValidator = QStringLiteral("https://validator.w3.org");
  int ValidatorTimeout = 30000;
};

// The settings file of this user.
QSettings* NewUserSettings();

// `values` starts with the defaults and takes what can be read; the default
// placement is 20, 20 with five sixths of the screen.
StoredPlacement ReadStoredSettings(const QSettings& settings, StoredSettings& values, QSize screen);

// Writes in the reading order. `geometry` is written only when the window is
// not maximized, so a maximized window keeps the placement stored before;
// LaunchTimes is written one higher than `values` holds.
void WriteStoredSettings(QSettings& settings, const StoredSettings& values, const QRect& geometry);

// Read apart from the ordered values: an odd site address stops nothing.
SiteAddresses ReadSiteAddresses(const QSettings& settings);
void WriteSiteAddresses(QSettings& settings, const SiteAddresses& sites);

}  // namespace stylora
