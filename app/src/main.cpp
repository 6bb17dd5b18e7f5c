#include <QApplication>

#include "app/ui/converter_app.h"
#include "engine/pdf_library_calls.h"
#include "engine/real_conversion_document.h"

int main(int argc, char** argv) {
  // The application takes its own options (-platform, ...) out of argv.
  QApplication application(argc, argv);
  engine::InstallPdfLibraryCalls();
  engine::InstallRealConversionDocuments();
  return app::ui::RunConverter(application, argc, argv);
}
