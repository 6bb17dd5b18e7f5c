#include <QApplication>

#include "app/ui/converter_app.h"

int main(int argc, char** argv) {
  // The application takes its own options (-platform, ...) out of argv.
  QApplication application(argc, argv);
  return app::ui::RunConverter(application, argc, argv);
}
