// The Qt side of what the application core asks of the user interface:
// message boxes (shown on the GUI thread, whichever thread asks) and the
// screen figures of the log's display block.
#pragma once

namespace app::ui {

// Installs both; call once the QApplication exists.
void InstallQtServices();
// Removes both; call before the QApplication goes.
void RemoveQtServices();

}  // namespace app::ui
