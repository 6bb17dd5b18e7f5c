// The texts of the PDF objects, the cross-reference table and the trailer,
// byte for byte, and the content-stream compressor.
#include "ocr/output/pdf_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ocr/output/pdf_compressor.h"
#include "pdf_checks.h"

namespace ocr {
namespace {

// The string is filled beforehand so that every comparison in this file also proves that Write
// replaces its contents and does not append.
std::string Text(const OPDFObject& object) {
  std::string out = "left over";
  object.Write(out);
  return out;
}

TEST(PdfObjects, NewObjectsWithTheirDefaults) {
  // Entry 0 is put in by hand for the free object. With it in place, an object's number equals its
  // index in the registry.
  ObjectRegistry registry{{0, 0}};
  OPDFObjectFactory factory(&registry);
  EXPECT_EQ(Text(*factory.CreateCatalog(1, 0)),
            "1 0 obj\n<<\n/Type /Catalog\n/PageLayout /OneColumn\n/Pages 0 0 R\n>>\nendobj\n");
  // A new information object carries a fixed date. The clock only comes in when the document
  // writer begins a document.
  auto info = factory.CreateDocInfo(2, 0);
  EXPECT_EQ(Text(*info),
            "2 0 obj\n<<\n/Author (OrvantOCR)\n/Creator (OrvantOCR)\n/Producer (Tarnwick)\n"
            "/CreationDate (D:20090804160000+02'00')\n>>\nendobj\n");
  EXPECT_EQ(Text(*factory.CreatePageTree(3, 0)), "3 0 obj\n<<\n/Type /Pages\n/Kids [ ]\n/Count 0\n>>\nendobj\n");
  auto page = factory.CreatePage(4, 3, 0);
  page->resources = 6;
  page->contents = 5;
  EXPECT_EQ(Text(*page),
            "4 0 obj\n<<\n/Type /Page\n/MediaBox [ 0 0 612 792 ]\n/Parent 3 0 R\n/Resources 6 0 R\n"
            "/Contents 5 0 R\n>>\nendobj\n");
  // Page sizes print without padding zeros and are rounded: 595.2 stays 595.2 and 841.889999
  // becomes 841.89.
  page->mediaBox[2] = 595.2;
  page->mediaBox[3] = 841.889999;
  EXPECT_NE(Text(*page).find("/MediaBox [ 0 0 595.2 841.89 ]\n"), std::string::npos);
  // The first 34 characters end with the word stream; only the dictionary is compared here. The
  // length reference is 0 until someone sets lengthObject.
  EXPECT_EQ(Text(*factory.CreatePageContent(5, 0)).substr(0, 34), "5 0 obj\n<<\n/Length 0 0 R\n>>\nstream");
  EXPECT_EQ(Text(*factory.CreateResources(6, 0)), "6 0 obj\n<<\n/ProcSet [ /PDF /Text ]\n>>\nendobj\n");
  EXPECT_EQ(Text(*factory.CreateFont(7, "/F1", 0)),
            "7 0 obj\n<<\n/Type /Font\n/Subtype /Type1\n/Name /F1\n/BaseFont /Times-Roman\n"
            "/Encoding /WinAnsiEncoding\n/FirstChar 30\n/LastChar 255\n>>\nendobj\n");
  EXPECT_EQ(Text(*factory.CreateSize(8, 1234)), "8 0 obj\n1234\nendobj\n");
  // Each number is registered once, in creation order.
  factory.CreateSize(8, 1);
  // Number 8 was created twice but has one entry, so there are 9 in all, 0 to 8.
  ASSERT_EQ(registry.size(), 9u);
  for (int n = 0; n < 9; ++n) EXPECT_EQ(registry[n].number, n);
}

TEST(PdfObjects, DictionaryEntriesAndStreams) {
  OPDFResourceObject resources(6);
  // The flags in these objects use 255 for set. ImageB stays out because only the colour flag is
  // raised.
  resources.procImageC = 255;
  resources.fonts = {{"/F1", 7}, {"/F2", 9}};
  resources.xObjects = {{"/Img1", 10}};
  EXPECT_EQ(Text(resources),
            "6 0 obj\n<<\n/ProcSet [ /PDF /Text /ImageC ]\n/Font << /F1 7 0 R /F2 9 0 R >>\n"
            "/XObject << /Img1 10 0 R >>\n>>\nendobj\n");

  OPDFFontObject font(7);
  font.resourceName = "/F1";
  font.baseFont = "/Courier";
  font.encoding = 1;
  // Codes 30 to 45 are 16 widths, exactly one row. A full row ends with a space and a line break,
  // so the closing bracket comes to stand on a line of its own.
  font.lastChar = 45;
  font.widths.assign(16, 600);
  EXPECT_EQ(Text(font),
            "7 0 obj\n<<\n/Type /Font\n/Subtype /Type1\n/Name /F1\n/BaseFont /Courier\n/Encoding /MacRomanEncoding\n"
            "/FirstChar 30\n/LastChar 45\n/Widths [ 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 600 \n"
            "]\n>>\nendobj\n");
  // 226 widths cover codes 30 to 255: 14 rows of 16 make 224, and 2 are left for the last row. An
  // unfinished row has no line break, so the bracket follows on the same line. The rows are
  // counted from the vector, since lastChar is still 45.
  font.widths.assign(226, 250);
  const std::string widths = Text(font);
  const size_t open = widths.find("/Widths [ ");
  EXPECT_EQ(std::count(widths.begin() + open, widths.end(), '\n'), 14 + 1 + 2);  // 14 full rows, last row, >>, endobj
  EXPECT_NE(widths.find("250 250 ]\n>>"), std::string::npos);
  // An encoding number without a known name drops the entry altogether.
  font.encoding = 7;
  EXPECT_EQ(Text(font).find("/Encoding"), std::string::npos);

  OPDFPageTreeObject tree(3);
  tree.kids = {4, 9, 14};
  tree.count = 2;  // only the counted kids are listed
  EXPECT_EQ(Text(tree), "3 0 obj\n<<\n/Type /Pages\n/Kids [ 4 0 R 9 0 R ]\n/Count 2\n>>\nendobj\n");

  OPDFImageObject image(10);
  image.resourceName = "/Img1";
  image.lengthObject = 11;
  image.width = 200;
  image.height = 100;
  image.colourSpace = kColourSpaceGray;
  image.filters = {kFilterDct};
  // Write puts a marker text where the stream's bytes go. For images a line break separates it
  // from endstream; for page contents, below, endstream follows directly.
  EXPECT_EQ(Text(image),
            "10 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Name /Img1\n/Length 11 0 R\n/Width 200\n/Height 100\n"
            "/BitsPerComponent 8\n/ColorSpace /DeviceGray\n/Filter [ /DCTDecode ]\n>>\nstream\n__OPDF_IMG_CONT__\n"
            "endstream\nendobj\n");

  OPDFPageContentObject content(5);
  content.lengthObject = 8;
  // Filter 99 is unknown and is skipped, while the known ones around it keep their order.
  content.filters = {kFilterFlate, 99, kFilterAscii85};
  EXPECT_EQ(Text(content),
            "5 0 obj\n<<\n/Length 8 0 R\n/Filter [ /FlateDecode /ASCII85Decode ]\n>>\nstream\n"
            "__OPDF_PAGE_CONT__endstream\nendobj\n");
}

TEST(PdfObjects, DecodeParameterRecords) {
  // The factory also works without a registry; its objects are then simply not recorded.
  OPDFObjectFactory factory(nullptr);
  // A filter without parameters of its own gives a null pointer, which callers must expect.
  EXPECT_EQ(factory.CreateDecodeParams(2), nullptr);
  OPDFPageContentObject content(5);
  content.filters = {kFilterFlate};
  content.decodeParms.emplace_back(kFilterFlate, factory.CreateDecodeParams(kFilterFlate));
  EXPECT_EQ(Text(content).find("/DecodeParms"), std::string::npos);  // the flag is not set
  content.decodeParmsFlag = -1;
  // The cast is valid because this record was created for kFilterFlate just above.
  static_cast<OPDFFlateDecodeParams&>(*content.decodeParms[0].second).predictor = 12;
  // A single record is written without array brackets. From two records on, as checked below, they
  // form an array.
  EXPECT_NE(Text(content).find("/DecodeParms << /Predictor 12 /Colors 1 /BitsPerComponent 8 /Columns 1 >> \n"),
            std::string::npos);
  // A null record is written as the word null and not left out, as PDF matches the parameters to
  // the filters by position.
  content.decodeParms.emplace_back(0, nullptr);
  content.decodeParms.emplace_back(kFilterCcittFax, factory.CreateDecodeParams(kFilterCcittFax));
  EXPECT_NE(Text(content).find("/DecodeParms [ << /Predictor 12 /Colors 1 /BitsPerComponent 8 /Columns 1 >> null "
                               "<< /K 0 /EndOfLine false /EncodedByteAlign false /Columns 1728 /Rows 0 /EndOfBlock "
                               "true /BlackIs1 false /DamagedRowsBeforeError 0 >> ]\n"),
            std::string::npos);
}

TEST(PdfObjects, CreationDates) {
  OPDFDate date;
  struct Case {
    int sign, hours, minutes;
    const char* text;
  } cases[] = {{0, 1, 0, "D:20090804160000+01'00'"},
               {2, 0, 0, "D:20090804160000Z00'00'"},
               {1, 5, 30, "D:20090804160000-05'30'"},
               {9, 3, 0, "D:2009080416000003'00'"}};
  for (const Case& c : cases) {
    // Sign 0 gives a plus, 1 a minus and 2 the letter Z. For other values, such as 9, no sign is
    // written and the hour digits follow the seconds directly. Each case sets all three zone
    // fields, as the date object is shared.
    date.zoneSign = c.sign;
    date.zoneHours = static_cast<uint16_t>(c.hours);
    date.zoneMinutes = static_cast<uint16_t>(c.minutes);
    std::string out;
    date.Format(out);
    EXPECT_EQ(out, c.text);
  }
  struct Day {
    int year, month, day, result;
  } days[] = {{2000, 2, 29, 0},  {2024, 2, 29, 0},  {1900, 2, 29, -1},
              {2023, 2, 29, -1}, {2023, 4, 31, -1}, {2023, 12, 31, 0}};
  for (const Day& d : days) {
    OPDFDate e;
    // Year and month must be set before SetDay, which checks the day against them. The 29th of
    // February passes in 2000, a multiple of 400, and in 2024, but not in 1900 or 2023.
    e.year = d.year;
    e.month = static_cast<uint16_t>(d.month);
    EXPECT_EQ(e.SetDay(static_cast<uint16_t>(d.day)), d.result) << d.year << "-" << d.month << "-" << d.day;
    // A refused day leaves the field as it was; 4 is the day of a new date.
    EXPECT_EQ(e.day, d.result == 0 ? d.day : 4);
  }
}

TEST(PdfObjects, XrefTableAndTrailer) {
  ObjectRegistry registry;
  // Made-up offsets from 115 to 915. Entry 0 is the head of the free list and comes out with
  // generation 65535 and the letter f.
  for (int n = 0; n < 10; ++n) registry.push_back({n, n == 0 ? 0 : 15 + 100 * n});
  std::string xref;
  FormatXrefTable(registry, xref);
  std::string expected = "xref\n0 10\n0000000000 65535 f \n";
  for (int n = 1; n < 10; ++n) {
    char line[32];
    std::snprintf(line, sizeof line, "%010d 00000 n \n", 15 + 100 * n);
    expected += line;
  }
  EXPECT_EQ(xref, expected);
  // Ten entries of 20 bytes each, the free one included. Readers jump into the table by
  // multiplying, so the width must not vary.
  EXPECT_EQ(xref.size(), std::string("xref\n0 10\n").size() + 10 * 20);
  std::string trailer;
  FormatTrailer(1, 2, 10, 4321, trailer);
  // The trailer text stops after the startxref number. The end-of-file marker is not part of it,
  // so the writer can hold it back when assembly fails.
  EXPECT_EQ(trailer, "trailer\n<<\n/Root 1 0 R\n/Info 2 0 R\n/Size 10\n>>\nstartxref\n4321\n");
}

TEST(PdfCompressor, EmptyInputGivesTheEmptyZlibStream) {
  // The bytes already in the vector must be replaced, not added to. Empty input is a success and
  // still gives a complete stream.
  std::vector<uint8_t> out{1, 2, 3};
  ASSERT_EQ(OCompressor::CompressBytes({}, out), 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST(PdfCompressor, ChunkBoundariesRoundTrip) {
  // The sizes lie just below, at and just above 1024, where input read in pieces could lose or
  // repeat a byte, plus longer ones that need several pieces.
  for (size_t size : {1u, 1023u, 1024u, 1025u, 2048u, 5000u}) {
    std::vector<uint8_t> in(size);
    uint32_t seed = static_cast<uint32_t>(size);
    // A small generator seeded with the size makes the same data on every run. Taking the bytes
    // modulo 7 leaves few distinct values, so there is something to compress.
    for (uint8_t& b : in) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24) % 7;
    std::vector<uint8_t> out;
    ASSERT_EQ(OCompressor::CompressBytes(in, out), 0);
    EXPECT_EQ(ocr_test::Inflate(std::string(out.begin(), out.end())), std::string(in.begin(), in.end())) << size;
  }
}

TEST(PdfCompressor, BadInputIsRefused) {
  std::istringstream in("abc");
  // The stream has readable text but is marked bad before the call. The compressor must report
  // that with -1 and write nothing to the sink, not even the start of a stream.
  in.setstate(std::ios::badbit);
  OCompressor::basic_oseqbuf sink;
  std::ostream out(&sink);
  EXPECT_EQ(OCompressor::Compress(out, in), -1);
  EXPECT_TRUE(sink.bytes().empty());
}

}  // namespace
}  // namespace ocr
