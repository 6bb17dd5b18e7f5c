// Opening a file or folder with the program the desktop has for it, and
// telling the user when nothing opened it: a missing target, no opener, or
// an opener that gave up at once.
#pragma once

#include <QString>

namespace app::ui {

// Starts the desktop's opener (xdg-open) on `path` without waiting for it.
// A missing path, an opener that cannot start, or one that fails within a
// few seconds shows "Could not open file <path>" with the reason. False when
// the failure is known at once.
bool OpenWithDesktop(const QString& path);

}  // namespace app::ui
