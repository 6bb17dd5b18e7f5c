#include "ocr/recognize/fit_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model_fixture.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {
namespace {

class FitChecksTest : public ::testing::Test {
 protected:
  FitChecksTest() {
    doc.glyphModels = std::make_shared<GlyphModels>();
    auto font = std::make_unique<FontModel>();
    font->faceName = u"Arial";
    font->fontIndex = 0;
    font->classCount = kGlyphClasses;
    letter = &testing::HandModel(*font, 0, u'a');
    letter->sizeFactor = 3.0f;  // a glyph 10 pixels high at size 30
    letter->extentFigure = letter->auxFigure = 1.0f;
    comma = &testing::HandModel(*font, 0, u',');
    doc.glyphModels->fonts.push_back(std::move(font));
  }
  CharHypothesis Reading(const GlyphModel* m, double height) {
    CharHypothesis h;
    GlyphMatch g;
    g.model = m;
    g.box = ORectD{0, 0, 8, height};
    h.glyphMatches = {g};
    ComputeStatistics(h);
    return h;
  }
  ODocument doc;
  GlyphModel* letter;
  GlyphModel* comma;
};

TEST_F(FitChecksTest, HeightPenaltyGrowsWithTheMismatch) {
  RecognitionContext context(&doc);
  EXPECT_EQ(GlyphHeightPenalty(Reading(letter, 14), 0, context, false), 0.0);  // no size known yet
  context.sizeEstimate = 30;
  EXPECT_NEAR(GlyphHeightPenalty(Reading(letter, 10), 0, context, false), 0.0, 1e-12);
  EXPECT_NEAR(GlyphHeightPenalty(Reading(letter, 14), 0, context, false), 0.01875 + 0.0075, 1e-12);
  EXPECT_NEAR(GlyphHeightPenalty(Reading(letter, 11), 0, context, false), 0.05 * 0.05 / 6 + 0.005, 1e-12);
}

// A flat glyph's model gives its width at the size: an underscore of the
// right length is not priced however thin the scan drew it, one too long or
// too short is.
TEST_F(FitChecksTest, AFlatGlyphIsPricedByItsLength) {
  GlyphModel* bar = &testing::HandModel(*doc.glyphModels->fonts[0], 0, u'_');
  bar->widthSizeFactor = 1.5f;  // 20 pixels long at size 30
  bar->sizeFactor = 10.0f;
  bar->extentFigure = 4.0f;
  bar->auxFigure = 1.0f;
  RecognitionContext context(&doc);
  context.sizeEstimate = 30;
  struct Case {
    double width, height, penalty;
  } cases[] = {
      {20, 2, 0.0},
      {20, 4, 0.0},
      {26, 2, 0.01875 + 0.15 * 0.15},  // 6 pixels too long: g = 0.3
      {17, 3, 0.15 * 0.15 / 6 + 0.1 * 0.15},
  };
  for (const Case& c : cases) {
    CharHypothesis h;
    GlyphMatch g;
    g.model = bar;
    g.box = ORectD{100, 10, 10 + c.width, 100 + c.height};  // top, left, right, bottom
    h.glyphMatches = {g};
    ComputeStatistics(h);
    EXPECT_NEAR(GlyphHeightPenalty(h, 0, context, false), c.penalty, 1e-9) << c.width << "x" << c.height;
  }
}

// A glyph read after the last character of the line is priced for where it
// stands against the line's base line too; reading in reverse, a glyph
// before it is. The letter sits on the base line in its model.
TEST_F(FitChecksTest, TheBaseLineTermPricesAGlyphBeyondTheLastCharacter) {
  letter->inkWidth = 16;
  letter->inkHeight = 20;
  letter->modelBaseline = 20;
  RecognitionContext context(&doc);
  context.sizeEstimate = 30;
  context.baselineSum = 100;
  context.baselineCount = 1;
  context.previousBox = ORectD{90, 0, 8, 100};  // top, left, right, bottom
  struct Case {
    ORectD box;
    bool reverse;
    double penalty;
  } cases[] = {
      {{90, 10, 18, 100}, false, 0.0},                // after it, on the base line
      {{84, 10, 18, 94}, false, 0.15 * 6.0 / 30.0},  // after it, six pixels up
      {{96, -20, -12, 106}, false, 0.0},              // before it: not priced
      {{96, -20, -12, 106}, true, 0.15 * 6.0 / 30.0}, // before it, read in reverse
  };
  for (const Case& c : cases) {
    CharHypothesis h = Reading(letter, 10);
    h.glyphMatches[0].box = c.box;
    h.box = c.box;
    EXPECT_NEAR(GlyphHeightPenalty(h, 0, context, c.reverse), c.penalty, 1e-9)
        << c.box.left << (c.reverse ? " reverse" : "");
  }
}

// A ring of ink traced from its centre is round; a bar is not.
TEST_F(FitChecksTest, CircularityTellsRingsFromBars) {
  auto measure = [](auto inked) {
    auto* image = new OImage(nullptr);
    image->Create(kFormatGrey, nullptr, 40, 40, OColor::Grey(255));
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 40; ++x)
        if (inked(x, y)) image->SetPixel(y, x, OColor::Grey(0));
    ImageView view;
    ImageView::InitFromRect(ORect{0, 0, 39, 39}, image, view);
    view.background = OColor::Grey(255);
    ImageView::MeasureContrast(view);
    return GlyphCircularity(view, nullptr);
  };
  const double ring = measure([](int32_t x, int32_t y) {
    const double r = std::hypot(x - 19.5, y - 19.5);
    return r >= 12 && r <= 15;
  });
  const double bar = measure([](int32_t x, int32_t y) { return y >= 18 && y <= 21 && x >= 2 && x <= 37; });
  EXPECT_GT(ring, 0.9);
  EXPECT_LT(bar, 0.5);
}

// The block analysis asks with a glyph box in page pixels; the region's
// image starts elsewhere on the page, so the box is moved into it first.
TEST_F(FitChecksTest, RoundnessInABoxLooksAtTheRegionsOwnPixels) {
  auto* image = new OImage(nullptr);
  image->Create(kFormatGrey, nullptr, 80, 40, OColor::Grey(255));
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 80; ++x) {
      const bool dot = std::hypot(x - 19.5, y - 19.5) <= 6;
      const bool bar = y >= 18 && y <= 21 && x >= 44 && x <= 76;
      if (dot || bar) image->SetPixel(y, x, OColor::Grey(0));
    }
  ImageView region;
  ImageView::InitFromRect(ORect{0, 0, 79, 39}, image, region);
  region.background = OColor::Grey(255);
  ImageView::MeasureContrast(region);
  region.pageOffsetX = 1000;
  region.pageOffsetY = 500;
  const double dot = InkRoundnessInBox(region, ORectD{510, 1010, 1030, 530}, nullptr);
  const double bar = InkRoundnessInBox(region, ORectD{510, 1042, 1078, 530}, nullptr);
  EXPECT_GT(dot, 0.9);
  EXPECT_LT(bar, 0.5);
  // The same box taken as image pixels would miss both marks.
  EXPECT_EQ(InkRoundnessInBox(region, ORectD{-30, -30, -10, -10}, nullptr), 0.0);
  EXPECT_EQ(InkRoundnessInBox(region, ORectD{10, 10, 5, 5}, nullptr), 0.0);  // an empty box
}

// On a grey scan a comma is a dark round head over a faint tail, and the
// box of a period reading covers the head alone. The tail still makes the
// mark less round than a period, whose blurred rim is as faint.
TEST_F(FitChecksTest, AGreyCommasFaintTailCountsAgainstItsRoundness) {
  auto measure = [](bool tail) {
    auto* image = new OImage(nullptr);
    image->Create(kFormatGrey, nullptr, 40, 40, OColor::Grey(255));
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const double r = std::hypot(x - 20.0, y - 16.0);
        const bool stroke = y >= 19 && y <= 27 && std::abs(x - (22 - (y - 19) / 2)) <= 1;
        if (r <= 3.5)
          image->SetPixel(y, x, OColor::Grey(0));
        else if (r <= 4.5 || (tail && stroke))
          image->SetPixel(y, x, OColor::Grey(150));  // 0.41 of the largest contrast
      }
    ImageView region;
    ImageView::InitFromRect(ORect{0, 0, 39, 39}, image, region);
    region.background = OColor::Grey(255);
    ImageView::MeasureContrast(region);
    return InkRoundnessInBox(region, ORectD{12, 16, 24, 20}, nullptr);  // the head's box
  };
  const double comma = measure(true);
  const double period = measure(false);
  EXPECT_GT(period, 0.9);
  EXPECT_LT(comma, 0.6);
}

TEST_F(FitChecksTest, PunctuationWithoutItsOwnInkIsDropped) {
  auto* image = new OImage(nullptr);
  image->Create(kFormatGrey, nullptr, 60, 60, OColor::Grey(255));
  for (int32_t y = 5; y < 55; ++y)
    for (int32_t x = 20; x < 26; ++x) image->SetPixel(y, x, OColor::Grey(0));  // a tall stroke
  ImageView view;
  ImageView::InitFromRect(ORect{0, 0, 59, 59}, image, view);
  view.background = OColor::Grey(255);
  ImageView::MeasureContrast(view);

  CharRecord record(kCharRecognised);
  CharHypothesis h;
  GlyphMatch a, c;
  a.model = letter;
  a.box = ORectD{5, 20, 26, 30};
  c.model = comma;
  c.box = ORectD{45, 21, 25, 54};  // over the stroke's lower end
  h.glyphMatches = {a, c};
  ComputeStatistics(h);
  record.hypotheses = {h};
  GlyphMatch removed;
  EXPECT_EQ(CheckGlyphInk(&view, record, nullptr, &removed, 20), 2);
  ASSERT_EQ(record.hypotheses[0].glyphMatches.size(), 1u);
  EXPECT_EQ(removed.model, comma);

  // The last match of a reading stays, ink or not.
  CharRecord lone(kCharRecognised);
  CharHypothesis only;
  c.box = ORectD{1, 50, 55, 5};
  only.glyphMatches = {c};
  lone.hypotheses = {only};
  EXPECT_EQ(CheckGlyphInk(&view, lone, nullptr, nullptr, 20), 0);
  EXPECT_EQ(lone.hypotheses[0].glyphMatches.size(), 1u);
}

// A thresholded hyphen is often longer than the model's, and its far end is
// read as a dot or quote of its own. That mark sits on the hyphen's ink and
// goes; a dot standing apart from the hyphen stays.
TEST_F(FitChecksTest, AMarkOnTheInkOfTheDashBesideItIsDropped) {
  FontModel& font = *doc.glyphModels->fonts[0];
  const GlyphModel* hyphen = &testing::HandModel(font, 0, u'-');
  const GlyphModel* period = &testing::HandModel(font, 0, u'.');
  auto* image = new OImage(nullptr);
  image->Create(kFormatGrey, nullptr, 60, 60, OColor::Grey(255));
  for (int32_t y = 20; y < 24; ++y)
    for (int32_t x = 10; x < 21; ++x) image->SetPixel(y, x, OColor::Grey(0));  // the hyphen
  for (int32_t y = 30; y < 33; ++y)
    for (int32_t x = 30; x < 33; ++x) image->SetPixel(y, x, OColor::Grey(0));  // a dot apart
  ImageView view;
  ImageView::InitFromRect(ORect{0, 0, 59, 59}, image, view);
  view.background = OColor::Grey(255);
  ImageView::MeasureContrast(view);

  struct Case {
    ORectD markBox;
    bool markFirst;
    size_t kept;
  } cases[] = {
      {{20, 17, 20, 23}, false, 2},  // "-." over one stroke
      {{20, 10, 13, 23}, true, 2},   // ".-": the mark on its left end
      {{30, 30, 32, 32}, false, 3},  // a dot of its own ink
  };
  for (const Case& c : cases) {
    GlyphMatch l, d, m;
    l.model = letter;
    l.box = ORectD{5, 40, 50, 25};
    d.model = hyphen;
    d.box = c.markFirst ? ORectD{20, 14, 20, 23} : ORectD{20, 10, 16, 23};
    m.model = period;
    m.box = c.markBox;
    CharRecord record(kCharRecognised);
    CharHypothesis h;
    h.glyphMatches = c.markFirst ? std::vector<GlyphMatch>{m, d, l} : std::vector<GlyphMatch>{d, m, l};
    record.hypotheses = {h};
    CheckGlyphInk(&view, record, nullptr, nullptr, 15);
    const auto& left = record.hypotheses[0].glyphMatches;
    ASSERT_EQ(left.size(), c.kept) << c.markBox.left;
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [&](const GlyphMatch& g) { return g.model == hyphen; }), 1);
  }
}

// A cut through a blurred comma can leave a sliver of its head on one side,
// read as a quote of its own beside the dot the rest reads as: the sliver
// sits on the larger mark's ink and goes, so that the comma is not written
// twice. Two marks of their own ink both stay.
TEST_F(FitChecksTest, ASliverOnTheInkOfTheLargerMarkBesideItIsDropped) {
  FontModel& font = *doc.glyphModels->fonts[0];
  const GlyphModel* period = &testing::HandModel(font, 0, u'.');
  const GlyphModel* quote = &testing::HandModel(font, 0, u'\'');
  auto* image = new OImage(nullptr);
  image->Create(kFormatGrey, nullptr, 60, 60, OColor::Grey(255));
  for (int32_t y = 5; y < 31; ++y)
    for (int32_t x = 5; x < 11; ++x) image->SetPixel(y, x, OColor::Grey(0));  // a letter's stem
  for (int32_t y = 24; y < 31; ++y)
    for (int32_t x = 30; x < 37; ++x) image->SetPixel(y, x, OColor::Grey(0));  // the comma's head
  for (int32_t y = 31; y < 36; ++y)
    for (int32_t x = 33; x < 36; ++x) image->SetPixel(y, x, OColor::Grey(0));  // its tail
  for (int32_t y = 25; y < 30; ++y)
    for (int32_t x = 45; x < 50; ++x) image->SetPixel(y, x, OColor::Grey(0));  // a period apart
  ImageView view;
  ImageView::InitFromRect(ORect{0, 0, 59, 59}, image, view);
  view.background = OColor::Grey(255);
  ImageView::MeasureContrast(view);

  const struct {
    const char* name;
    ORectD second;  // the mark after the one over the comma's head
    size_t kept;
  } cases[] = {
      {"a sliver of the head", {25, 35, 36, 31}, 2},
      {"a period of its own ink", {25, 45, 49, 29}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlyphMatch l, head, second;
    l.model = letter;
    l.box = ORectD{5, 5, 10, 30};
    head.model = period;
    head.box = ORectD{24, 30, 35, 30};
    second.model = c.kept == 2 ? quote : period;
    second.box = c.second;
    CharRecord record(kCharRecognised);
    CharHypothesis h;
    h.glyphMatches = {l, head, second};
    record.hypotheses = {h};
    CheckGlyphInk(&view, record, nullptr, nullptr, 15);
    const auto& left = record.hypotheses[0].glyphMatches;
    ASSERT_EQ(left.size(), c.kept);
    EXPECT_EQ(left[1].model, period);  // the larger mark keeps the ink
  }
}

}  // namespace
}  // namespace ocr
