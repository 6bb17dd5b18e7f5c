#include "app/ui/success_dialog.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "app/diagnostic_log.h"
#include "app/ui/about_dialog.h"
#include "app/ui/hyperlink_control.h"
#include "../core/conversion_fakes.h"
#include "platform/files.h"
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
  testing::TempHome home;
  testing::FakeOpener opener;
  UrlCatcher desktop;
  const std::string one = home.path() + "/one.epub";
  const std::string two = home.path() + "/with space/two.epub";
  ASSERT_TRUE(platform::CreateDirectories(home.path() + "/with space"));
  ASSERT_TRUE(platform::WriteFileAtomic(one, "book") && platform::WriteFileAtomic(two, "book"));
  CSuccessDlg dialog(true);
  dialog.AddFile(QString::fromStdString(one));
  dialog.AddFile(QString::fromStdString(two));
  dialog.SetMessage("2 files converted");
  dialog.show();
  ASSERT_EQ(dialog.list()->count(), 2);
  EXPECT_EQ(dialog.list()->item(1)->text(), "two.epub");
  EXPECT_EQ(dialog.GetCount(), 2);
  EXPECT_TRUE(dialog.details().isEmpty());

  dialog.open_file_button()->click();  // row 0 is selected from the start
  ASSERT_TRUE(testing::RunUntil([&] { return opener.Opened().size() == 1; }));
  dialog.list()->setCurrentRow(1);
  dialog.open_folder_button()->click();  // no file manager on the bus here: the folder
  ASSERT_TRUE(testing::RunUntil([&] { return opener.Opened().size() == 2; }));
  emit dialog.list()->itemDoubleClicked(dialog.list()->item(1));
  ASSERT_TRUE(testing::RunUntil([&] { return opener.Opened().size() == 3; }));
  dialog.list()->clearSelection();
  dialog.OnOpenFile();  // nothing selected: nothing opens
  testing::Settle();
  EXPECT_EQ(opener.Opened(), (std::vector<std::string>{one, home.path() + "/with space", two}));

  ASSERT_NE(dialog.link(), nullptr);
  EXPECT_EQ(dialog.link()->GetURL(), QString::fromLatin1(kTransferHelpUrl));
  testing::SendClick(dialog.link(), Qt::LeftButton, {5, 5});
  ASSERT_EQ(desktop.urls.size(), 1);
  EXPECT_EQ(desktop.urls[0], QUrl(QString::fromLatin1(kTransferHelpUrl)));
}

// Nothing to open the book with, or no book any more: the user is told,
// with the reason, instead of nothing happening.
TEST(SuccessDialog, OpeningThatFailsIsTold) {
  testing::TestApplication();
  testing::TempHome home;
  testing::ScriptedMessages messages;
  testing::FakeOpener opener(3);
  const std::string book = home.path() + "/one.epub";
  ASSERT_TRUE(platform::WriteFileAtomic(book, "book"));
  CSuccessDlg dialog(false);
  dialog.AddFile(QString::fromStdString(book));
  dialog.AddFile(QString::fromStdString(home.path() + "/gone.epub"));
  dialog.show();
  dialog.OnOpenFile();
  ASSERT_TRUE(testing::RunUntil([&] { return !messages.texts().empty(); }));
  const std::u16string path = platform::Utf8ToUtf16(book);
  EXPECT_EQ(messages.texts()[0], u"Could not open file " + path + u"\nNo program to open it was found.");
  dialog.list()->setCurrentRow(1);
  dialog.OnOpenFile();
  ASSERT_EQ(messages.texts().size(), 2u);
  EXPECT_EQ(messages.texts()[1],
            u"Could not open file " + platform::Utf8ToUtf16(home.path() + "/gone.epub") + u"\nThe file does not exist.");
  EXPECT_EQ(opener.Opened().size(), 1u);  // a missing file is not handed on
}

// The end of a run tells what it did not do: every file not converted with
// its reason, and what a written book's pages lost, in bounds.
TEST(SuccessDialog, ListsFailuresAndLossesBelowTheBooks) {
  testing::TestApplication();
  CSuccessDlg dialog(true);
  dialog.AddFile("/books/a.epub");
  dialog.AddFailure("Could not convert file /pdfs/b.pdf\nThere are no pages to convert.");
  QStringList many;
  for (int page = 1; page <= 25; ++page) many << QStringLiteral("Page %1: the page could not be read").arg(page);
  dialog.AddNotices("/books/a.epub", many);
  dialog.AddNotices("/books/quiet.epub", {});
  dialog.SetMessage("1 file converted");
  dialog.show();
  const QStringList lines = dialog.details().split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 6);
  EXPECT_EQ(lines[0], "1 file was not converted:");
  EXPECT_EQ(lines[1], "Could not convert file /pdfs/b.pdf");
  EXPECT_EQ(lines[2], "There are no pages to convert.");
  EXPECT_EQ(lines[4], "Parts of these books could not be converted:");
  EXPECT_EQ(lines[5], "a.epub");
  EXPECT_EQ(lines.count("    Page 1: the page could not be read"), 1);
  EXPECT_EQ(lines.back(), "    ... and 5 more, listed in the log.");
  EXPECT_FALSE(dialog.details().contains("quiet.epub"));
  EXPECT_EQ(dialog.failures().size(), 1);
  EXPECT_TRUE(dialog.findChild<QWidget*>("details")->isVisible());
  EXPECT_FALSE(dialog.report_button()->isVisible());  // no report program here

  // With a report program, the failures may be reported, as each one could
  // when it was a message of its own.
  DiagnosticLog::SetReportProgram(u"/bin/true");
  CSuccessDlg reporting(false);
  reporting.AddFailure("Could not open file /pdfs/c.pdf");
  reporting.show();
  EXPECT_TRUE(reporting.report_button()->isVisible());
  DiagnosticLog::SetReportProgram(u"");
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
