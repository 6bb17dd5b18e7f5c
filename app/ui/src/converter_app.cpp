#include "app/ui/converter_app.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line_parser.h"
#include "app/conversion_prompter.h"
#include "app/diagnostics_setup.h"
#include "app/pdf_library_folders.h"
#include "app/ui/dialog_prompter.h"
#include "app/ui/main_dialog.h"
#include "app/ui/qt_services.h"
#include "engine/pdf_library_session.h"
#include "platform/named_mutex.h"

namespace app::ui {
namespace {

// SIGTERM and SIGINT (a log-out, a kill, Ctrl+C in the terminal) close the
// window as its own close does, without the quit question, so that a run is
// stopped as Stop does and the settings are saved on the way out. The
// handler only writes a byte; the window hears it on the GUI thread.
int g_signalPipe = -1;

extern "C" void OnStopSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (g_signalPipe >= 0) (void)!write(g_signalPipe, &byte, 1);
  errno = saved;
}

class StopSignals {
 public:
  explicit StopSignals(COrvantPdfConverterDlg& dialog) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    read_ = fds[0];
    g_signalPipe = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(read_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, &dialog, [this, &dialog] {
      char bytes[64];
      while (read(read_, bytes, sizeof bytes) > 0) {
      }
      dialog.CloseOnSignal();
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &oldTerm_);
    sigaction(SIGINT, &action, &oldInt_);
  }
  ~StopSignals() {
    if (read_ < 0) return;
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGINT, &oldInt_, nullptr);
    notifier_.reset();
    close(g_signalPipe);
    g_signalPipe = -1;
    close(read_);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  int read_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction oldTerm_ {}, oldInt_ {};
};

std::vector<std::u16string> CommandLineFiles(int argc, const char* const* argv) {
  CommandLineParser parser;
  parser.ParseArguments(argc, argv);
  return parser.GetFiles();
}

}  // namespace

int RunConverter(QApplication&, int argc, const char* const* argv) {
  // The application set the C library to the user's locale; with a decimal
  // comma, "0.5" in a PDF (read by the C library, in qpdf as in our CMaps
  // and functions) would be taken for 0. The window shows numbers through
  // its own separators.
  std::setlocale(LC_NUMERIC, "C");
  InstallQtServices();
  // The conversion's questions go to our dialogs unless someone (a test)
  // answers them already.
  std::shared_ptr<ConversionPrompter> prompter;
  if (!GetConversionPrompter()) {
    prompter = std::make_shared<QtDialogPrompter>();
    SetConversionPrompter(prompter);
  }
  // Tells an installer that the converter runs; a second copy holds it too.
  const platform::NamedMutex setup_mutex("Orvant PDF To EPUB Converter Setup Mutex");
  int status = 0;
  {
    // Declared first so that its "End" line is the run's last, after the
    // library session has ended.
    const std::unique_ptr<ScopeTimer> timer = InitDiagnostics();
    engine::PdfLibrarySession library(PdfLibraryFolders());
    if (library.init_result() != 0) {
      status = ReportPdfLibraryFailure();
    } else {
      COrvantPdfConverterDlg dialog;
      dialog.AddFiles(CommandLineFiles(argc, argv));
      dialog.ExchangeSettings(false);
      {
        StopSignals stopSignals(dialog);
        dialog.exec();
      }
      // A quit during a run ends the dialog while the conversion thread is
      // still ending: it must be gone before the settings are saved and the
      // library session ends.
      dialog.JoinConversion();
      dialog.ExchangeSettings(true);
    }
  }
  if (prompter && GetConversionPrompter() == prompter) SetConversionPrompter(nullptr);
  RemoveQtServices();
  return status;
}

}  // namespace app::ui
