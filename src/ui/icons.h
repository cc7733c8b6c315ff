// Command pictures: the desktop theme's icon of a freedesktop name when the
// theme has one that can be drawn, else the program's own drawing.
#pragma once

#include <QtGui/QIcon>

namespace stylora {

// `theme_name` may be empty when no freedesktop name fits; `own` names a
// picture in the program's resources (":/icons/<own>.png").
QIcon CommandIcon(const char* theme_name, const char* own);
QIcon ProgramIcon();
void EnsureIconResources();

}  // namespace stylora
