/*
 * Checks how page content becomes a tree of PDE elements: clips, forms, marked content, text
 * layout, graphics state, and what remains of damaged or oversized input. A test hands a content
 * string to Load, which writes a one-page PDF, opens it and returns the page's content; the test
 * then reads elements, matrices and states from it. The fixture owns the document and the page, so
 * elements are valid until the next Load or the end of the test. Contents obtained from forms are
 * the exception: the test releases those itself. Later tests add deflated streams to reach the
 * limits on size and nesting.
 */
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf_builder.h"
#include "pdfl/atoms.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/page.h"
#include "pdfl/pde.h"
#include "pdfl/render.h"
#include "pdfl/session.h"

namespace {

using pdfl_test::Obj;
using pdfl_test::PdfObject;
using pdfl_test::SinglePagePdf;
using pdfl_test::Stream;

// Converts to 16.16, rounding to the nearest step. The cast cuts towards zero, so the half takes
// the sign of v: 0.1 gives 6554 and -0.1 gives -6554. Values of 32768 and above do not fit.
constexpr ASFixed F(double v) { return static_cast<ASFixed>(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

// A simple font: space 250, A 500, B 600 thousandths; everything else 0.
const char* kFontResources = "<< /Font << /F1 5 0 R >> >>";
PdfObject SimpleFont() {
  std::string widths;
  // One width for each code from 32 to 66, 35 in all, as /FirstChar and /LastChar demand.
  for (int code = 32; code <= 66; ++code) widths += code == 32 ? "250 " : code == 65 ? "500 " : code == 66 ? "600 " : "0 ";
  return Obj("<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 32 /LastChar 66 /Widths [" + widths +
             "] /FontDescriptor << /Ascent 800 /Descent -200 /Flags 32 >> >>");
}

class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(PDFLInit(nullptr), 0); }
  // The document has to be closed while the library is still running.
  void TearDown() override {
    Close();
    PDFLTerm();
  }
  // Releases in the reverse order of Load: content, page, document. Clearing the pointers lets
  // TearDown or the next Load call this again without releasing anything twice.
  void Close() {
    if (page_) {
      PDPageReleasePDEContent(page_, 0);
      PDPageRelease(page_);
    }
    PDDocClose(doc_);
    page_ = nullptr;
    doc_ = nullptr;
  }

  // The extra objects are numbered from 5 in the order given, which is why the resource strings of
  // the tests refer to 5 0 R. The content returned belongs to the page and is released in Close.
  PDEContent Load(const std::string& content, const std::string& resources = "<< >>",
                  const std::vector<PdfObject>& extra = {}) {
    // Comes first because the same file name is written again below, and because the members can
    // hold one document at a time.
    Close();
    const std::string path = dir_.Write("page.pdf", SinglePagePdf(content, resources, extra));
    ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
    doc_ = PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
    ASFileSysReleasePathName(nullptr, name);
    page_ = PDDocAcquirePage(doc_, 0);
    return PDPageAcquirePDEContent(page_, 0);
  }

  // Asks for the size with no buffer, then fetches. Sizes are in bytes, hence the division and
  // multiplication by 4. The data is a flat list in which an operator is followed by its
  // coordinates, such as kPDERect, x, y, width, height.
  static std::vector<ASInt32> PathData(PDEElement e) {
    std::vector<ASInt32> data(static_cast<std::size_t>(PDEPathGetData((PDEPath)e, nullptr, 0)) / 4);
    PDEPathGetData((PDEPath)e, data.data(), static_cast<ASUns32>(data.size() * 4));
    return data;
  }

  pdfl_test::TempDir dir_;
  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
};

TEST_F(ContentTest, ClipsAreSharedAcrossSaveAndRestore) {
  PDEContent c = Load(
      "q 0 0 100 100 re W n 0 0 m 10 10 l S "
      "q 1 0 0 1 5 5 cm 0 0 m 1 1 l S Q "
      "q 0 0 50 50 re W* n 0 0 m 2 2 l f Q "
      "0 0 m 5 5 l S Q 0 0 m 1 1 l S");
  // Five paths are painted. The two that end in W n or W* n only set the clip and give no element.
  ASSERT_EQ(PDEContentGetNumElems(c), 5);
  PDEClip outer = PDEElementGetClip(PDEContentGetElem(c, 0));
  ASSERT_NE(outer, nullptr);
  // Pointers are compared, not contents: a walker can tell an unchanged clip by its address, even
  // after a nested q and Q.
  EXPECT_EQ(PDEElementGetClip(PDEContentGetElem(c, 1)), outer);
  EXPECT_EQ(PDEElementGetClip(PDEContentGetElem(c, 3)), outer);
  EXPECT_EQ(PDEElementGetClip(PDEContentGetElem(c, 4)), nullptr);
  PDEClip inner = PDEElementGetClip(PDEContentGetElem(c, 2));
  ASSERT_EQ(PDEClipGetNumElems(inner), 2);
  EXPECT_EQ(PDEClipGetElem(inner, 0), PDEClipGetElem(outer, 0));  // the parent's member, shared
  PDEElement member = PDEClipGetElem(inner, 1);
  EXPECT_EQ(PDEObjectGetType(member), kPDEPath);
  // The even-odd rule of W* is kept in the paint operator of the clip path.
  EXPECT_EQ(PDEPathGetPaintOp((PDEPath)member), static_cast<ASUns32>(kPDEEoFill));
  EXPECT_EQ(PathData(member), (std::vector<ASInt32>{kPDERect, 0, 0, F(50), F(50)}));
  ASFixedMatrix m;
  PDEElementGetMatrix(PDEContentGetElem(c, 1), &m);
  EXPECT_EQ(m.h, F(5));
}

TEST_F(ContentTest, FormKeepsItsPlacementAndStartsUnclipped) {
  PDEContent c = Load("q 10 10 50 50 re W n 2 0 0 2 3 4 cm /Fm Do Q", "<< /XObject << /Fm 5 0 R >> >>",
                      {Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Matrix [1 0 0 1 7 0] "
                              "/Resources << /XObject << /Self 5 0 R >> >> >>",
                              "0 0 m 20 20 l S /Self Do")});
  ASSERT_EQ(PDEContentGetNumElems(c), 1);
  PDEElement e = PDEContentGetElem(c, 0);
  ASSERT_EQ(PDEObjectGetType(e), kPDEForm);
  EXPECT_NE(PDEElementGetClip(e), nullptr);
  ASFixedMatrix m;
  PDEElementGetMatrix(e, &m);
  EXPECT_EQ(m.a, F(2));
  // With the form's /Matrix applied as well, h would be 2 x 7 + 3 = 17.
  EXPECT_EQ(m.h, F(3));  // the form's own /Matrix is the walker's to apply
  CosObj bbox = CosDictGetKeyString(PDEFormGetCosObj((PDEForm)e), "BBox");
  EXPECT_EQ(CosArrayLength(bbox), 4);
  PDEContent inner = PDEFormGetContent((PDEForm)e);
  ASSERT_EQ(PDEContentGetNumElems(inner), 1);  // the form drawing itself is skipped
  // The clip in force at Do stays on the form element and is not repeated inside, so a walker has
  // to combine the two.
  EXPECT_EQ(PDEElementGetClip(PDEContentGetElem(inner, 0)), nullptr);
  PDERelease((PDEObject)inner);
}

TEST_F(ContentTest, MarkedContentHasItsOwnStack) {
  PDEContent c = Load(
      "/Span << /MCID 0 >> BDC q 0 0 m 1 1 l S EMC Q EMC "
      "/Artifact BMC /OC /Prop BDC 0 0 m 2 2 l S EMC EMC 0 0 m 3 3 l S",
      "<< /Properties << /Prop << /Type /OCG /Name (Layer) >> >> >>");
  // The span is closed by the EMC before Q, as q and Q do not touch the marked-content stack. The
  // EMC after Q then has nothing to close and is ignored, leaving the span, the artifact and the
  // last path.
  ASSERT_EQ(PDEContentGetNumElems(c), 3);
  PDEContainer span = (PDEContainer)PDEContentGetElem(c, 0);
  ASSERT_EQ(PDEObjectGetType((PDEObject)span), kPDEContainer);
  EXPECT_STREQ(ASAtomGetString(PDEContainerGetMCTag(span)), "Span");
  CosObj dict;
  ASBool isInline = false;
  ASSERT_TRUE(PDEContainerGetDict(span, &dict, &isInline));
  // The dictionary stands in the content stream itself here; the one of /OC below is looked up in
  // /Properties and is therefore not inline.
  EXPECT_TRUE(isInline);
  EXPECT_EQ(PDEContentGetNumElems(PDEContainerGetContent(span)), 1);
  PDEContainer artifact = (PDEContainer)PDEContentGetElem(c, 1);
  // BMC carries no dictionary, so the answer is false, and the outputs may be null.
  EXPECT_FALSE(PDEContainerGetDict(artifact, nullptr, nullptr));
  PDEContent artifactContent = PDEContainerGetContent(artifact);
  ASSERT_EQ(PDEContentGetNumElems(artifactContent), 1);
  PDEContainer oc = (PDEContainer)PDEContentGetElem(artifactContent, 0);
  ASSERT_TRUE(PDEContainerGetDict(oc, &dict, &isInline));
  EXPECT_FALSE(isInline);
  EXPECT_EQ(CosStringValue(CosDictGetKeyString(dict, "Name")), "Layer");
  EXPECT_EQ(PDEObjectGetType(PDEContentGetElem(c, 2)), kPDEPath);
}

TEST_F(ContentTest, ShowOperatorsLayOutCharactersWithSpacingScaleAndRise) {
  PDEContent c = Load("BT /F1 10 Tf 2 Tc 3 Tw 50 Tz 1 Ts 100 50 Td [(A) -1000 ( B)] TJ (AB) Tj ET BT ET",
                      kFontResources, {SimpleFont()});
  ASSERT_EQ(PDEContentGetNumElems(c), 1);  // one element per BT ... ET with text
  PDEText text = (PDEText)PDEContentGetElem(c, 0);
  // TJ and Tj give one run each. The kerning number inside the TJ array moves the text but does
  // not split its run.
  ASSERT_EQ(PDETextGetNumRuns(text), 2);
  EXPECT_EQ(PDETextRunGetNumChars(text, 0), 3);
  EXPECT_EQ(PDETextRunGetCharOffset(text, 1), 3);
  struct Case {
    double x, advance;
    char byte;
  } cases[] = {
      // A: (5 + 2) x 0.5 = 3.5; the kerning -1000 moves 10 x 0.5 = 5;
      // space: (2.5 + 2 + 3) x 0.5 = 3.75.
      {100, 0.5 + 0.2, 'A'}, {108.5, 0.25 + 0.5, ' '}, {112.25, 0.6 + 0.2, 'B'},
      {116.25, 0.5 + 0.2, 'A'}, {119.75, 0.6 + 0.2, 'B'},
  };
  for (int i = 0; i < 5; ++i) {
    ASFixedMatrix m;
    PDETextGetTextMatrix(text, kPDETextChar, i, &m);
    // The horizontal scale of 50 goes into the matrix: 10 x 0.5 = 5 across, while the height stays
    // 10.
    EXPECT_EQ(m.a, F(5)) << i;
    EXPECT_EQ(m.d, F(10)) << i;
    EXPECT_EQ(m.h, F(cases[i].x)) << i;
    EXPECT_EQ(m.v, F(51)) << i;  // rise 1
    // Advances are in units of the font size, with the spacing divided by it: A has 0.5 + 2 / 10 =
    // 0.7, which times the 5 of the matrix gives the step of 3.5. The tolerance of 1 is one 16.16
    // step, as 0.7 has no exact value there.
    EXPECT_NEAR(PDETextGetAdvanceWidth(text, kPDETextChar, i), F(cases[i].advance), 1) << i;
    ASUns8 byte = 0;
    EXPECT_EQ(PDETextGetNumBytes(text, kPDETextChar, i), 1);
    PDETextGetText(text, kPDETextChar, i, &byte, 1);
    EXPECT_EQ(byte, cases[i].byte) << i;
  }
  ASFixedQuad q;
  PDETextGetQuad(text, kPDETextChar, 0, &q);
  EXPECT_EQ(q.bl.v, F(51 - 2));  // descent -200 at size 10
  EXPECT_EQ(q.tl.v, F(51 + 8));
  // The quad covers the glyph width alone; character spacing would have put this edge at 103.5.
  EXPECT_EQ(q.tr.h, F(102.5));  // width 500 at 5 units per em horizontally
  PDETextState state;
  PDETextGetState(text, kPDETextRun, 0, &state, sizeof state);
  EXPECT_EQ(state.fontSize, F(10));
  EXPECT_EQ(state.hScale, F(50));
  EXPECT_EQ(state.charSpacing, F(2));
  EXPECT_STREQ(ASAtomGetString(CosNameValue(CosDictGetKeyString(PDEFontGetCosObj(PDETextGetFont(text, kPDETextRun, 0)),
                                                                 "BaseFont"))),
               "Test");
}

TEST_F(ContentTest, TextElementsSplitWhereTheClipChangesAndClipTextJoinsTheClip) {
  PDEContent c = Load(
      "BT /F1 10 Tf (A) Tj 7 Tr (B) Tj ET "
      "0 0 m 1 1 l S "
      "BT 0 Tr (A) Tj 0 0 5 5 re W n (B) Tj ET",
      kFontResources, {SimpleFont()});
  // The change to mode 7 starts a new run but no new element. In the second text object the
  // rectangle narrows the clip between A and B, and that does split it in two.
  ASSERT_EQ(PDEContentGetNumElems(c), 4);
  PDEText first = (PDEText)PDEContentGetElem(c, 0);
  EXPECT_EQ(PDETextGetNumRuns(first), 2);
  PDETextState state;
  PDETextGetState(first, kPDETextRun, 1, &state, sizeof state);
  EXPECT_EQ(state.renderMode, 7);
  // Text shown in mode 7 takes effect as a clip at ET, so the stroke after it is the first element
  // to carry it.
  PDEClip afterClipText = PDEElementGetClip(PDEContentGetElem(c, 1));
  ASSERT_NE(afterClipText, nullptr);
  ASSERT_EQ(PDEClipGetNumElems(afterClipText), 1);
  EXPECT_EQ(PDEObjectGetType(PDEClipGetElem(afterClipText, 0)), kPDEText);
  EXPECT_EQ(PDEElementGetClip(PDEContentGetElem(c, 2)), afterClipText);
  PDEClip narrowed = PDEElementGetClip(PDEContentGetElem(c, 3));
  // The clipping text and the rectangle. Clips add up by gaining members and do not replace one
  // another.
  EXPECT_EQ(PDEClipGetNumElems(narrowed), 2);
}

TEST_F(ContentTest, CoordinatesBeyondFixedRangeMoveIntoTheMatrix) {
  PDEContent c = Load("0.1 0 0 0.1 0 0 cm 0 0 m 100000 -60000 l S");
  PDEElement path = PDEContentGetElem(c, 0);
  const std::vector<ASInt32> data = PathData(path);
  ASFixedMatrix m;
  PDEElementGetMatrix(path, &m);
  // The list is move, x, y, line, x, y, so entries 4 and 5 are the end point. Neither of its
  // coordinates fits 16.16 as written; they are stored smaller and the matrix is made larger to
  // match, so only the product, 0.1 x 100000 = 10000, can be checked.
  ASFixedPoint end{data[4], data[5]}, page;
  ASFixedMatrixTransform(&page, &m, &end);
  EXPECT_NEAR(page.h, F(10000), F(0.25));  // the 16.16 matrix of 0.1 carries a small error
  EXPECT_NEAR(page.v, F(-6000), F(0.25));
  // The stored coordinate itself fits 16.16 (32768 has no 16.16 value to compare with).
  EXPECT_LE(ASFixedToFloat(data[4]), 32767.0);
}

TEST_F(ContentTest, BrokenOperandsAreSkippedNotThrown) {
  // The count is what must survive. Stray Q and EMC, unknown names and missing operands cost just
  // their own operator, and the good path after them is still there; the row cut off inside an
  // inline image yields nothing.
  struct Case {
    const char* content;
    int elements;
  } cases[] = {
      {"1 2 m l (x) re 0 0 m 5 5 l S Q Q EMC", 1},
      {"/Nope Do /Nope sh /Nope gs /Nope cs 0 0 m 1 1 l S", 1},
      {"BT /NoFont 12 Tf (lost) Tj ET 0 0 m 1 1 l f", 1},
      {"q q q 0 0 m 1 1 l S (unterminated", 1},
      {"BI /W 2 /H 1 /CS /G /BPC 8 ID", 0},
  };
  for (const Case& c : cases) {
    PDEContent content = nullptr;
    // Stops the test on a throw, since content would still be null in the next line.
    ASSERT_NO_THROW(content = Load(c.content)) << c.content;
    EXPECT_EQ(PDEContentGetNumElems(content), c.elements) << c.content;
  }
}

TEST_F(ContentTest, GraphicStateColoursPatternsAndExtGState) {
  PDEContent c = Load(
      "/GS1 gs /GS2 gs 0.2 0.4 0.6 rg 3 w [4 2] 1 d 0 0 m 1 1 l B "
      "/Pattern cs /P1 scn /Sh sh 0 0 10 10 re f",
      "<< /ExtGState << /GS1 << /ca 0.5 /BM /Multiply >> /GS2 << /CA 0.25 >> >> "
      "/Pattern << /P1 << /PatternType 2 /Shading 5 0 R >> >> /Shading << /Sh 5 0 R >> >>",
      {Obj("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] "
           "/C0 [0 0 0] /C1 [1 1 1] /N 1 >> >>")});
  ASSERT_EQ(PDEContentGetNumElems(c), 3);
  PDEGraphicState gs;
  ASSERT_TRUE(PDEElementHasGState(PDEContentGetElem(c, 0), &gs, sizeof gs));
  EXPECT_STREQ(ASAtomGetString(PDEColorSpaceGetName(gs.fillColorSpec.space)), "DeviceRGB");
  // Entry 1 is the green part of 0.2 0.4 0.6.
  EXPECT_EQ(gs.fillColorSpec.value.color[1], F(0.4));
  EXPECT_EQ(gs.lineWidth, F(3));
  EXPECT_EQ(gs.dash.dashLen, 2);
  EXPECT_EQ(gs.dash.dashPhase, F(1));
  ASSERT_NE(gs.extGState, nullptr);
  // The second gs names only /CA, so the opacity and the blend mode of the first must remain:
  // parameters are merged, not replaced.
  EXPECT_EQ(PDEExtGStateGetOpacityFill(gs.extGState), F(0.5));  // kept from the first gs
  EXPECT_EQ(PDEExtGStateGetOpacityStroke(gs.extGState), F(0.25));
  EXPECT_STREQ(ASAtomGetString(PDEExtGStateGetBlendMode(gs.extGState)), "Multiply");
  EXPECT_EQ(PDEObjectGetType(PDEContentGetElem(c, 1)), kPDEShading);
  ASSERT_TRUE(PDEElementHasGState(PDEContentGetElem(c, 2), &gs, sizeof gs));
  EXPECT_STREQ(ASAtomGetString(PDEColorSpaceGetName(gs.fillColorSpec.space)), "Pattern");
  // A pattern colour has no numbers here; the pattern hangs on colorObj.
  ASSERT_NE(gs.fillColorSpec.value.colorObj, nullptr);
  EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(PDEPatternGetCosObj((PDEPattern)gs.fillColorSpec.value.colorObj),
                                                "PatternType")),
            2);
}

}  // namespace

namespace {

// data through qpdf's Flate encoder, given in pieces so that a large stream
// is never held whole.
std::string Deflate(const std::vector<std::pair<std::string, std::size_t>>& pieces) {
  // Pieces are pairs of a text and the number of times it is repeated. The bytes run through the
  // encoder into the buffer, so only the compressed form is collected.
  Pl_Buffer out("deflated");
  Pl_Flate flate("deflate", &out, Pl_Flate::a_deflate);
  for (const auto& [text, times] : pieces)
    for (std::size_t i = 0; i < times; ++i)
      flate.write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  // Writes out what the encoder still holds and completes the buffer, which cannot be taken before
  // that.
  flate.finish();
  std::unique_ptr<Buffer> buffer(out.getBuffer());
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// A form whose content stream is `data` under the given filter.
PdfObject FlateForm(const std::string& data) {
  // The data must be deflated already: the dictionary declares the filter and nothing is
  // compressed here.
  return Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Filter /FlateDecode >>", data);
}

TEST_F(ContentTest, DamagedStreamKeepsWhatCameBeforeTheDamage) {
  // A thousand different lines, deflated, then damaged half-way: cut off (a
  // download that broke off) or with bytes garbled (a bad disk sector), the
  // second a stream of a few kilobytes, shorter than any decoder's buffer.
  std::string lines;
  // One stroke per line, so the undamaged stream would give 1000 elements. The count measures how
  // far the reading got.
  for (int i = 0; i < 1000; ++i)
    lines += std::to_string(i % 97) + " " + std::to_string(i * 7 % 1000) + " m " + std::to_string(i) + " 3 l S\n";
  const std::string deflated = Deflate({{lines, 1}});
  std::string garbled = deflated;
  for (std::size_t i = garbled.size() / 2; i < garbled.size() / 2 + 40; ++i) garbled[i] ^= 0x5A;
  const struct {
    const char* name;
    std::string data;
  } cases[] = {{"cut", deflated.substr(0, deflated.size() / 2)}, {"garbled", garbled}};
  for (const auto& c : cases) {
    PDEContent page = Load("/Fm Do", "<< /XObject << /Fm 5 0 R >> >>", {FlateForm(c.data)});
    EXPECT_EQ(PDEContentGetDamage(page), 0u) << c.name;  // the page's own content is sound
    PDEContent form = PDEFormGetContent((PDEForm)PDEContentGetElem(page, 0));
    // Damage is reported on the content it occurred in and does not spread to the page that draws
    // the form.
    EXPECT_EQ(PDEContentGetDamage(form), static_cast<ASUns32>(kPDEContentDamaged)) << c.name;
    // Both bounds matter: a good part before the middle must be kept, and the damage must really
    // have cost something.
    EXPECT_GT(PDEContentGetNumElems(form), 300) << c.name;
    EXPECT_LT(PDEContentGetNumElems(form), 1000) << c.name;
    PDERelease((PDEObject)form);
  }
}

TEST_F(ContentTest, ContentBeyondTheSizeLimitIsCut) {
  // 80 MiB of blanks after one stroke, from a stream of a few dozen KiB:
  // the part within the limit is read, the rest is not held at all.
  const std::string data = Deflate({{"0 0 m 5 5 l S\n", 1}, {std::string(1 << 20, ' '), 80}, {"0 0 m 9 9 l S\n", 1}});
  ASSERT_LT(data.size(), 200000u);
  PDEContent page = Load("/Fm Do", "<< /XObject << /Fm 5 0 R >> >>", {FlateForm(data)});
  PDEContent form = PDEFormGetContent((PDEForm)PDEContentGetElem(page, 0));
  EXPECT_EQ(PDEContentGetDamage(form), static_cast<ASUns32>(kPDEContentTooLarge));
  // The second stroke lies behind 80 MiB of blanks and is therefore not reached.
  EXPECT_EQ(PDEContentGetNumElems(form), 1);
  PDERelease((PDEObject)form);
  // The renderer, which would read the whole stream at every drawing, does
  // not draw the page.
  const ASFixedMatrix m{fixedOne / 4, 0, 0, -fixedOne / 4, 0, 25 * fixedOne};
  // The matrix scales by a quarter and turns y over, so an area of 200 x 100 lands exactly on this
  // box of 50 x 25.
  const ASFixedRect box{0, 25 * fixedOne, 50 * fixedOne, 0};
  // At three bytes per pixel the box needs 3750 bytes plus any row padding, so a buffer that is
  // too small cannot be what makes the call throw.
  std::vector<char> pixels(64 * 1024);
  EXPECT_THROW(PDPageDrawContentsToMemory(page_, 0, &m, nullptr, 0, ASAtomFromString("DeviceRGB"), 8, &box,
                                          pixels.data(), static_cast<ASInt32>(pixels.size()), nullptr, nullptr),
               PdflError);
}

TEST_F(ContentTest, ImageDataIsDecodedOnlyAsFarAsTheImageReaches) {
  // A 2 x 1 image whose data inflates to 48 MiB: the two bytes it holds are
  // read and the decoding stops there, instead of holding all of it twice.
  const std::string data = Deflate({{"ab", 1}, {std::string(1 << 20, 'x'), 48}});
  ASSERT_LT(data.size(), 200000u);
  const std::string dict =
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Filter /FlateDecode >>";
  PDEContent page = Load("/Im Do", "<< /XObject << /Im 5 0 R >> >>", {Stream(dict, data)});
  PDEImage image = (PDEImage)PDEContentGetElem(page, 0);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  // Asking for the length is what is measured, so it stands alone between the two readings. The
  // compressed data was built before the first one.
  ASSERT_EQ(PDEImageGetDataLen(image), 2);
  getrusage(RUSAGE_SELF, &after);
  std::string bytes(2, '\0');
  PDEImageGetData(image, 0, reinterpret_cast<ASUns8*>(bytes.data()), 2);
  EXPECT_EQ(bytes, "ab");
  // On Linux ru_maxrss is in KiB, which makes the limit 32 MiB, below the 48 MiB that full
  // decoding would need even once.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "peak memory grew by this many KiB";
}

TEST_F(ContentTest, FormsNestedBeyondTheLimitAreLeftOut) {
  // 150 forms, each drawing the next: the chain is cut at the limit, and
  // the content that would have placed the next form says so.
  constexpr int kForms = 150;
  std::vector<PdfObject> forms;
  for (int k = 0; k < kForms; ++k) {
    // Form k is object 5 + k and names object 6 + k as its successor. The last form names an
    // object that does not exist, but its content does not draw it.
    const std::string next = std::to_string(6 + k);
    forms.push_back(Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /XObject << /N " +
                               next + " 0 R >> >> >>",
                           k + 1 < kForms ? "0 0 m 1 1 l S /N Do" : "0 0 m 1 1 l S"));
  }
  PDEContent content = Load("/N Do", "<< /XObject << /N 5 0 R >> >>", forms);
  std::vector<PDEContent> held;
  int depth = 0;
  for (;;) {
    // Content above the limit must report nothing. The loop leaves at depth 100 before this check
    // sees the content that was cut.
    EXPECT_EQ(PDEContentGetDamage(content), 0u) << depth;
    const ASInt32 count = PDEContentGetNumElems(content);
    // The stroke comes first in these forms, so a nested form can only be the last element.
    PDEElement last = count > 0 ? PDEContentGetElem(content, count - 1) : nullptr;
    if (!last || PDEObjectGetType(last) != kPDEForm) break;
    content = PDEFormGetContent((PDEForm)last);
    held.push_back(content);
    ++depth;
    if (depth == 100) break;
  }
  ASSERT_EQ(depth, 100);
  // The hundredth form's content: its stroke, not its form.
  EXPECT_EQ(PDEContentGetNumElems(content), 1);
  EXPECT_EQ(PDEContentGetDamage(content), static_cast<ASUns32>(kPDEContentTooDeep));
  // Released after the walk, since each content supplies the form from which the next was taken.
  // The page's own content is not in the list; Close releases it.
  for (PDEContent c : held) PDERelease((PDEObject)c);
}

}  // namespace
