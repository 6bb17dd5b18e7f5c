#include <QApplication>

#include "app/conversion_document.h"
#include "app/ui/converter_app.h"
#include "engine/conversion.h"

int main(int argc, char** argv) {
  // The application takes its own options (-platform, ...) out of argv.
  QApplication application(argc, argv);
  app::SetConversionDocumentFactory([] { return engine::CreateRealConversionDocument(); });
  return app::ui::RunConverter(application, argc, argv);
}
