// The PDF document writer: numbering, the assembled file byte for byte,
// text operators, fonts, images, and refusals. Files are read back by qpdf
// and pdftotext.
#include "ocr/output/pdf_document_writer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ocr/model/image.h"
#include "ocr/model/image_encoding.h"
#include "ocr/output/pdf_compressor.h"
#include "pdf_checks.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/scoped_env.h"

namespace ocr {
namespace {

// A fixed clock and zone for the creation date.
class FixedDate {
 public:
  // TZ is set by the member before the body runs. The C library takes the new value over at tzset,
  // which is why that call has to come after it.
  FixedDate(int64_t wallSeconds, const char* tz) : tz_("TZ", tz) {
    tzset();
    clock_.SetWallMicroseconds(wallSeconds * 1000000);
    // The clock is installed for the whole process as a pointer to a member, so only one FixedDate
    // should exist at a time and it must outlive every use of the time.
    platform::SetClock(&clock_);
  }
  ~FixedDate() {
    // The global pointer has to be cleared here, in the body, because clock_ is destroyed right
    // after it.
    platform::SetClock(nullptr);
    tzset();
  }

 private:
  test_support::ScopedEnv tz_;
  platform::ManualClock clock_;
};

// Seconds since 1970: 34200 seconds, or nine and a half hours, into 5 March 2024 UTC.
constexpr int64_t k2024Mar05_0930Utc = 1709631000;

std::string Str(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Writes the bytes to a private folder and runs qpdf and pdftotext on them.
struct CheckedFile {
  // The constructor only writes the file. Callers check written first and then run the programs on
  // path themselves.
  explicit CheckedFile(const std::vector<uint8_t>& bytes) {
    path = folder.path() + "/out.pdf";
    written = ocr_test::WriteFile(path, bytes);
  }
  // Held as a member so that the folder lasts as long as path is in use.
  platform::TempFolder folder;
  std::string path;
  bool written = false;
};

// A failed ASSERT inside a helper returns from the helper only; the calling test carries on with
// its next statement.
void ExpectQpdfClean(const std::vector<uint8_t>& bytes) {
  CheckedFile file(bytes);
  ASSERT_TRUE(file.written);
  const ocr_test::ProgramResult r = ocr_test::QpdfCheck(file.path);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("WARNING"), std::string::npos) << r.output;
}

// Two lines of text on one page, as the creator drives the writer.
void WriteHelloWorld(OPDFDocumentWriter& w) {
  // Shows the order the writer needs: header, document, page, text, then the ends in reverse. Save
  // is left to the caller, so tests can add pages or break something first. The objects come out
  // as 1 to 3 for the document, 4 to 6 for the page, 7 for the font and 8 for the content length.
  ASSERT_EQ(w.WriteHeader(), 0);
  ASSERT_EQ(w.BeginDocument(), 0);
  ASSERT_EQ(w.BeginPage(), 0);
  OPDFFontSettings s;
  s.size = 11;
  // Font, position and leading set before BeginText go into the operators that open the text
  // block, giving 11 Tf, 72 700 Td and 14 TL.
  w.SetFontSettings(s);
  w.SetTextPosition(72, 700);
  w.SetLeading(14);
  ASSERT_EQ(w.BeginText(), 0);
  w.AppendShownText("Hello");
  // Positions are absolute page coordinates. Since Td moves relative to the line start, the writer
  // first goes back with -72 -700 and then out to 72 686.
  w.SetTextPosition(72, 686);
  w.AppendShownText("World");
  ASSERT_EQ(w.EndText(), 0);
  ASSERT_EQ(w.EndPage(), 0);
}

TEST(PdfDocumentWriter, OnePageFileByteForByte) {
  // The creation date is part of the file, so a byte-for-byte comparison needs a fixed time and
  // zone.
  FixedDate date(k2024Mar05_0930Utc, "UTC0");
  OPDFDocumentWriter w;
  WriteHelloWorld(w);
  ASSERT_EQ(w.Save(), 0);

  const std::string content =
      "BT\n/F1 11 Tf\n100 Tz\n14 TL\n0 0 Td\n72 700 Td\n(Hello) Tj\n-72 -700 Td\n72 686 Td\n(World) Tj\nET\n";
  std::vector<uint8_t> packed;
  // The expected stream is packed by the same compressor the writer uses. This test therefore pins
  // the layout of the file and not the bytes of the compression, which have their own tests.
  ASSERT_EQ(OCompressor::CompressBytes(std::vector<uint8_t>(content.begin(), content.end()), packed), 0);
  const std::string stream = Str(packed);

  // The second line is a PDF comment with bytes above 127, the customary sign that the file is
  // binary.
  std::string expected = "%PDF-1.4\n\x25\xEA\xDA\xEE\xDD\n";
  // Indexed by object number. Entry 0 stays unused because object 0 is the free entry, which is
  // written as fixed text.
  std::vector<size_t> offsets(9, 0);
  auto add = [&](int number, const std::string& text) {
    // The offset must be taken before the text is appended, as the table points at the first byte
    // of each object.
    offsets[number] = expected.size();
    expected += text;
  };
  add(1, "1 0 obj\n<<\n/Type /Catalog\n/PageLayout /OneColumn\n/Pages 3 0 R\n>>\nendobj\n");
  add(2,
      "2 0 obj\n<<\n/Author (OrvantOCR)\n/Creator (OrvantOCR)\n/Producer (Tarnwick)\n"
      "/CreationDate (D:20240305093000Z00'00')\n>>\nendobj\n");
  add(3, "3 0 obj\n<<\n/Type /Pages\n/Kids [ 4 0 R ]\n/Count 1\n>>\nendobj\n");
  add(4,
      "4 0 obj\n<<\n/Type /Page\n/MediaBox [ 0 0 612 792 ]\n/Parent 3 0 R\n/Resources 6 0 R\n/Contents 5 0 R\n"
      ">>\nendobj\n");
  // The length refers to object 8, and endstream follows the packed bytes directly, so the length
  // counts exactly those bytes.
  add(5, "5 0 obj\n<<\n/Length 8 0 R\n/Filter [ /FlateDecode ]\n>>\nstream\n" + stream + "endstream\nendobj\n");
  // Object 8 stands in the file before 6 and 7. Readers find objects through the table, so file
  // order and number order may differ, and the loop below lists the offsets by number.
  add(8, "8 0 obj\n" + std::to_string(stream.size()) + "\nendobj\n");
  add(6, "6 0 obj\n<<\n/ProcSet [ /PDF /Text ]\n/Font << /F1 7 0 R >>\n>>\nendobj\n");
  add(7,
      "7 0 obj\n<<\n/Type /Font\n/Subtype /Type1\n/Name /F1\n/BaseFont /Times-Roman\n/Encoding /WinAnsiEncoding\n"
      "/FirstChar 30\n/LastChar 255\n>>\nendobj\n");
  // Taken before the table is appended; startxref must give the position of the word xref itself.
  const size_t xref = expected.size();
  expected += "xref\n0 9\n0000000000 65535 f \n";
  for (int n = 1; n <= 8; ++n) {
    char line[32];
    // Ten digits, five digits, the letter and a two-byte line end make the 20 bytes that PDF
    // requires for each entry.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[n]);
    expected += line;
  }
  expected += "trailer\n<<\n/Root 1 0 R\n/Info 2 0 R\n/Size 9\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF";
  EXPECT_EQ(Str(w.Output()), expected);

  CheckedFile file(w.Output());
  ASSERT_TRUE(file.written);
  const ocr_test::ProgramResult check = ocr_test::QpdfCheck(file.path);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  EXPECT_EQ(ocr_test::PdfToText(file.path), "Hello\nWorld\n\f");
}

TEST(PdfDocumentWriter, CreationDateCarriesTheLocalZone) {
  struct Case {
    const char* tz;
    // In a POSIX TZ string the sign is reversed: XXX-2 lies two hours east of UTC. Eleven hours
    // before 09:30 is 22:30 UTC on 4 March, which is 00:30 local time on the 5th, so the date
    // changes as well. XXX+5:30 lies west and turns 09:30 into 04:00.
    int64_t wall;
    const char* date;
  } cases[] = {
      {"XXX-2", k2024Mar05_0930Utc - 11 * 3600, "D:20240305003000+02'00'"},
      {"XXX+5:30", k2024Mar05_0930Utc, "D:20240305040000-05'30'"},
      {"UTC0", k2024Mar05_0930Utc, "D:20240305093000Z00'00'"},
  };
  for (const Case& c : cases) {
    FixedDate date(c.wall, c.tz);
    OPDFDocumentWriter w;
    // The date is read from the clock here, so BeginDocument is the only call needed before
    // looking at the document information.
    w.BeginDocument();
    std::string text;
    w.DocInfo()->creationDate.Format(text);
    EXPECT_EQ(text, c.date) << c.tz;
  }
}

TEST(PdfDocumentWriter, TextOperators) {
  OPDFDocumentWriter w;
  w.WriteHeader();
  w.BeginDocument();
  // The refusals follow the nesting: text needs an open page, a second page cannot open inside the
  // first, and NextLine, EndText and AppendShownText need open text.
  EXPECT_EQ(w.BeginText(), -1);  // no page
  ASSERT_EQ(w.BeginPage(), 0);
  EXPECT_EQ(w.BeginPage(), -1);
  EXPECT_EQ(w.NextLine(), -1);
  EXPECT_EQ(w.EndText(), -1);
  EXPECT_EQ(w.AppendShownText("x"), -1);

  // A negative x is raised to 0 while y is taken as given.
  w.SetTextPosition(-5, 10);
  EXPECT_EQ(w.TextX(), 0);
  EXPECT_EQ(w.TextY(), 10);
  // At the origin BeginText adds no move after its own 0 0 Td; compare the test after this one,
  // where the default position does add one.
  w.SetTextPosition(0, 0);
  ASSERT_EQ(w.BeginText(), 0);
  // The pending text ends in an open parenthesis: the writer keeps a string open so that
  // AppendShownText only has to add characters. The values before it are the defaults, size 12,
  // scaling 100 and leading 15.
  EXPECT_EQ(w.PendingText(), "BT\n/F1 12 Tf\n100 Tz\n15 TL\n0 0 Td\n(");
  EXPECT_EQ(w.BeginText(), -1);
  w.SetTextPosition(72, 700);
  w.SetTextPosition(72, 700);  // unchanged: nothing
  w.SetLeading(15);            // unchanged: nothing
  w.AppendShownText("a");
  w.SetTextPosition(0, 0);
  w.SetLeading(14);
  w.NextLine();
  OPDFFontSettings bold;
  bold.family = kPdfHelvetica;
  bold.bold = 255;
  bold.size = 9;
  bold.scaling = 90;
  w.SetFontSettings(bold);
  w.SetFontSettings(bold);
  // Every real change closes the open string with ) Tj, writes its operators and opens a new
  // string, which explains the empty () Tj pairs. Repeated positions, leadings and fonts leave no
  // trace. The 0 0 Td pairs come from going back to, or out from, the origin.
  EXPECT_EQ(w.PendingText(),
            "BT\n/F1 12 Tf\n100 Tz\n15 TL\n0 0 Td\n() Tj\n0 0 Td\n72 700 Td\n(a) Tj\n-72 -700 Td\n0 0 Td\n() Tj\n"
            "14 TL\n() Tj\nT*() Tj\n/F2 9 Tf\n90 Tz\n(");
  // NextLine takes the leading off the tracked position, 0 - 14, and the result may fall below
  // zero.
  EXPECT_EQ(w.TextY(), -14);
  ASSERT_EQ(w.EndText(), 0);
  // EndText hands the pending text to the page and empties the buffer, so it is ready for another
  // text block.
  EXPECT_EQ(w.PendingText(), "");
  EXPECT_EQ(w.EndText(), -1);
  // Rectangles need an open page but no open text; after EndPage the same call is refused.
  EXPECT_EQ(w.DrawRect(10, 20, 30, 40), 0);
  ASSERT_EQ(w.EndPage(), 0);
  EXPECT_EQ(w.EndPage(), -1);
  EXPECT_EQ(w.DrawRect(10, 20, 30, 40), -1);
  ASSERT_EQ(w.Save(), 0);
  const std::vector<std::string> streams = ocr_test::ContentStreams(Str(w.Output()));
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_NE(streams[0].find("/F2 9 Tf\n90 Tz\n() Tj\nET\n\n10 20 30 40 re\nS\n"), std::string::npos) << streams[0];
  EXPECT_NE(Str(w.Output()).find("/BaseFont /Helvetica-Bold\n"), std::string::npos);
  ExpectQpdfClean(w.Output());
}

TEST(PdfDocumentWriter, BeginTextAtAPosition) {
  OPDFDocumentWriter w;
  w.BeginDocument();
  w.BeginPage();
  w.BeginText();
  // The position of a new writer is 102, 693, so a second Td follows the 0 0 Td even though no
  // position was set.
  EXPECT_EQ(w.PendingText(), "BT\n/F1 12 Tf\n100 Tz\n15 TL\n0 0 Td\n102 693 Td\n(");
}

TEST(PdfDocumentWriter, FontsAreWrittenOnceAndListedByEveryPage) {
  OPDFDocumentWriter w;
  WriteHelloWorld(w);
  ASSERT_EQ(w.BeginPage(), 0);  // page 9, content 10, resources 11
  OPDFFontSettings courier;
  courier.family = kPdfCourier;
  // A font gets its object number when it is set on an open page, not when text is shown: it takes
  // 12, ahead of the content length 13.
  w.SetFontSettings(courier);  // font 12
  ASSERT_EQ(w.EndPage(), 0);   // length 13
  ASSERT_EQ(w.Save(), 0);
  const std::string pdf = Str(w.Output());
  // The second page shows no text, yet its resources list both fonts, F1 from the first page
  // included.
  EXPECT_NE(pdf.find("11 0 obj\n<<\n/ProcSet [ /PDF /Text ]\n/Font << /F1 7 0 R /F2 12 0 R >>\n"), std::string::npos);
  // The first and the last hit are the same, so font 7 is written once. The search would also
  // match "17 0 obj", but numbers here end at 13.
  EXPECT_EQ(pdf.find("7 0 obj"), pdf.rfind("7 0 obj"));
  EXPECT_NE(pdf.find("12 0 obj\n<<\n/Type /Font\n/Subtype /Type1\n/Name /F2\n/BaseFont /Courier\n"), std::string::npos);
  EXPECT_NE(pdf.find("/Kids [ 4 0 R 9 0 R ]\n/Count 2\n"), std::string::npos);
  // The size is the highest object number plus one, because object 0 counts as well.
  EXPECT_NE(pdf.find("/Size 14\n"), std::string::npos);
  std::string why;
  EXPECT_TRUE(ocr_test::XrefOffsetsMatch(pdf, &why)) << why;
  ExpectQpdfClean(w.Output());
}

// Records what it was asked to encode; fails when told to.
class SpyEncoder : public OWinImageSource {
 public:
  // The writer takes ownership of the encoder, so the test steers and watches it through pointers
  // to its own locals, which must outlive the writer.
  explicit SpyEncoder(bool* fail, int* quality) : fail_(fail), quality_(quality) {}
  // The quality is recorded before a failure is returned, and -1 stands for a call without
  // parameters. When not told to fail it goes on to the real encoder, so the PDF holds genuine
  // images.
  int32_t EncodeImage(const OImage* image, std::vector<uint8_t>& out, int32_t type,
                      const ImageEncodeParams* params) override {
    *quality_ = params ? params->jpegQuality : -1;
    if (*fail_) return -1;
    return OWinImageSource::EncodeImage(image, out, type, params);
  }

 private:
  bool* fail_;
  int* quality_;
};

TEST(PdfDocumentWriter, ImagesTakeTheColourSpaceOfTheirJpeg) {
  bool fail = false;
  int quality = 0;
  OPDFDocumentWriter w(std::make_unique<SpyEncoder>(&fail, &quality));
  PdfImageRect r{700, 72, 271, 501};
  OImage grey;
  grey.Create(kFormatGrey, nullptr, 40, 20, OColor::Grey(90));
  OImage colour;
  colour.Create(kFormatColour, nullptr, 30, 30, OColor::Rgb(200, 30, 10));
  EXPECT_EQ(w.AddImage(r, grey, 80), -1);  // no page
  w.WriteHeader();
  w.BeginDocument();
  ASSERT_EQ(w.BeginPage(), 0);  // 4, 5, 6, font 7

  // A failed encoding must use up neither an object number nor a name: the next image still
  // becomes object 8 and Img1, directly after font 7.
  fail = true;
  EXPECT_EQ(w.AddImage(r, colour, 80), -1);
  fail = false;
  // Qualities 0 and 101 lie outside 1 to 100 and are both replaced by 100, while 55 below is
  // passed on unchanged.
  ASSERT_EQ(w.AddImage(r, grey, 0), 0);  // image 8, length 9
  EXPECT_EQ(quality, 100);
  ASSERT_EQ(w.AddImage({100, 0, 9, 91}, colour, 101), 0);  // image 10, length 11
  EXPECT_EQ(quality, 100);
  ASSERT_EQ(w.AddImage({100, 0, 9, 91}, colour, 55), 0);  // image 12, length 13
  EXPECT_EQ(quality, 55);
  ASSERT_EQ(w.EndPage(), 0);  // length 14
  ASSERT_EQ(w.Save(), 0);
  const std::string pdf = Str(w.Output());
  // One grey and two colour images, so the procedure set names ImageB and ImageC once each.
  EXPECT_NE(pdf.find("/ProcSet [ /PDF /Text /ImageB /ImageC ]\n/Font << /F1 7 0 R >>\n"
                     "/XObject << /Img1 8 0 R /Img2 10 0 R /Img3 12 0 R >>\n"),
            std::string::npos);
  EXPECT_NE(pdf.find("8 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Name /Img1\n/Length 9 0 R\n/Width 40\n"
                     "/Height 20\n/BitsPerComponent 8\n/ColorSpace /DeviceGray\n/Filter [ /DCTDecode ]\n>>\n"),
            std::string::npos);
  EXPECT_NE(pdf.find("/Name /Img2\n/Length 11 0 R\n/Width 30\n/Height 30\n/BitsPerComponent 8\n"
                     "/ColorSpace /DeviceRGB\n"),
            std::string::npos);
  // An image or content object starts out with length reference 0, so a hit here would mean that
  // one was never given its length object.
  EXPECT_EQ(pdf.find("/Length 0 0 R"), std::string::npos);
  const std::vector<std::string> streams = ocr_test::ContentStreams(pdf);
  // The page's content and the three images, with the content first.
  ASSERT_EQ(streams.size(), 4u);
  // The first matrix moves to the left and bottom edges of the rectangle, 72 and 501. The second
  // stretches the unit square in which PDF draws an image; the width from 72 to 271 with both ends
  // counted is 200. The q and Q pair keeps both matrices from affecting what is drawn later.
  EXPECT_NE(streams[0].find("q\n1 0 0 1 72 501 cm\n200 0 0 198 0 0 cm\n/Img1 Do\nQ\n"), std::string::npos)
      << streams[0];
  std::string why;
  EXPECT_TRUE(ocr_test::XrefOffsetsMatch(pdf, &why)) << why;
  ExpectQpdfClean(w.Output());
}

// Reaches into the writer's state to break it the way an assembly failure would.
class BrokenWriter : public OPDFDocumentWriter {
 public:
  // The page tree then claims more pages than it has kids, which Save must notice.
  void CountAPageTooMany() { ++pageTree_->count; }
  // The page has used a font whose object is now gone.
  void LoseTheFonts() { fonts_.clear(); }
};

TEST(PdfDocumentWriter, FailedAssemblyGivesNoEndOfFile) {
  // Each fault gets a fresh writer, so one failure cannot hide another: a wrong page count,
  // missing fonts, and a page left open.
  for (int fault = 0; fault < 3; ++fault) {
    BrokenWriter w;
    WriteHelloWorld(w);
    if (fault == 0) w.CountAPageTooMany();
    if (fault == 1) w.LoseTheFonts();
    if (fault == 2) w.BeginPage();  // still open at Save
    EXPECT_EQ(w.Save(), -1) << fault;
    // Without the closing marker an incomplete output cannot pass for a finished file.
    EXPECT_EQ(Str(w.Output()).find("%%EOF"), std::string::npos) << fault;
  }
}

TEST(PdfDocumentWriter, ResetKeepsTheOutputAndStartsOver) {
  OPDFDocumentWriter w;
  WriteHelloWorld(w);
  // Save has not run, so this is the size of whatever the calls so far have put out. Reset must
  // not drop those bytes.
  const size_t written = w.Output().size();
  OPDFPageSettings a4;
  a4.mediaBox[2] = 595;
  a4.mediaBox[3] = 842;
  EXPECT_EQ(w.SetPageSettings(a4), 0);
  w.Reset();
  EXPECT_EQ(w.Output().size(), written);
  // Page size and text position return to the values of a new writer, 612 wide and 102, 693, and
  // the A4 settings are forgotten.
  EXPECT_EQ(w.PageSettings().mediaBox[2], 612);
  EXPECT_EQ(w.TextX(), 102);
  EXPECT_EQ(w.TextY(), 693);
  EXPECT_FALSE(w.PageOpen());
  EXPECT_EQ(w.Save(), -1);  // nothing begun
}

}  // namespace
}  // namespace ocr
