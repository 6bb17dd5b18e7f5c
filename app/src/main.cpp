#include <QApplication>

#include "app/conversion_document.h"
#include "app/diagnostics_setup.h"
#include "app/ui/converter_app.h"
#include "engine/conversion.h"

int main(int argc, char** argv) {
  // Before anything else, so that a crash at any later point leaves a report.
  app::InstallConverterCrashHandler();
  // The application takes its own options (-platform, ...) out of argv.
  QApplication application(argc, argv);
  app::SetConversionDocumentFactory([] { return engine::CreateRealConversionDocument(0); });
  return app::ui::RunConverter(application, argc, argv);
}
