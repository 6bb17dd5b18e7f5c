/*
 * Checks PagePreviewSource on small PDFs: page and image sizes, regions rendered to pixels, device
 * points mapped back to the page, the drawing budget and the password prompt. Each test creates
 * its session first and opens sources after it, so the sources are destroyed before the session
 * ends. The rendering tests hand over a placement (page index, zoom, device position of the page's
 * top-left corner) and read single colours out of the returned buffer.
 */
#include "engine/page_preview_source.h"

#include <gtest/gtest.h>

#include <optional>

#include "../platform/pdfl/core/pdf_builder.h"
#include "page_walk_helper.h"
#include "engine/pdf_library_session.h"
#include "platform/text_codec.h"

namespace engine {
namespace {

class PreviewSession : public PdfLibrarySession {
 public:
  PreviewSession() : PdfLibrarySession({}) {}
};

// A 200 x 100 page whose left half is black.
std::unique_ptr<PagePreviewSource> OpenHalfBlack(const pdfl_test::TempDir& dir, const std::string& page_extra) {
  // The content sets no colour, so the fill uses PDF's initial black. page_extra adds entries such
  // as /Rotate 90 to the page.
  const std::string path = dir.Write("half.pdf", pdfl_test::PagesPdf({"0 0 100 100 re f"}, "<< >>", page_extra));
  return PagePreviewSource::Open(platform::Utf8ToUtf16(path), nullptr);
}

// Steps down by stride, not width * 3, because rows can end in padding. The first byte lands in
// the highest bits; black and white come out the same in either channel order. x and y must lie
// inside the image, as nothing checks them.
unsigned Pixel(const PreviewPixels& pixels, int x, int y) {
  const unsigned char* p = pixels.bytes.data() + static_cast<size_t>(y) * pixels.stride + x * 3;
  return (p[0] << 16) | (p[1] << 8) | p[2];
}

TEST(PagePreviewSource, SizesFollowTheRotationAndZoom) {
  PreviewSession session;
  pdfl_test::TempDir dir;
  const struct {
    const char* extra;
    double width, height;
  } cases[] = {{"", 200, 100}, {"/Rotate 90", 100, 200}, {"/Rotate 270", 100, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    const auto source = OpenHalfBlack(dir, c.extra);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->page_count(), 1);
    double width = 0, height = 0;
    ASSERT_TRUE(source->PageSize(0, &width, &height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    int pixels_wide = 0, pixels_high = 0;
    ASSERT_TRUE(source->ImageSize(0, 1.5, &pixels_wide, &pixels_high));
    // 200 * 1.5 = 300 and 100 * 1.5 = 150 are exact, so the cast drops nothing.
    EXPECT_EQ(pixels_wide, static_cast<int>(c.width * 1.5));
    EXPECT_EQ(pixels_high, static_cast<int>(c.height * 1.5));
    // Indices start at 0, so 1 is the first one past this single page.
    EXPECT_FALSE(source->PageSize(1, &width, &height));
  }
}

// The page placed at (10, 20) at zoom 2: a region drawn from the middle of
// it, and device points back in page units with y up.
TEST(PagePreviewSource, RegionsAndPointsOfAPlacedPage) {
  PreviewSession session;
  pdfl_test::TempDir dir;
  const auto source = OpenHalfBlack(dir, "");
  ASSERT_TRUE(source);
  const PreviewPlacement placement{0, 2.0, 10, 20};

  PreviewPixels pixels;
  // At zoom 2 the page covers device x 10 to 410 and y 20 to 220, so the region lies wholly inside
  // it. The black half ends at 10 + 100 * 2 = 210, between the two pixels read below.
  ASSERT_TRUE(source->RenderRegion(placement, 150, 50, 101, 30, &pixels));
  EXPECT_EQ(pixels.width, 101);
  EXPECT_EQ(pixels.height, 30);
  // 101 * 3 = 303 bytes, rounded up to a multiple of 4. The odd width is what makes the padding
  // show.
  EXPECT_EQ(pixels.stride, 304);
  ASSERT_GE(pixels.bytes.size(), static_cast<size_t>(pixels.stride) * 30);
  EXPECT_EQ(Pixel(pixels, 0, 0), 0x000000u);     // device x 150: page x 70
  EXPECT_EQ(Pixel(pixels, 100, 29), 0xFFFFFFu);  // device x 250: page x 120

  std::int32_t x = 0, y = 0;
  ASSERT_TRUE(source->DeviceToPage(placement, 10, 20, &x, &y));
  EXPECT_EQ(x, 0);
  // Page coordinates are 16.16 fixed point. The top-left device corner is page y 100, because y
  // runs upwards.
  EXPECT_EQ(y, 100 << 16);
  ASSERT_TRUE(source->DeviceToPage(placement, 410, 220, &x, &y));
  EXPECT_EQ(x, 200 << 16);
  EXPECT_EQ(y, 0);

  const PreviewPlacement missing{3, 2.0, 0, 0};
  EXPECT_FALSE(source->RenderRegion(missing, 0, 0, 10, 10, &pixels));
  EXPECT_FALSE(source->DeviceToPage(missing, 0, 0, &x, &y));
}

// A page past the renderer's budget comes back white and marked, and is not
// drawn again: it would take as long every time the window is painted.
TEST(PagePreviewSource, APageThatTakesTooLongIsWhiteAndNotDrawnAgain) {
  PreviewSession session;
  pdfl_test::TempDir dir;
  // The black rectangle comes first, before ManySquares switches to blue. The squares stay below
  // page y 10, so pixel (10, 50) tells a drawn page (black) from an abandoned one (white).
  const std::string squares = "0 0 100 100 re f\n" + walk_test::ManySquares(300);
  const auto source = PagePreviewSource::Open(
      platform::Utf8ToUtf16(dir.Write("slow.pdf", pdfl_test::PagesPdf({squares, squares}))), nullptr);
  ASSERT_TRUE(source);
  // The first round runs out of time at once. The second has the budget kPDPageDrawSeconds, yet
  // must still report gaveUp, which shows that the source remembers the page.
  for (const double seconds : {1e-9, static_cast<double>(kPDPageDrawSeconds)}) {
    walk_test::ScopedPageDrawSeconds budget(seconds);
    PreviewPixels pixels;
    ASSERT_TRUE(source->RenderRegion({0, 1.0, 0, 0}, 0, 0, 200, 100, &pixels));
    EXPECT_TRUE(pixels.gaveUp);
    EXPECT_EQ(Pixel(pixels, 10, 50), 0xFFFFFFu);
  }
  // The other page is drawn as usual.
  PreviewPixels other;
  ASSERT_TRUE(source->RenderRegion({1, 1.0, 0, 0}, 0, 0, 200, 100, &other));
  EXPECT_FALSE(other.gaveUp);
  EXPECT_EQ(Pixel(other, 10, 50), 0x000000u);
}

// Up to three passwords; after three refusals the prompt hears "ERROR".
TEST(PagePreviewSource, AsksForThePasswordOfAnEncryptedFile) {
  PreviewSession session;
  const std::u16string path = platform::Utf8ToUtf16(std::string(ORVANT_TEST_DATA_DIR) + "/app/ui/data/encrypted.pdf");
  const struct {
    const char* name;
    std::vector<std::optional<std::u16string>> answers;
    bool opens;
    std::vector<std::u16string> heard;  // what the prompt found in `password`
  } cases[] = {
      {"right at the second try", {u"wrong", u"secret"}, true, {u"", u""}},
      {"three wrong", {u"a", u"b", u"c"}, false, {u"", u"", u"", u"ERROR"}},
      {"cancelled", {std::nullopt}, false, {u""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts the answers used up in this case; a cancelled prompt does not advance it.
    size_t next = 0;
    std::vector<std::u16string> heard;
    const auto prompt = [&](std::u16string* password) {
      heard.push_back(*password);
      // Giving up covers both an empty answer and a call past the end of the list, which is what
      // the "ERROR" call runs into.
      if (next >= c.answers.size() || !c.answers[next]) return false;
      *password = *c.answers[next++];
      return true;
    };
    const auto source = PagePreviewSource::Open(path, prompt);
    EXPECT_EQ(source != nullptr, c.opens);
    EXPECT_EQ(heard, c.heard);
  }
  // With no prompt to ask, an encrypted file fails to open just as a missing one does.
  EXPECT_FALSE(PagePreviewSource::Open(path, nullptr));
  EXPECT_FALSE(PagePreviewSource::Open(u"/nonexistent/book.pdf", nullptr));
}

}  // namespace
}  // namespace engine
