// The feature variants measured on demand are the ones measured up front.
#include "ocr/recognize/feature_variants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../glyphs/ink_picture.h"

namespace ocr {
namespace {

bool SameFigures(const GlyphFeatures& a, const GlyphFeatures& b) {
  const size_t w = static_cast<size_t>(a.width), h = static_cast<size_t>(a.height);
  return a.width == b.width && a.height == b.height && a.centreX == b.centreX && a.centreY == b.centreY &&
         a.density == b.density && a.spreadX == b.spreadX && a.spreadY == b.spreadY &&
         !std::memcmp(a.columns, b.columns, w * sizeof(ZoneProfile)) &&
         !std::memcmp(a.rows, b.rows, h * sizeof(ZoneProfile)) && !std::memcmp(a.columnRuns, b.columnRuns, w) &&
         !std::memcmp(a.rowRuns, b.rowRuns, h) && !std::memcmp(a.columnCentre, b.columnCentre, w * sizeof(float)) &&
         !std::memcmp(a.rowCentre, b.rowCentre, h * sizeof(float)) &&
         !std::memcmp(a.centreZones, b.centreZones, sizeof a.centreZones);
}

// Variants that stay inside the view are measured over their grown box,
// the others are variant 0; asked again, a variant is not measured anew.
TEST(FeatureVariants, MeasuredOnDemandAsUpFront) {
  ImageView view;
  inkpic::MakeView({"........", ".g##f...", ".#..#g..", ".###f#..", "....##..", ".gg##...", "........"}, view);
  const ORect ink{1, 1, 5, 5};
  const ORect within{0, 1, 7, 6};  // no room left of the ink
  GlyphInk pixels;
  pixels.Read(view, ORect{0, 0, 7, 6});
  std::vector<GlyphFeatures> lazy(16), eager(16);
  for (auto* records : {&lazy, &eager}) {
    (*records)[0].centreX = 2.4f;
    (*records)[0].centreY = 2.7f;
    ExtractGlyphFeatures((*records)[0], view, pixels, ink);
  }
  const FeatureVariants variants(lazy.data(), view, pixels, ink, within);
  for (int32_t bits = 15; bits >= 0; --bits) {
    const int32_t l = bits & 1, t = (bits >> 1) & 1, r = (bits >> 2) & 1, b = (bits >> 3) & 1;
    const ORect box{ink.top - t, ink.left - l, ink.right + r, ink.bottom + b};
    GlyphFeatures& expected = eager[static_cast<size_t>(bits)];
    const bool inside =
        box.left >= within.left && box.top >= within.top && box.right <= within.right && box.bottom <= within.bottom;
    if (bits != 0 && inside) {
      expected.centreX = eager[0].centreX + l;
      expected.centreY = eager[0].centreY + t;
      view.rectangle = box;
      ExtractGlyphFeatures(expected, view);
    }
    const GlyphFeatures& got = variants[bits];
    EXPECT_TRUE(SameFigures(got, inside ? expected : eager[0])) << bits;
    EXPECT_EQ(&variants[bits], &got) << bits;
    EXPECT_EQ(&got == &lazy[0], bits == 0 || !inside) << bits;
  }
}

bool SameShape(const GlyphShape& a, const GlyphFeatures& b) {
  return a.width == b.width && a.height == b.height && a.density == b.density && a.spreadX == b.spreadX &&
         a.spreadY == b.spreadY && !std::memcmp(a.centreZones, b.centreZones, sizeof a.centreZones);
}

// A variant's shape, measured alone, is the whole measurement's to the bit,
// whether it is asked for before or after it: with and without ink (faint
// or a trace below the threshold) in the ring a grown box adds, and for
// variants whose box leaves the room.
TEST(FeatureVariants, ShapeIsTheWholeMeasurements) {
  struct Case {
    std::vector<std::string> picture;
    ORect ink, within;
  };
  const Case cases[] = {
      {{"........", ".g##f...", ".#..#g..", ".###f#..", "....##..", ".gg##...", "........"},
       {1, 1, 5, 5},
       {0, 1, 7, 6}},
      {{"tf.t.f..", "f#g##t..", ".#.g#ff.", "t###.##.", ".#..g#.t", "f.##f#f.", ".tf.t..."},
       {1, 1, 5, 5},
       {0, 0, 7, 6}},
  };
  for (const Case& c : cases) {
    ImageView view;
    inkpic::MakeView(c.picture, view);
    GlyphInk pixels;
    pixels.Read(view, ORect{0, 0, 7, 6});
    for (const bool shapeFirst : {true, false}) {
      std::vector<GlyphFeatures> records(16);
      records[0].centreX = 2.4f;
      records[0].centreY = 2.7f;
      ExtractGlyphFeatures(records[0], view, pixels, c.ink);
      const FeatureVariants variants(records.data(), view, pixels, c.ink, c.within);
      for (int32_t bits = 0; bits < 16; ++bits) {
        const GlyphShape shape = shapeFirst ? variants.Shape(bits) : GlyphShape();
        const GlyphFeatures& whole = variants[bits];
        EXPECT_TRUE(SameShape(shapeFirst ? shape : variants.Shape(bits), whole)) << bits << " " << shapeFirst;
      }
    }
  }
}

}  // namespace
}  // namespace ocr
