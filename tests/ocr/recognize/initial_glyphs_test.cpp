// Large initial letters: a picture region beside the start of a text region
// read as one glyph (shrunk when tall), and the cases that leave the text
// alone.
#include <gtest/gtest.h>

#include "model_fixture.h"
#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/page.h"
#include "ocr/recognize/initial_glyphs.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognize_glyph.h"

namespace ocr {
namespace {

TEST(InitialGlyphs, ReadsATallPictureBesideTheTextAsItsFirstLetter) {
  ODocument document;
  testing::BuildFixturePack(document, {{testing::kSerifRegular, u"Times New Roman", 0, 2}}, 1);
  OPage page(&document);
  page.dpiX = page.dpiY = 300;
  page.image->Create(kFormatGrey, nullptr, 900, 600, OColor::Grey(255));
  // A capital 120 pixels high at (150, 150).
  testing::RenderedGlyph g = testing::RenderGlyph(testing::kSerifRegular, u'A', 165, 0);
  ASSERT_NE(g.image, nullptr);
  const int32_t h = g.inkRect.bottom - g.inkRect.top + 1, w = g.inkRect.right - g.inkRect.left + 1;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      page.image->SetPixel(150 + y, 150 + x, g.image->GetPixel(g.inkRect.left + x, g.inkRect.top + y));
  OImage::Release(g.image);
  PageRegion* picture = page.AddRegion();
  picture->kind = kRegionPicture;
  picture->box = ORectD{148 / 300.0, 148 / 300.0, (152.0 + w) / 300, (152.0 + h) / 300};
  PageRegion* text = page.AddRegion();
  text->kind = kRegionText;
  text->lines.resize(1);
  GlyphRecognitionTask glyphs;
  glyphs.page = &page;
  const int32_t a = 50;  // the line height
  const ORect textBox{140, 140, 800, 140 + h + 40};
  ASSERT_EQ(RecognizeInitialFromPicture(glyphs, textBox, *text, a), kInitialRead);
  ASSERT_EQ(text->lines[0].characters.size(), 1u);
  EXPECT_EQ(text->lines[0].characters[0].code, u'A');
  EXPECT_EQ(text->lines[0].characters[0].hypotheses.size(), 1u);  // only the best stays
  EXPECT_EQ(text->dropCapFlag, 1);
  EXPECT_EQ(picture->usedAsInitialGlyph, 255);
  // A line that already holds the letter is left alone.
  EXPECT_EQ(RecognizeInitialFromPicture(glyphs, textBox, *text, a), kInitialLineTaken);
  // A picture away from the start of the text does not fit.
  PageRegion other(&page);
  other.lines.resize(1);
  EXPECT_EQ(RecognizeInitialFromPicture(glyphs, ORect{140, 500, 800, 300}, other, a), kInitialNotFound);
}

}  // namespace
}  // namespace ocr
