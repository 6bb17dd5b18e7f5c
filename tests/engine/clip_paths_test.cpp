// Clip paths from page content through the clipping pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/clip_paths.h"
#include "page_walk_helper.h"
#include "pagemodel/image.h"
#include "pagemodel/shape.h"
#include "pagemodel/text_run.h"

namespace {

using pagemodel::PDFObject;

// Fixture for tests that call Walk with page content and then ask Live what is left. Everything
// stays in one document, so a test that walks a second page has to call ClearPageData first.
class ClipTest : public ::testing::Test {
 protected:
  // Walks the page (200 x 100 points) with its clip containers in twips;
  // the clipping pass runs unless told not to.
  void Walk(const std::string& content, const std::string& resources = "<< >>",
            const std::vector<pdfl_test::PdfObject>& extra = {}, bool pass = true) {
    // A failed ASSERT here leaves Walk only, not the test that called it, so the tests still check
    // the number of objects before they use one.
    ASSERT_TRUE(walk_test::OpenBytes(document_, dir_, "clip.pdf", pdfl_test::SinglePagePdf(content, resources, extra)));
    walk_test::WalkPage(document_, 0);
    // The walk's page transform for the clip domain: the walk places the
    // page's top-left corner at the origin, y up.
    pagemodel::ASFixedMatrix pageMatrix;
    // -0x10000 is -1.0 in 16.16 fixed point, which turns y over; the other entries keep the values
    // they were constructed with.
    pageMatrix.d = -0x10000;
    document_.GetClipDomain().TransformObjects(&pageMatrix);
    // The box is the 200 x 100 point page at 20 twips a point. It is applied after the transform,
    // when the clips share its coordinates.
    engine::ApplyPageBox(document_.GetClipDomain(), pagemodel::RECT{0, 0, 4000, 2000});
    if (pass) engine::ApplyClipping(document_.GetPageDomain(), document_.GetImageRecords());
  }
  // Skips empty slots and objects marked deleted, which can still sit in the domain. The pointers
  // are borrowed from the document, so fetch them again after each Walk.
  std::vector<PDFObject*> Live(int type) {
    std::vector<PDFObject*> out;
    auto& d = document_.GetPageDomain();
    for (int i = 0; i < d.GetCount(); ++i)
      if (PDFObject* o = d.GetAt(i); o && !o->deleted && o->GetType() == type) out.push_back(o);
    return out;
  }

  // Members are destroyed in reverse order, so the document goes first, then its folder, and the
  // session ends last.
  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  engine::PDFDocument document_;
};

TEST_F(ClipTest, ShapesAgainstTheirClip) {
  struct Case {
    const char* name;
    const char* content;
    int shapes;
    // PDF y runs up and these bounds run down. The first case fills x 10 to 30 and y 10 to 30 on a
    // page 100 points high: left 10 * 20 = 200, top (100 - 30) * 20 = 1400, right 600, bottom
    // 1800.
    pagemodel::RECT bounds;  // twips of the first shape left
    // Stored as 0x00BBGGRR, so the red of "1 0 0 rg" is 0x0000FF.
    platform::COLORREF fill;
  } cases[] = {
      {"inside a rectangle clip: unchanged",
       "0 0 100 50 re W n 1 0 0 rg 10 10 20 20 re f",
       1,
       {200, 1400, 600, 1800},
       0x0000FF},
      {"rectangle around a triangle clip: the triangle in its colours",
       "10 10 m 50 10 l 30 40 l h W n 0 0 1 rg 0 0 100 50 re f",
       1,
       {200, 1200, 1000, 1800},
       0xFF0000},
      {"rectangle cut by a smaller rectangle",
       "20 20 40 20 re W n 0 1 0 rg 0 0 100 50 re f",
       1,
       {400, 1200, 1200, 1600},
       0x00FF00},
      {"even-odd pair of one rectangle hides everything",
       "0 0 50 50 re 0 0 50 50 re W* n 1 0 0 rg 10 10 20 20 re f",
       0,
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the shapes of the case before would be counted too.
    document_.ClearPageData();
    Walk(c.content);
    auto shapes = Live(pagemodel::kTypeShape);
    ASSERT_EQ(static_cast<int>(shapes.size()), c.shapes);
    if (shapes.empty()) continue;
    auto* s = static_cast<pagemodel::PDFShape*>(shapes[0]);
    pagemodel::RECT b;
    ASSERT_TRUE(s->GetPathBounds(&b, true));
    EXPECT_TRUE(pagemodel::SameRect(b, c.bounds)) << b.left << "," << b.top << "," << b.right << "," << b.bottom;
    EXPECT_EQ(s->fillColor, c.fill);
    // The clip has been worked into the path itself, so the shape must no longer refer to one.
    EXPECT_EQ(s->GetClip(), nullptr);
  }
}

// The B operator fills and strokes, and the pass leaves two shapes, one for each. The clip spans x
// 20 to 60 and y 5 to 25 points, which gives the limits 400 to 1200 and 1500 to 1900 twips.
TEST_F(ClipTest, FilledAndStrokedShapeKeepsItsClippedOutline) {
  // A stroked triangle whose corners lie outside a rectangle clip.
  Walk("20 5 40 20 re W n 0 1 0 rg 0 0 1 RG 4 w 0 0 m 100 0 l 50 50 l h B");
  auto shapes = Live(pagemodel::kTypeShape);
  ASSERT_EQ(shapes.size(), 2u);
  const platform::COLORREF colours[2] = {shapes[0]->fillColor, shapes[1]->fillColor};
  // Either shape may come first. The stroke's blue is looked for in fillColor because its outline
  // is now a filled area.
  EXPECT_TRUE((colours[0] == 0x00FF00 && colours[1] == 0xFF0000) || (colours[1] == 0x00FF00 && colours[0] == 0xFF0000));
  for (PDFObject* s : shapes) {
    EXPECT_FALSE(s->IsStroked());
    pagemodel::RECT b;
    ASSERT_TRUE(static_cast<pagemodel::PDFShape*>(s)->GetPathBounds(&b, true));
    EXPECT_GE(b.left, 400);
    EXPECT_LE(b.right, 1200);
    EXPECT_GE(b.top, 1500);
    EXPECT_LE(b.bottom, 1900);
  }
}

TEST_F(ClipTest, TextIsKeptWholeOrDropped) {
  const std::string font = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  // One line crosses the clip's edge, one lies beyond it.
  Walk("0 0 60 100 re W n BT /F1 12 Tf 10 80 Td (Across the edge) Tj ET BT /F1 12 Tf 120 20 Td (Beyond) Tj ET", font);
  auto runs = Live(pagemodel::kTypeTextRun);
  ASSERT_FALSE(runs.empty());
  for (PDFObject* r : runs) {
    // The clip ends at 60 points, 1200 twips. The first line starts at 200 and passes although it
    // may run over the edge; the second starts at 2400 and would fail.
    EXPECT_LT(pagemodel::QuadBounds(r->quad).left, 60 * 20);
    EXPECT_EQ(r->GetClip(), nullptr);
  }
}

TEST_F(ClipTest, ImagesAreCroppedOrDropped) {
  const std::string resources = "<< /XObject << /Im 5 0 R >> /Font << /F1 6 0 R >> >>";
  std::string pixels;
  // The length 3 is given because the bytes include zeros, which would end a plain C string early.
  for (int i = 0; i < 40 * 40; ++i) pixels += std::string(i % 40 < 20 ? "\xFF\x00\x00" : "\x00\x00\xFF", 3);
  // The resources refer to these as objects 5 and 6, so their order matters.
  const std::vector<pdfl_test::PdfObject> extra{
      pdfl_test::Stream("<< /Subtype /Image /Width 40 /Height 40 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                        pixels),
      pdfl_test::Obj("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")};
  // Clip keeps the left half of a picture 80 points wide.
  Walk("0 0 40 100 re W n q 80 0 0 40 0 0 cm /Im Do Q", resources, extra);
  auto images = Live(pagemodel::kTypeImage);
  ASSERT_EQ(images.size(), 1u);
  auto* r = static_cast<engine::PDF_IMAGE_DATA*>(static_cast<pagemodel::PDFImage*>(images[0])->GetRecord());
  // Half of the 80 points is clipped off, so 20 of the 40 pixel columns stay and the right edge is
  // 40 * 20 = 800 twips.
  EXPECT_EQ(r->width, 20);
  EXPECT_EQ(pagemodel::QuadBounds(images[0]->quad).right, 800);

  document_.ClearPageData();
  // Text mode 7 paints nothing and adds the glyphs to the clip; a picture under such a clip is
  // dropped.
  Walk("BT /F1 40 Tf 7 Tr 0 10 Td (Clip) Tj ET q 80 0 0 40 0 0 cm /Im Do Q", resources, extra);
  EXPECT_TRUE(Live(pagemodel::kTypeImage).empty());
}

TEST_F(ClipTest, EqualClipsShareOneContainer) {
  // The pass is left out because it would take the clips off the shapes.
  Walk("q 0 0 100 50 re W n 1 0 0 rg 10 10 5 5 re f 20 10 5 5 re f Q", "<< >>", {}, false);
  auto shapes = Live(pagemodel::kTypeShape);
  ASSERT_EQ(shapes.size(), 2u);
  // Two null clips would also compare equal below.
  ASSERT_NE(shapes[0]->GetClip(), nullptr);
  EXPECT_EQ(shapes[0]->GetClip(), shapes[1]->GetClip());
}

TEST_F(ClipTest, NestedClipHoldsOuterAndInnerMembers) {
  Walk("q 0 0 100 50 re W n q 10 10 m 50 10 l 30 40 l h W n 1 0 0 rg 0 0 5 5 re f Q Q", "<< >>", {}, false);
  auto shapes = Live(pagemodel::kTypeShape);
  ASSERT_EQ(shapes.size(), 1u);
  auto* clip = dynamic_cast<engine::ClipPathContainer*>(shapes[0]->GetClip());
  ASSERT_NE(clip, nullptr);
  // The page box pass folded the outer rectangle round the triangle away.
  EXPECT_EQ(clip->GetCount(), 1);
}

// Code that clones a clip must be ready for null.
TEST(ClipContainerTest, EmptyContainerDoesNotClone) {
  engine::ClipPathContainer empty(nullptr);
  EXPECT_EQ(empty.Clone(), nullptr);
}

}  // namespace
