#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include "app/ui/about_dialog.h"
#include "app/ui/main_dialog.h"
#include "ui_test_support.h"

namespace app::ui {
namespace {

// The frameless main window's system menu: right click in the header and
// Alt+Space open it, and its About item shows the About box.
TEST(SystemMenu, OpensFromTheHeaderAndAltSpaceAndReachesTheAboutBox) {
  testing::TestApplication();
  testing::TempHome home;
  COrvantPdfConverterDlg dialog;
  dialog.show();
  QMenu* menu = dialog.system_menu();
  const QList<QAction*> actions = menu->actions();
  ASSERT_FALSE(actions.isEmpty());
  QAction* about = actions.back();
  EXPECT_EQ(about->text(), "&About Orvant PDF To EPUB Converter...");

  struct Case {
    const char* name;
    std::function<void()> open;
    bool opens;
  };
  ASSERT_GT(dialog.caption_height(), 0);
  const int header = dialog.caption_height();
  auto right_click = [&](int y) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20, y), dialog.mapToGlobal(QPointF(20, y)),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &release);
  };
  const Case cases[] = {
      {"right click in the header", [&] { right_click(2); }, true},
      {"Alt+Space", [&] { QTest::keyClick(&dialog, Qt::Key_Space, Qt::AltModifier); }, true},
      {"right click below the header", [&] { right_click(header + 5); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keys reach the window only while it is the active one.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    c.open();
    testing::Settle();
    EXPECT_EQ(menu->isVisible(), c.opens);
    menu->hide();
  }

  // The About item runs the About box as a modal dialog over the window.
  QString title;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      box->accept();
    }
  });
  about->trigger();
  EXPECT_EQ(title, "About Orvant PDF To EPUB Converter");
}

}  // namespace
}  // namespace app::ui
