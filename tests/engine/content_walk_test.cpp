// The content walk and the text extraction over small hand-written pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion_driver.h"
#include "page_walk_helper.h"
#include "pagemodel/image.h"
#include "pagemodel/shape.h"
#include "pagemodel/text_run.h"

namespace {

using pagemodel::PDFObject;
using pagemodel::PDFShape;
using pagemodel::PDFTextRun;
using pdfl_test::Obj;
using pdfl_test::SinglePagePdf;
using pdfl_test::Stream;

// No /Widths here, so the glyph advances the tests expect come from the metrics of the standard
// font itself.
const std::string kHelvetica =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>";

// Walk fills document_ from one page, and Objects, Runs and Text then read its page domain, so
// they say nothing useful before Walk has returned true. Tests that run a table of cases open a
// document of their own for each case instead, so that objects left by one case cannot be counted
// in the next.
class ContentWalkTest : public ::testing::Test {
 protected:
  // Walks the one page of pdf; false when it does not open.
  bool Walk(const std::string& pdf) {
    if (!walk_test::OpenBytes(document_, dir_, "page.pdf", pdf)) return false;
    walk_test::WalkPage(document_, 0);
    return true;
  }
  // Looks at the top level of the page domain only and does not go down into nested domains;
  // Collect below does that for analysed pages. Empty slots are skipped and domain order is kept,
  // which the tests rely on when they index the result. The pointers are borrowed from the domain.
  std::vector<PDFObject*> Objects(int type) {
    std::vector<PDFObject*> out;
    auto& domain = document_.GetPageDomain();
    for (int i = 0; i < domain.GetCount(); ++i)
      if (domain.GetAt(i) && domain.GetAt(i)->GetType() == type) out.push_back(domain.GetAt(i));
    return out;
  }
  std::vector<PDFTextRun*> Runs() {
    std::vector<PDFTextRun*> out;
    // The cast is unchecked and rests on Objects having filtered by the type tag.
    for (PDFObject* o : Objects(pagemodel::kTypeTextRun)) out.push_back(static_cast<PDFTextRun*>(o));
    return out;
  }
  // Joins the runs in domain order with nothing between them, so a space in the result has to come
  // from a run's own text.
  std::u16string Text() {
    std::u16string t;
    for (PDFTextRun* r : Runs()) t += r->text;
    return t;
  }

  // Members are destroyed in reverse order: the document goes first, then the folder its file was
  // made in, and the session last. Keep session_ on top.
  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  engine::PDFDocument document_;
};

// Two show operators give three runs, one for each character, so that both a link inside one
// operator and the break between two can be seen.
TEST_F(ContentWalkTest, RunsOfOneShowAreChainedAndPlacedInTwips) {
  ASSERT_TRUE(Walk(SinglePagePdf("BT /F1 10 Tf 20 50 Td (Ab) Tj (c) Tj ET", kHelvetica)));
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(Text(), u"Abc");
  // Baseline at 50 points from the bottom of a 100-point page.
  EXPECT_EQ(runs[0]->originX, 400);
  // Twips are twentieths of a point and y counts down from the top of the page: (100 - 50) * 20 =
  // 1000, while x is 20 * 20 = 400.
  EXPECT_EQ(runs[0]->originY, 1000);
  // Sizes are 16.16 fixed point, so 10 points are 655360.
  EXPECT_EQ(runs[0]->size, 10 * 65536);
  EXPECT_EQ(runs[0]->direction, pagemodel::kLeftToRight);
  EXPECT_EQ(runs[0]->next, runs[1]);
  // Runs of different show operators are never chained here.
  EXPECT_EQ(runs[2]->prev, nullptr);
  // The sequence number runs on across show operators even though the chain is broken there.
  EXPECT_EQ(runs[1]->sequence + 1, runs[2]->sequence);
  // "A" of Helvetica is 667/1000 of the em wide.
  EXPECT_NEAR(runs[1]->originX - runs[0]->originX, 133, 1);
}

// Mode 2 fills and strokes. With both colours equal the stroke only thickens the glyph, so it is
// expected as synthetic bold and not as a stroke; with different colours the outline has to be
// kept.
TEST_F(ContentWalkTest, RenderingModesDecideFillStrokeAndVisibility) {
  struct Case {
    const char* ops;
    size_t runs;
    // In this table graphic goes with stroked: text that needs a real outline cannot be passed on
    // as plain text.
    int filled, stroked, bold, graphic;
  };
  const Case cases[] = {
      {"0 Tr", 1, 1, 0, 0, 0},
      {"1 Tr", 1, 0, 1, 0, 1},
      {"3 Tr", 0, 0, 0, 0, 0},                    // invisible
      {"7 Tr", 0, 0, 0, 0, 0},                    // clip only
      {"2 Tr 1 0 0 rg 1 0 0 RG", 1, 1, 0, 1, 0},  // same colour: synthetic bold, plain text
      {"2 Tr 1 0 0 rg 0 0 1 RG", 1, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ops);
    engine::PDFDocument document;
    ASSERT_TRUE(
        walk_test::OpenBytes(document, dir_, "mode.pdf",
                             SinglePagePdf(std::string("BT /F1 10 Tf ") + c.ops + " 20 50 Td (A) Tj ET", kHelvetica)));
    walk_test::WalkPage(document, 0);
    auto& domain = document.GetPageDomain();
    // Counts every object in the domain, so hidden text must leave nothing behind, not merely no
    // text run.
    ASSERT_EQ(static_cast<size_t>(domain.GetCount()), c.runs);
    if (c.runs == 0) continue;
    auto* run = static_cast<PDFTextRun*>(domain.GetAt(0));
    EXPECT_EQ(run->style.filled, c.filled);
    EXPECT_EQ(run->style.stroked, c.stroked);
    EXPECT_EQ(run->style.syntheticBold, c.bold);
    EXPECT_EQ(run->style.graphicText, c.graphic);
  }
}

// The font size is 1 throughout, so the matrix alone brings the size of 10 and the direction.
TEST_F(ContentWalkTest, TextMatrixGivesDirectionAngleAndUprightItalic) {
  struct Case {
    const char* tm;
    size_t runs;
    int direction;
    // In 16.16 degrees, clockwise: text running down the page is 90 and text running up is 270. -1
    // means that the angle is not compared.
    ASFixed angle;
    int italic;
  };
  // 8.66 and 5 are 10 times the cosine and sine of 30 degrees. In the sheared row the baseline
  // stays level and only the upright leans; in the last row the baseline itself climbs while the
  // upright stays vertical, and no run is expected.
  const Case cases[] = {
      {"10 0 0 10 20 50 Tm", 1, pagemodel::kLeftToRight, 0, 0},
      {"0 10 -10 0 20 50 Tm", 1, pagemodel::kBottomToTop, 270 * 65536, 0},
      {"0 -10 10 0 20 50 Tm", 1, pagemodel::kTopToBottom, 90 * 65536, 0},
      {"8.66 5 -5 8.66 20 50 Tm", 1, pagemodel::kOtherAngle, -1, 0},
      {"10 0 3 10 20 50 Tm", 1, pagemodel::kLeftToRight, 0, 1},  // sheared: upright italic
      {"10 3 0 10 20 50 Tm", 0, 0, 0, 0},                        // skewed otherwise: dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tm);
    engine::PDFDocument document;
    ASSERT_TRUE(walk_test::OpenBytes(document, dir_, "tm.pdf",
                                     SinglePagePdf(std::string("BT /F1 1 Tf ") + c.tm + " (A) Tj ET", kHelvetica)));
    walk_test::WalkPage(document, 0);
    auto& domain = document.GetPageDomain();
    ASSERT_EQ(static_cast<size_t>(domain.GetCount()), c.runs);
    if (c.runs == 0) continue;
    auto* run = static_cast<PDFTextRun*>(domain.GetAt(0));
    EXPECT_EQ(run->direction, c.direction);
    if (c.angle >= 0) {
      EXPECT_NEAR(run->angle, c.angle, 2);
    }
    EXPECT_EQ(run->style.syntheticItalic, c.italic);
    // The tolerance is about 0.02 point, room for the rounded 8.66, which gives a length of
    // 9.9998. For the sheared row the size must still be 10, not the 10.44 that the leaning side
    // (3, 10) measures.
    EXPECT_NEAR(run->size, 10 * 65536, 65536 / 50);
    EXPECT_EQ(run->style.graphicText, c.direction != pagemodel::kLeftToRight ? 1 : 0);
  }
}

// The identity encoding reads two bytes for each code, so the four bytes shown must make two runs,
// not four.
TEST_F(ContentWalkTest, TwoByteCodesMapThroughToUnicode) {
  // The targets differ from the codes on purpose: 0x0041 maps to "X", so text taken straight from
  // the code would read "A" and fail.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def "
      "1 begincodespacerange <0000> <FFFF> endcodespacerange "
      "2 beginbfchar <0041> <0058> <0102> <00E9> endbfchar endcmap end end";
  // The extra objects passed to SinglePagePdf are numbered from 5 in list order: the font is 5,
  // its descendant 6 and the map 7. Reordering the list breaks these references.
  const std::string resources = "<< /Font << /F1 5 0 R >> >>";
  const std::string pdf = SinglePagePdf(
      "BT /F1 10 Tf 20 50 Td <00410102> Tj ET", resources,
      {Obj("<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding /Identity-H /DescendantFonts [6 0 R] "
           "/ToUnicode 7 0 R >>"),
       Obj("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /CIDSystemInfo << /Registry (Adobe) /Ordering "
           "(Identity) /Supplement 0 >> /DW 500 >>"),
       Stream("<< >>", cmap)});
  ASSERT_TRUE(Walk(pdf));
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0]->charCode, 0x41);  // bytes 0x00 0x41
  EXPECT_EQ(runs[1]->charCode, 0x102);
  EXPECT_EQ(Text(), u"X\u00E9");
  EXPECT_NEAR(runs[1]->originX - runs[0]->originX, 100, 1);  // DW 500 at 10 points
}

// The font has only the lower-case codes 97 and 98, both drawn by the same glyph stream. The
// content asks for 10 points, yet size and width scale are both expected at 7.
TEST_F(ContentWalkTest, Type3FontWithoutCapitalSamplesGivesSevenPoints) {
  std::string widths;
  // One width for each code from /FirstChar to /LastChar; the loop bounds and those two entries
  // have to change together.
  for (int code = 97; code <= 98; ++code) widths += "600 ";
  const std::string pdf = SinglePagePdf(
      "BT /F1 10 Tf 20 50 Td (ab) Tj ET", "<< /Font << /F1 5 0 R >> >>",
      {Obj("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 600 700] /FontMatrix [0.001 0 0 0.001 0 0] "
           "/CharProcs << /a 6 0 R /b 6 0 R >> /Encoding << /Differences [97 /a /b] >> /FirstChar 97 /LastChar 98 "
           "/Widths [" +
           widths + "] /Resources << >> >>"),
       Stream("<< >>", "600 0 0 0 600 700 d1 0 0 600 700 re f")});
  ASSERT_TRUE(Walk(pdf));
  ASSERT_EQ(Runs().size(), 2u);
  for (PDFTextRun* r : Runs()) {
    EXPECT_EQ(r->size, 7 * 65536);
    EXPECT_EQ(r->widthScale, 7 * 65536);
  }
}

TEST_F(ContentWalkTest, CharacterSpacingOnlyWhereTheQuadFollowsTheAdvance) {
  struct Case {
    const char* spacing;
    // 16.16 points: 0.5 is 0x8000. A third of the 6.67-point glyph is about 2.22 points, so 0.5
    // lies below the limit and 5 above it.
    ASFixed expected;
  };
  // "A" of Helvetica is 0.667 em: 0.5 more per em stays within a third of
  // it, 5 points more at 10 points does not and the quad takes the width.
  const Case cases[] = {{"0.5 Tc", 0x8000}, {"5 Tc", 0}, {"0 Tc", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spacing);
    engine::PDFDocument document;
    ASSERT_TRUE(walk_test::OpenBytes(
        document, dir_, "tc.pdf",
        SinglePagePdf(std::string("BT /F1 10 Tf ") + c.spacing + " 20 50 Td (A) Tj ET", kHelvetica)));
    walk_test::WalkPage(document, 0);
    ASSERT_EQ(document.GetPageDomain().GetCount(), 1);
    auto* run = static_cast<PDFTextRun*>(document.GetPageDomain().GetAt(0));
    EXPECT_NEAR(run->charSpacing, c.expected, 2);
    // The quad spans the glyph's width, 6.67 points, either way.
    EXPECT_NEAR(run->quad.p[1].x - run->quad.p[0].x, 133, 2);
  }
}

TEST_F(ContentWalkTest, UnmappableCodeBecomesUnmappedSpace) {
  // The glyph name stands for no known character and the font has no /ToUnicode, so nothing leads
  // from code 1 to a character.
  const std::string resources =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 1 /LastChar 1 /Widths [500] "
      "/Encoding << /Differences [1 /g123xyz] >> >> >> >>";
  ASSERT_TRUE(Walk(SinglePagePdf("BT /F1 10 Tf 20 50 Td <01> Tj ET", resources)));
  auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->text, u" ");
  // The text alone looks like a real space; only this flag tells the two apart.
  EXPECT_EQ(runs[0]->unmapped, 1);
}

// Darken keeps the darker of paint and backdrop, so white changes nothing and can be dropped
// without loss, while black still shows.
TEST_F(ContentWalkTest, WhiteUnderDarkenDropsOnlyInsideForms) {
  struct Case {
    const char* name;
    const char* content;
    size_t shapes;
  };
  // The form paints with the blend mode it is placed with; at page level
  // the walk's own mode is Normal whatever the element's state says.
  const Case cases[] = {
      {"white in darkened form", "/GS1 gs /X1 Do", 0},
      {"black in darkened form", "/GS1 gs /X2 Do", 1},
      {"white at page level", "/GS1 gs 1 g 10 10 50 50 re f", 1},
  };
  // X1 is the form that paints white and X2 the one that paints black, following the order of the
  // streams below.
  const std::string resources = "<< /ExtGState << /GS1 << /BM /Darken >> >> /XObject << /X1 5 0 R /X2 6 0 R >> >>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::PDFDocument document;
    const std::string pdf =
        SinglePagePdf(c.content, resources,
                      {Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] >>", "1 g 10 10 50 50 re f"),
                       Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] >>", "0 g 10 10 50 50 re f")});
    ASSERT_TRUE(walk_test::OpenBytes(document, dir_, "darken.pdf", pdf));
    walk_test::WalkPage(document, 0);
    EXPECT_EQ(static_cast<size_t>(document.GetPageDomain().GetCount()), c.shapes);
  }
}

TEST_F(ContentWalkTest, FormContentNeverHidesWhatLiesBeneath) {
  const std::string pdf =
      SinglePagePdf("0 g 0 0 100 100 re f /X1 Do", "<< /XObject << /X1 5 0 R >> >>",
                    {Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] >>", "1 0 0 rg 10 10 50 50 re f")});
  ASSERT_TRUE(Walk(pdf));
  auto shapes = Objects(pagemodel::kTypeShape);
  ASSERT_EQ(shapes.size(), 2u);
  // The shapes come in painting order: first the page's own rectangle, then the one from the form,
  // which must not be taken as covering it.
  EXPECT_EQ(shapes[0]->opaqueAllowed, 1);
  EXPECT_EQ(shapes[1]->opaqueAllowed, 0);
  // Pure red is 0x0000FF, so red sits in the lowest byte of the colour.
  EXPECT_EQ(shapes[1]->fillColor, 0x0000FFu);
}

// A stroke can be cut between subpaths without changing its look. A filled path cannot be cut so
// freely, as its subpaths together decide what is inside; hence the same path with B has to stay
// whole.
TEST_F(ContentWalkTest, LongStrokeOnlyPathsAreSplitAtSubpathStarts) {
  // 90 subpaths of 100 points each: 9000 points.
  std::string content;
  // Each subpath is one move and 99 lines, 100 points in all, on a row of its own.
  for (int s = 0; s < 90; ++s) {
    content += "0 " + std::to_string(s) + " m ";
    // A zigzag, so that no two pieces fold into one line.
    for (int p = 1; p < 100; ++p) content += std::to_string(p) + " " + std::to_string(s) + (p % 2 ? ".5 l " : " l ");
  }
  std::string stroked = content + "S";
  std::string filled = content + "B";
  ASSERT_TRUE(Walk(SinglePagePdf(stroked, "<< >>")));
  auto pieces = Objects(pagemodel::kTypeShape);
  // 39 subpaths hold 3900 points, too few to close a piece; 40 hold 4000, so the next start closes
  // it. That gives 4000, 4000 and 1000 points.
  ASSERT_EQ(pieces.size(), 3u);
  int total = 0;
  for (PDFObject* o : pieces) total += static_cast<PDFShape*>(o)->CountPoints();
  EXPECT_EQ(total, 9000);
  // The maximum is that of the path as written, not of the largest piece, which has 4000.
  EXPECT_EQ(document_.GetMaxPoints(), 9000);
  // A piece closes at the first subpath start after 3999 points.
  const int expectedSubpaths[] = {40, 40, 10};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<PDFShape*>(pieces[i])->CountSubpaths(), expectedSubpaths[i]);

  // A second document, because pieces still points into the first.
  engine::PDFDocument filledDocument;
  ASSERT_TRUE(walk_test::OpenBytes(filledDocument, dir_, "filled.pdf", SinglePagePdf(filled, "<< >>")));
  walk_test::WalkPage(filledDocument, 0);
  EXPECT_EQ(filledDocument.GetPageDomain().GetCount(), 1);
}

// A plain rectangle covers the same area under both rules. So does the triangle, but it is
// expected to keep its even-odd rule.
TEST_F(ContentWalkTest, EvenOddRectangleBecomesNonZeroFill) {
  ASSERT_TRUE(Walk(SinglePagePdf("10 10 50 50 re f* 10 10 m 60 10 l 35 60 l h f*", "<< >>")));
  auto shapes = Objects(pagemodel::kTypeShape);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(static_cast<PDFShape*>(shapes[0])->paintOp, pagemodel::kPaintFill);
  EXPECT_EQ(static_cast<PDFShape*>(shapes[1])->paintOp, pagemodel::kPaintEvenOddFill);
}

TEST_F(ContentWalkTest, OptionsSwitchKindsOff) {
  const std::string pdf = SinglePagePdf("BT /F1 10 Tf 20 50 Td (A) Tj ET 10 10 50 50 re f", kHelvetica);
  engine::ConversionOptions options;
  options.text = false;
  // Set before the page is opened, so the options have to outlast the opening as well.
  document_.SetConversionOptions(options);
  ASSERT_TRUE(Walk(pdf));
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(Objects(pagemodel::kTypeShape).size(), 1u);
}

// Shapes and the text of runs anywhere in a domain tree.
void Collect(const pagemodel::PDFObjectDomain& domain, std::vector<const PDFShape*>* shapes, std::u16string* text) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFObject* o = domain.GetAt(i);
    // A deleted domain is passed over together with all it holds.
    if (!o || o->deleted) continue;
    if (o->GetType() == pagemodel::kTypeShape) shapes->push_back(static_cast<const PDFShape*>(o));
    if (o->GetType() == pagemodel::kTypeTextRun) *text += static_cast<const PDFTextRun*>(o)->text;
    // Analysis may gather objects into nested domains, so the tree is followed all the way down,
    // in order.
    if (o->GetType() == pagemodel::kTypeDomain)
      Collect(*static_cast<const pagemodel::PDFObjectDomain*>(o), shapes, text);
  }
}

// Analyses the document's first page and collects its shapes and text.
void AnalyseFirstPage(engine::PDFDocument& document, std::vector<const PDFShape*>* shapes, std::u16string* text) {
  engine::PageAnalyzer analyzer(document);
  int width = 0, height = 0;
  // A failed ASSERT returns from this function only; callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop their own test too.
  ASSERT_TRUE(analyzer.AnalyzePage(0, &width, &height, nullptr, nullptr));
  Collect(document.GetPageDomain(), shapes, text);
}

// A glyph without text between two letters: a mark with no advance, or one
// set back over its letter, belongs to the word; one with a place of its
// own parts it.
TEST_F(ContentWalkTest, AGlyphWithoutTextPartsAWordOnlyWhereItTakesAPlace) {
  struct Case {
    const char* name;
    const char* widths;  // of a, the glyph without text, b
    // Numbers in a TJ array move the pen back by thousandths of the font size: after the first
    // letter it stands at 500, and 400 sets the mark at 100, inside the letter's own 0 to 500.
    const char* show;
    const char16_t* text;
  } cases[] = {
      {"no advance", "500 0 500", "<010203> Tj", u"ab"},
      {"set back over its letter", "500 300 500", "[<01> 400 <02> 300 <03>] TJ", u"ab"},
      {"a place of its own", "500 500 500", "<010203> Tj", u"a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::PDFDocument document;
    const std::string resources =
        std::string("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 1 /LastChar 3 "
                    "/Widths [") + c.widths + "] /Encoding << /Differences [1 /a /g123xyz /b] >> >> >> >>";
    ASSERT_TRUE(walk_test::OpenBytes(document, dir_, "mark.pdf",
                                     SinglePagePdf(std::string("BT /F1 10 Tf 20 50 Td ") + c.show + " ET", resources)));
    std::vector<const PDFShape*> shapes;
    std::u16string text;
    ASSERT_NO_FATAL_FAILURE(AnalyseFirstPage(document, &shapes, &text));
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(ContentWalkTest, FormBoundingBoxClipsTheFormsContent) {
  // A 100-point square and two words drawn by a form placed at (20, 20);
  // only what lies inside the form's box survives the analysed page.
  struct Case {
    const char* bbox;
    // The box of 50 points cuts the square to 50 * 20 = 1000 twips; the box of 150 leaves all 100
    // points, 2000 twips.
    int width;  // of the square, twips
    // "Outside" starts at x = 70 of the form, beyond the small box and within the large one.
    bool outside;
  } cases[] = {{"[0 0 50 50]", 1000, false}, {"[0 0 150 150]", 2000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bbox);
    engine::PDFDocument document;
    const std::string form =
        "0 0 1 rg 0 0 100 100 re f BT /F1 8 Tf 5 10 Td (Inside) Tj ET "
        "BT /F1 8 Tf 70 10 Td (Outside) Tj ET";
    const std::string font = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
    ASSERT_TRUE(walk_test::OpenBytes(
        document, dir_, "form.pdf",
        SinglePagePdf("q 1 0 0 1 20 20 cm /Fm1 Do Q", "<< /XObject << /Fm1 5 0 R >> " + font + " >>",
                      {Stream(std::string("<< /Type /XObject /Subtype /Form /BBox ") + c.bbox + " /Resources << " +
                                  font + " >> >>",
                              form)})));
    std::vector<const PDFShape*> shapes;
    std::u16string text;
    ASSERT_NO_FATAL_FAILURE(AnalyseFirstPage(document, &shapes, &text));
    // The clip must narrow the square without leaving a shape of its own.
    ASSERT_EQ(shapes.size(), 1u);
    const pagemodel::RECT b = pagemodel::QuadBounds(shapes[0]->quad);
    EXPECT_NEAR(b.left, 400, 20);
    EXPECT_NEAR(b.right - b.left, c.width, 20);
    EXPECT_NEAR(b.bottom, 1600, 20);  // the square's foot at 20 points up a 100-point page
    EXPECT_NE(text.find(u"Inside"), std::u16string::npos);
    EXPECT_EQ(text.find(u"Outside") != std::u16string::npos, c.outside);
  }
}

}  // namespace
