// The Qt side of what the application core asks of the user interface:
// message boxes (shown on the GUI thread, whichever thread asks) and the
// screen figures of the log's display block; and dialogs centred over the
// window they belong to.
#pragma once

namespace app::ui {

// Installs them; call once the QApplication exists.
void InstallQtServices();
// Removes them; call before the QApplication goes.
void RemoveQtServices();

}  // namespace app::ui
