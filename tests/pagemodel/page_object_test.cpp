/*
 * Tests what page objects have in common: opacity and opaqueness, the page bounds check, the next
 * and prev chain, shared clips, quad comparison, line width and equality. PDFClipContainer stands
 * in where a plain object is enough, and MakeShape supplies shapes where the answer depends on
 * what is painted. Several tests look at both ends of a relation, because linking, copying and
 * deleting must update the neighbour or the clip as well as the object itself.
 */
#include <gtest/gtest.h>

#include "layoutkit/page_builder.h"
#include "pagemodel/shape.h"

#include <memory>

namespace pagemodel {
namespace {

// A shape whose paint operation picks what it answers for filled and stroked.
std::unique_ptr<PDFShape> MakeShape(std::uint8_t paintOp) {
  // The two colours differ on purpose, since a zero-width stroke in the fill colour does not count
  // as a stroke.
  auto s = std::make_unique<PDFShape>();
  s->paintOp = paintOp;
  s->fillColor = 0x10;
  s->strokeColor = 0x20;
  return s;
}

TEST(PageObject, FreshObjectIsNotOpaque) {
  PDFClipContainer o;  // the base answers neither filled nor stroked
  // Both flags start at 1 and yet the object is not opaque, because it must also be filled.
  EXPECT_EQ(o.opaqueState, 1);
  EXPECT_EQ(o.opaqueAllowed, 1);
  EXPECT_FALSE(o.IsOpaque());
  EXPECT_EQ(o.zOrder, -1);
  EXPECT_EQ(o.chainBox.left, INT_MAX);
}

TEST(PageObject, OpacityFolding) {
  // Opacities are fixed-point, so 0x8000 is one half. A state opacity of 0x8000 folded with an
  // argument of 0x8000 gives 0x4000, a quarter. Multiply halves the fill and stroke opacities of
  // what is really painted, which is why the shape painting nothing keeps kFixedOne. In rows
  // without a state, the state columns are not used.
  struct Case {
    const char* name;
    std::uint8_t paintOp;
    bool withState;
    int blend;
    ASFixed stateFill, stateStroke, fillArg, strokeArg;
    ASFixed fill, stroke;
    bool opaque;
  } cases[] = {
      {"multiply halves filled and stroked", kPaintFillStroke, true, kBlendMultiply, kFixedOne, kFixedOne, kFixedOne,
       kFixedOne, 0x8000, 0x8000, false},
      {"multiply on a shape painting nothing", kPaintNone, true, kBlendMultiply, kFixedOne, kFixedOne, kFixedOne,
       kFixedOne, kFixedOne, kFixedOne, false},
      {"no state, half fill", kPaintFill, false, 0, 0, 0, 0x8000, kFixedOne, 0x8000, kFixedOne, false},
      {"no state, half stroke keeps opaque", kPaintFill, false, 0, 0, 0, kFixedOne, 0x8000, kFixedOne, 0x8000, true},
      {"normal blend, state opacity folds in", kPaintFill, true, kBlendNormal, 0x8000, kFixedOne, 0x8000, kFixedOne,
       0x4000, kFixedOne, false},
      {"screen blend is never opaque", kPaintFill, true, kBlendScreen, kFixedOne, kFixedOne, kFixedOne, kFixedOne,
       kFixedOne, kFixedOne, false},
      {"plain state", kPaintFill, true, kBlendCompatible, kFixedOne, kFixedOne, kFixedOne, kFixedOne, kFixedOne,
       kFixedOne, true},
  };
  for (const Case& c : cases) {
    auto sp = MakeShape(c.paintOp);
    PDFShape& s = *sp;
    PDFGraphicState state;
    state.blendMode = c.blend;
    state.fillOpacity = c.stateFill;
    state.strokeOpacity = c.stateStroke;
    // A value other than the initial one shows whether the state was copied or reset.
    state.lineCap = 2;
    s.SetGraphicState(c.withState ? &state : nullptr, c.fillArg, c.strokeArg);
    EXPECT_EQ(s.GetFillAlpha(), c.fill) << c.name;
    EXPECT_EQ(s.GetStrokeAlpha(), c.stroke) << c.name;
    EXPECT_EQ(s.IsOpaque(), c.opaque) << c.name;
    // Without a state the object's state is reset.
    EXPECT_EQ(s.graphicState.lineCap, c.withState ? 2 : 0) << c.name;
  }
}

TEST(PageObject, OverprintMakesTransparent) {
  auto sp = MakeShape(kPaintFill);
  PDFShape& s = *sp;
  PDFGraphicState state;
  // Both opacities stay full, so the overprint flag alone must take opaqueness away.
  state.overprintFill = 1;
  s.SetGraphicState(&state, kFixedOne, kFixedOne);
  EXPECT_FALSE(s.IsOpaque());
}

TEST(PageObject, OffPageTest) {
  // Letter page 12240 x 15840: a = 1531, b = 1981.
  struct Case {
    // Rows come in pairs one twip apart, on either side of a limit. On the right and bottom the
    // near edge may lie up to 7 twips beyond the page. On the left the far edge may lie up to 1530
    // twips outside, and on the top up to 1980.
    RECT box;
    bool stays;
  } cases[] = {
      {{12247, 100, 12300, 200}, true},  {{12248, 100, 12300, 200}, false}, {{-3000, 100, -1530, 200}, true},
      {{-3000, 100, -1531, 200}, false}, {{100, 15847, 200, 16000}, true},  {{100, 15848, 200, 16000}, false},
      {{100, -4000, 200, -1980}, true},  {{100, -4000, 200, -1981}, false},
  };
  for (const Case& c : cases) {
    auto sp = MakeShape(kPaintFill);
    PDFShape& s = *sp;
    s.AddSegment(layoutkit::PageBuilder::RectTo(c.box), true);
    // The bounds check works from the quad, so the quad is set by hand, while box is left for the
    // check to fill in.
    s.quad = RectToQuad(c.box);
    EXPECT_EQ(s.CheckPageBounds(12240, 15840), c.stays) << c.box.left << " " << c.box.top;
    EXPECT_EQ(s.deleted, c.stays ? 0 : 1);
    EXPECT_TRUE(SameRect(s.box, c.box));  // recomputed from the quad
  }
}

TEST(PageObject, ChainLinksStayConsistent) {
  PDFClipContainer a, b, c;
  // LinkNext returns the object it was given, so the calls read from left to right and build a, b,
  // c.
  a.LinkNext(&b)->LinkNext(&c);
  EXPECT_EQ(b.prev, &a);
  EXPECT_EQ(c.prev, &b);
  // Linking a into c steals c from b on both sides.
  a.LinkNext(&c);
  EXPECT_EQ(b.prev, nullptr);
  EXPECT_EQ(b.next, nullptr);
  EXPECT_EQ(c.prev, &a);
  // Deleting an object also takes it out of its chain, so a must not keep pointing at it.
  c.MarkDeleted();
  EXPECT_EQ(a.next, nullptr);
  EXPECT_TRUE(c.deleted);
  {
    // The inner scope makes d's destructor run before a is checked.
    PDFClipContainer d;
    a.LinkNext(&d);
  }
  EXPECT_EQ(a.next, nullptr);  // a destroyed neighbour does not stay linked
}

TEST(PageObject, CopyBaseSharesTheClipAndClearsLinks) {
  PDFClipContainer clip;
  auto srcp = MakeShape(kPaintFill);
  PDFShape& src = *srcp;
  src.SetClip(&clip);
  src.zOrder = 7;
  src.background = 1;
  src.consumed = 1;
  src.linkTarget = "http://example.org";
  PDFShape other, target;
  // The target starts with a neighbour, so the copy must clear the link on both sides and not just
  // overwrite the target's own pointer.
  target.LinkNext(&other);
  EXPECT_EQ(clip.GetRefCount(), 1);
  src.CopyBaseTo(&target);
  EXPECT_EQ(clip.GetRefCount(), 2);
  EXPECT_EQ(target.GetClip(), &clip);
  EXPECT_EQ(target.next, nullptr);
  EXPECT_EQ(other.prev, nullptr);
  EXPECT_EQ(target.zOrder, 7);
  EXPECT_EQ(target.background, 1);
  // This flag was set on the source, unlike a field that merely kept its initial value, so the 0
  // proves that the copy leaves it out.
  EXPECT_EQ(target.consumed, 0);  // not copied
  EXPECT_STREQ(target.linkTarget, "http://example.org");
  // The clip is a local that both shapes refer to, so they let go of it here, while it still
  // exists. The count falls from 2 to 0.
  target.SetClip(nullptr);
  src.SetClip(nullptr);
  EXPECT_EQ(clip.GetRefCount(), 0);
  EXPECT_TRUE(clip.deleted);  // the last release marks the container
}

TEST(PageObject, SameQuadWithinSevenTwips) {
  PDFClipContainer a, b;
  a.quad = RectToQuad(RECT{0, 0, 100, 100});
  b.quad = RectToQuad(RECT{7, -7, 107, 93});
  EXPECT_TRUE(a.IsSameQuad(&b));
  // The corner was 7 twips off at 107. At 108 it is 8 off, and one such corner is enough to make
  // the quads differ.
  b.quad.p[2].x = 108;
  EXPECT_FALSE(a.IsSameQuad(&b));
}

TEST(PageObject, LineWidthFromStateAndMatrix) {
  auto sp = MakeShape(kPaintStroke);
  PDFShape& s = *sp;
  // The width is scaled by the matrix: 2 points times 3 is 6 points, stored at 12700 units to the
  // point. A shape that is only filled gets 0.
  s.graphicState.lineWidth = 2 * kFixedOne;
  s.matrix.a = s.matrix.d = 3 * kFixedOne;
  s.UpdateLineWidth();
  EXPECT_EQ(s.lineWidth, 6 * 12700);
  auto fp = MakeShape(kPaintFill);
  PDFShape& f = *fp;
  f.UpdateLineWidth();
  EXPECT_EQ(f.lineWidth, 0);
}

TEST(PageObject, EqualityComparesPaintAndState) {
  auto ap = MakeShape(kPaintFill), bp = MakeShape(kPaintFill);
  PDFShape& a = *ap;
  PDFShape& b = *bp;
  EXPECT_TRUE(a.IsEqual(&b));
  b.graphicState.lineJoin = 1;
  EXPECT_FALSE(a.IsEqual(&b));
  // The join is put back first, so that the matrix offset is the one remaining difference.
  b.graphicState.lineJoin = 0;
  b.matrix.h = 1;
  EXPECT_FALSE(a.IsEqual(&b));
}

}  // namespace
}  // namespace pagemodel
