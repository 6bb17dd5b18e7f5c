#include <QApplication>

#include "app/ui/converter_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  return app::ui::RunConverter(application);
}
