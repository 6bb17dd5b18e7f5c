// Matrix decomposition, appearance strings, whole streams and grey DIBs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

#include "common/appearance_string.h"
#include "common/document_support.h"
#include "cos_bridge.h"
#include "document/pdf_document.h"
#include "pdf_builder.h"
#include "pdfl/page.h"
#include "pdfl/session.h"
#include "platform/text_codec.h"

namespace {

TEST(DocumentSupportTest, DecomposeMatrix) {
  struct Case {
    ASFixedMatrix m;
    bool perpendicular;
    ASFixed angle;
    int mirrored;
  };
  const Case cases[] = {
      {{0, 65536, -65536, 0, 0, 0}, true, 90 * 65536, 0},
      {{65536, 0, 0, -65536, 0, 0}, true, 0, 1},
      {{65536, 0, 0, 65536, 0, 0}, true, 0, 0},
      {{65536, 0, 32768, 65536, 0, 0}, false, 0, 0},  // shear
  };
  for (const Case& c : cases) {
    // Neither -1 is an expected answer, so the outputs must be written even when the function
    // returns false for the shear.
    ASFixed angle = -1;
    int a = 0, b = 0, mirrored = -1;
    EXPECT_EQ(engine::DecomposeMatrix(c.m, &angle, &a, &b, &mirrored), c.perpendicular);
    EXPECT_EQ(angle, c.angle);
    EXPECT_EQ(mirrored, c.mirrored);
    // The x axis has length 1 in all four matrices, 65536 in fixed point.
    EXPECT_EQ(a, 65536);
  }
}

// The font, size and colour are read from tokens split at any run of spaces, tabs or newlines.
// With two colour operators the last one counts: "0.5 g 0 0 0 1 k" gives black, not grey. A size
// of 0 is accepted. A font name without its slash, a hexadecimal number or a byte such as 0x80
// makes the string fail.
TEST(DocumentSupportTest, AppearanceStrings) {
  struct Case {
    const char* text;
    bool ok;
    ASFixed size;
    platform::COLORREF colour;
  };
  const Case cases[] = {
      {"/Helv 12 Tf 0 g", true, 12 * 65536, 0x000000},
      {"/Helv 0 Tf 1 0 0 rg", true, 0, 0x0000FF},
      {"/Helv 12 Tf 1 0 0 k", false, 0, 0},  // seven tokens not ending in rg
      {"/Helv\t12\nTf  0 1 0 0 k", true, 12 * 65536, 0xFF00FF},
      {"/Helv 12 Tf 0.5 g 0 0 0 1 k", true, 12 * 65536, 0x000000},
      {"Helv 12 Tf 0 g", false, 0, 0},
      {"/Helv 12 Tf 0x5 g", false, 0, 0},
      {"/Helv 12 Tf 0 g\x80", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string font;
    ASFixed size = -1;
    platform::COLORREF colour = 0x123456;
    ASSERT_EQ(engine::ParseAppearanceString(c.text, static_cast<int>(std::strlen(c.text)), &font, &size, &colour),
              c.ok);
    // For a string that fails, the outputs are not examined, and the size and colour in its row
    // mean nothing.
    if (!c.ok) continue;
    EXPECT_EQ(font, "/Helv");
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(colour, c.colour) << std::hex << colour;
  }
}

// Grey means that the three channels of each pixel are equal; black and white asks in addition
// that they be 0 or 255. So 7, 7, 7 passes the first test and fails the second.
TEST(DocumentSupportTest, GreyDib) {
  struct Case {
    std::vector<std::uint8_t> pixels;  // two pixels, one row
    bool grey, blackAndWhite;
  };
  const Case cases[] = {
      {{0, 0, 0, 255, 255, 255}, true, true},
      {{7, 7, 7, 255, 255, 255}, true, false},
      {{0, 0, 1, 0, 0, 0}, false, false},
  };
  for (const Case& c : cases) {
    // A 40-byte header and one row. Two pixels of three bytes take 6, and DIB rows are padded to a
    // multiple of four, hence 8.
    std::vector<std::uint8_t> dib(40 + 8, 0);
    // Low bytes of the little-endian header fields: width at offset 4, height at 8, bits per pixel
    // at 14. At 24 bits no palette is needed, so the pixels follow at offset 40.
    dib[4] = 2;
    dib[8] = 1;
    dib[14] = 24;
    std::copy(c.pixels.begin(), c.pixels.end(), dib.begin() + 40);
    bool bw = false;
    EXPECT_EQ(engine::IsGreyDib(dib.data(), dib.size(), &bw), c.grey);
    EXPECT_EQ(bw, c.blackAndWhite);
  }
}

TEST(DocumentSupportTest, ReadsWholeDecodedStreams) {
  // The inner block destroys the document before PDFLTerm shuts the library down.
  PDFLInit(nullptr);
  {
    pdfl_test::TempDir dir;
    std::string data(10000, 'x');
    // A different last byte exposes a read that has the right length but loses or repeats the
    // tail.
    data[9999] = 'y';
    engine::PDFDocument document;
    ASSERT_TRUE(document.Open(platform::Utf8ToUtf16(
        dir.Write("s.pdf", pdfl_test::SinglePagePdf("", "<< >>", {pdfl_test::Stream("<< >>", data)})))));
    // Object 5 is the extra stream (1 to 4 are the page tree and content).
    PDPage page = PDDocAcquirePage(document.GetPDDoc(), 0);
    CosObj pageObj = PDPageGetCosObj(page);
    PDPageRelease(page);
    // The page object serves as a way into the underlying QPDF, which can fetch an object by
    // number; the result is turned back into a Cos handle.
    CosObj stream = pdfl_test::ToCosObj(pdfl_test::HandleOf(pageObj).getOwningQPDF()->getObjectByID(5, 0));
    // With no buffer the call just reports the decoded length.
    EXPECT_EQ(engine::ReadCosStream(stream, nullptr), 10000u);
    const std::string bytes = engine::ReadCosStreamBytes(stream);
    EXPECT_EQ(bytes, data);
    // A page is a dictionary, not a stream, and yields 0.
    EXPECT_EQ(engine::ReadCosStream(pageObj, nullptr), 0u);
  }
  PDFLTerm();
}

}  // namespace

namespace {

TEST(DocumentSupportTest, VectorAnglesStayInOneTurn) {
  const double pi = M_PI;
  struct Case {
    double x, y, angle;
  };
  // Every quadrant, both axes, and the vectors a quotient y / x gets wrong.
  const Case cases[] = {{1, 0, 0},           {1, 1, pi / 4},      {0, 2, pi / 2},
                        {-1, 1, 3 * pi / 4}, {-1, 0, pi},         {-1, -1, 5 * pi / 4},
                        {0, -3, 3 * pi / 2}, {1, -1, 7 * pi / 4}, {-0.0, 1, pi / 2},
                        {0, 0, 0},           {1, -1e-300, 0}};
  for (const Case& c : cases) {
    const double got = engine::AngleOfVector(c.x, c.y);
    EXPECT_NEAR(got, c.angle, 1e-12) << c.x << "," << c.y;
    // The range is half open. For (1, -1e-300) the angle is a tiny negative number, and adding a
    // full turn rounds to exactly 2 pi, which has to come out as 0.
    EXPECT_GE(got, 0);
    EXPECT_LT(got, 2 * pi);
  }
  struct Sum {
    double a, b, angle;
  };
  // The two angles are added, then whole turns removed: 7 pi loses three turns and leaves pi,
  // while -5 pi - pi / 2 gains three and gives pi / 2.
  const Sum sums[] = {{pi, pi / 2, 3 * pi / 2},   {pi, pi, 0},   {-pi / 2, 0, 3 * pi / 2}, {7 * pi, 0, pi},
                      {-5 * pi, -pi / 2, pi / 2}, {-1e-17, 0, 0}};
  for (const Sum& s : sums) {
    const double got = engine::NormalizeAngle(s.a, s.b);
    EXPECT_NEAR(got, s.angle, 1e-9) << s.a << "+" << s.b;
    EXPECT_GE(got, 0);
    EXPECT_LT(got, 2 * pi);
  }
  EXPECT_TRUE(std::isnan(engine::NormalizeAngle(NAN, 1)));
  // Sides of 3 and 4 give 5.
  EXPECT_DOUBLE_EQ(engine::Distance(1, 2, 4, 6), 5);
  EXPECT_DOUBLE_EQ(engine::Distance(-3, 0, -3, 0), 0);
}

TEST(DocumentSupportTest, ConcatWideAndPolygonTransform) {
  EXPECT_EQ(engine::ConcatWide(u"Größe", u"Maß", true), u"Größe Maß");
  EXPECT_EQ(engine::ConcatWide(u"ab", u"cd", false), u"abcd");
  // The separator does not depend on the texts: two empty strings still give one space.
  EXPECT_EQ(engine::ConcatWide(u"", u"", true), u" ");
  // Embedded nulls are text too, not an end.
  EXPECT_EQ(engine::ConcatWide(std::u16string(u"a\0b", 3), u"c", false), std::u16string(u"a\0bc", 4));

  polyclip::Polygon polygon;
  polygon.contours.push_back({false, {{0, 0}, {65536, 0}, {65536, 2 * 65536}}});
  polygon.contours.push_back({true, {{-65536, 65536}}});
  // A quarter turn, then a shift by (10, 20).
  engine::TransformPolygonPoints(&polygon, ASFixedMatrix{0, 65536, -65536, 0, 10 * 65536, 20 * 65536});
  const std::vector<polyclip::Vertex> first = {
      {10 * 65536.0, 20 * 65536.0}, {10 * 65536.0, 21 * 65536.0}, {8 * 65536.0, 21 * 65536.0}};
  EXPECT_EQ(polygon.contours[0].vertices, first);
  const std::vector<polyclip::Vertex> second = {{9 * 65536.0, 19 * 65536.0}};
  EXPECT_EQ(polygon.contours[1].vertices, second);
  EXPECT_TRUE(polygon.contours[1].hole);
}

}  // namespace
