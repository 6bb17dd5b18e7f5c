#include "app/ui/success_dialog.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "app/ui/about_dialog.h"
#include "app/ui/hyperlink_control.h"
#include "ui_test_support.h"

namespace app::ui {
namespace {

// Records what would be handed to the desktop instead of opening it. The
// desktop calls a slot by name; the window tests build without moc, so the
// catcher borrows the text browser's setSource slot and keeps what it gets.
class UrlCatcher : public QTextBrowser {
 public:
  UrlCatcher() {
    for (const char* scheme : {"file", "https"}) QDesktopServices::setUrlHandler(scheme, this, "setSource");
  }
  ~UrlCatcher() override {
    for (const char* scheme : {"file", "https"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  QList<QUrl> urls;

 protected:
  void doSetSource(const QUrl& url, QTextDocument::ResourceType) override { urls.push_back(url); }
};

TEST(SuccessDialog, WithoutOutputsBothOpenButtonsAreOff) {
  testing::TestApplication();
  UrlCatcher desktop;
  CSuccessDlg dialog(false);
  dialog.SetMessage("0 files converted");
  dialog.show();
  EXPECT_FALSE(dialog.open_file_button()->isEnabled());
  EXPECT_FALSE(dialog.open_folder_button()->isEnabled());
  dialog.OnOpenFile();
  dialog.OnOpenFolder();
  EXPECT_TRUE(desktop.urls.isEmpty());
  EXPECT_EQ(dialog.link(), nullptr);  // no transfer link without EPUB
  EXPECT_EQ(dialog.windowTitle(), "Orvant PDF To EPUB Converter");
}

TEST(SuccessDialog, TopMostOnlyWhileOpening) {
  testing::TestApplication();
  CSuccessDlg shown(false);
  shown.SetTopMostOnOpen(true);
  shown.show();
  EXPECT_TRUE(shown.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(testing::RunUntil([&] { return !shown.top_most_on_open(); }));
  EXPECT_FALSE(shown.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(shown.isVisible());

  // A modal run survives the change back: it still runs once the window has
  // left the top.
  CSuccessDlg modal(false);
  modal.SetTopMostOnOpen(true);
  bool checked = false;
  QTimer::singleShot(200, &modal, [&] {
    checked = true;
    EXPECT_FALSE(modal.top_most_on_open());
    EXPECT_FALSE(modal.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(modal.isVisible());
    modal.accept();
  });
  EXPECT_EQ(modal.exec(), QDialog::Accepted);
  EXPECT_TRUE(checked);

  CSuccessDlg plain(false);
  plain.show();
  EXPECT_FALSE(plain.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}

TEST(SuccessDialog, OpensTheSelectedFileOrItsFolder) {
  testing::TestApplication();
  UrlCatcher desktop;
  CSuccessDlg dialog(true);
  dialog.AddFile("/books/one.epub");
  dialog.AddFile("/books/with space/two.epub");
  dialog.SetMessage("2 files converted");
  dialog.show();
  ASSERT_EQ(dialog.list()->count(), 2);
  EXPECT_EQ(dialog.list()->item(1)->text(), "two.epub");
  EXPECT_EQ(dialog.GetCount(), 2);

  dialog.open_file_button()->click();  // row 0 is selected from the start
  dialog.list()->setCurrentRow(1);
  dialog.open_folder_button()->click();  // no file manager on the bus here: the folder
  emit dialog.list()->itemDoubleClicked(dialog.list()->item(1));
  dialog.list()->clearSelection();
  dialog.OnOpenFile();  // nothing selected: nothing opens
  ASSERT_EQ(desktop.urls.size(), 3);
  EXPECT_EQ(desktop.urls[0], QUrl::fromLocalFile("/books/one.epub"));
  EXPECT_EQ(desktop.urls[1], QUrl::fromLocalFile("/books/with space"));
  EXPECT_EQ(desktop.urls[2], QUrl::fromLocalFile("/books/with space/two.epub"));

  ASSERT_NE(dialog.link(), nullptr);
  EXPECT_EQ(dialog.link()->GetURL(), QString::fromLatin1(kTransferHelpUrl));
  testing::SendClick(dialog.link(), Qt::LeftButton, {5, 5});
  ASSERT_EQ(desktop.urls.size(), 4);
  EXPECT_EQ(desktop.urls[3], QUrl(QString::fromLatin1(kTransferHelpUrl)));
}

// Opening and telling the parent, by the link's settings.
TEST(HyperLink, ClickOpensAndNotifiesAsConfigured) {
  testing::TestApplication();
  UrlCatcher desktop;
  struct {
    const char* name;
    bool url, open, notify, enabled;
    int opened, notified;
  } const cases[] = {
      {"opens, no notify style", true, true, false, true, 1, 0},
      {"opens and notifies", true, true, true, true, 1, 1},
      {"opening off notifies", true, false, false, true, 0, 1},
      {"no URL", false, true, false, true, 0, 0},
      {"disabled", true, true, true, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.urls.clear();
    CHyperLink link(QStringLiteral("Window text"));
    if (c.url) link.SetURL(QStringLiteral("https://example.org/page"));
    link.SetOpenURLOnClick(c.open);
    link.SetNotify(c.notify);
    link.setEnabled(c.enabled);
    int notified = 0;
    QObject::connect(&link, &CHyperLink::clicked, [&] { ++notified; });
    link.show();
    testing::SendClick(&link, Qt::LeftButton, {3, 3});
    EXPECT_EQ(desktop.urls.size(), c.opened);
    EXPECT_EQ(notified, c.notified);
    EXPECT_EQ(link.OpenURL(), c.url && c.open ? 0 : -1);
  }
}

TEST(HyperLink, ColoursTextAndSize) {
  testing::TestApplication();
  CHyperLink link(QStringLiteral("Window text"));
  link.resize(200, 30);
  link.show();
  EXPECT_EQ(link.ShownText(), "Window text");  // no text of its own
  EXPECT_FALSE(link.GetText().has_value());
  EXPECT_EQ(link.StateColour(), QColor(0, 0, 255));
  testing::SendMouse(&link, QEvent::MouseButtonPress, Qt::LeftButton, {3, 3});
  EXPECT_EQ(link.StateColour(), QColor(200, 0, 225));
  testing::SendMouse(&link, QEvent::MouseButtonRelease, Qt::LeftButton, {3, 3});
  EXPECT_EQ(link.StateColour(), QColor(255, 0, 0));  // still hovering
  link.setEnabled(false);
  EXPECT_EQ(link.StateColour(), link.palette().color(QPalette::Disabled, QPalette::WindowText));

  // Without icons the size stays; with one it fits the text plus a side.
  link.grab();
  EXPECT_EQ(link.size(), QSize(200, 30));
  QPixmap dot(16, 16);
  dot.fill(Qt::red);
  link.SetIcons(QIcon(dot), QIcon(), QIcon(), CHyperLink::kNormalIcon | CHyperLink::kNormalLeft);
  link.grab();
  const QFontMetrics metrics(link.link_font());
  EXPECT_EQ(link.width(), metrics.horizontalAdvance("Window text") + 2 + CHyperLink::kIconGap);
  EXPECT_EQ(link.height(), std::max(metrics.height() + 2, 18));
}

TEST(AboutDialog, NameVersionAndTitle) {
  testing::TestApplication();
  CAboutDlg about;
  EXPECT_EQ(about.name_version(), "Orvant PDF To EPUB Converter 6.3.0.495");
  EXPECT_EQ(about.windowTitle(), "About Orvant PDF To EPUB Converter");
}

}  // namespace
}  // namespace app::ui
