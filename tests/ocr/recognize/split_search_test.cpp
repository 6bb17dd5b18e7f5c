// The split re-reading of an unresolved character: the cheap shape rules,
// and the cut search that combines a left and a right reading. The reader
// of glyph parts is a stand-in that answers by the part's columns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/split_search.h"

namespace ocr {
namespace {

GlyphModel Model(char16_t code, bool mark = false) {
  GlyphModel m;
  m.code = code;
  m.isQuoteMark = mark ? 255 : 0;
  m.hasBody = mark || code == u'-' ? 0 : 255;
  return m;
}

CharHypothesis Reading(const GlyphModel* model, double fit, ORectD box) {
  CharHypothesis h;
  GlyphMatch m;
  m.model = model;
  m.box = box;
  m.shapeDistance = m.penalizedDistance = fit;
  h.glyphMatches.push_back(m);
  ComputeStatistics(h);
  return h;
}

// A reading whose height price adds `price` to its shape distance.
CharHypothesis PricedReading(const GlyphModel* model, double fit, double price, ORectD box) {
  CharHypothesis h = Reading(model, fit, box);
  h.glyphMatches[0].penalizedDistance = fit + price;
  ComputeStatistics(h);
  return h;
}

// A white image of `w` x `h` pixels with `specks` dots of ink spread over it.
struct Blob {
  Blob(int32_t w, int32_t h, int32_t specks = 0) {
    image = new OImage(nullptr);
    image->Create(2, nullptr, w + 4, h + 4, OColor::Grey(255));
    for (int32_t k = 0; k < specks; ++k) {
      const int32_t x = 3 + (k % 5) * (w / 5), y = 3 + (k / 5) * (h / 7);
      image->SetPixel(y, x, OColor::Grey(0));
      image->SetPixel(y, x + 1, OColor::Grey(0));
    }
    ImageView::InitFromRect(ORect{2, 2, w + 1, h + 1}, image, view);
    view.background = OColor::Grey(255);
    view.maxContrast = 255;
    view.threshold = 20;
    view.lineHeight = h;
  }
  OImage* image = nullptr;
  ImageView view;
};

std::u16string Codes(const CharHypothesis& h) {
  std::u16string s;
  for (const GlyphMatch& m : h.glyphMatches) s += static_cast<char16_t>(m.model ? m.model->code : u'?');
  return s;
}

TEST(SplitSearchTest, ShapeRulesSettleFlatOddAndFragmentedBlobs) {
  const GlyphModel e = Model(u'e');
  RecognitionContext context(nullptr);
  int reads = 0;
  const GlyphPartReader reader = [&](ImageView&, CharRecord&) {
    ++reads;
    return 0;
  };
  {
    Blob b(121, 12);  // wider than ten heights: an underline
    CharRecord c(kCharUnresolved);
    c.hypotheses.push_back(Reading(&e, 0.3, ORectD{0, 0, 120, 11}));
    EXPECT_EQ(RecognizeWithSplitSearch(b.view, context, c, reader), kSplitSettledByShape);
    EXPECT_EQ(c.kind, kCharRecognised);
    EXPECT_EQ(c.code, u'_');
    ASSERT_EQ(c.hypotheses.size(), 1u);
    EXPECT_DOUBLE_EQ(c.hypotheses[0].shapeFit, 0.01);
  }
  for (double fit : {0.15, 0.3}) {
    Blob b(90, 12);  // not flat (90 <= 120), but more than five heights wide
    CharRecord c(kCharUnresolved);
    c.hypotheses.push_back(Reading(&e, fit, ORectD{0, 0, 89, 11}));
    EXPECT_EQ(RecognizeWithSplitSearch(b.view, context, c, reader), kSplitSettledByShape);
    EXPECT_EQ(c.kind, fit < 0.17425 ? kCharUnresolved : kCharUnrecognised);
    EXPECT_EQ(c.hypotheses.size(), 1u);
  }
  {
    Blob b(40, 60, 30);  // 30 specks: more pieces than a glyph of that shape has
    CharRecord c(kCharUnresolved);
    c.hypotheses.push_back(Reading(&e, 0.15, ORectD{0, 0, 39, 59}));
    EXPECT_EQ(RecognizeWithSplitSearch(b.view, context, c, reader), 0);
    EXPECT_EQ(c.kind, kCharUnresolved);
    EXPECT_EQ(c.hypotheses.size(), 1u);
  }
  EXPECT_EQ(reads, 0);
}

TEST(SplitSearchTest, TheBestCutCombinesTwoReadings) {
  const GlyphModel m = Model(u'm'), r = Model(u'r'), n = Model(u'n'), dash = Model(u'-'), dot = Model(u'.', true);
  RecognitionContext context(nullptr);
  struct Case {
    const char* name;
    const GlyphModel* left;
    const GlyphModel* right;
    std::u16string best;
  };
  const Case cases[] = {{"two letters", &r, &n, u"rn"}, {"a dash beside a dot at its height", &dash, &dot, u"-"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Blob b(30, 24);
    const int32_t middle = 2 + 14;
    // The whole reads as m at 0.12; a cut at the middle gives two good halves.
    const GlyphPartReader reader = [&](ImageView& part, CharRecord& out) {
      const ORect& p = part.rectangle;
      const ORectD box{10, double(p.left), double(p.right), 20};
      if (p.left == 2 && p.right == 31) {
        out.hypotheses.push_back(Reading(&m, 0.12, box));
      } else if (p.left == 2 && std::abs(p.right - middle) <= 1) {
        out.hypotheses.push_back(Reading(k.left, 0.04, box));
      } else if (p.right == 31 && std::abs(p.left - middle - 1) <= 1) {
        out.hypotheses.push_back(Reading(k.right, 0.05, box));
      } else if (p.left == 2) {
        out.hypotheses.push_back(Reading(k.left, 0.16, box));  // acceptable, but a poorer pair
      }
      return 0;
    };
    CharRecord c(kCharUnresolved);
    const ORect before = b.view.rectangle;
    EXPECT_EQ(RecognizeWithSplitSearch(b.view, context, c, reader), k.best.size() == 2 ? 0 : kSplitNothingBetter);
    EXPECT_EQ(b.view.rectangle.left, before.left);
    EXPECT_EQ(b.view.rectangle.right, before.right);
    ASSERT_FALSE(c.hypotheses.empty());
    EXPECT_EQ(Codes(c.hypotheses[0]), k.best);
    EXPECT_EQ(c.kind, kCharRecognised);
    if (k.best.size() == 2) {
      EXPECT_NEAR(c.hypotheses[0].shapeFit, std::sqrt((0.04 * 0.04 + 0.05 * 0.05) / 2), 1e-12);
    }
  }
}

// Touching capitals read as one lower-case letter by shape ("TI" as an "n"
// as high as the capitals): the letters' height price decides between the
// whole and the pair. Dots and quotes have no body to price: a colon whose
// place is odd stays a colon rather than two periods.
TEST(SplitSearchTest, LettersAreJudgedWithTheirHeightPriceMarksByShape) {
  const GlyphModel n = Model(u'n'), t = Model(u'T'), i = Model(u'I'), colon = Model(u':', true),
                   dot = Model(u'.', true);
  RecognitionContext context(nullptr);
  struct Case {
    const char* name;
    const GlyphModel* whole;
    double wholePrice;
    const GlyphModel* left;
    const GlyphModel* right;
    std::u16string best;
  };
  const Case cases[] = {
      {"a lower-case letter at a capital's height", &n, 0.06, &t, &i, u"TI"},
      {"a lower-case letter at its own height", &n, 0.005, &t, &i, u"n"},
      {"a mark whose place is odd", &colon, 0.1, &dot, &dot, u":"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Blob b(30, 24);
    const int32_t middle = 2 + 14;
    const GlyphPartReader reader = [&](ImageView& part, CharRecord& out) {
      const ORect& p = part.rectangle;
      const ORectD box{10, double(p.left), double(p.right), 20};
      if (p.left == 2 && p.right == 31) {
        out.hypotheses.push_back(PricedReading(k.whole, 0.06, k.wholePrice, box));
      } else if (p.left == 2 && std::abs(p.right - middle) <= 1) {
        out.hypotheses.push_back(Reading(k.left, 0.08, box));
      } else if (p.right == 31 && std::abs(p.left - middle - 1) <= 1) {
        out.hypotheses.push_back(Reading(k.right, 0.08, box));
      }
      return 0;
    };
    CharRecord c(kCharUnresolved);
    RecognizeWithSplitSearch(b.view, context, c, reader);
    ASSERT_FALSE(c.hypotheses.empty());
    EXPECT_EQ(Codes(c.hypotheses[0]), k.best);
  }
}

// A cut through the stem of the right letter leaves part of it on the left,
// read as a near-perfect stroke that would lower the pair's mean fit: a
// column or two read '|', or half an 'i' read 'i'. That cut is not taken,
// the clean cut between the letters is.
TEST(SplitSearchTest, ACutThroughAStemLeavesASliverAndIsNotTaken) {
  const GlyphModel m = Model(u'm'), r = Model(u'r'), n = Model(u'n'), bar = Model(u'|');
  GlyphModel i = Model(u'i');
  i.sizeFactor = 1.5f;
  i.widthSizeFactor = 5.0f;  // an 'i' 20 high is 6 wide
  struct Case {
    const char* name;
    const GlyphModel* sliver;
    double width;
  };
  const Case cases[] = {{"a column read '|'", &bar, 1}, {"half an 'i'", &i, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RecognitionContext context(nullptr);
    Blob b(30, 24);
    const int32_t middle = 2 + 14;
    const GlyphPartReader reader = [&](ImageView& part, CharRecord& out) {
      const ORect& p = part.rectangle;
      const ORectD box{10, double(p.left), double(p.right), 30};
      if (p.left == 2 && p.right == 31) {
        out.hypotheses.push_back(Reading(&m, 0.12, box));
      } else if (p.left == 2 && p.right == middle) {
        out.hypotheses.push_back(Reading(&r, 0.04, box));
      } else if (p.left == 2 && p.right == middle + 2) {
        CharHypothesis h = Reading(&r, 0.04, ORectD{10, 2, double(middle), 30});
        GlyphMatch sliver = h.glyphMatches[0];
        sliver.model = k.sliver;
        sliver.box = ORectD{10, double(middle + 1), middle + 1 + k.width, 30};
        sliver.shapeDistance = sliver.penalizedDistance = 0.005;
        h.glyphMatches.push_back(sliver);
        ComputeStatistics(h);
        out.hypotheses.push_back(h);
      } else if (p.right == 31 && p.left >= middle + 1 && p.left <= middle + 3) {
        out.hypotheses.push_back(Reading(&n, 0.05, box));
      }
      return 0;
    };
    CharRecord c(kCharUnresolved);
    EXPECT_EQ(RecognizeWithSplitSearch(b.view, context, c, reader), 0);
    ASSERT_FALSE(c.hypotheses.empty());
    EXPECT_EQ(Codes(c.hypotheses[0]), u"rn");
  }
}

TEST(SplitSearchTest, APartReaderIsPreparedOnTheWholeGlyphThenReadsTheSides) {
  const GlyphModel m = Model(u'm'), r = Model(u'r'), n = Model(u'n');
  RecognitionContext context(nullptr);
  Blob b(30, 24);
  const int32_t middle = 2 + 14;
  const GlyphPartReader whole = [&](ImageView& part, CharRecord& out) {
    out.hypotheses.push_back(Reading(&m, 0.12, ORectD{10, double(part.rectangle.left), double(part.rectangle.right), 20}));
    return 0;
  };
  std::vector<ORect> seen;
  const GlyphPartReader sides = [&](ImageView& part, CharRecord& out) {
    const ORect& p = part.rectangle;
    seen.push_back(p);
    if (seen.size() == 1) return 0;  // the preparation delivers nothing
    const ORectD box{10, double(p.left), double(p.right), 20};
    if (p.left == 2 && std::abs(p.right - middle) <= 1) out.hypotheses.push_back(Reading(&r, 0.04, box));
    if (p.right == 31 && std::abs(p.left - middle - 1) <= 1) out.hypotheses.push_back(Reading(&n, 0.05, box));
    return 0;
  };
  CharRecord c(kCharUnresolved);
  EXPECT_EQ(RecognizeWithSplitSearch(b.view, context, c, whole, sides), 0);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0].left, 2);
  EXPECT_EQ(seen[0].right, 31);
  ASSERT_FALSE(c.hypotheses.empty());
  EXPECT_EQ(Codes(c.hypotheses[0]), u"rn");
  // A cancel during the preparation ends the search.
  CharRecord d(kCharUnresolved);
  EXPECT_EQ(RecognizeWithSplitSearch(b.view, context, d, whole, [](ImageView&, CharRecord&) { return -5; }), -5);
}

TEST(SplitSearchTest, NoReadingAtAllLeavesTheCharacterUnrecognised) {
  RecognitionContext context(nullptr);
  Blob b(30, 24);
  CharRecord c(kCharUnresolved);
  EXPECT_EQ(RecognizeWithSplitSearch(b.view, context, c, [](ImageView&, CharRecord&) { return 0; }),
            kSplitNothingBetter);
  EXPECT_EQ(c.kind, kCharUnrecognised);
  EXPECT_EQ(RecognizeWithSplitSearch(b.view, context, c, [](ImageView&, CharRecord&) { return -5; }), -5);
}

}  // namespace
}  // namespace ocr
