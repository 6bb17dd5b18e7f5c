#include "app/ui/page_preview.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QImage>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include "../core/conversion_fakes.h"
#include "app/conversion_prompter.h"
#include "platform/files.h"
#include "ui_test_support.h"

namespace app::ui {
namespace {

using testing::Fixture;

// A copy of a fixture under a name of its own, so that no password the
// process remembered for another test applies.
std::u16string CopyOf(const testing::TempHome& home, const char* fixture, const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadFile(platform::Utf16ToUtf8(Fixture(fixture)), bytes));
  platform::WriteFileAtomic(home.path() + "/" + name, bytes);
  return home.Path(name);
}

QRgb Pixel(const QImage& image, QPoint point) { return image.pixel(point) & 0xFFFFFF; }

// The first page of the fixture is a letter page with a black square in its
// middle; in a small window it shows whole, framed, on grey.
TEST(PagePreview, DrawsTheFramedPageWithItsShadowOnGrey) {
  testing::TestApplication();
  DatalogicsPreviewCtrlWrapper preview;
  preview.resize(300, 360);
  ASSERT_TRUE(preview.OpenOrDefault(Fixture("two_pages.pdf")));
  EXPECT_EQ(preview.PageLabel(), "1/2");
  const QRect page = preview.PageRect();
  ASSERT_GT(page.width(), 100);
  EXPECT_TRUE(QRect(0, 0, 300, 360).contains(page));  // fit-page zoom

  const QImage image = preview.grab().toImage();
  const QRect frame = page.adjusted(-1, -1, 1, 1);
  EXPECT_EQ(Pixel(image, {0, 0}), 0x808080u);                        // surround
  EXPECT_EQ(Pixel(image, page.topLeft() + QPoint(3, 3)), 0xFFFFFFu);  // paper
  EXPECT_EQ(Pixel(image, page.center()), 0x000000u);                 // the square
  EXPECT_EQ(Pixel(image, {frame.left(), page.center().y()}), 0x000000u);  // frame
  EXPECT_EQ(Pixel(image, {frame.right() + 2, frame.top() + 10}), 0x000000u);  // shadow, right
  EXPECT_EQ(Pixel(image, {frame.right() + 2, frame.top() + 1}), 0x808080u);   // it starts 4 down
  EXPECT_EQ(Pixel(image, {frame.left() + 10, frame.bottom() + 2}), 0x000000u);  // shadow, below
  EXPECT_EQ(Pixel(image, {frame.right() + 4, frame.bottom() + 4}), 0x808080u);
}

TEST(PagePreview, HighlightInvertsAndPlaceholderStandsInForThePage) {
  testing::TestApplication();
  DatalogicsPreviewCtrlWrapper preview;
  preview.resize(300, 360);
  ASSERT_TRUE(preview.OpenOrDefault(Fixture("two_pages.pdf")));
  const QRect page = preview.PageRect();
  CropPoint first{}, second{};
  ASSERT_TRUE(preview.ClientToPage(page.topLeft() + QPoint(20, 20), &first));
  ASSERT_TRUE(preview.ClientToPage(page.topLeft() + QPoint(60, 40), &second));
  preview.SetHighlight(true, first, second);
  QImage image = preview.grab().toImage();
  EXPECT_EQ(Pixel(image, page.topLeft() + QPoint(40, 30)), 0x000000u);  // paper, inverted
  EXPECT_EQ(Pixel(image, page.topLeft() + QPoint(80, 30)), 0xFFFFFFu);  // paper beside it
  EXPECT_EQ(Pixel(image, page.topLeft() + QPoint(20, 18)), 0x000000u);  // the mark reaches above
  EXPECT_EQ(Pixel(image, page.topLeft() + QPoint(40, 18)), 0xFFFFFFu);

  preview.SetHighlight(false, first, second);
  preview.SetDrawPage(false);
  image = preview.grab().toImage();
  EXPECT_EQ(Pixel(image, page.center()), PDFPreviewCtrl::kPlaceholder & 0xFFFFFF);
  EXPECT_EQ(Pixel(image, page.topLeft() + QPoint(40, 30)), PDFPreviewCtrl::kPlaceholder & 0xFFFFFF);
  EXPECT_EQ(Pixel(image, {0, 0}), 0x808080u);
}

TEST(PagePreview, ZoomTextWithOneDecimal) {
  const std::pair<double, const char*> cases[] = {
      {1.0, "100 %"}, {1.0 / 3, "33.3 %"}, {2.0 / 3, "66.7 %"}, {0.125, "12.5 %"}, {0.29, "29 %"}, {8.0, "800 %"}};
  for (const auto& [zoom, text] : cases) EXPECT_EQ(FormatZoomText(zoom), text) << zoom;
}

TEST(PagePreview, PagesAndZoomLevels) {
  testing::TestApplication();
  DatalogicsPreviewCtrlWrapper preview;
  QScrollBar horizontal(Qt::Horizontal);
  QScrollBar vertical(Qt::Vertical);
  preview.Attach(&horizontal, &vertical);
  preview.resize(300, 360);
  ASSERT_TRUE(preview.OpenOrDefault(Fixture("two_pages.pdf")));
  EXPECT_FALSE(horizontal.isEnabled());
  const int fit_index = preview.zoom_index();

  // Zooming keeps the page; the bars open when the page outgrows the window.
  while (preview.zoom_index() + 1 < static_cast<int>(preview.zoom_table().size())) preview.ZoomIn();
  EXPECT_EQ(preview.ZoomLabel(), "800%");
  preview.ZoomIn();
  EXPECT_EQ(preview.ZoomLabel(), "800%");
  EXPECT_TRUE(horizontal.isEnabled());
  EXPECT_EQ(preview.extent_width(), preview.PageRect().width() + 34);
  preview.OnHScroll(kLineDown, 0);
  EXPECT_EQ(preview.scroll_x(), 20);
  EXPECT_EQ(horizontal.value(), 20);
  preview.OnVScroll(kPageDown, 0);
  EXPECT_EQ(preview.scroll_y(), 340);
  preview.OnHScroll(kThumbTrack, 1 << 20);
  EXPECT_EQ(preview.scroll_x(), preview.extent_width() - 300);

  // A new page starts again at its fit-page level.
  EXPECT_FALSE(preview.PreviousPage());
  EXPECT_TRUE(preview.NextPage());
  EXPECT_FALSE(preview.NextPage());
  EXPECT_EQ(preview.PageLabel(), "2/2");
  EXPECT_EQ(preview.scroll_x(), 0);
  EXPECT_NE(preview.zoom_index(), static_cast<int>(preview.zoom_table().size()) - 1);
  EXPECT_TRUE(preview.FirstPage());
  EXPECT_EQ(preview.zoom_index(), fit_index);
  EXPECT_TRUE(preview.LastPage());
  EXPECT_FALSE(preview.GoToPage(3));
  EXPECT_TRUE(preview.GoToPage(1));
}

void Wheel(QWidget* widget, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

// The wheel scrolls a page that does not fit and turns the page where it
// cannot scroll further (a notch at a time, touchpad steps added up); with
// Ctrl it zooms. Bars show only while there is something to scroll, and the
// labels hear of every change.
TEST(PagePreview, WheelScrollsThenTurnsPagesAndBarsShowOnlyWhenNeeded) {
  testing::TestApplication();
  QWidget window;
  DatalogicsPreviewCtrlWrapper* preview = new DatalogicsPreviewCtrlWrapper(&window);
  QScrollBar* horizontal = new QScrollBar(Qt::Horizontal, &window);
  QScrollBar* vertical = new QScrollBar(Qt::Vertical, &window);
  preview->Attach(horizontal, vertical);
  preview->resize(300, 360);
  window.show();
  ASSERT_TRUE(preview->OpenOrDefault(Fixture("two_pages.pdf")));
  int changes = 0;
  QObject::connect(preview, &PDFPreviewCtrl::viewChanged, [&] { ++changes; });
  EXPECT_FALSE(vertical->isVisible());
  EXPECT_FALSE(horizontal->isVisible());

  Wheel(preview, -120);
  EXPECT_EQ(preview->PageLabel(), "2/2");
  Wheel(preview, -120);  // no page after the last
  EXPECT_EQ(preview->PageLabel(), "2/2");
  Wheel(preview, 60);
  EXPECT_EQ(preview->PageLabel(), "2/2");  // half a notch does nothing yet
  Wheel(preview, 60);
  EXPECT_EQ(preview->PageLabel(), "1/2");
  EXPECT_EQ(changes, 2);

  const int fit = preview->zoom_index();
  Wheel(preview, 120, Qt::ControlModifier);
  Wheel(preview, 120, Qt::ControlModifier);
  EXPECT_EQ(preview->zoom_index(), fit + 2);
  for (int i = 0; i < 4; ++i) preview->ZoomIn();
  ASSERT_LT(preview->height(), preview->extent_height());
  EXPECT_TRUE(vertical->isVisible());
  Wheel(preview, -120);
  EXPECT_EQ(preview->scroll_y(), 3 * kPreviewScrollLine);
  EXPECT_EQ(preview->PageLabel(), "1/2");
  preview->OnVScroll(kThumbTrack, 1 << 20);  // at the bottom the wheel turns on
  Wheel(preview, -120);
  EXPECT_EQ(preview->PageLabel(), "2/2");
  EXPECT_EQ(preview->zoom_index(), fit);  // a new page starts at its fit-page level
  EXPECT_FALSE(vertical->isVisible());
}

// Encrypted: up to three prompts; after three refusals the prompt hears
// "ERROR" (a message), and the default document stands in.
TEST(PagePreview, AsksForThePasswordOfAnEncryptedFile) {
  testing::TestApplication();
  testing::TempHome home;
  struct {
    const char* name;
    std::vector<std::optional<std::u16string>> answers;
    bool opens;
    size_t prompts;
  } const cases[] = {
      {"right.pdf", {u"wrong", u"secret"}, true, 2},
      {"wrong.pdf", {u"a", u"b", u"c", u"d"}, false, 3},
      {"cancel.pdf", {std::nullopt}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto prompter = std::make_shared<testing::ScriptedPrompter>();
    prompter->passwords.assign(c.answers.begin(), c.answers.end());
    SetConversionPrompter(prompter);
    testing::ScriptedMessages messages;
    DatalogicsPreviewCtrlWrapper preview;
    preview.Attach(nullptr, nullptr);
    preview.resize(200, 200);
    const std::u16string path = CopyOf(home, "encrypted.pdf", c.name);
    EXPECT_EQ(preview.OpenOrDefault(path), c.opens);
    EXPECT_EQ(prompter->password_prompts.size(), c.prompts);
    EXPECT_EQ(messages.texts().size(), c.prompts == 3 ? 1u : 0u);
    EXPECT_EQ(preview.showing_default(), !c.opens);
    EXPECT_EQ(preview.path(), c.opens ? path : DatalogicsPreviewCtrlWrapper::GetDefaultDocument());
    EXPECT_EQ(preview.GetPageCount(), c.opens ? 2 : 1);
    SetConversionPrompter(nullptr);
  }
}

// A drag in crop mode gives the rectangle in page units; over the default
// document no crop is given, since it would not fit the file converted.
TEST(PagePreview, CropDragGivesPagePoints) {
  testing::TestApplication();
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing);
    DatalogicsPreviewCtrlWrapper preview;
    preview.resize(306 + 34, 396 + 34);  // the page at 50 %
    preview.OpenOrDefault(missing ? u"/nonexistent/book.pdf" : Fixture("two_pages.pdf"));
    ASSERT_EQ(preview.GetPageCount(), missing ? 1 : 2);
    preview.SetCropMode(true);
    const QPoint origin = preview.PageRect().topLeft();
    testing::SendMouse(&preview, QEvent::MouseButtonPress, Qt::LeftButton, origin + QPoint(50, 50));
    testing::SendMouse(&preview, QEvent::MouseMove, Qt::LeftButton, origin + QPoint(100, 80));
    testing::SendMouse(&preview, QEvent::MouseButtonRelease, Qt::LeftButton, origin + QPoint(150, 100));
    preview.SetCropMode(false);  // keeps the rectangle
    ASSERT_TRUE(preview.tracker());
    CropPoint first;
    CropPoint second;
    ASSERT_EQ(preview.GetCropRect(&first, &second), !missing);
    if (missing) continue;
    // 50 % zoom: a client pixel is two points; y counts up from the bottom.
    EXPECT_NEAR(first.x / 65536.0, 100, 1);
    EXPECT_NEAR(first.y / 65536.0, 792 - 100, 1);
    EXPECT_NEAR(second.x / 65536.0, 300, 1);
    EXPECT_NEAR(second.y / 65536.0, 792 - 200, 1);
  }
}

// The crop is kept in page points: a band dragged from the grey surround
// over the whole page crops at the page's edges, and after a zoom, a scroll
// or a page change the rectangle is drawn over the same part of the page.
TEST(PagePreview, CropStaysOnThePageAcrossZoomAndPages) {
  testing::TestApplication();
  const auto open = [](DatalogicsPreviewCtrlWrapper* preview) {
    preview->resize(306 + 34, 396 + 34);  // the page at 50 %
    ASSERT_TRUE(preview->OpenOrDefault(Fixture("two_pages.pdf")));
    preview->SetCropMode(true);
  };
  CropPoint first;
  CropPoint second;
  {
    DatalogicsPreviewCtrlWrapper preview;
    open(&preview);
    const QRect page = preview.PageRect();
    testing::SendMouse(&preview, QEvent::MouseButtonPress, Qt::LeftButton, page.topLeft() - QPoint(10, 10));
    testing::SendMouse(&preview, QEvent::MouseButtonRelease, Qt::LeftButton, page.bottomRight() + QPoint(10, 10));
    ASSERT_TRUE(preview.GetCropRect(&first, &second));
    EXPECT_NEAR(first.x / 65536.0, 0, 2);
    EXPECT_NEAR(first.y / 65536.0, 792, 2);
    EXPECT_NEAR(second.x / 65536.0, 612, 2);
    EXPECT_NEAR(second.y / 65536.0, 0, 2);
    EXPECT_EQ(preview.tracker()->rect(), page);
  }

  DatalogicsPreviewCtrlWrapper preview;
  QScrollBar horizontal(Qt::Horizontal);
  QScrollBar vertical(Qt::Vertical);
  preview.Attach(&horizontal, &vertical);
  open(&preview);
  const QRect page = preview.PageRect();
  // A smaller crop, then the view changes under it.
  testing::SendMouse(&preview, QEvent::MouseButtonPress, Qt::LeftButton, page.topLeft() + QPoint(60, 60));
  testing::SendMouse(&preview, QEvent::MouseButtonRelease, Qt::LeftButton, page.topLeft() + QPoint(150, 100));
  ASSERT_TRUE(preview.GetCropRect(&first, &second));
  const auto expect_on_page = [&](const char* what) {
    SCOPED_TRACE(what);
    CropPoint now_first;
    CropPoint now_second;
    ASSERT_TRUE(preview.GetCropRect(&now_first, &now_second));
    EXPECT_EQ(now_first.x, first.x);
    EXPECT_EQ(now_second.y, second.y);
    CropPoint shown;
    ASSERT_TRUE(preview.ClientToPage(preview.tracker()->rect().topLeft(), &shown));
    EXPECT_NEAR(shown.x / 65536.0, first.x / 65536.0, 3);
    EXPECT_NEAR(shown.y / 65536.0, first.y / 65536.0, 3);
    ASSERT_TRUE(preview.ClientToPage(preview.tracker()->rect().bottomRight(), &shown));
    EXPECT_NEAR(shown.x / 65536.0, second.x / 65536.0, 3);
    EXPECT_NEAR(shown.y / 65536.0, second.y / 65536.0, 3);
  };
  const QRect drawn = preview.tracker()->rect();
  const int width = drawn.width();
  preview.ZoomIn();
  EXPECT_GT(preview.tracker()->rect().width(), width);
  expect_on_page("zoomed in");
  preview.OnVScroll(kLineDown, 0);
  expect_on_page("scrolled");
  // The second page is landscape (792 x 612): the same page points sit
  // higher on it, here above its top edge.
  ASSERT_TRUE(preview.NextPage());
  double zoom = 0;
  ASSERT_TRUE(preview.GetZoom(&zoom));
  const QPoint expected = preview.PageRect().topLeft() +
                          QPoint(std::lround(first.x / 65536.0 * zoom), std::lround((612 - first.y / 65536.0) * zoom));
  EXPECT_NEAR(preview.tracker()->rect().left(), expected.x(), 1);
  EXPECT_NEAR(preview.tracker()->rect().top(), expected.y(), 1);
  ASSERT_TRUE(preview.PreviousPage());
  EXPECT_EQ(preview.tracker()->rect(), drawn);
  expect_on_page("back on the first page");
}

}  // namespace
}  // namespace app::ui
