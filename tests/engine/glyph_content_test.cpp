// Type 3 glyph procedures measured: bounds, content kind and mask bits.
#include <gtest/gtest.h>

#include <string>

#include "fonts/glyph_content.h"
#include "page_walk_helper.h"

namespace {

// Fixture that holds one document and one acquired page. The content tree given to a test comes
// from that page, so it must not be used after TearDown releases the page. A test with several
// cases calls TearDown and nulls page_ before the next Content call, which overwrites page_.
class GlyphContentTest : public ::testing::Test {
 protected:
  // The element tree of a one-page document with this content.
  PDEContent Content(const std::string& content) {
    EXPECT_TRUE(walk_test::OpenBytes(document_, dir_, "glyph.pdf",
                                     pdfl_test::SinglePagePdf(content,
                                                              "<< /Font << /F1 << /Type /Font /Subtype "
                                                              "/Type1 /BaseFont /Helvetica >> >> >>")));
    page_ = PDDocAcquirePage(document_.GetPDDoc(), 0);
    return PDPageAcquirePDEContent(page_, 0);
  }
  void TearDown() override {
    // A null page_ means no page is held, so nothing may be released.
    if (!page_) return;
    PDPageReleasePDEContent(page_, 0);
    PDPageRelease(page_);
  }
  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  engine::PDFDocument document_;
  PDPage page_ = nullptr;
};

TEST_F(GlyphContentTest, KindsAndBounds) {
  struct Case {
    const char* content;
    int kind;
    bool measured;
    ASFixed left, top, right, bottom;
  };
  // Edges are 16.16 fixed point, with top the smaller y. The image matrix maps the unit square to
  // x from 2 to 2+5=7 and y from 3 to 3+4=7. The space after \x80 ends the hex escape, which would
  // otherwise swallow the E of EI.
  const Case cases[] = {
      {"", engine::kGlyphContentEmpty, true, 0, 0, 0, 0},
      {"0 0 m 10 0 l 10 20 l f", engine::kGlyphContentPaths, true, 0, 0, 10 << 16, 20 << 16},
      {"q 5 0 0 4 2 3 cm BI /W 1 /H 1 /IM true /BPC 1 ID \x80 EI Q", engine::kGlyphContentImages, true, 2 << 16,
       3 << 16, 7 << 16, 7 << 16},
      {"BT /F1 10 Tf (A) Tj ET", engine::kGlyphContentOther, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    TearDown();
    page_ = nullptr;
    PDEContent content = Content(c.content);
    EXPECT_EQ(engine::GetGlyphContentKind(content), c.kind);
    engine::GlyphBounds bounds;
    EXPECT_EQ(engine::GetGlyphContentBounds(content, ASFixedIdentityMatrix, &bounds), c.measured);
    // Empty content still reports success, but its edges are not compared.
    if (!c.measured || c.kind == engine::kGlyphContentEmpty) continue;
    EXPECT_NEAR(bounds.left, c.left, 2);
    EXPECT_NEAR(bounds.top, c.top, 2);
    EXPECT_NEAR(bounds.right, c.right, 2);
    EXPECT_NEAR(bounds.bottom, c.bottom, 2);
  }
}

TEST_F(GlyphContentTest, MaskBitsAreInvertedUnlessDecodedOneZero) {
  struct Case {
    const char* decode;
    std::uint8_t expected;
  };
  // The sample byte F0 is 1111 0000. By default a 0 sample paints, so the painted pixels are 0F;
  // /D [1 0] makes 1 paint and gives F0.
  const Case cases[] = {{"", 0x0F}, {"/D [1 0]", 0xF0}, {"/D [0 1]", 0x0F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decode);
    TearDown();
    page_ = nullptr;
    PDEContent content =
        Content(std::string("q 8 0 0 1 0 0 cm BI /W 8 /H 1 /IM true /BPC 1 ") + c.decode + " ID \xF0 EI Q");
    int width = 0, height = 0;
    auto bits = engine::GetSingleImageMaskBits(content, &width, &height);
    ASSERT_EQ(bits.size(), 2u);  // one row and the spare one
    EXPECT_EQ(bits[0], c.expected);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 1);
  }
  TearDown();
  page_ = nullptr;
  int width = 0, height = 0;
  // A stroked path yields no mask bits. The framework's TearDown releases this last page.
  EXPECT_TRUE(engine::GetSingleImageMaskBits(Content("0 0 m 1 1 l S"), &width, &height).empty());
}

}  // namespace
