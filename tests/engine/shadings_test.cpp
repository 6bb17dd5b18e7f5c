// Shadings of a page into strip images and average-colour fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/image_records.h"
#include "page_walk_helper.h"
#include "pagemodel/image.h"
#include "pagemodel/shape.h"

namespace {

using pagemodel::PDFObject;

const char* kRedToBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
const char* kConstant = "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 1 0] /N 1 >>";

struct Outcome {
  int images = 0;
  int stripWidth = 0;  // pixels of the strip image
  int shapes = 0;
  platform::COLORREF fill = 0;  // of the shape
};

class ShadingTest : public ::testing::Test {
 protected:
  Outcome Run(const std::string& content, const std::string& shading, const char* function) {
    engine::PDFDocument document;
    // /Sh paints the shading directly, /P1 fills paths with it.
    const std::string pdf = pdfl_test::SinglePagePdf(
        content, "<< /Shading << /Sh 5 0 R >> /Pattern << /P1 7 0 R >> >>",
        {pdfl_test::Obj(shading), pdfl_test::Obj(function),
         pdfl_test::Obj("<< /Type /Pattern /PatternType 2 /Shading 5 0 R " + patternExtra_ + " >>")});
    EXPECT_TRUE(walk_test::OpenBytes(document, dir_, "shading.pdf", pdf));
    // The walk's space: the page's top-left corner at the origin, y up.
    document.SetPageBox(ASFixedRect{0, 0, 200 * 0x10000, -100 * 0x10000});
    walk_test::WalkPage(document, 0);
    Outcome out;
    auto& d = document.GetPageDomain();
    imageBounds_ = pagemodel::RECT{};
    for (int i = 0; i < d.GetCount(); ++i) {
      PDFObject* o = d.GetAt(i);
      if (!o || o->deleted) continue;
      if (o->GetType() == pagemodel::kTypeImage) {
        ++out.images;
        out.stripWidth = static_cast<engine::PDF_IMAGE_DATA*>(static_cast<pagemodel::PDFImage*>(o)->GetRecord())->width;
        const pagemodel::RECT b = pagemodel::QuadBounds(o->quad);
        imageBounds_ = b;
        // The plain 100-unit axis under the 100 x 50 clip spans the clip.
        if (content.find("0 0 100 50 re") != std::string::npos &&
            shading.find("[0 0 100 0] /Function 6 0 R  >>") != std::string::npos) {
          EXPECT_EQ(b.right - b.left, 2000);
          EXPECT_EQ(b.bottom - b.top, 1000);
        }
      } else if (o->GetType() == pagemodel::kTypeShape) {
        ++out.shapes;
        out.fill = o->fillColor;
      }
    }
    return out;
  }

  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  std::string patternExtra_;       // more entries of the pattern dictionary
  pagemodel::RECT imageBounds_{};  // of the last image, in twips
};

std::string Axial(const std::string& coords, const std::string& more = "") {
  return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [" + coords + "] /Function 6 0 R " + more + " >>";
}

TEST_F(ShadingTest, AxialAndRadialShadings) {
  const std::string clip = "0 0 100 50 re W n /Sh sh";
  struct Case {
    const char* name;
    std::string content, shading;
    const char* function;
    int images, stripWidth, shapes;
  } cases[] = {
      {"horizontal axis: a 256-sample strip", clip, Axial("0 0 100 0"), kRedToBlue, 1, 256, 0},
      {"extended start over 50 units", "-50 0 150 50 re W n /Sh sh", Axial("0 0 100 0", "/Extend [true false]"),
       kRedToBlue, 1, 256 + 136, 0},
      {"diagonal axis: average fill", clip, Axial("0 0 100 100"), kRedToBlue, 0, 0, 1},
      {"ratio 1000 counts as horizontal", clip, Axial("0 0 1000 1"), kRedToBlue, 1, 256, 0},
      {"ratio 999 is oblique", clip, Axial("0 0 999 1"), kRedToBlue, 0, 0, 1},
      {"constant function: a filled shape", clip, Axial("0 0 100 0"), kConstant, 0, 0, 1},
      {"axis ends that coincide: average fill", clip, Axial("30 30 30 30"), kRedToBlue, 0, 0, 1},
      {"radial without clip", "/Sh sh",
       "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [50 50 0 50 50 20] /Function 6 0 R >>", kRedToBlue, 0, 0, 1},
      {"mesh: nothing", clip, "<< /ShadingType 4 /ColorSpace /DeviceRGB /Function 6 0 R >>", kRedToBlue, 0, 0, 0},
      {"no colour space: nothing", clip, "<< /ShadingType 2 /Coords [0 0 100 0] /Function 6 0 R >>", kRedToBlue, 0, 0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = Run(c.content, c.shading, c.function);
    EXPECT_EQ(out.images, c.images);
    EXPECT_EQ(out.stripWidth, c.stripWidth);
    EXPECT_EQ(out.shapes, c.shapes);
  }
}

TEST_F(ShadingTest, FillColours) {
  // A constant function fills with its colour; a red-to-blue ramp averages
  // to the middle.
  EXPECT_EQ(Run("0 0 100 50 re W n /Sh sh", Axial("0 0 100 0"), kConstant).fill, 0x00FF00u);
  const platform::COLORREF average = Run("0 0 100 50 re W n /Sh sh", Axial("0 0 100 100"), kRedToBlue).fill;
  EXPECT_NEAR(static_cast<int>(average & 0xFF), 127, 2);
  EXPECT_NEAR(static_cast<int>((average >> 16) & 0xFF), 127, 2);
  EXPECT_EQ((average >> 8) & 0xFF, 0u);
}

TEST_F(ShadingTest, PathsFilledWithAShadingPatternGetTheShading) {
  // Filled with the pattern, a path shows the shading inside its outline
  // (never the pattern's placeholder grey); it is not drawn as a shape.
  const std::string fill = "/Pattern cs /P1 scn 0 0 100 50 re f";
  struct Case {
    const char* name;
    std::string content, shading;
    const char* function;
    int images, shapes;
  } cases[] = {
      {"horizontal axis: a strip", fill, Axial("0 0 100 0"), kRedToBlue, 1, 0},
      {"oblique axis: average fill", fill, Axial("0 0 100 100"), kRedToBlue, 0, 1},
      {"axis ends that coincide: average fill", fill, Axial("40 20 40 20"), kRedToBlue, 0, 1},
      {"constant function: its colour", fill, Axial("0 0 100 0"), kConstant, 0, 1},
      {"stroked only: a plain path", "/Pattern CS /P1 SCN 0 0 100 50 re S", Axial("0 0 100 0"), kRedToBlue, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = Run(c.content, c.shading, c.function);
    EXPECT_EQ(out.images, c.images);
    EXPECT_EQ(out.shapes, c.shapes);
    if (c.shapes == 1 && c.content == fill) {
      EXPECT_NE(out.fill, 0xE0E0E0u);
    }
  }
  const platform::COLORREF average = Run(fill, Axial("40 20 40 20"), kRedToBlue).fill;
  EXPECT_NEAR(static_cast<int>(average & 0xFF), 127, 2);
  EXPECT_NEAR(static_cast<int>((average >> 16) & 0xFF), 127, 2);
  EXPECT_EQ(Run(fill, Axial("0 0 100 0"), kConstant).fill, 0x00FF00u);
}

TEST_F(ShadingTest, PatternSpaceIsTheContentsSpaceTimesThePatternMatrix) {
  // The path is drawn under a doubling cm, but the pattern lives in the
  // page's space: the axis 0..100 spans 100 points (2000 twips), not 200.
  const std::string fill = "2 0 0 1 0 0 cm /Pattern cs /P1 scn 0 0 50 50 re f";
  Outcome out = Run(fill, Axial("0 0 100 0"), kRedToBlue);
  ASSERT_EQ(out.images, 1);
  EXPECT_EQ(imageBounds_.right - imageBounds_.left, 2000);
  // The pattern's own matrix scales the axis: 0..40 doubled is 80 points.
  patternExtra_ = "/Matrix [2 0 0 1 0 0]";
  out = Run(fill, Axial("0 0 40 0"), kRedToBlue);
  ASSERT_EQ(out.images, 1);
  EXPECT_EQ(imageBounds_.right - imageBounds_.left, 1600);
}

}  // namespace
