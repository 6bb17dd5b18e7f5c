/*
 * Tests how an image gets its page quad from its matrix, when it counts as opaque, how clones
 * share the image record, and how it is tested against a surrounding quad. The matrix works in
 * fixed-point points, while the quad that Transform leaves is in twips, 20 to a point. Records are
 * declared before the images that use them, so they are destroyed after them.
 */
#include <gtest/gtest.h>

#include "layoutkit/geometry_text.h"

#include <memory>

#include "layoutkit/fixture_image.h"
#include "pagemodel/image.h"

namespace pagemodel {
namespace {

using layoutkit::FixtureImageRecord;

TEST(PageImage, RotatedMatrixGivesRotatedQuad) {
  PDFImage img;
  ASFixedMatrix m;  // 90 degrees counter-clockwise, 10 pt square at (100, 100)
  m.a = 0;
  m.b = IntToFixed(10);
  m.c = IntToFixed(-10);
  m.d = 0;
  m.h = m.v = IntToFixed(100);
  img.SetImageMatrix(&m);
  // With a null matrix and scale 1.0 the quad comes from the image matrix alone. Corner (1, 0)
  // maps to (0 + 100, 10 + 100) points, which is 2000 2200 in twips.
  img.Transform(nullptr, 1.0);
  EXPECT_EQ(layoutkit::Text(img.quad.p[0]), "2000 2000");  // image (0, 0) first
  EXPECT_EQ(layoutkit::Text(img.quad.p[1]), "2000 2200");
  EXPECT_EQ(layoutkit::Text(img.quad.p[2]), "1800 2200");
  EXPECT_EQ(layoutkit::Text(img.quad.p[3]), "1800 2000");
  EXPECT_EQ(img.matrix, m);
  EXPECT_EQ(img.fillColor, kNoColour);
}

TEST(PageImage, MaskedImageIsNeverOpaque) {
  FixtureImageRecord plain(false), masked(true);
  PDFImage a, b;
  a.SetRecord(&plain);
  b.SetRecord(&masked);
  EXPECT_TRUE(a.IsOpaque());
  EXPECT_FALSE(b.IsOpaque());
  a.SetOpaqueAllowed(false);
  EXPECT_FALSE(a.IsOpaque());
  // Permission is given back first, so the last check fails on opaqueState alone. Either switch is
  // enough to make an unmasked image not opaque.
  a.SetOpaqueAllowed(true);
  a.opaqueState = 0;
  EXPECT_FALSE(a.IsOpaque());
}

TEST(PageImage, CloneSharesTheRecord) {
  FixtureImageRecord rec;
  PDFImage img;
  img.SetRecord(&rec);
  img.interpolate = 1;
  EXPECT_EQ(rec.RefCount(), 1);
  std::unique_ptr<PDFObject> c(img.Clone());
  ASSERT_TRUE(c);
  EXPECT_EQ(rec.RefCount(), 2);
  EXPECT_EQ(static_cast<PDFImage*>(c.get())->interpolate, 1);
  PDFImage none;
  // An image that has no record cannot be cloned, so callers of Clone must expect null.
  EXPECT_EQ(none.Clone(), nullptr);
}

TEST(PageImage, InsideQuadNeedsEveryCorner) {
  PDFImage img;
  ASFixedMatrix m;
  m.a = m.d = IntToFixed(10);
  img.SetImageMatrix(&m);
  // No Transform has run here, so the test compares matrix corners in fixed-point units, from 0 to
  // ten. A corner that lies on the quad's edge counts as outside.
  const int ten = IntToFixed(10);
  EXPECT_TRUE(img.IsInsideQuad(RectToQuad(RECT{-1, -1, ten + 1, ten + 1})));
  EXPECT_FALSE(img.IsInsideQuad(RectToQuad(RECT{-1, -1, ten, ten + 1})));  // on the edge
}

}  // namespace
}  // namespace pagemodel
