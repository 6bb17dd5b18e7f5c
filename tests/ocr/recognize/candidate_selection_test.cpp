/*
 * Checks which models are picked as candidates for a glyph, and what a glyph gets when no
 * candidate is left. The fixture builds a small document by hand; a test changes the values it
 * cares about, builds the zone index if it selects by zones, and reads the linked list of the set
 * back as pairs of font and class. Selections without zones pass a null pointer and need no index.
 * The models hold raw pointers into feature vectors that the fixture owns.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "model_fixture.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/candidate_set.h"
#include "ocr/recognize/glyph_scoring.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {
namespace {

// Five hand-made fonts of six classes each (classes 0..5) in every style,
// zone values 0.2 throughout except where a test sets them; fonts 3 and 4
// borrow font 1's models.
class CandidateSelectionTest : public ::testing::Test {
 protected:
  CandidateSelectionTest() {
    doc.glyphModels = std::make_shared<GlyphModels>();
    doc.classMap.assign(65536, 0xFFFF);
    for (int32_t k = 0; k < kGlyphClasses; ++k) doc.classMap[testing::ClassCode(k)] = static_cast<uint16_t>(k);
    doc.classCount = kGlyphClasses;
    // Room for 120 vectors, of which the constructor uses 72, as fonts 3 and 4 own none. The
    // window test holds references to vectors it adds, which a reallocation would invalidate; the
    // models' raw pointers survive one, since moving a vector keeps its buffer.
    features.reserve(5 * 4 * 6);
    for (int32_t f = 0; f < 5; ++f) {
      auto font = std::make_unique<FontModel>();
      font->fontIndex = f;
      font->classCount = kGlyphClasses;
      for (int32_t style = 0; style < 4; ++style) {
        for (int32_t cls = 0; cls < 6; ++cls) {
          GlyphModel& g = testing::HandModel(*font, style, testing::ClassCode(cls));
          if (f >= 3) {
            g.present = kSlotBorrowed;
            g.lenderFont = 1;
            continue;
          }
          features.emplace_back(kModelFeatureFloats, 0.2f);
          g.features = features.back().data();
        }
      }
      doc.glyphModels->fonts.push_back(std::move(font));
    }
  }
  // Starts from a fresh index, so it can be called again. Call it after the last change to slots
  // or zone values and before selecting by zones.
  void BuildIndex() {
    doc.glyphModels->zoneIndex = std::make_unique<HistogramIndex>();
    BuildZoneIndex(doc);
  }
  // Gives the picks in list order as font and id, where id is class + 100 x style and style is 2
  // for bold plus 1 for italic: font 1's italic class 4 is {1, 104}. A borrowed model shows its
  // lender's font.
  std::vector<std::pair<int32_t, int32_t>> Picked(const CandidateSet& set) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const ModelCandidate* c = set.head; c; c = c->next)
      out.emplace_back(c->model->fontIndex,
                       c->model->glyphClass + 100 * ((c->model->bold ? 2 : 0) + (c->model->italic ? 1 : 0)));
    return out;
  }
  ODocument doc;
  std::vector<std::vector<float>> features;
};

TEST_F(CandidateSelectionTest, ListsAndFiltersBoundTheWalk) {
  CandidateSet set;
  // There is no font 7, and it ends the walk: font 0 behind it adds nothing.
  const int32_t fonts[] = {2, 7, 0, -1};
  EXPECT_EQ(SelectCandidateModels(nullptr, set, &doc, fonts, nullptr, 3, 3), 4 * 6);
  for (auto [font, id] : Picked(set)) EXPECT_EQ(font, 2);

  // 200 ends this list before class 3. Class 5 gives 3 fonts x 4 styles = 12, as the slots of
  // fonts 3 and 4 lead to font 1's models again.
  const int32_t glyphs[] = {5, 200, 3, -1};
  EXPECT_EQ(SelectCandidateModels(nullptr, set, &doc, nullptr, glyphs, 3, 3), 3 * 4);
  for (auto [font, id] : Picked(set)) EXPECT_EQ(id % 100, 5);

  // The last two arguments are masks for weight and slant: 1 admits regular or upright, 2 bold or
  // italic, 3 both.
  EXPECT_EQ(SelectCandidateModels(nullptr, set, &doc, fonts, nullptr, 2, 1), 6);
  for (auto [font, id] : Picked(set)) EXPECT_EQ(id / 100, 2);  // bold upright only
}

TEST_F(CandidateSelectionTest, AKeptSetTakesTheSameModelsAgainAfterItsStampsWrap) {
  CandidateSet set;
  const int32_t fonts[] = {2, 7, 0, -1};
  const int32_t n = SelectCandidateModels(nullptr, set, &doc, fonts, nullptr, 3, 3);
  ASSERT_GT(n, 0);
  EXPECT_EQ(SelectCandidateModels(nullptr, set, &doc, fonts, nullptr, 3, 3), n);
  // The next selection takes the counter past its largest value. Stamps left by earlier selections
  // must not make a model look taken, so the call that wraps and the one after it are both
  // checked.
  set.selection = std::numeric_limits<uint32_t>::max();
  EXPECT_EQ(SelectCandidateModels(nullptr, set, &doc, fonts, nullptr, 3, 3), n);
  EXPECT_EQ(SelectCandidateModels(nullptr, set, &doc, fonts, nullptr, 3, 3), n);
}

TEST_F(CandidateSelectionTest, BorrowedModelsComeOnceUnderTheFirstFont) {
  CandidateSet set;
  const int32_t glyphs[] = {0, -1};
  EXPECT_EQ(SelectCandidateModels(nullptr, set, &doc, nullptr, glyphs, 1, 1), 3);
  std::set<const GlyphModel*> seen;
  for (const ModelCandidate* c = set.head; c; c = c->next) EXPECT_TRUE(seen.insert(c->model).second);
}

TEST_F(CandidateSelectionTest, TheZoneWindowExcludesBothOpenEnds) {
  // Font 0's class 0 (regular) sits exactly 1/16 above the glyph in zone 7,
  // font 1's exactly 1/16 below; font 2's is inside.
  const float v = 0.5f;
  std::vector<float>& above = features.emplace_back(kModelFeatureFloats, v);
  std::vector<float>& below = features.emplace_back(kModelFeatureFloats, v);
  std::vector<float>& inside = features.emplace_back(kModelFeatureFloats, v);
  // Both sums are exact in float, 0.5625 and 0.4375, so they fall right on the limits. The other
  // models have 0.2 in their zones, far below the window.
  above[kFirstZoneFeature + 7] = static_cast<float>(v + 0.0625);
  below[kFirstZoneFeature + 7] = static_cast<float>(v - 0.0625);
  doc.glyphModels->fonts[0]->Slot(0, 0).features = above.data();
  doc.glyphModels->fonts[1]->Slot(0, 0).features = below.data();
  doc.glyphModels->fonts[2]->Slot(0, 0).features = inside.data();
  BuildIndex();
  float zones[16];
  for (float& z : zones) z = v;
  CandidateSet set;
  SelectCandidateModels(zones, set, &doc, nullptr, nullptr, 3, 3);
  std::vector<std::pair<int32_t, int32_t>> picked = Picked(set);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], std::make_pair(2, 0));

  // A glyph value below 1/16 sets no lower limit.
  for (float& z : zones) z = 0.2f;
  // The lower limit would be 0.03 - 0.0625, which is negative, and the upper one is 0.0925. The
  // usual 0.2 falls outside, so only the model with 0 in zone 7 remains.
  zones[7] = 0.03f;
  std::vector<float>& low = features.emplace_back(kModelFeatureFloats, 0.2f);
  low[kFirstZoneFeature + 7] = 0.0f;
  doc.glyphModels->fonts[2]->Slot(0, 1).features = low.data();
  BuildIndex();
  SelectCandidateModels(zones, set, &doc, nullptr, nullptr, 3, 3);
  picked = Picked(set);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], std::make_pair(2, 1));
}

TEST_F(CandidateSelectionTest, TheZoneWindowTakesTheModelsAPlainCheckOfEachZoneTakes) {
  // Own models with zone values 0.15 .. 0.25 in steps of 0.025, spread over
  // models and zones. Glyphs whose windows hold every model, some, one or
  // none: the selection finds the models outside the windows or those
  // inside them, whichever is less work, and must take the same either way.
  for (int32_t f = 0; f < 3; ++f)
    for (int32_t style = 0; style < 4; ++style)
      for (int32_t cls = 0; cls < 6; ++cls) {
        const int32_t m = (f * 4 + style) * 6 + cls;
        std::vector<float>& values = features.emplace_back(kModelFeatureFloats, 0.2f);
        // The step is (7m + 3k) % 5, so each model has all five values among its zones. Models
        // whose m agree modulo 5 are identical; others differ by at least three steps, 0.075, in
        // some zone, which is more than 1/16. A model's own values thus select just its group: {1,
        // 2, 3} is m = 39 and brings the 14 models 4, 9 .. 69.
        for (int32_t k = 0; k < 16; ++k) values[kFirstZoneFeature + k] = 0.15f + 0.025f * ((m * 7 + k * 3) % 5);
        doc.glyphModels->fonts[f]->Slot(style, cls).features = values.data();
      }
  BuildIndex();
  auto zonesOf = [&](int32_t f, int32_t style, int32_t cls) {
    return doc.glyphModels->fonts[f]->Slot(style, cls).zones();
  };
  struct Case {
    const char* name;
    float all;         // every zone's value, or
    int32_t model[3];  // a model's values (font, style, class)
    float shift;       // added to zone 0
  };
  // At 0.2 the window runs from 0.1375 to 0.2625 and holds all 72 models. At 0.14 it ends at
  // 0.2025 and holds none, because each model has a zone at 0.25.
  const Case cases[] = {
      {"every model inside", 0.2f, {-1, 0, 0}, 0},
      {"a model's values", 0, {1, 2, 3}, 0},
      {"a model's values, zone 0 moved", 0, {0, 1, 4}, 0.03f},
      {"a model's values, zone 0 near the top", 0, {1, 2, 3}, 0.05f},
      {"low values", 0.14f, {-1, 0, 0}, 0},
      {"no model inside", 0.5f, {-1, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    float zones[16];
    for (int32_t k = 0; k < 16; ++k) zones[k] = c.model[0] < 0 ? c.all : zonesOf(c.model[0], c.model[1], c.model[2])[k];
    zones[0] += c.shift;
    std::vector<std::pair<int32_t, int32_t>> expected;
    // The loops follow the order of the selection, since ordered lists are compared below. Fonts 3
    // and 4 would only repeat font 1's models.
    for (int32_t f = 0; f < 3; ++f)
      for (int32_t style = 0; style < 4; ++style)
        for (int32_t cls = 0; cls < 6; ++cls) {
          bool inside = true;
          for (int32_t k = 0; k < 16; ++k) {
            const float v = zonesOf(f, style, cls)[k];
            // Rounded to float before the comparison, so that a value exactly on the limit equals
            // it and stays out.
            const float low = static_cast<float>(zones[k] - 0.0625);
            inside = inside && v < static_cast<float>(zones[k] + 0.0625) && !(low >= 0 && v <= low);
          }
          if (inside) expected.emplace_back(f, cls + 100 * style);
        }
    CandidateSet set;
    SelectCandidateModels(zones, set, &doc, nullptr, nullptr, 3, 3);
    EXPECT_EQ(Picked(set), expected) << c.name;
  }
}

TEST_F(CandidateSelectionTest, ABorrowedSlotBringsItsLendersModelInAtItsOwnPlace) {
  // Only two models lie near the glyph: font 1's italic class 4 and font
  // 2's regular class 2, which font 0's regular class 2 borrows. The window
  // holds so few that they are taken from it, yet font 0's slot comes first.
  std::vector<float>& near = features.emplace_back(kModelFeatureFloats, 0.6f);
  doc.glyphModels->fonts[1]->Slot(1, 4).features = near.data();
  doc.glyphModels->fonts[2]->Slot(0, 2).features = near.data();
  // This slot still points at its own values of 0.2, but the lender's decide. Font 2's own slot
  // then adds nothing, as its model is already listed.
  GlyphModel& borrowing = doc.glyphModels->fonts[0]->Slot(0, 2);
  borrowing.present = kSlotBorrowed;
  borrowing.lenderFont = 2;
  BuildIndex();
  float zones[16];
  for (float& z : zones) z = 0.6f;
  CandidateSet set;
  SelectCandidateModels(zones, set, &doc, nullptr, nullptr, 3, 3);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{2, 2}, {1, 104}};
  EXPECT_EQ(Picked(set), expected);
  // No style allowed: nothing.
  EXPECT_EQ(SelectCandidateModels(zones, set, &doc, nullptr, nullptr, 0, 3), 0);
}

TEST_F(CandidateSelectionTest, TheContextIsAskedOnlyOnceItKnowsEnough) {
  RecognitionContext context(&doc);
  CandidateSet set;
  EXPECT_EQ(SelectCandidatesFromContext(set, &doc, context, nullptr), -2);
  EXPECT_EQ(set.count, 0);
}

TEST_F(CandidateSelectionTest, AGlyphWithoutSurvivingCandidateGetsTheReplacementOfTheSecondFont) {
  GlyphModel& tilde = testing::HandModel(*doc.glyphModels->fonts[1], 0, u'~');
  tilde.modelFigure = 0.3f;
  CandidateSet set;
  // Reserving adds no candidate, so the scoring has nothing to compare and falls back to the tilde
  // of font 1.
  set.Reserve(1);
  CharRecord record;
  std::vector<GlyphFeatures> glyph(16);
  glyph[0].width = glyph[0].height = 10;
  auto* image = new OImage(nullptr);
  image->Create(kFormatGrey, nullptr, 20, 20, OColor::Grey(255));
  ImageView view;
  ImageView::InitFromRect(ORect{2, 3, 12, 12}, image, view);
  view.pageOffsetX = 100;
  EXPECT_EQ(ScoreGlyphCandidates(set, &doc, nullptr, view, glyph.data(), record, -1), 0);
  EXPECT_EQ(record.kind, kCharRecognised);
  EXPECT_EQ(record.code, u'~');
  ASSERT_EQ(record.hypotheses.size(), 1u);
  EXPECT_EQ(record.hypotheses[0].shapeFit, 9999999.0);
  // The view's left edge, 3, moved by the page offset of 100.
  EXPECT_EQ(record.hypotheses[0].glyphMatches[0].box.left, 103.0);
}

}  // namespace
}  // namespace ocr
