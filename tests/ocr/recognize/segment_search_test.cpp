// The ink profile of a run and the re-segmentation search over it: shares
// and centres of the profile, cached glyphs that cannot fit, the readings
// built from the paths (also from poor glyphs only), and a touching pair
// of rendered glyphs read apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "ocr/glyphs/glyph_features.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/threading.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/line_ink_profile.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"
#include "ocr/recognize/second_pass.h"
#include "ocr/recognize/segment_search.h"

namespace ocr {
namespace {

// A white image with black pixel columns at `inkColumns`, rows 2..7.
struct Strip {
  Strip(int32_t width, std::vector<int32_t> inkColumns, float scale) {
    image = new OImage(nullptr);
    image->Create(2, nullptr, width, 10, OColor::Grey(255));
    for (int32_t x : inkColumns) {
      for (int32_t y = 2; y <= 7; ++y) image->SetPixel(y, x, OColor::Grey(0));
    }
    ImageView::InitFromRect(ORect{0, 0, width - 1, 9}, image, view);  // the view's reference only
    view.background = OColor::Grey(255);
    view.maxContrast = 255;
    view.scale = scale;
  }
  OImage* image = nullptr;
  ImageView view;
};

TEST(LineInkProfileTest, SharesAndCentresOfTheColumns) {
  {
    Strip s(6, {2}, 2.0f);  // scale 2: one profile column per pixel column
    LineInkProfile p;
    BuildLineInkProfile(p, s.view);
    ASSERT_EQ(p.factor, 1);
    ASSERT_EQ(p.columns, 6);
    EXPECT_DOUBLE_EQ(p.segments[2][0].share, 1.0);
    for (size_t k = 0; k < p.segments[2].size(); ++k) {
      EXPECT_DOUBLE_EQ(p.segments[2][k].share, 1.0);
      EXPECT_DOUBLE_EQ(p.segments[2][k].centerX, 2.5);
      EXPECT_DOUBLE_EQ(p.segments[2][k].centerY, 5.0);
    }
    EXPECT_DOUBLE_EQ(p.segments[0][5].share, 1.0);
    EXPECT_DOUBLE_EQ(p.ShareBefore(2), 0.0);
    EXPECT_DOUBLE_EQ(p.ShareBefore(3), 1.0);
  }
  {
    Strip s(6, {1, 4}, 1.0f);  // scale 1: two profile columns each
    LineInkProfile p;
    BuildLineInkProfile(p, s.view);
    ASSERT_EQ(p.factor, 2);
    ASSERT_EQ(p.columns, 12);
    EXPECT_DOUBLE_EQ(p.segments[2][0].share, 0.25);
    EXPECT_DOUBLE_EQ(p.segments[3][0].share, 0.25);
    EXPECT_DOUBLE_EQ(p.segments[2][1].share, 0.5);
    EXPECT_DOUBLE_EQ(p.segments[2][1].centerX, 3.0);
    // The two ink columns 2,3 and 8,9: centre 6, mean distance 3.
    EXPECT_DOUBLE_EQ(p.segments[0][11].centerX, 6.0);
    EXPECT_NEAR(p.segments[0][11].spreadX, 3.0, 1e-9);
  }
  for (float scale : {0.5f, 3.0f}) {
    // Shrunk and strongly enlarged views still give a profile.
    Strip s(4, {1}, scale);
    LineInkProfile p;
    BuildLineInkProfile(p, s.view);
    EXPECT_GE(p.factor, 1);
    EXPECT_EQ(p.columns, 4 * p.factor);
  }
}

TEST(LineInkProfileTest, CachedGlyphsOfTooLargeCellsNeverFit) {
  Strip s(20, {3, 4, 5}, 1.0f);
  LineInkProfile p;
  BuildLineInkProfile(p, s.view);
  GlyphSample sample;
  sample.gridWidth = sample.gridHeight = 3;
  sample.grid.assign(9, 1.0f / 9);
  sample.spreadX = 2;
  sample.spreadY = 2;
  SegmentCandidate c;
  c.startColumn = 4;
  for (int32_t d : {p.maxCellSize + 1, 1}) {  // too large; cell 1 at factor 2
    sample.cellSize = d;
    EXPECT_EQ(MatchCachedGlyphAt(p, sample, 0.01, c), 1.0);
    EXPECT_EQ(c.endColumn, 0);
    EXPECT_EQ(c.fromCache, 0);
  }
  // A grid holding fewer cells than its sides promise is never read past
  // its end: such a sample does not fit either.
  sample.cellSize = p.maxCellSize;
  sample.grid.resize(5);
  EXPECT_EQ(MatchCachedGlyphAt(p, sample, 0.01, c), 1.0);
  EXPECT_EQ(c.fromCache, 0);
}

TEST(SegmentSearchTest, DensityOfANarrowCandidateIsANumber) {
  SegmentCandidate a;
  a.startColumn = a.endColumn = 5;
  a.penalizedScore = 0.1;
  EXPECT_DOUBLE_EQ(CandidateDensity(a), 0.1);
  a.penalizedScore = std::nan("");
  EXPECT_TRUE(std::isinf(CandidateDensity(a)));
}

// The lattice cell at `col` holds one candidate five columns wide, read as
// `model` with `score` and `penalized` as its figures.
void PutCandidate(SegmentSearch& search, int32_t col, const GlyphModel* model, double score, double penalized) {
  SegmentCandidate c;
  c.startColumn = col;
  c.endColumn = col + 5;
  c.score = score;
  c.penalizedScore = penalized;
  CharHypothesis h;
  GlyphMatch m;
  m.model = model;
  m.box = ORectD{0, double(col), double(col + 5), 9};
  h.glyphMatches.push_back(m);
  h.shapeFit = score;
  h.penalizedFit = penalized;
  c.reading.hypotheses.push_back(h);
  search.cells[static_cast<size_t>(col)].assign(1, c);
}

// `count` complete paths over the cells at columns 0 and 6, then the empty
// path that ends the list.
void PutPaths(SegmentSearch& search, int count, double tailScore) {
  search.paths.clear();
  CutPath path;
  path.pairs = {{0, 0}, {6, 0}};
  path.tailScore = tailScore;
  path.complete = true;
  for (int i = 0; i < count; ++i) search.paths.push_back(path);
  search.paths.emplace_back();
}

TEST(SegmentSearchTest, ReadingsOfPathsOfPoorGlyphsKeepFiniteFigures) {
  ODocument document;
  testing::BuildFixturePack(document, {{testing::kSerifRegular, u"Times New Roman", 0, 2}}, 1, 32);
  const GlyphModel* x = &document.glyphModels->fonts[0]->Slot(0, u'x' - 0x21);
  const GlyphModel* dot = &document.glyphModels->fonts[0]->Slot(0, u'.' - 0x21);
  Strip s(20, {3, 4, 5}, 1.0f);
  LineInkProfile p;
  BuildLineInkProfile(p, s.view);
  RecognitionContext context(&document);
  SegmentSearch search(kQuickSegmentSearch, p, s.view, context, nullptr, nullptr, nullptr, nullptr);
  // Two glyphs on one path, both read far beyond the acceptable fit, one of
  // them without a body: no sound glyph is left for the second figure.
  PutCandidate(search, 0, x, 0.3, 0.35);
  PutCandidate(search, 6, dot, 0.3, 0.35);
  PutPaths(search, 1, 0.1);
  CharRecord record(kCharUnresolved);
  search.BuildPathHypotheses(record);
  ASSERT_EQ(record.hypotheses.size(), 1u);
  const CharHypothesis& h = record.hypotheses[0];
  EXPECT_EQ(record.kind, kCharRecognised);
  EXPECT_EQ(h.outlierCount, 2);
  EXPECT_EQ(h.glyphMatches.size(), 2u);
  EXPECT_FALSE(std::isnan(h.shapeFit));
  EXPECT_FALSE(std::isnan(h.penalizedFit));
  EXPECT_EQ(h.penalizedFit, kNoFigure);  // no glyph left for it
}

// An 'f' and the glyph after it are priced at 0.8 of their score on every
// path through them, however many paths share the lattice cells; the cells
// keep their own scores. (The discount used to shrink the cell itself on
// every visit, until a thin 'f' cut from a capital cost nothing.)
TEST(SegmentSearchTest, TheDiscountOfAnFIsTakenOncePerPath) {
  ODocument document;
  testing::BuildFixturePack(document, {{testing::kSerifRegular, u"Times New Roman", 0, 2}}, 1, 32);
  const GlyphModel* f = &document.glyphModels->fonts[0]->Slot(0, u'f' - 0x21);
  const GlyphModel* x = &document.glyphModels->fonts[0]->Slot(0, u'x' - 0x21);
  Strip s(20, {3, 4, 5, 9, 10}, 1.0f);
  LineInkProfile p;
  BuildLineInkProfile(p, s.view);
  RecognitionContext context(&document);
  SegmentSearch search(kQuickSegmentSearch, p, s.view, context, nullptr, nullptr, nullptr, nullptr);
  PutCandidate(search, 0, f, 0.1, 0.1);
  PutCandidate(search, 6, x, 0.1, 0.1);
  PutPaths(search, 5, 0);
  CharRecord record(kCharUnresolved);
  search.BuildPathHypotheses(record);
  ASSERT_EQ(record.hypotheses.size(), 5u);
  for (const CharHypothesis& h : record.hypotheses) {
    ASSERT_EQ(h.glyphMatches.size(), 2u);
    EXPECT_NEAR(h.glyphMatches[0].shapeDistance, 0.08, 1e-9);  // the 'f'
    EXPECT_NEAR(h.glyphMatches[1].shapeDistance, 0.08, 1e-9);  // after the 'f'
    EXPECT_NEAR(h.shapeFit, record.hypotheses[0].shapeFit, 1e-12);
  }
  EXPECT_EQ(search.cells[0][0].score, 0.1);
  EXPECT_EQ(search.cells[6][0].score, 0.1);
}

// Two rendered glyphs pasted so that their ink touches, on one grey page.
struct TouchingPair {
  TouchingPair(char16_t a, char16_t b, double em) {
    testing::RenderedGlyph ga = testing::RenderGlyph(testing::kSerifRegular, a, em, 2);
    testing::RenderedGlyph gb = testing::RenderGlyph(testing::kSerifRegular, b, em, 2);
    const int32_t height = std::max(ga.image->height, gb.image->height) + 8;
    const int32_t shift = ga.inkRect.right - gb.inkRect.left;  // b's first ink column on a's last
    const int32_t width = ga.image->width + gb.image->width + 8;
    image = new OImage(nullptr);
    OImage::AddRef(image);
    image->Create(2, nullptr, width, height, OColor::Grey(255));
    auto paste = [&](const testing::RenderedGlyph& g, int32_t dx, int32_t dy) {
      for (int32_t y = 0; y < g.image->height; ++y) {
        for (int32_t x = 0; x < g.image->width; ++x) {
          const uint8_t v = g.image->GetPixel(x, y).ToGray();
          const int32_t tx = x + dx, ty = y + dy;
          if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
          if (v < image->GetPixel(tx, ty).ToGray()) image->SetPixel(ty, tx, OColor::Grey(v));
        }
      }
    };
    const int32_t base = 4 + std::max(ga.baseline, gb.baseline);
    paste(ga, 4, base - ga.baseline);
    paste(gb, 4 + shift, base - gb.baseline);
    left = 4 + ga.inkRect.left;
    firstRight = 4 + ga.inkRect.right;
    right = 4 + shift + gb.inkRect.right;
    OImage::Release(ga.image);
    OImage::Release(gb.image);
  }
  OImage* image = nullptr;  // one reference, the fixture's
  int32_t left = 0, firstRight = 0, right = 0;  // ink columns of the pair and of its first glyph
};

// The ink profile of a line that holds just the pair, taking the pair's
// image reference.
LineInkProfile ProfileOfPair(TouchingPair& t) {
  ImageView view;
  testing::ViewOnPaper(t.image, ORect{2, t.left, t.right + 1, t.image->height - 3}, view);
  LineInkProfile profile;
  BuildLineInkProfile(profile, view);
  return profile;
}

// A page's cached sample of a glyph rendered on its own, built as the
// classifier builds it.
GlyphSample SampleOf(char16_t code, double em) {
  testing::RenderedGlyph g = testing::RenderGlyph(testing::kSerifRegular, code, em, 2);
  ImageView view;
  GlyphFeatures features;
  EXPECT_TRUE(testing::ReadRenderedGlyph(g, view, features));
  GlyphSample sample;
  BuildGlyphSample(sample, features, view, 0);
  return sample;
}

// A cached glyph is compared with the stretch of the line as wide as its
// own ink, and is taken to end where its ink ends: a sample's spreads are
// page pixels, the profile's columns are finer (two a pixel at 300 dpi).
// An "o" that its neighbour touches must not be judged on half its width.
// From a start a stroke's width inside the "o" the best placement moves
// the sample back onto the ink, and its end and anchor move with it.
TEST(LineInkProfileTest, ACachedGlyphFitsTheWholeOfItsInkAndEndsWhereItEnds) {
  const double em = 12 * 300 / 72.0;
  const GlyphSample o = SampleOf(u'o', em);
  for (const char16_t next : {u'l', u'c', u'x'}) {
    TouchingPair t(u'o', next, em);
    const LineInkProfile profile = ProfileOfPair(t);
    ASSERT_EQ(profile.factor, 2);
    const int32_t lastColumn = 2 * (t.firstRight - t.left) + 1;
    for (const int32_t start : {0, 4}) {
      SCOPED_TRACE(std::string(1, static_cast<char>(next)) + " from column " + std::to_string(start));
      SegmentCandidate c;
      c.startColumn = start;
      EXPECT_LT(MatchCachedGlyphAt(profile, o, 0.0, c), 0.2);
      EXPECT_NEAR(c.endColumn, lastColumn, 3);  // a pixel and a half
      // The anchor is the ink centre, in pixels from the view's left.
      EXPECT_NEAR(c.offsetX, (t.firstRight - t.left + 1) / 2.0, 1.0);
    }
  }
}

// The search along a line turns most cached glyphs away by outlines of
// their ink before it reads their samples: at every start column it must
// keep each glyph the full comparison takes, with the same fit, end and
// anchor, and none that it surely turns away.
TEST(LineInkProfileTest, TheCacheSearchKeepsWhatTheFullComparisonTakes) {
  const double em = 12 * 300 / 72.0;
  FontModel font;
  font.fontIndex = 0;
  const GlyphModel* letter = &testing::HandModel(font, 0, u'a');
  OWinMultiThreadedAPI threads;
  PageGlyphCache cache(&threads);
  std::vector<std::shared_ptr<GlyphSample>> samples;
  std::vector<double> fits;
  for (const char16_t code : std::u16string(u"ocelxmnrwi")) {
    for (const double size : {0.9, 1.0, 1.1}) {
      samples.push_back(std::make_shared<GlyphSample>(SampleOf(code, em * size)));
      fits.push_back(0.1 * (samples.size() % 3));
      CharHypothesis h;
      GlyphMatch g;
      g.model = letter;
      g.shapeDistance = g.penalizedDistance = fits.back();
      g.box = ORectD{0, 0, 10, 10};
      h.glyphMatches = {g};
      ComputeStatistics(h);
      ASSERT_EQ(cache.Add(samples.back(), {h}), 0);
    }
  }
  // A cache filled from another, as a job's cache is from the page's,
  // searches alike: the outlines it takes along are its samples'.
  PageGlyphCache copy(&threads);
  copy.AddAll(cache);
  int32_t taken = 0;
  for (const char16_t* pair : {u"oc", u"ex", u"rn", u"wi"}) {
    TouchingPair t(pair[0], pair[1], em);
    const LineInkProfile profile = ProfileOfPair(t);
    CachedGlyphHeads heads, copyHeads;
    for (int32_t start = 0; start < profile.columns; ++start) {
      SCOPED_TRACE(std::string(pair, pair + 2) + " from column " + std::to_string(start));
      std::vector<SegmentCandidate> found, foundInCopy;
      FindCachedGlyphsAt(cache, profile, start, found, heads);
      FindCachedGlyphsAt(copy, profile, start, foundInCopy, copyHeads);
      ASSERT_EQ(foundInCopy.size(), found.size());
      for (size_t k = 0; k < found.size(); ++k) {
        EXPECT_EQ(foundInCopy[k].cacheIndex, found[k].cacheIndex);
        EXPECT_EQ(foundInCopy[k].score, found[k].score);
      }
      size_t next = 0;
      for (size_t i = 0; i < samples.size(); ++i) {
        SegmentCandidate c;
        c.startColumn = start;
        const double score = MatchCachedGlyphAt(profile, *samples[i], fits[i], c);
        const bool kept = next < found.size() && found[next].cacheIndex == static_cast<int32_t>(i);
        if (score < 0.2) {
          EXPECT_TRUE(kept) << "entry " << i;
        }
        if (score > 0.34) {
          EXPECT_FALSE(kept) << "entry " << i;
        }
        if (!kept) continue;
        EXPECT_EQ(found[next].score, score);
        EXPECT_EQ(found[next].endColumn, c.endColumn);
        EXPECT_EQ(found[next].offsetX, c.offsetX);
        EXPECT_EQ(found[next].offsetY, c.offsetY);
        ++next;
        ++taken;
      }
      EXPECT_EQ(next, found.size());
    }
  }
  EXPECT_GT(taken, 0);
}

TEST(SegmentSearchTest, TouchingPairsAreReadApart) {
  ODocument document;
  testing::BuildFixturePack(document, {{testing::kSerifRegular, u"Times New Roman", 0, 2}}, 1);
  const double em = 12 * 300 / 72.0;
  for (const char16_t* pair : {u"rn", u"rm", u"fi", u"ri", u"un"}) {
    SCOPED_TRACE(std::string(pair, pair + 2));
    TouchingPair t(pair[0], pair[1], em);
    ImageView view;
    ImageView::InitFromRect(ORect{2, t.left - 1, t.right + 1, t.image->height - 3}, t.image, view);
    OImage::Release(t.image);
    view.background = OColor::Grey(255);
    view.threshold = kMinInkContrast * 255;
    view.lineHeight = em * 1.2;
    ImageView::MeasureContrast(view);
    RecognitionContext context(&document);
    GlyphRecognitionTask task;
    CharRecord record(kCharUnresolved);
    const int32_t paths =
        ResegmentGlyphView(kThoroughSegmentSearch, view, context, record, nullptr, &task, nullptr, nullptr);
    ASSERT_GE(paths, 1);
    ASSERT_FALSE(record.hypotheses.empty());
    std::u16string best;
    for (const GlyphMatch& m : record.hypotheses[0].glyphMatches) best += testing::Folded(CodeOf(m.model));
    const std::u16string expected{testing::Folded(pair[0]), testing::Folded(pair[1])};
    EXPECT_EQ(best, expected);
    for (const CharHypothesis& h : record.hypotheses) {
      EXPECT_FALSE(std::isnan(h.shapeFit));
      EXPECT_FALSE(std::isnan(h.penalizedFit));
    }
  }
}

// The quick search reads only the page's cached glyphs. A joined pair must
// come apart into the cached glyphs it is made of, not into a run of
// strokes that each fit somewhere inside its ink.
TEST(SegmentSearchTest, TouchingPairsAreReadFromThePagesCachedGlyphs) {
  ODocument document;
  testing::BuildFixturePack(document, {{testing::kSerifRegular, u"Times New Roman", 0, 2}}, 1);
  const double em = 12 * 300 / 72.0;
  auto viewOf = [&](OImage* image, ORect r) {
    ImageView view;
    ImageView::InitFromRect(r, image, view);
    view.background = OColor::Grey(255);
    view.threshold = kMinInkContrast * 255;
    view.lineHeight = em * 1.2;
    ImageView::MeasureContrast(view);
    return view;
  };
  // The page's cache: its glyphs read alone, strokes among them.
  PageGlyphCache cache(nullptr);
  RecognitionContext context(&document);
  for (char16_t code : std::u16string(u"thPuanlitIr")) {
    testing::RenderedGlyph g = testing::RenderGlyph(testing::kSerifRegular, code, em, 2);
    const ORect& ink = g.inkRect;
    ImageView view = viewOf(g.image, ORect{ink.top - 1, ink.left - 1, ink.right + 1, ink.bottom + 1});
    OImage::Release(g.image);
    GlyphRecognitionTask task;
    CharRecord alone(kCharUnresolved);
    RecognizeGlyph(nullptr, &context, task, view, &alone, false);
    ASSERT_TRUE(alone.glyphSample && !alone.hypotheses.empty()) << char(code);
    ASSERT_EQ(CodeOf(alone.hypotheses[0].glyphMatches[0].model), code);
    cache.Add(alone.glyphSample, alone.hypotheses);
  }
  for (const char16_t* pair : {u"th", u"Pu", u"an"}) {
    SCOPED_TRACE(std::string(pair, pair + 2));
    TouchingPair t(pair[0], pair[1], em);
    ImageView view = viewOf(t.image, ORect{2, t.left - 1, t.right + 1, t.image->height - 3});
    OImage::Release(t.image);
    RecognitionContext runContext(&document);
    CharRecord record(kCharUnresolved);
    ASSERT_GE(ResegmentGlyphView(kQuickSegmentSearch, view, runContext, record, &cache, nullptr, nullptr, nullptr), 1);
    ASSERT_FALSE(record.hypotheses.empty());
    std::u16string best;
    for (const GlyphMatch& m : record.hypotheses[0].glyphMatches) best += CodeOf(m.model);
    EXPECT_EQ(best, std::u16string(pair));
  }
}

}  // namespace
}  // namespace ocr
