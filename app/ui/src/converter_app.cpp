#include "app/ui/converter_app.h"

#include <QApplication>
#include <QWidget>

#include "app/diagnostics_setup.h"
#include "app/pdf_library_session.h"
#include "app/product.h"
#include "app/ui/qt_services.h"

namespace app::ui {

int RunConverter(QApplication& application) {
  InstallQtServices();
  int status = 0;
  {
    // Declared first so that its "End" line is the run's last, after the
    // library session has ended.
    const std::unique_ptr<ScopeTimer> timer = InitDiagnostics();
    PdfLibrarySession library;
    if (library.init_result() != 0) {
      status = ReportPdfLibraryFailure();
    } else {
      QWidget window;
      window.setWindowTitle(QString::fromUtf16(kDisplayName));
      window.show();
      application.exec();
    }
  }
  RemoveQtServices();
  return status;
}

}  // namespace app::ui
