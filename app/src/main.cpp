#include <QApplication>

#include <cstdio>
#include <cstring>

#include "app/conversion_document.h"
#include "app/diagnostics_setup.h"
#include "app/product.h"
#include "app/ui/converter_app.h"
#include "engine/conversion.h"

namespace {

constexpr char kHelp[] =
    "Usage: OrvantPdfConverter [PDF]... [-l LIST-FILE]\n"
    "Convert PDF documents to EPUB and Mobi e-books in a window.\n"
    "\n"
    "The PDF files named, and those listed in LIST-FILE (one UTF-8 path a line),\n"
    "are put into the window's list of files.\n"
    "\n"
    "Options:\n"
    "  -l LIST-FILE   add the PDF files listed in LIST-FILE\n"
    "  -h, --help     display this help and exit\n"
    "  -V, --version  output version information and exit\n"
    "\n"
    "orvant-convert converts without a window.\n";

// --help and --version are answered without a display: nothing of the
// window is started for them.
bool AnswerInformationOption(int argc, char** argv, int* status) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
    } else if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
      std::fputs(app::VersionText("OrvantPdfConverter").c_str(), stdout);
    } else {
      continue;
    }
    *status = std::fflush(stdout) == 0 ? 0 : 1;
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = 0; AnswerInformationOption(argc, argv, &status)) return status;
  // Before anything else, so that a crash at any later point leaves a report.
  app::InstallConverterCrashHandler();
  // The application takes its own options (-platform, ...) out of argv.
  QApplication application(argc, argv);
  // Docks and task bars match the window to its installed desktop entry,
  // which the taskbar progress addresses too.
  QGuiApplication::setDesktopFileName(QStringLiteral("OrvantPdfConverter"));
  app::SetConversionDocumentFactory([] { return engine::CreateRealConversionDocument(0); });
  return app::ui::RunConverter(application, argc, argv);
}
