#include "icons.h"

#include <QtGui/QPixmap>

// Outside the namespace: the resource initialiser has a global name.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace stylora {

void EnsureIconResources() {
  // A static library's resources are only linked in when asked for by name.
  static const bool done = (InitIconResources(), true);
  (void)done;
}

QIcon CommandIcon(const char* theme_name, const char* own) {
  EnsureIconResources();
  const QIcon ours(QStringLiteral(":/icons/%1.png").arg(QLatin1String(own)));
  if (theme_name == nullptr || *theme_name == '\0') return ours;
  const QIcon themed = QIcon::fromTheme(QLatin1String(theme_name));
  // A theme may list an icon it cannot draw here (scalable pictures without
  // the SVG plug-in); such an icon would leave its button blank.
  if (themed.isNull() || themed.pixmap(24, 24).isNull()) return ours;
  return themed;
}

QIcon ProgramIcon() {
  EnsureIconResources();
  QIcon icon;
  for (int size : {32, 48, 128}) icon.addFile(QStringLiteral(":/icons/stylora-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace stylora
