// Vertical writing: runs of a CID font with a vertical CMap advance down the
// page by /W2 and /DW2, and a run's quad spans from its first glyph's top to
// its last glyph's bottom.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_builder.h"
#include "pdfl/atoms.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/page.h"
#include "pdfl/pde.h"
#include "pdfl/session.h"

namespace {

using pdfl_test::Obj;
using pdfl_test::SinglePagePdf;

// Converts to 16.16 fixed point, rounding to the nearest unit and halves away from zero. The cast
// alone would cut towards zero, hence the offset with the sign of v. F(81.2) is 5321523.
constexpr ASFixed F(double v) { return static_cast<ASFixed>(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

// Each case shows two glyphs, codes 1 and 2, at size 10 from (50, 100). The second origin is 100,
// less the first glyph's advance, less the second glyph's own vy, all scaled by 10 / 1000.
TEST(VerticalWritingTest, GlyphOriginsAndRunQuadFollowW2AndDW2) {
  struct Case {
    const char* name;
    std::string cidExtra;  // entries of the CIDFont dictionary
    double y2;             // second glyph's origin (the first sits at 100 - vy)
    double h2;             // second glyph's x shift (vx) at size 10
  };
  // Without entries the advance is 1000 down and vy is 880, giving 100 - 10 - 8.8 = 81.2. In the
  // array form glyph 1 advances by 800 and glyph 2 has vx 300 and vy 600, so the second origin is
  // at 100 - 8 - 6 = 86 and 50 - 3 = 47. The range form gives both glyphs the same three values.
  const Case cases[] = {
      {"defaults", "", 100 - 10 - 8.8, 5},
      {"DW2", "/DW2 [700 -500]", 100 - 5 - 7, 5},
      {"W2 array form", "/W2 [1 [-800 400 700 -600 300 600]]", 100 - 8 - 6, 3},
      {"W2 range form", "/W2 [1 2 -600 200 500]", 100 - 6 - 5, 2},
      {"broken W2 keeps DW2", "/DW2 [700 -500] /W2 [1 (x) -600]", 100 - 5 - 7, 5},
  };
  ASSERT_EQ(PDFLInit(nullptr), 0);
  for (const Case& c : cases) {
    pdfl_test::TempDir dir;
    const std::string path = dir.Write(
        "v.pdf", SinglePagePdf("BT /V 10 Tf 1 0 0 1 50 100 Tm <00010002> Tj ET", "<< /Font << /V 5 0 R >> >>",
                               {Obj("<< /Type /Font /Subtype /Type0 /BaseFont /V /Encoding /Identity-V "
                                    "/DescendantFonts [6 0 R] >>"),
                                Obj("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /V /CIDSystemInfo << /Registry "
                                    "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor << /Ascent 880 "
                                    "/Descent -120 /Flags 4 >> " +
                                    c.cidExtra + " >>")}));
    ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
    PDDoc doc = PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
    ASFileSysReleasePathName(nullptr, name);
    PDPage page = PDDocAcquirePage(doc, 0);
    PDEContent content = PDPageAcquirePDEContent(page, 0);
    ASSERT_EQ(PDEContentGetNumElems(content), 1) << c.name;
    PDEText text = reinterpret_cast<PDEText>(PDEContentGetElem(content, 0));
    ASFixedMatrix second{};
    PDETextGetTextMatrix(text, kPDETextChar, 1, &second);
    // The tolerance is 2 units of 1/65536, enough for rounding but not for a wrong metric.
    EXPECT_NEAR(second.v, F(c.y2), 2) << c.name;
    EXPECT_NEAR(second.h, F(50 - c.h2), 2) << c.name;
    ASFixedQuad first{}, last{}, run{};
    PDETextGetQuad(text, kPDETextChar, 0, &first);
    PDETextGetQuad(text, kPDETextChar, 1, &last);
    PDETextGetQuad(text, kPDETextRun, 0, &run);
    // Text runs downwards, so the run takes its top from the first glyph and its bottom from the
    // last.
    EXPECT_EQ(run.tl.v, first.tl.v) << c.name;
    EXPECT_EQ(run.bl.v, last.bl.v) << c.name;
    EXPECT_LT(run.bl.v, run.tl.v) << c.name;
    // The content is given back before the page it was acquired from.
    PDPageReleasePDEContent(page, 0);
    PDPageRelease(page);
    PDDocClose(doc);
  }
  PDFLTerm();
}

}  // namespace
