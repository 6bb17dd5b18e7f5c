#include "ocr/recognize/glyph_view_recognition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "model_fixture.h"
#include "ocr/model/image_view.h"
#include "ocr/model/tasks.h"
#include "ocr/recognize/best_reading.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"
#include "ocr/recognize/word_reading_task.h"

namespace ocr {
namespace {

using testing::Folded;

struct OTaskStub : OTask {
  int32_t Start() override { return 0; }
  int32_t Wait(int32_t) override { return 0; }
};

constexpr double kEm = 12 * 300 / 72.0;  // 12 pt at 300 dpi

// The glyphs of `text` set on one base line, `gap` blank columns apart,
// in a grey image of their own (one reference, the caller's).
OImage* SetText(const std::u16string& text, int32_t gap) {
  std::vector<testing::RenderedGlyph> glyphs;
  int32_t above = 0, below = 0, width = 4;
  for (char16_t c : text) {
    glyphs.push_back(testing::RenderGlyph(testing::kSerifRegular, c, kEm, 0));
    const auto& g = glyphs.back();
    above = std::max(above, g.baseline);
    below = std::max(below, g.image->height - g.baseline);
    width += g.image->width + gap;
  }
  auto* image = new OImage(nullptr);
  OImage::AddRef(image);
  image->Create(kFormatGrey, nullptr, width, above + below + 8, OColor::Grey(255));
  int32_t x = 4;
  for (const auto& g : glyphs) {
    const int32_t top = 4 + above - g.baseline;
    for (int32_t y = 0; y < g.image->height; ++y)
      for (int32_t i = 0; i < g.image->width; ++i) image->SetPixel(top + y, x + i, g.image->GetPixel(i, y));
    x += g.image->width + gap;
    OImage::Release(g.image);
  }
  return image;
}

class GlyphViewRecognitionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    document = new ODocument();
    testing::BuildFixturePack(*document, {{testing::kSerifRegular, u"Times New Roman", 0, 2}}, 1);
  }
  static void TearDownTestSuite() {
    delete document;
    document = nullptr;
  }
  GlyphViewRecognitionTest() : page(document), cache(nullptr), judge(document), context(document) {
    page.dpiX = page.dpiY = 300;
    glyphs.page = &page;
    glyphs.cache = &cache;
    task.glyphs = &glyphs;
    task.judge = &judge;
  }
  ImageView View(OImage* image, double lineHeight = kEm * 1.2) {
    ImageView view;
    ImageView::InitFromRect(ORect{0, 0, image->width - 1, image->height - 1}, image, view);
    view.background = OColor::Grey(255);
    view.lineHeight = lineHeight;
    OImage::Release(image);
    return view;
  }
  std::u16string Read(const CharRecord& r) {
    std::u16string s;
    if (r.hypotheses.empty()) return s;
    for (const GlyphMatch& m : r.hypotheses[0].glyphMatches) s.push_back(Folded(m.model ? m.model->utf16 : u'?'));
    return s;
  }

  static ODocument* document;
  OPage page;
  PageGlyphCache cache;
  GlyphRecognitionTask glyphs;
  LanguageJudge judge;
  WordReadingTask task;
  RecognitionContext context;
};
ODocument* GlyphViewRecognitionTest::document = nullptr;

// A letter with its dot is one glyph; letters apart are one match each;
// the first call on a view only records its components.
TEST_F(GlyphViewRecognitionTest, ChainsOfOverlappingComponentsMakeOneGlyph) {
  struct Case {
    std::u16string text;
    int32_t gap;
    size_t components;
  };
  for (const Case& c : {Case{u"i", 0, 1}, Case{u"j", 0, 1}, Case{u"oc", 4, 2}, Case{u"nu", 5, 2}}) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    std::vector<ORectD> boxes;
    GroupTable stored;
    CharRecord out(kCharTab);
    ImageView first = View(SetText(c.text, c.gap));
    EXPECT_EQ(RecognizeGlyphView(&context, &stored, task, first, nullptr, &out, &boxes), 0);
    EXPECT_EQ(out.kind, kCharTab);  // nothing delivered
    EXPECT_EQ(boxes.size(), c.components);
    ASSERT_EQ(stored.size(), c.components);

    ImageView view = View(SetText(c.text, c.gap));
    EXPECT_EQ(RecognizeGlyphView(&context, &stored, task, view, nullptr, &out, &boxes), 0);
    EXPECT_EQ(out.kind, kCharRecognised);
    std::u16string expected;
    for (char16_t ch : c.text) expected.push_back(Folded(ch));
    EXPECT_EQ(Read(out), expected);
    EXPECT_GE(out.counter, 1);

    // The stored readings of every group serve a second call: nothing is
    // classified again.
    const int32_t classified = glyphs.glyphsClassified.load();
    ImageView again = View(SetText(c.text, c.gap));
    CharRecord second;
    RecognizeGlyphView(&context, &stored, task, again, nullptr, &second, &boxes);
    EXPECT_EQ(glyphs.glyphsClassified.load(), classified);
    EXPECT_EQ(Read(second), expected);
  }
}

// A lone speck beside a glyph is noise, not a component of it.
TEST_F(GlyphViewRecognitionTest, LoneSpecksAreNoComponents) {
  OImage* image = SetText(u"o", 6);
  image->SetPixel(image->height / 2, image->width - 4, OColor::Grey(0));
  ImageView view = View(image, 20);
  view.scale = 2.0f;  // traced as it is, one pixel stays one pixel
  std::vector<ORectD> boxes;
  RecognizeGlyphView(&context, nullptr, task, view, nullptr, nullptr, &boxes);
  EXPECT_EQ(boxes.size(), 1u);
}

// A flat bar on a known line is an underscore at once; without a line
// height it is traced and classified like any glyph.
TEST_F(GlyphViewRecognitionTest, FlatBlobsOnALineReadAsUnderscores) {
  for (double lineHeight : {40.0, -1.0}) {
    auto* image = new OImage(nullptr);
    OImage::AddRef(image);
    image->Create(kFormatGrey, nullptr, 100, 5, OColor::Grey(0));
    ImageView view = View(image, lineHeight);
    CharRecord out;
    EXPECT_EQ(RecognizeGlyphView(&context, nullptr, task, view, nullptr, &out, nullptr), 0);
    ASSERT_FALSE(out.hypotheses.empty());
    const bool atOnce = out.hypotheses[0].shapeFit == 0.01;
    EXPECT_EQ(atOnce, lineHeight > 0) << lineHeight;
    if (atOnce) {
      // As many underscores as the bar's width holds at the size read.
      const std::u16string read = Read(out);
      EXPECT_FALSE(read.empty());
      EXPECT_EQ(read.find_first_not_of(u'_'), std::u16string::npos) << lineHeight;
    }
  }
}

TEST_F(GlyphViewRecognitionTest, ACancelStopsTheSearch) {
  OTaskStub owner;
  owner.cancelRequested = 255;
  task.owner = &owner;
  ImageView view = View(SetText(u"oc", 4));
  CharRecord out(kCharTab);
  EXPECT_EQ(RecognizeGlyphView(&context, nullptr, task, view, nullptr, &out, nullptr), -5);
  EXPECT_EQ(out.kind, kCharTab);
}

}  // namespace
}  // namespace ocr
