#include <QApplication>

#include "app/conversion_document.h"
#include "app/diagnostics_setup.h"
#include "app/ocr_plugin_provisioning.h"
#include "app/ui/converter_app.h"
#include "engine/real_conversion_document.h"

int main(int argc, char** argv) {
  // Before anything else, so that a crash at any later point leaves a report.
  app::InstallConverterCrashHandler();
  // The application takes its own options (-platform, ...) out of argv.
  QApplication application(argc, argv);
  // The converter's documents find (and on first need install) the OCR plug-in.
  app::SetConversionDocumentFactory(
      [] { return engine::CreateRealConversionDocument(0, std::make_unique<app::PDFDocumentEx>()); });
  return app::ui::RunConverter(application, argc, argv);
}
