// Helpers of the document that no conversion command calls: its counters
// read back, debug drawings through the writer, element bounds, an image
// object given another picture, and a JPEG stream written as stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversion/conversion_driver.h"
#include "output/debug_overlay.h"
#include "document/document_statistics.h"
#include "common/element_bounds.h"
#include "common/graphic_state_reader.h"
#include "images/image_export.h"
#include "common/image_records.h"
#include "content/windows_font_request.h"
#include "imagekit/image.h"
#include "layoutkit/recording_writer.h"
#include "page_walk_helper.h"
#include "pdf_builder.h"
#include "platform/text_codec.h"

namespace {

using engine::PageRange;

// Page resources for the tests that show text: they define the font as F1, so the content strings
// select it with "/F1 12 Tf" or "/F1 10 Tf".
const char kHelveticaResources[] = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// Counts by prefix: rfind with position 0 can match at the front of a line and nowhere else, so a
// caller may leave off the trailing arguments of a recorded call.
std::size_t CountLines(const std::vector<std::string>& lines, const std::string& start) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// One page, two lines of text and two rectangles, converted through a
// recording writer with some debug switches on.
TEST(DocumentHelpersTest, CountersAndDebugDrawingsOfAConversion) {
  // Locals go in reverse order, so the document is destroyed first, then the directory holding its
  // file, then the session.
  walk_test::Session session;
  pdfl_test::TempDir dir;
  engine::PDFDocument document;
  const std::string content =
      "BT /F1 12 Tf 20 60 Td (Harbour pilots) Tj 0 -20 Td (wait for the tide) Tj ET "
      "0 0 1 rg 150 10 20 20 re f 160 50 20 20 re f";
  ASSERT_TRUE(walk_test::OpenBytes(document, dir, "page.pdf", pdfl_test::PagesPdf({content}, kHelveticaResources)));
  const PageRange all{1, 0};
  // Runs one conversion and returns what the writer recorded. The options are read back from the
  // document and only their debug part is replaced, so two runs differ in nothing but the
  // switches. The writer is new in each call, which keeps the lines of one run out of the next.
  const auto convert = [&](const engine::DebugFlags& debug) {
    engine::ConversionOptions options = document.GetConversionOptions();
    options.debug = debug;
    document.SetConversionOptions(options);
    // The counters live in the document, not in the converter, so they are cleared here to
    // describe just the conversion that follows.
    document.ResetStatistics();
    layoutkit::RecordingWriter writer;
    engine::DocumentConverter converter(document);
    EXPECT_TRUE(converter.ConvertDocument(&writer, platform::Utf8ToUtf16(dir.path() + "/out.epub"), 1, &all));
    return writer.Lines();
  };

  // The counters must be read before convert is called again, because it resets them. The lines
  // are kept as the baseline for the second run.
  const std::vector<std::string> plain = convert(engine::DebugFlags{});
  // Starts at -1, so the check for 0 or more fails if the call leaves it unwritten.
  int single = -1;
  EXPECT_GE(engine::GetLineStatistics(document, &single), 1);
  EXPECT_GE(single, 0);
  EXPECT_EQ(engine::GetTableCount(document), 0);
  int shapesBefore = -1, imagesBefore = -1, shapesAfter = -1, imagesAfter = -1, unmapped = -1;
  engine::GetObjectStatistics(document, &shapesBefore, &imagesBefore, &shapesAfter, &imagesAfter, &unmapped);
  // Two shapes for the two "re f" rectangles of the content; it draws no pictures, so both image
  // counts must be 0.
  EXPECT_EQ(shapesBefore, 2);
  EXPECT_EQ(imagesBefore, 0);
  EXPECT_EQ(imagesAfter, 0);
  EXPECT_EQ(unmapped, 0);
  std::map<std::string, int, std::less<>> counters;
  engine::CopyStatistics(document, &counters);
  EXPECT_EQ(counters, document.GetStatistics());

  engine::DebugFlags debug;
  debug.runQuads = true;
  debug.contentOutline = true;
  const std::vector<std::string> drawn = convert(debug);
  // The outline and, for every run (one a character, chained into lines:
  // letters 0x00C0C0, spaces 0xC00000), its quad and a square at its origin.
  const std::size_t letters = CountLines(drawn, "SetFillStyle 1 0x0000c0c0 8192");
  const std::size_t spaces = CountLines(drawn, "SetFillStyle 1 0x00c00000 8192");
  // "Harbour pilots" has 7 + 6 letters and "wait for the tide" 4 + 3 + 3 + 4, which makes 27. The
  // spaces are 1 + 3 = 4.
  EXPECT_EQ(letters, 27u);
  EXPECT_EQ(spaces, 4u);
  // The square at the origin has one colour for letters and spaces alike, so there are 27 + 4 = 31
  // of them.
  EXPECT_EQ(CountLines(drawn, "SetFillStyle 1 0x0000007f 8192"), letters + spaces);
  EXPECT_EQ(CountLines(drawn, "SetFillStyle 1 0x000080ff 8192"), 1u);
  // Each run brings two outlined figures, its quad and its square, and the content outline adds
  // one: 2 * 31 + 1 = 63.
  EXPECT_EQ(CountLines(drawn, "SetLineStyle 6350"), 2 * (letters + spaces) + 1);
  // The page's own shapes end paths as well, so the 63 debug figures are counted on top of the
  // plain run's total.
  EXPECT_EQ(CountLines(drawn, "EndPath"), CountLines(plain, "EndPath") + 2 * (letters + spaces) + 1);
}

// The fill takes the colour as passed, while the line takes its complement channel by channel:
// 0xFFFFFF - 0x0080FF = 0xFF7F00. Both styles are set before the path begins. Four corners give
// one MoveTo and three LineTo, and ClosePath supplies the fourth side.
TEST(DocumentHelpersTest, HighlightQuadIsAClosedTranslucentOutline) {
  layoutkit::RecordingWriter writer;
  const pagemodel::POINT quad[4] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
  engine::DrawHighlightQuad(&writer, quad, 0x0080FF);
  EXPECT_EQ(writer.Lines(), (std::vector<std::string>{"SetLineStyle 6350 0 1 0 524288 1 0x00ff7f00 8192",
                                                      "SetFillStyle 1 0x000080ff 8192 0 0 2 0 null", "BeginPath",
                                                      "MoveTo 10 20", "LineTo 110 20", "LineTo 110 70", "LineTo 10 70",
                                                      "ClosePath", "EndPath 0 null"}));
}

TEST(DocumentHelpersTest, ElementBounds) {
  ASFixedRect r{};
  // The arguments are two opposite corners in any order, here (30, 5) and (10, 25). Top receives
  // the larger y and bottom the smaller, as y grows upwards in PDF space.
  engine::NormalizeRect(&r, 30, 5, 10, 25);
  EXPECT_EQ((std::vector<ASFixed>{r.left, r.top, r.right, r.bottom}), (std::vector<ASFixed>{10, 25, 30, 5}));
  // Scales by 2 and 3, then shifts by (5, 7): the unit square covers x from 5 to 7 and y from 7 to
  // 10.
  const ASFixedMatrix m{2 * fixedOne, 0, 0, 3 * fixedOne, 5 * fixedOne, 7 * fixedOne};
  engine::GetUnitSquareBounds(&m, &r);
  EXPECT_EQ((std::vector<ASFixed>{r.left, r.top, r.right, r.bottom}),
            (std::vector<ASFixed>{5 * fixedOne, 10 * fixedOne, 7 * fixedOne, 7 * fixedOne}));

  walk_test::Session session;
  pdfl_test::TempDir dir;
  engine::PDFDocument document;
  const std::string content =
      "10 20 30 40 re f\n"                          // a rectangle: its four corners
      "0 0 m 50 0 l 60 80 70 -10 100 0 c S\n"       // a curve's control points count
      "BT /F1 10 Tf 1 0 0 1 0 0 Tm (A) Tj 1 0 0 1 200 100 Tm (B) Tj ET";
  ASSERT_TRUE(walk_test::OpenBytes(document, dir, "shapes.pdf", pdfl_test::PagesPdf({content}, kHelveticaResources)));
  PDPage page = PDDocAcquirePage(document.GetPDDoc(), 0);
  PDEContent elements = PDPageAcquirePDEContent(page, 0);
  // The casts below trust this order: rectangle, curve, then one text element holding both runs. A
  // different count has to stop the test before an element is cast to the wrong type.
  ASSERT_EQ(PDEContentGetNumElems(elements), 3);
  const ASFixedMatrix identity = ASFixedIdentityMatrix;
  // "10 20 30 40 re" gives a corner, a width and a height, so the right edge is 10 + 30 = 40 and
  // the top 20 + 40 = 60.
  ASSERT_TRUE(engine::GetPathElementBounds(reinterpret_cast<PDEPath>(PDEContentGetElem(elements, 0)), &identity, &r));
  EXPECT_EQ((std::vector<ASFixed>{r.left, r.top, r.right, r.bottom}),
            (std::vector<ASFixed>{10 * fixedOne, 60 * fixedOne, 40 * fixedOne, 20 * fixedOne}));
  // Under m, x becomes 2x + 5 and y becomes 3y + 7. The x range 0 to 100 turns into 5 to 205. The
  // control points at y 80 and -10 set the top, 3 * 80 + 7 = 247, and the bottom, 3 * -10 + 7 =
  // -23, though the curve itself does not reach them.
  ASSERT_TRUE(engine::GetPathElementBounds(reinterpret_cast<PDEPath>(PDEContentGetElem(elements, 1)), &m, &r));
  EXPECT_EQ((std::vector<ASFixed>{r.left, r.top, r.right, r.bottom}),
            (std::vector<ASFixed>{5 * fixedOne, 247 * fixedOne, 205 * fixedOne, -23 * fixedOne}));
  // The last run's quad remains: "B" at (200, 100).
  ASSERT_TRUE(engine::GetTextElementBounds(reinterpret_cast<PDEText>(PDEContentGetElem(elements, 2)), &identity, &r));
  // A union of both runs would start near x = 0, where "A" stands. The vertical limits are loose
  // because they depend on the font's metrics: the quad has to reach above the baseline at 100 and
  // must not start above it.
  EXPECT_GE(r.left, 200 * fixedOne);
  EXPECT_LE(r.bottom, 100 * fixedOne);
  EXPECT_GT(r.top, 100 * fixedOne);
  PDPageReleasePDEContent(page, 0);
  PDPageRelease(page);
}

TEST(DocumentHelpersTest, ReplacingAnObjectsPictureMovesTheReferences) {
  // The records are declared before the image object, so they outlive the object that points at
  // them.
  engine::PDF_IMAGE_DATA before, after;
  pagemodel::PDFImage image;
  image.SetRecord(&before);
  ASSERT_EQ(before.refCount, 1);
  const pagemodel::ASFixedMatrix placement{100 * fixedOne, 0, 0, 50 * fixedOne, 10 * fixedOne, 20 * fixedOne};
  // Flips the page: y becomes 200 - y. The placement covers y from 20 to 70, which turns into 130
  // to 180 from the top, and at 20 twips to the point into 2600 to 3600.
  const pagemodel::ASFixedMatrix page{fixedOne, 0, 0, -fixedOne, 0, 200 * fixedOne};
  engine::ReplaceObjectImage(&after, &image, placement, page, 1.0);
  // The object held the one reference to the old record; the swap gives it up and takes one on the
  // new record, so neither count may end at 1 + 1 or stay as it was.
  EXPECT_EQ(before.refCount, 0);
  EXPECT_EQ(after.refCount, 1);
  EXPECT_EQ(image.GetRecord(), &after);
  EXPECT_EQ(image.synthetic, 1);
  // Placed on the page in twips: 10..110 by 130..180 points from the top.
  const pagemodel::RECT box = pagemodel::QuadBounds(image.quad);
  EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}), (std::vector<int>{200, 2600, 2200, 3600}));
  image.SetRecord(nullptr);
  after.Release();
}

TEST(DocumentHelpersTest, JpegStreamsAreWrittenAsStored) {
  imagekit::Image pixels;
  ASSERT_TRUE(pixels.Create(8, 8, 24));
  std::vector<std::uint8_t> jpeg;
  // Encoding at run time gives a real JPEG whose exact bytes are known, to be compared with the
  // file written later.
  ASSERT_TRUE(pixels.Encode(imagekit::ImageType::Jpeg, jpeg));
  const std::string jpegBytes(jpeg.begin(), jpeg.end());
  walk_test::Session session;
  pdfl_test::TempDir dir;
  engine::PDFDocument document;
  // The first picture, object 5, holds the JPEG and names its filter in an array, a form PDF
  // allows besides a plain name. The second, object 6, is one raw RGB pixel of three bytes with no
  // filter.
  ASSERT_TRUE(walk_test::OpenBytes(
      document, dir, "pictures.pdf",
      pdfl_test::SinglePagePdf(
          "q 10 0 0 10 0 0 cm /Im1 Do Q q 10 0 0 10 20 0 cm /Im2 Do Q", "<< /XObject << /Im1 5 0 R /Im2 6 0 R >> >>",
          {pdfl_test::Stream("<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB "
                             "/BitsPerComponent 8 /Filter [/DCTDecode] >>",
                             jpegBytes),
           pdfl_test::Stream("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
                             "/BitsPerComponent 8 >>",
                             std::string(3, '\x7f'))})));
  PDPage page = PDDocAcquirePage(document.GetPDDoc(), 0);
  PDEContent elements = PDPageAcquirePDEContent(page, 0);
  std::vector<std::u16string> written;
  // Visits the top level of the page content and collects one result for each image, in drawing
  // order, so index 0 is the JPEG and index 1 the raw pixel.
  for (ASInt32 i = 0; i < PDEContentGetNumElems(elements); ++i) {
    PDEElement e = PDEContentGetElem(elements, i);
    if (PDEObjectGetType(e) == kPDEContainer || PDEObjectGetType(e) == kPDEGroup) continue;
    if (PDEObjectGetType(e) == kPDEImage)
      written.push_back(engine::DumpJpegStream(reinterpret_cast<PDEImage>(e), platform::Utf8ToUtf16(dir.path())));
  }
  PDPageReleasePDEContent(page, 0);
  PDPageRelease(page);
  ASSERT_EQ(written.size(), 2u);
  ASSERT_FALSE(written[0].empty());
  // Equality byte for byte shows that the stream was copied; decoding and encoding it again would
  // not be expected to reproduce it.
  EXPECT_EQ(pdfl_test::ReadFile(platform::Utf16ToUtf8(written[0])), jpegBytes);
  EXPECT_TRUE(written[1].empty());  // not a JPEG
}

// An enumeration record's state: device colours converted, others kept,
// the dash and the line parameters copied, no blending.
TEST(DocumentHelpersTest, GraphicStateFromAnEnumerationRecord) {
  walk_test::Session session;
  // Colours come out as COLORREF with red in the low byte, so full red is 0x0000FF. CMYK is
  // subtractive: four zeros mean no ink, hence white.
  const struct {
    const char* space;
    ASFixed values[4];
    platform::COLORREF colour;  // 0x00BBGGRR
  } cases[] = {
      {"DeviceRGB", {fixedOne, 0, 0, 0}, 0x0000FF},
      {"DeviceGray", {0, 0, 0, 0}, 0x000000},
      {"DeviceCMYK", {0, 0, 0, 0}, 0xFFFFFF},
      {"Separation", {fixedOne, 0, 0, 0}, 0x123456},  // not a device space: the old colour stays
  };
  for (const auto& c : cases) {
    engine::PDGraphicState record;
    record.fillColor.space = ASAtomFromString(c.space);
    std::copy(c.values, c.values + 4, record.fillColor.values);
    record.lineWidth = 3 * fixedOne;
    record.lineCap = 1;
    record.dashCount = 2;
    record.dashes[0] = 4 * fixedOne;
    record.dashes[1] = 2 * fixedOne;
    pagemodel::PDFGraphicState state;
    // The state starts with values that differ from the converted results, so a colour that was
    // kept and a blend mode that was reset can both be told apart from untouched defaults.
    state.fillColour = 0x123456;
    state.blendMode = 5;
    engine::SetFromPDGraphicState(&state, record, nullptr);
    EXPECT_EQ(state.fillColour, c.colour) << c.space;
    // Holds for the Separation row too: a colour that is not converted does not keep the line
    // parameters from being copied.
    EXPECT_EQ(state.lineWidth, 3 * fixedOne);
    EXPECT_EQ(state.GetDashCount(), 2);
    EXPECT_EQ(state.blendMode, 0);
    EXPECT_EQ(state.fillOpacity, fixedOne);
  }
  engine::PDGraphicState record;
  // The callback has to cope with null for its other arguments and still return true.
  EXPECT_TRUE(engine::GraphicObjectThunk(nullptr, nullptr, &record, nullptr));
}

TEST(DocumentHelpersTest, EmbeddableSystemFontByFaceWeightAndSlant) {
  const auto candidate = [](const char* face, int weight, bool italic, bool cantEmbed) {
    engine::SystemFontCandidate c;
    std::snprintf(c.lf.lfFaceName, sizeof c.lf.lfFaceName, "%s", face);
    c.lf.lfWeight = weight;
    c.lf.lfItalic = italic ? 1 : 0;
    c.attrs.cantEmbed = cantEmbed ? 1 : 0;
    c.faceFound = true;
    return c;
  };
  // Entries 0 and 2 differ only in the embedding flag, and the barred one comes first, so a search
  // that ignored the flag would return 0.
  const std::vector<engine::SystemFontCandidate> all = {
      candidate("Arial", 700, false, true), candidate("Arial", 400, true, false), candidate("Arial", 700, false, false),
      candidate("Times New Roman", 700, false, false)};
  // "arial" at 650 finds entry 2: case is ignored and a weight 50 away is close enough. Weight 0
  // accepts the italic at 400. Upright 400 finds nothing, since the Arial of that weight is italic
  // and the upright ones are 300 away. An unknown face fails even with weight 0.
  const struct {
    std::u16string face;
    int weight;
    bool italic;
    int found;  // index, -1 none
  } cases[] = {{u"arial", 650, false, 2}, {u"Arial", 0, true, 1}, {u"Arial", 400, false, -1},
               {u"Courier New", 0, false, -1}};
  for (const auto& c : cases) {
    const engine::SystemFontCandidate* found = engine::FindEmbeddableSystemFont(all, c.face, c.weight, c.italic);
    // The result points into the vector passed in, so subtracting its start gives the index.
    EXPECT_EQ(found ? static_cast<int>(found - all.data()) : -1, c.found);
  }
}

}  // namespace
