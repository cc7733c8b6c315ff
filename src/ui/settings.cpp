#include "settings.h"

#include <QtCore/QSettings>

#include "checker/current/baseline.h"

namespace stylora {

namespace {

// Thrown inside the reading only; it marks the value the reading stops at.
struct Unreadable {};

bool Present(const QSettings& s, const char* name) { return s.contains(QLatin1String(name)); }

// Integers are stored as decimal text; anything else (a word, a list) is a
// value of another type.
int ReadInt(const QSettings& s, const char* name, int fallback) {
  if (!Present(s, name)) return fallback;
  const QVariant v = s.value(QLatin1String(name));
  if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toInt();
  if (v.typeId() != QMetaType::QString) throw Unreadable{};
  bool ok = false;
  const int n = v.toString().trimmed().toInt(&ok, 10);
  if (!ok) throw Unreadable{};
  return n;
}

bool ReadBool(const QSettings& s, const char* name, bool fallback) { return ReadInt(s, name, fallback ? 1 : 0) != 0; }

QString ReadString(const QSettings& s, const char* name, const QString& fallback) {
  if (!Present(s, name)) return fallback;
  const QVariant v = s.value(QLatin1String(name));
  if (v.typeId() != QMetaType::QString) throw Unreadable{};
  return v.toString();
}

}  // namespace

QSettings* NewUserSettings() {
  return new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Veldmark"),
                       QStringLiteral("Stylora"));
}

StoredPlacement ReadStoredSettings(const QSettings& s, StoredSettings& values, QSize screen) {
  StoredPlacement placement;
  try {
    for (const FormatOptionInfo& info : FormatOptionTable()) {
      switch (info.Type) {
        case FormatOptionInfo::Boolean:
          info.Set(values.Options, ReadBool(s, info.Name, info.Get(values.Options) != 0));
          break;
        case FormatOptionInfo::Integer:
          info.Set(values.Options, ReadInt(s, info.Name, info.Get(values.Options)));
          break;
        case FormatOptionInfo::Character: {
          // Only one TAB means TAB; anything else shows as Space and is
          // written back as one blank.
          const QString c = ReadString(s, info.Name, QString(QLatin1Char(values.Options.IndentCharacter)));
          values.Options.IndentCharacter = c == QLatin1String("\t") ? '\t' : ' ';
          break;
        }
      }
    }
    values.OpenPageIndex = ReadInt(s, "OpenPageIndex", values.OpenPageIndex);
    values.CssSpec = ReadString(s, "CssSpec", values.CssSpec);
    // Newer than the others: a value it cannot read keeps the default and stops nothing.
    if (BaselineTarget target;
        ParseBaselineTarget(s.value(QLatin1String("CssBaseline")).toString().toStdString(), target)) {
      values.CssBaseline = QString::fromStdString(BaselineTargetText(target));
    }
    // Newer still: the options panel's chooser decides what it knows, and
    // shows All for anything else.
    if (const QString browsers = s.value(QLatin1String("CompressBrowsers")).toString().trimmed().toLower();
        !browsers.isEmpty()) {
      values.CompressBrowsers = browsers;
    }
    if (const QVariant offer = s.value(QLatin1String("OfferFormatOneLine")); offer.isValid()) {
      bool ok = false;
      const int n = offer.toString().trimmed().toInt(&ok);
      if (ok) values.OfferFormatOneLine = n != 0;
    }
    if (const QVariant recent = s.value(QLatin1String("RecentFiles")); recent.canConvert<QStringList>())
      values.RecentFiles = recent.toStringList().mid(0, StoredSettings::kRecentFiles);
    values.LaunchTimes = ReadInt(s, "LaunchTimes", values.LaunchTimes);
    values.Maximized = ReadBool(s, "Maximized", values.Maximized);
    if (values.Maximized) {
      placement.Result = StoredPlacement::Maximized;
    } else {
      const int top = ReadInt(s, "Top", 20);
      const int left = ReadInt(s, "Left", 20);
      const int height = ReadInt(s, "Height", screen.height() / 6 * 5);
      const int width = ReadInt(s, "Width", screen.width() / 6 * 5);
      placement.Result = StoredPlacement::Placed;
      placement.Geometry = QRect(left, top, width, height);
    }
    const QString dir = ReadString(s, "OpenDlgDir", QString());
    if (!dir.isEmpty()) values.OpenDlgDir = dir;
  } catch (const Unreadable&) {
  }
  return placement;
}

void WriteStoredSettings(QSettings& s, const StoredSettings& values, const QRect& geometry) {
  for (const FormatOptionInfo& info : FormatOptionTable()) {
    const QString name = QLatin1String(info.Name);
    switch (info.Type) {
      case FormatOptionInfo::Boolean:  // as 0 or 1
      case FormatOptionInfo::Integer:
        s.setValue(name, info.Get(values.Options));
        break;
      case FormatOptionInfo::Character:
        s.setValue(name, QString(QLatin1Char(values.Options.IndentCharacter == '\t' ? '\t' : ' ')));
        break;
    }
  }
  s.setValue(QStringLiteral("OpenPageIndex"), values.OpenPageIndex);
  s.setValue(QStringLiteral("CssSpec"), values.CssSpec);
  s.setValue(QStringLiteral("CssBaseline"), values.CssBaseline);
  s.setValue(QStringLiteral("CompressBrowsers"), values.CompressBrowsers);
  s.setValue(QStringLiteral("OfferFormatOneLine"), values.OfferFormatOneLine ? 1 : 0);
  s.setValue(QStringLiteral("RecentFiles"), values.RecentFiles);
  if (!values.Maximized) {
    s.setValue(QStringLiteral("Top"), geometry.top());
    s.setValue(QStringLiteral("Left"), geometry.left());
    s.setValue(QStringLiteral("Height"), geometry.height());
    s.setValue(QStringLiteral("Width"), geometry.width());
  }
  s.setValue(QStringLiteral("OpenDlgDir"), values.OpenDlgDir);
  s.setValue(QStringLiteral("Maximized"), values.Maximized ? 1 : 0);
  s.setValue(QStringLiteral("LaunchTimes"), values.LaunchTimes + 1);
}

SiteAddresses ReadSiteAddresses(const QSettings& s) {
  SiteAddresses sites;
  const auto read = [&s](const char* name, QString& value) {
    const QVariant v = s.value(QStringLiteral("Sites/") + QLatin1String(name));
    if (v.typeId() == QMetaType::QString && !v.toString().trimmed().isEmpty()) value = v.toString().trimmed();
  };
  read("Maker", sites.Maker);
  read("W3C", sites.W3C);
  read("W3Schools", sites.W3Schools);
  read("CssValidator", sites.CssValidator);
  read("MarkupValidator", sites.MarkupValidator);
  for (QString* site : {&sites.Maker, &sites.W3C, &sites.W3Schools, &sites.CssValidator, &sites.MarkupValidator})
    while (site->endsWith(QLatin1Char('/'))) site->chop(1);
  bool ok = false;
  const int timeout = s.value(QStringLiteral("Sites/ValidatorTimeout")).toString().trimmed().toInt(&ok);
  if (ok && timeout > 0) sites.ValidatorTimeout = timeout;
  return sites;
}

void WriteSiteAddresses(QSettings& s, const SiteAddresses& sites) {
  s.setValue(QStringLiteral("Sites/Maker"), sites.Maker);
  s.setValue(QStringLiteral("Sites/W3C"), sites.W3C);
  s.setValue(QStringLiteral("Sites/W3Schools"), sites.W3Schools);
  s.setValue(QStringLiteral("Sites/CssValidator"), sites.CssValidator);
  s.setValue(QStringLiteral("Sites/MarkupValidator"), sites.MarkupValidator);
  s.setValue(QStringLiteral("Sites/ValidatorTimeout"), sites.ValidatorTimeout);
}

}  // namespace stylora
