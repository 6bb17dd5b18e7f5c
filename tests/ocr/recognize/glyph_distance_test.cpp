// The fine distance of rendered glyphs to the models of a fixture pack,
// pinned to the last bit: the alignment prunes positions and orders its
// work for speed, and none of that may move a distance.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model_fixture.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/candidate_set.h"
#include "ocr/recognize/feature_variants.h"
#include "ocr/recognize/glyph_scoring.h"
#include "ocr/recognize/model_access.h"

namespace ocr {
namespace {

struct Pair {
  char16_t glyph;  // rendered from the sans serif font at `pixels`
  double pixels;
  char16_t model;  // the serif pack's model
  double distance;
};

TEST(GlyphDistance, RenderedGlyphsKeepTheirDistances) {
  ODocument document;
  testing::BuildFixturePack(document, {{testing::kSerifRegular, u"Times New Roman", 0, 2}}, 1);
  const FontModel* font = DocumentFont(&document, 0);
  ASSERT_NE(font, nullptr);
  const Pair pairs[] = {
      {u'a', 18, u'a', 0.085482759493472657},
      {u'a', 18, u'e', 0.19755972833612812},
      {u'a', 18, u'o', 0.213093136272933},
      {u'a', 18, u'm', 0.19511817100486645},
      {u'a', 18, u'W', 0.26550855862309752},
      {u'a', 18, u'l', 0.33029684937466802},
      {u'a', 18, u'I', 0.33008213249269824},
      {u'a', 18, u'g', 0.16816688438006533},
      {u'a', 31, u'a', 0.083904496825747049},
      {u'a', 31, u'e', 0.19611988750637963},
      {u'a', 31, u'o', 0.20357893346197617},
      {u'a', 31, u'm', 0.20324307604477176},
      {u'a', 31, u'W', 0.27972195733569127},
      {u'a', 31, u'l', 0.3560114389500143},
      {u'a', 31, u'I', 0.35126056581790871},
      {u'a', 31, u'g', 0.19832122859628287},
      {u'e', 24, u'a', 0.18736542678065596},
      {u'e', 24, u'e', 0.09015325808945536},
      {u'e', 24, u'o', 0.16589864913798091},
      {u'e', 24, u'm', 0.22451765190623899},
      {u'e', 24, u'W', 0.27853680380831486},
      {u'e', 24, u'l', 0.38886400873825355},
      {u'e', 24, u'I', 0.36921511896060116},
      {u'e', 24, u'g', 0.18156362348494529},
      {u'm', 22, u'a', 0.27312189709241619},
      {u'm', 22, u'e', 0.26876407704399857},
      {u'm', 22, u'o', 0.2667797920372954},
      {u'm', 22, u'm', 0.11224492439463238},
      {u'm', 22, u'W', 0.26191146727865744},
      {u'm', 22, u'l', 0.40119632020234125},
      {u'm', 22, u'I', 0.39245366764342804},
      {u'm', 22, u'g', 0.27903229660200374},
      {u'W', 27, u'a', 0.28428740859821328},
      {u'W', 27, u'e', 0.30980442301305183},
      {u'W', 27, u'o', 0.27617711127962213},
      {u'W', 27, u'm', 0.24767987099307481},
      {u'W', 27, u'W', 0.12721465341895746},
      {u'W', 27, u'l', 0.41298588708586176},
      {u'W', 27, u'I', 0.37897811014653454},
      {u'W', 27, u'g', 0.28389750390573792},
      {u'l', 20, u'a', 0.1358894086807364},
      {u'l', 20, u'e', 0.16289570015483334},
      {u'l', 20, u'o', 0.13207102097724643},
      {u'l', 20, u'm', 0.11099220198086406},
      {u'l', 20, u'W', 0.11882044513194183},
      {u'l', 20, u'l', 0.12544630631652068},
      {u'l', 20, u'I', 0.11954608784449371},
      {u'l', 20, u'g', 0.14420519101325815},
      {u'g', 26, u'a', 0.18195560295867963},
      {u'g', 26, u'e', 0.19096227032379134},
      {u'g', 26, u'o', 0.15674329705631157},
      {u'g', 26, u'm', 0.20776109477639074},
      {u'g', 26, u'W', 0.26144541510174713},
      {u'g', 26, u'l', 0.39746352432099358},
      {u'g', 26, u'I', 0.37569679805858891},
      {u'g', 26, u'g', 0.17565108155950515},
      {u'1', 19, u'a', 0.19333228348315257},
      {u'1', 19, u'e', 0.28558391522900112},
      {u'1', 19, u'o', 0.27172625310800441},
      {u'1', 19, u'm', 0.24508548434040842},
      {u'1', 19, u'W', 0.27935235677876119},
      {u'1', 19, u'l', 0.16432750640054794},
      {u'1', 19, u'I', 0.16814653678011099},
      {u'1', 19, u'g', 0.23507320045359825},
  };
  int32_t endedEarly = 0;
  for (const Pair& pair : pairs) {
    testing::RenderedGlyph rendered = testing::RenderGlyph(testing::kSansRegular, pair.glyph, pair.pixels, 3);
    ASSERT_NE(rendered.image, nullptr);
    ImageView view;
    std::vector<GlyphFeatures> features(16);
    ASSERT_TRUE(testing::ReadRenderedGlyph(rendered, view, features[0]));
    for (size_t k = 1; k < features.size(); ++k) CopyGlyphFeatures(features[k], features[0]);
    const GlyphModel* model = FontSlot(font, 0, ClassOfCode(&document, pair.model));
    ASSERT_NE(model, nullptr);
    ModelCandidate candidate;
    candidate.model = model;
    const double distance = GlyphDistance(FeatureVariants(features.data()), candidate, 1.7e308);
    EXPECT_EQ(distance, pair.distance) << static_cast<char>(pair.glyph) << " " << pair.pixels << " against "
                                       << static_cast<char>(pair.model);
    const double partial = candidate.partial;

    // The cut-off and the ceiling end a comparison early, but never change
    // its outcome: the column figure decides the cut-off as it would at the
    // end, and a candidate below the ceiling is measured to the last bit.
    const struct {
      double cutOff, ceiling;
      bool rejected;  // whatever the ceiling
    } limits[] = {
        {partial * 0.79, 1.7e308, true},  // below even w's allowance
        {partial * 1.001, 1.7e308, false},
        {1.7e308, 0.12, false},
        {1.7e308, 0.2, false},
        {1.7e308, 0.3, false},
    };
    for (const auto& limit : limits) {
      ModelCandidate bounded;
      bounded.model = model;
      const double d = GlyphDistance(FeatureVariants(features.data()), bounded, limit.cutOff, limit.ceiling);
      if (limit.rejected) {
        EXPECT_EQ(d, 9999999.0) << static_cast<char>(pair.glyph) << " cut off at " << limit.cutOff;
      } else if (pair.distance < limit.ceiling) {
        EXPECT_EQ(d, pair.distance) << static_cast<char>(pair.glyph) << " under the ceiling " << limit.ceiling;
      } else {
        EXPECT_TRUE(d == pair.distance || d == 9999999.0) << static_cast<char>(pair.glyph);
        if (d != pair.distance) ++endedEarly;
      }
    }
  }
  // The ceiling does end some comparisons: most pairs lie well above it.
  EXPECT_GT(endedEarly, 20);
}

// The variant sets a side's bit where the model, scaled to the glyph's
// spread and placed on its centre, sticks out of that side by more than
// half a pixel.
TEST(GlyphDistance, TheVariantGrowsTheSidesTheModelSticksOutOf) {
  auto glyph = std::make_unique<GlyphFeatures>();
  glyph->width = 20;
  glyph->height = 30;
  glyph->centreX = 10;
  glyph->centreY = 15;
  glyph->spreadX = 5;
  glyph->spreadY = 7.5f;
  // The models' reference lengths are twice the glyph's spread: half a
  // model pixel a glyph pixel.
  const struct {
    float referenceX, referenceY;
    uint32_t inkWidth, inkHeight;
    float extentFigure;
    int32_t bits;
  } cases[] = {
      {20, 30, 40, 60, 10, 0},                // fits the box
      {21, 30, 40, 60, 10, 0},                // half a pixel out on the left: not more
      {21.2f, 30, 40, 60, 10, 1},             // left
      {20, 31.2f, 40, 60, 10, 2},             // top
      {20, 30, 42, 60, 10, 4},                // right
      {20, 30, 40, 62, 10, 8},                // bottom
      {21.2f, 31.2f, 44, 64, 10, 15},         // every side
      {21.2f, 31.2f, 44, 64, 0, 0},           // no reference length
      {18, 28, 36, 56, 10, 0},                // smaller than the box
      {20, 30, 41, 61, 10, 0},                // half a pixel out right and below
  };
  for (const auto& c : cases) {
    GlyphModel model;
    model.referenceX = c.referenceX;
    model.referenceY = c.referenceY;
    model.inkWidth = c.inkWidth;
    model.inkHeight = c.inkHeight;
    model.extentFigure = c.extentFigure;
    model.auxFigure = 15;
    EXPECT_EQ(ChooseFeatureVariant(*glyph, model), c.bits)
        << c.referenceX << " " << c.referenceY << " " << c.inkWidth << " " << c.inkHeight;
  }
}

}  // namespace
}  // namespace ocr
