#include <QApplication>

#include "app/ui/converter_app.h"
#include "pdfmodel/pdf_library_calls.h"
#include "pdfmodel/real_conversion_document.h"

int main(int argc, char** argv) {
  // The application takes its own options (-platform, ...) out of argv.
  QApplication application(argc, argv);
  pdfmodel::InstallPdfLibraryCalls();
  pdfmodel::InstallRealConversionDocuments();
  return app::ui::RunConverter(application, argc, argv);
}
