// Type 3 glyph procedures read as content of their own: the element kinds a
// glyph is drawn with, the bits of an image-mask glyph, the colour rule of
// d1 and the retry with the page's resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_builder.h"
#include "pdfl/atoms.h"
#include "pdfl/cos.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/page.h"
#include "pdfl/pde.h"
#include "pdfl/session.h"

namespace {

using pdfl_test::Obj;
using pdfl_test::SinglePagePdf;
using pdfl_test::Stream;

// Holds a page whose Type 3 font is object 5, with glyph procedures in objects 6 to 9 and the
// image in object 10. The numbers follow from the order of the extra objects in SetUp, so
// inserting one means renumbering the references.
class Type3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PDFLInit(nullptr), 0);
    // Glyph "box" is a filled square; "dot" an 8 x 2 image mask whose
    // decode array [1 0] makes set bits paint; "red" sets a colour after d1;
    // "page" draws an image the font does not hold, from the page's resources.
    const std::string path = dir_.Write(
        "type3.pdf",
        SinglePagePdf("BT /T3 12 Tf 10 50 Td (ABCD) Tj ET",
                      "<< /Font << /T3 5 0 R >> /XObject << /Dot 10 0 R >> >>",
                      {Obj("<< /Type /Font /Subtype /Type3 /FontBBox [0 -5 600 700] "
                           "/FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 65 /LastChar 68 /Widths [500 600 600 600] "
                           "/CharProcs << /box 6 0 R /dot 7 0 R /red 8 0 R /page 9 0 R >> "
                           "/Encoding << /Type /Encoding /Differences [65 /box /dot /red /page] >> >>"),
                       Stream("<< >>", "500 0 d0 0 0 m 400 0 l 400 400 l 0 400 l h f"),
                       Stream("<< >>", "600 0 10 -5 590 700 d1 q 580 0 0 705 10 -5 cm "
                                       "BI /IM true /W 8 /H 2 /D [1 0] ID \xF0\x0F EI Q"),
                       Stream("<< >>", "600 0 0 0 600 600 d1 1 0 0 rg 0 0 600 600 re f"),
                       Stream("<< >>", "600 0 d0 q 600 0 0 600 0 0 cm /Dot Do Q"),
                       Stream("<< /Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true >>", "\x81")}));
    ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
    doc_ = PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
    ASFileSysReleasePathName(nullptr, name);
    page_ = PDDocAcquirePage(doc_, 0);
  }
  // The page is released before its document is closed, and the library ends last.
  void TearDown() override {
    PDPageRelease(page_);
    PDDocClose(doc_);
    PDFLTerm();
  }
  // Walks from the page's resources through Font, T3 and CharProcs to the glyph's stream. The
  // object belongs to the open document, so it is used before TearDown.
  CosObj Procedure(const char* glyph) {
    CosObj font = CosDictGetKeyString(CosDictGetKeyString(PDPageGetCosResources(page_), "Font"), "T3");
    return CosDictGetKeyString(CosDictGetKeyString(font, "CharProcs"), glyph);
  }
  // Lists the element types in drawing order, so one comparison checks both their number and their
  // kind.
  static std::vector<ASInt32> Kinds(PDEContent content) {
    std::vector<ASInt32> kinds;
    for (ASInt32 i = 0; i < PDEContentGetNumElems(content); ++i)
      kinds.push_back(PDEObjectGetType(PDEContentGetElem(content, i)));
    return kinds;
  }

  pdfl_test::TempDir dir_;
  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
};

// Reads each procedure twice, first without and then with the page's resources. The page glyph
// names /Dot, which only the page's resources hold, so the first reading must give null and the
// second an image. The other glyphs must give the same elements both times.
TEST_F(Type3Test, GlyphProceduresBecomeContent) {
  struct Case {
    const char* glyph;
    bool needsPageResources;
    std::vector<ASInt32> kinds;
  };
  const Case cases[] = {
      {"box", false, {kPDEPath}},
      {"dot", false, {kPDEImage}},
      {"red", false, {kPDEPath}},
      {"page", true, {kPDEImage}},
  };
  const CosObj pageResources = PDPageGetCosResources(page_);
  for (const Case& c : cases) {
    const CosObj proc = Procedure(c.glyph);
    PDEContent bare = PDEContentCreateFromCosObj(&proc, nullptr);
    // Null is expected exactly for the glyph that needs the page's resources, so a needless
    // failure is caught as well as a wrong success.
    EXPECT_EQ(bare == nullptr, c.needsPageResources) << c.glyph;
    if (bare) {
      EXPECT_EQ(Kinds(bare), c.kinds) << c.glyph;
    }
    PDERelease(reinterpret_cast<PDEObject>(bare));
    PDEContent withPage = PDEContentCreateFromCosObj(&proc, &pageResources);
    ASSERT_NE(withPage, nullptr) << c.glyph;
    EXPECT_EQ(Kinds(withPage), c.kinds) << c.glyph;
    PDERelease(reinterpret_cast<PDEObject>(withPage));
  }
}

// Follows the dot glyph's inline image through to its attributes, raw data and matrix. Eight
// one-bit pixels fill one byte, so its two rows are the two bytes 0xF0 and 0x0F.
TEST_F(Type3Test, ImageMaskGlyphKeepsItsBitsDecodeAndPlacement) {
  const CosObj proc = Procedure("dot");
  PDEContent content = PDEContentCreateFromCosObj(&proc, nullptr);
  ASSERT_NE(content, nullptr);
  // The image is reached through the content and is not released by itself; the content is
  // released at the end, after the last use of the image.
  PDEImage image = reinterpret_cast<PDEImage>(PDEContentGetElem(content, 0));
  PDEImageAttrs attrs{};
  PDEImageGetAttrs(image, &attrs, sizeof attrs);
  EXPECT_TRUE(attrs.flags & kPDEImageIsMask);
  EXPECT_TRUE(attrs.flags & kPDEImageHaveDecode);
  // The decode array [1 0] arrives in fixed point, so its 1 is fixedOne.
  EXPECT_EQ(attrs.decode[0], fixedOne);
  EXPECT_EQ(attrs.decode[1], 0);
  EXPECT_EQ(attrs.width, 8);
  EXPECT_EQ(attrs.height, 2);
  EXPECT_FALSE(PDEImageHasSMask(image, nullptr));
  // The third byte is a marker that lies beyond the size of 2 passed to the call.
  ASUns8 bits[3] = {0, 0, 0x55};
  EXPECT_EQ(PDEImageGetData(image, 0, bits, 2), 2);
  // The bits come back as stored. The reversed decode array is reported in the attributes and not
  // applied to the data.
  EXPECT_EQ(bits[0], 0xF0);
  EXPECT_EQ(bits[1], 0x0F);
  EXPECT_EQ(bits[2], 0x55);  // nothing past the size given
  ASFixedMatrix m{};
  PDEElementGetMatrix(reinterpret_cast<PDEElement>(image), &m);
  // These are the operands of the glyph's cm: the unit square becomes 580 wide and 705 high with
  // its corner at (10, -5). It therefore ends at 590 and 700, the upper corner given to d1.
  EXPECT_EQ(m.a, 580 * fixedOne);
  EXPECT_EQ(m.d, 705 * fixedOne);
  EXPECT_EQ(m.h, 10 * fixedOne);
  EXPECT_EQ(m.v, -5 * fixedOne);
  PDERelease(reinterpret_cast<PDEObject>(content));
}

// d1 declares a glyph that is only a shape, so colour operators after it have no effect. The
// number of fill components tells the results apart: 1 is the default grey, 3 is the colour set by
// rg. In the third case 0 g comes before d1, so the rule does not apply and rg counts.
TEST_F(Type3Test, ColourAfterALeadingD1IsIgnored) {
  struct Case {
    std::string procedure;
    ASInt32 components;
  };
  const Case cases[] = {
      {"600 0 0 0 600 600 d1 1 0 0 rg 0 0 6 6 re f", 1},  // stays the default grey
      {"600 0 d0 1 0 0 rg 0 0 6 6 re f", 3},
      {"0 g 600 0 0 0 600 600 d1 1 0 0 rg 0 0 6 6 re f", 3},  // d1 only counts first
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file, which works because the loop closes the previous
    // document first. The procedure is object 5 and hangs directly under /Glyph in the resources,
    // so no font is involved in reading it.
    const std::string path = dir_.Write("glyph.pdf", SinglePagePdf("", "<< /Glyph 5 0 R >>", {Stream("<< >>", c.procedure)}));
    ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
    PDDoc doc = PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
    ASFileSysReleasePathName(nullptr, name);
    PDPage page = PDDocAcquirePage(doc, 0);
    const CosObj proc = CosDictGetKeyString(PDPageGetCosResources(page), "Glyph");
    PDEContent content = PDEContentCreateFromCosObj(&proc, nullptr);
    ASSERT_NE(content, nullptr) << c.procedure;
    // One filled path is expected, and its graphics state is the one examined below.
    ASSERT_EQ(PDEContentGetNumElems(content), 1);
    PDEGraphicState gs{};
    ASSERT_TRUE(PDEElementHasGState(PDEContentGetElem(content, 0), &gs, sizeof gs));
    EXPECT_EQ(PDEColorSpaceGetNumComps(gs.fillColorSpec.space), c.components) << c.procedure;
    PDERelease(reinterpret_cast<PDEObject>(content));
    PDPageRelease(page);
    PDDocClose(doc);
  }
}

}  // namespace
