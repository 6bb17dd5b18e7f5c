#include "app/ui/converter_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "../core/test_support.h"
#include "app/diagnostic_log.h"
#include "app/pdf_library_session.h"
#include "platform/files.h"

namespace app {
namespace {

TEST(ConverterStart, OpensItsLogShowsTheWindowAndExitsCleanly) {
  platform::TempFolder dir;
  testing::ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
  int argc = 1;
  char name[] = "OrvantPdfConverter";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  SetPdfLibraryCalls({[](const std::vector<std::u16string>&) { return 0; },
                      [] { DiagnosticLog::Write(u"PDF library stopped"); }});

  QString shown_title;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible()) {
        shown_title = w->windowTitle();
        w->close();  // as the user closes it; the run ends with its last window
      }
    }
    if (shown_title.isEmpty()) QApplication::quit();  // fail rather than hang
  });
  EXPECT_EQ(ui::RunConverter(application), 0);
  SetPdfLibraryCalls({});
  EXPECT_EQ(shown_title, QStringLiteral("Orvant PDF To EPUB Converter"));

  const std::string log = dir.path() + "/Orvant PDF To EPUB Converter/Orvant PDF To EPUB Converter.log";
  DiagnosticLog::Close();
  const std::string text = testing::Narrow(testing::ReadUtf16Le(log));
  const char* in_order[] = {
      " --------- Log Started - ",
      " - Application: Orvant PDF To EPUB Converter 6.3.0.495\r\n",
      " - --- OS Version Info ---\r\n",
      " - --- Display info ---\r\n",
      " - \tNumber of monitors: 1\r\n",
      " - --- Memory info ---\r\n",
      " - BuildWithLineInfo\r\n",
      " - PDF library stopped\r\n",
      " - End Application: Orvant PDF To EPUB Converter 6.3.0.495 - ",
      " --------- Log Stopped - ",
  };
  size_t pos = 0;
  for (const char* part : in_order) {
    const size_t found = text.find(part, pos);
    ASSERT_NE(found, std::string::npos) << part << "\n" << text;
    pos = found;
  }
}

}  // namespace
}  // namespace app
