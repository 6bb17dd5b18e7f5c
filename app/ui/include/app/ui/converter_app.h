// The converter's run from start-up to shut-down, inside an existing
// QApplication: diagnostics, the PDF library session, the command line, the
// main window with its settings loaded before and saved after, and the exit
// status.
#pragma once

class QApplication;

namespace app::ui {

// Returns the process's exit status: 0 after the main window closed, -1 when
// the PDF library could not start. `argv` is the command line (UTF-8,
// program name first) after the QApplication took its own options out.
int RunConverter(QApplication& application, int argc, const char* const* argv);

}  // namespace app::ui
