#include "app/ui/converter_app.h"

#include <QApplication>
#include <clocale>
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
      dialog.exec();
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
