/*
 * Checks how image elements report their attributes, sample data, colour tables and masks, and
 * which errors broken images raise. Each case goes through Image, which writes a small PDF, opens
 * it and returns the page's single element. Data then asks for the length and fetches that many
 * bytes. The fixture holds one document at a time, so asking for a new image closes the previous
 * one.
 */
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

using pdfl_test::SinglePagePdf;
using pdfl_test::Stream;

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(PDFLInit(nullptr), 0); }
  void TearDown() override {
    // The page and document have to be closed while the session is still open.
    Close();
    PDFLTerm();
  }
  // Releases the content, then the page, then the document. Resetting both handles lets it run
  // repeatedly: Image calls it before each build, the first time with nothing open, and TearDown
  // calls it again.
  void Close() {
    if (page_) {
      PDPageReleasePDEContent(page_, 0);
      PDPageRelease(page_);
    }
    PDDocClose(doc_);
    page_ = nullptr;
    doc_ = nullptr;
  }
  // The first element of a page that draws one image: an inline one when
  // dict is empty, else the XObject with that dictionary and data.
  PDEImage Image(const std::string& content, const std::string& dict = "", const std::string& data = "",
                 std::vector<pdfl_test::PdfObject> more = {}) {
    // Ends the previous document, so an image returned earlier must not be used after this point.
    Close();
    std::vector<pdfl_test::PdfObject> extra;
    // The image must come first because /Im refers to object 5; objects in more are then numbered
    // from 6.
    if (!dict.empty()) extra.push_back(Stream(dict, data));
    extra.insert(extra.end(), more.begin(), more.end());
    const std::string path =
        dir_.Write("image.pdf", SinglePagePdf(content, "<< /XObject << /Im 5 0 R >> >>", extra));
    ASPathName name = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), path.c_str(), nullptr);
    doc_ = PDDocOpenEx(name, nullptr, nullptr, nullptr, true);
    ASFileSysReleasePathName(nullptr, name);
    page_ = PDDocAcquirePage(doc_, 0);
    // The content stays acquired after the return, because the returned element belongs to it;
    // Close releases it.
    PDEContent content_ = PDPageAcquirePDEContent(page_, 0);
    EXPECT_EQ(PDEContentGetNumElems(content_), 1);
    PDEElement e = PDEContentGetElem(content_, 0);
    EXPECT_EQ(PDEObjectGetType(e), kPDEImage);
    return (PDEImage)e;
  }
  // The buffer is filled with 0x55 beforehand, so a byte the library leaves unwritten cannot pass
  // for an expected zero.
  static std::string Data(PDEImage image) {
    std::string out(static_cast<std::size_t>(PDEImageGetDataLen(image)), '\x55');
    PDEImageGetData(image, 0, reinterpret_cast<ASUns8*>(out.data()), static_cast<ASInt32>(out.size()));
    return out;
  }

  pdfl_test::TempDir dir_;
  PDDoc doc_ = nullptr;
  PDPage page_ = nullptr;
};

TEST_F(ImageTest, InlineImageAbbreviationsAreExpanded) {
  PDEImage image = Image("q 10 0 0 20 5 5 cm BI /W 2 /H 2 /CS /G /BPC 8 /F /AHx /D [1 0] ID 00ff8040> EI Q");
  PDEImageAttrs attrs;
  PDEImageGetAttrs(image, &attrs, sizeof attrs);
  EXPECT_EQ(attrs.width, 2);
  EXPECT_EQ(attrs.height, 2);
  EXPECT_TRUE(attrs.flags & kPDEImageInline);
  EXPECT_TRUE(attrs.flags & kPDEImageHaveDecode);
  // /D [1 0] shows up only in the attributes: the samples below come back as stored, not inverted.
  EXPECT_EQ(attrs.decode[0], fixedOne);
  EXPECT_STREQ(ASAtomGetString(PDEColorSpaceGetName(PDEImageGetColorSpace(image))), "DeviceGray");
  // The explicit length is needed because the first sample is a zero byte.
  EXPECT_EQ(Data(image), std::string("\x00\xff\x80\x40", 4));
  ASFixedMatrix m;
  PDEElementGetMatrix((PDEElement)image, &m);
  // The cm operator scales by 10 across and 20 up, and the element's matrix carries that scale.
  EXPECT_EQ(m.d, 20 * fixedOne);
}

TEST_F(ImageTest, DataIsSizedFromTheAttributesWhateverTheStreamHolds) {
  // The expected length is the row size rounded up to whole bytes, times the height. Nine 1-bit
  // pixels need 2 bytes, so two rows take 4; two RGB pixels of 8 bits take 6; one 16-bit index
  // takes 2, and with an empty stream both are zero.
  struct Case {
    const char* name;
    std::string dict, data, expected;
  } cases[] = {
      {"short stream: missing rows are zero", "/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
       "abcdef", std::string("abcdef\0\0", 8)},
      {"long stream is cut", "/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8", "abcdefXYZ",
       "abcdef"},
      {"1-bit rows round up to bytes", "/Width 9 /Height 2 /ImageMask true", std::string("\xff\x80\x01", 3),
       std::string("\xff\x80\x01\x00", 4)},
      {"16-bit indexed", "/Width 1 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <000000ffffff>] /BitsPerComponent 16",
       "", std::string("\0\0", 2)},
  };
  for (const Case& c : cases) {
    PDEImage image = Image("/Im Do", "<< /Type /XObject /Subtype /Image " + c.dict + " >>", c.data);
    EXPECT_EQ(Data(image), c.expected) << c.name;
  }
  PDEImage image = Image("/Im Do", "<< /Type /XObject /Subtype /Image /Width 3 /Height 1 /ColorSpace /DeviceRGB "
                                   "/BitsPerComponent 8 >>", "123456789");
  // Nine bytes are available and the buffer has twelve, but the call is told 5, so the remaining
  // seven marks must survive.
  std::string guarded(12, '#');
  EXPECT_EQ(PDEImageGetData(image, 0, reinterpret_cast<ASUns8*>(guarded.data()), 5), 5);
  EXPECT_EQ(guarded, "12345#######");  // never past the size given
}

TEST_F(ImageTest, BrokenOrHugeImagesRaise) {
  // The first case has 200 million pixels. In the second, width times height alone is about 4.6 x
  // 10^18, so the size has to be checked in arithmetic wider than 32 bits.
  struct Case {
    const char* name;
    std::string dict;
    ASInt32 code;
  } cases[] = {
      {"beyond the pixel cap", "/Width 20000 /Height 10000 /ColorSpace /DeviceGray /BitsPerComponent 8",
       pdErrImageTooLarge},
      {"overflowing 32 bits", "/Width 2147483647 /Height 2147483647 /ColorSpace /DeviceRGB /BitsPerComponent 16",
       pdErrImageTooLarge},
      {"no width", "/Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", pdErrBadImage},
      {"odd depth", "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 3", pdErrBadImage},
      {"unknown filter", "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /NoSuchDecode",
       pdErrBadImage},
  };
  for (const Case& c : cases) {
    // Building the element has to succeed even for these dictionaries; the error is expected only
    // when the length is asked for.
    PDEImage image = Image("/Im Do", "<< /Type /XObject /Subtype /Image " + c.dict + " >>", "xx");
    try {
      PDEImageGetDataLen(image);
      // Reached only when nothing was raised.
      ADD_FAILURE() << c.name;
    } catch (const PdflError& e) {
      EXPECT_EQ(e.code(), c.code) << c.name;
    }
  }
}

// The length comes from the attributes without decoding: damaged data is
// found when the samples are asked for. General filters in front of a
// specialised one are undone first.
TEST_F(ImageTest, LengthWithoutDecodingAndFiltersInFrontOfFax) {
  PDEImage damaged = Image("/Im Do", "<< /Type /XObject /Subtype /Image /Width 30 /Height 20 /ColorSpace /DeviceRGB "
                                     "/BitsPerComponent 8 /Filter /FlateDecode >>", "not Flate at all");
  // 30 pixels x 3 bytes x 20 rows = 1800, although the stream holds just 16 bytes.
  EXPECT_EQ(PDEImageGetDataLen(damaged), 30 * 3 * 20);
  ASUns8 buffer[8];
  try {
    PDEImageGetData(damaged, 0, buffer, sizeof buffer);
    ADD_FAILURE() << "damaged data decoded";
  } catch (const PdflError& e) {
    EXPECT_EQ(e.code(), pdErrBadImage);
  }
  // Two blank rows of 16 in G4 (one bit each, then the end of block), as hex.
  PDEImage fax = Image("/Im Do", "<< /Type /XObject /Subtype /Image /Width 16 /Height 2 /ImageMask true "
                                 "/Filter [/ASCIIHexDecode /CCITTFaxDecode] /DecodeParms [null << /K -1 /Columns 16 >>] >>",
                       "c0 04 00 40>");
  // Two rows of 16 one-bit pixels make 4 bytes. By default a 1 bit is white in fax data, so blank
  // rows are 0xff.
  EXPECT_EQ(Data(fax), std::string(4, '\xff'));
}

TEST_F(ImageTest, MasksAndColourTables) {
  // The soft mask is object 6, the first one passed in more. The colour table has two entries,
  // ff0000 and 00ff00, and the single sample selects the second.
  PDEImage image = Image("/Im Do",
                         "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                         "/ColorSpace [/Indexed /DeviceRGB 1 <ff000000ff00>] /Mask [0 0] /SMask 6 0 R >>",
                         "\x01",
                         {Stream("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8 >>",
                                 "\x80")});
  PDEImageAttrs attrs;
  PDEImageGetAttrs(image, &attrs, sizeof attrs);
  // A /Mask given as an array is a range of colours to leave out, not a separate mask image.
  EXPECT_TRUE(attrs.flags & kPDEImageMaskedByColor);
  EXPECT_TRUE(attrs.flags & kPDEImageIsIndexed);
  PDEColorSpace space = PDEImageGetColorSpace(image);
  // The highest index is 1, which means two entries and therefore 2 x 3 = 6 bytes of table.
  EXPECT_EQ(PDEColorSpaceGetHiVal(space), 1);
  ASUns8 table[8] = {};
  EXPECT_EQ(PDEColorSpaceGetCTable(space, table, sizeof table), 6);
  // Byte 4 is the green component of entry 1.
  EXPECT_EQ(table[4], 0xff);
  EXPECT_EQ(table[6], 0);  // past the table: untouched zero
  PDEImage sMask = nullptr;
  EXPECT_TRUE(PDEImageHasSMask(image, &sMask));
  EXPECT_NE(sMask, nullptr);
}

}  // namespace
