// Fonts for Windows font requests: which system font a request picks, and
// the composite font made over an installed TrueType file.
#include "content/windows_font_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/document_support.h"
#include "fonts/font.h"
#include "page_walk_helper.h"
#include "pdfl/atoms.h"
#include "pdfl/cos.h"
#include "pdfl/document.h"
#include "pdfl/font_create.h"
#include "platform/files.h"

namespace {

using engine::SystemFontCandidate;

// The struct is zeroed first and the copy stops one character short of the array, so a face name
// that is too long is cut but still ends in a null. Fields not set here, such as lfCharSet, stay
// 0.
LOGFONTA Request(const char* face, int weight, int pitchAndFamily = 0, bool italic = false) {
  LOGFONTA lf{};
  std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  lf.lfWeight = weight;
  lf.lfPitchAndFamily = static_cast<ASUns8>(pitchAndFamily);
  lf.lfItalic = italic ? 1 : 0;
  return lf;
}

// An installed font as the chooser sees it. codePages fills only the first word of the code page
// bits, and its default of 1 sets just the lowest bit, so a case that tests character sets has to
// pass more.
SystemFontCandidate Candidate(const char* face, int weight, int pitchAndFamily = 0, std::uint32_t codePages = 1) {
  SystemFontCandidate c;
  c.lf = Request(face, weight, pitchAndFamily);
  c.faceFound = true;
  c.face.code_page_range[0] = codePages;
  return c;
}

// Writes each choice as face/weight, for example "Arial/700", and keeps the order, so comparing
// two lists also checks the order of equal candidates.
std::vector<std::string> Faces(const std::vector<SystemFontCandidate>& chosen) {
  std::vector<std::string> faces;
  for (const auto& c : chosen) faces.push_back(std::string(c.lf.lfFaceName) + "/" + std::to_string(c.lf.lfWeight));
  return faces;
}

// Each row leaves one deciding difference between its candidates: weight, face name, the preferred
// face for a tie, or character set. The preferred face stands second in the roman row and first in
// the fixed-pitch row, so list position alone cannot satisfy both.
TEST(WindowsFontRequest, ClosestSystemFontWins) {
  struct Case {
    const char* what;
    LOGFONTA request;
    std::vector<SystemFontCandidate> candidates;
    std::vector<std::string> chosen;
  };
  const Case cases[] = {
      {"Helvetica bold: Arial of the same weight; 300 weight units cost 90",
       Request("Helvetica", 700),
       {Candidate("Arial", 400), Candidate("Arial", 700), Candidate("Times New Roman", 700)},
       {"Arial/700"}},
      {"a style word the weight already says is no mismatch",
       Request("Arial Bold", 700),
       {Candidate("Verdana", 700), Candidate("Arial", 700)},
       {"Arial/700"}},
      {"equal roman candidates resolve to Times New Roman",
       Request("Unknown", 400, 0x10),
       {Candidate("Georgia", 400, 0x10), Candidate("Times New Roman", 400, 0x10)},
       {"Times New Roman/400"}},
      {"equal fixed-pitch candidates resolve to Courier New",
       Request("Unknown", 400, 0x31),
       {Candidate("Courier New", 400, 0x31), Candidate("Mono", 400, 0x31)},
       {"Courier New/400"}},
      {"without the preferred face every equal stays",
       Request("Unknown", 400),
       {Candidate("Verdana", 400), Candidate("Tahoma", 400)},
       {"Verdana/400", "Tahoma/400"}},
      {"a face without the request's character set loses",
       [] {
         // Request has no character set parameter, so it is set afterwards. The exact name "Arial"
         // carries code page bits 1 only, while "Arial Cyr" carries 1 | 4 = 5 and must win
         // although its name is further from the request.
         LOGFONTA r = Request("Arial", 400);
         r.lfCharSet = 204;
         return r;
       }(),
       {Candidate("Arial", 400, 0, 1), Candidate("Arial Cyr", 400, 0, 1 | 4)},
       {"Arial Cyr/400"}},
      {"no candidates", Request("Arial", 400), {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Faces(engine::ChooseSystemFonts(c.request, c.candidates)), c.chosen) << c.what;
  }
  // The short names are replaced only as whole names here: "Helvetica Bold" comes back unchanged,
  // style word included.
  EXPECT_EQ(engine::RequestFaceName(Request("Times", 0)), "Times New Roman");
  EXPECT_EQ(engine::RequestFaceName(Request("Courier", 0)), "Courier New");
  EXPECT_EQ(engine::RequestFaceName(Request("Helvetica Bold", 0)), "Helvetica Bold");
}

// Gives each test an open one-page document to create fonts in. Members are destroyed in reverse
// order, so the document goes before the directory that holds its file, and the session goes last.
class ComposedFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdfl_test::PdfBuilder b;
    // The catalog and the page tree get their numbers before their contents exist, because the
    // page names its parent and the parent lists the page.
    const int catalog = b.Reserve();
    const int pages = b.Reserve();
    const int content = b.AddStream("<< >>", "");
    const int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) +
                           " 0 R /MediaBox [0 0 200 100] /Contents " + std::to_string(content) + " 0 R >>");
    b.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
    // A failed assertion here makes the test body be skipped, so no test runs on a document that
    // did not open.
    ASSERT_TRUE(walk_test::OpenBytes(document_, dir_, "plain.pdf", b.Build(catalog)));
  }
  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  engine::PDFDocument document_;
};

constexpr char kSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Follows the dictionaries downwards from the Type0 font to its descendant, then to the descriptor
// and the embedded file.
TEST_F(ComposedFontTest, Type0FontOverAnInstalledFile) {
  std::string file;
  ASSERT_TRUE(platform::ReadFile(kSans, file));
  PDEFont font = engine::CreateType0FontFromFile(&document_, kSans, nullptr, "LiberationSans", 0);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(PDEFontIsMultiByte(font));
  const CosObj dict = PDEFontGetCosObj(font);
  auto name = [](CosObj o, const char* key) {
    return std::string(ASAtomGetString(CosNameValue(CosDictGetKeyString(o, key))));
  };
  EXPECT_EQ(name(dict, "Subtype"), "Type0");
  EXPECT_EQ(name(dict, "Encoding"), "Identity-H");
  EXPECT_EQ(name(dict, "BaseFont"), "LiberationSans");
  const CosObj descendant = CosArrayGet(CosDictGetKeyString(dict, "DescendantFonts"), 0);
  EXPECT_EQ(name(descendant, "Subtype"), "CIDFontType2");
  // With Identity-H and this map a two-byte code is the glyph index itself, so code 0003 shows
  // glyph 3. The width check below counts on that.
  EXPECT_EQ(name(descendant, "CIDToGIDMap"), "Identity");
  const CosObj descriptor = CosDictGetKeyString(descendant, "FontDescriptor");
  // The whole file is embedded byte for byte, not a subset.
  EXPECT_EQ(engine::ReadCosStreamBytes(CosDictGetKeyString(descriptor, "FontFile2")), file);
  // The box and the vertical metrics are the file's, in thousandths of the em.
  const CosObj box = CosDictGetKeyString(descriptor, "FontBBox");
  // The box is left, bottom, right, top, so index 1 is the bottom and index 3 the top. The length
  // is asserted because the next checks read those entries.
  ASSERT_EQ(CosArrayLength(box), 4);
  EXPECT_LT(CosIntegerValue(CosArrayGet(box, 1)), -150);
  EXPECT_GT(CosIntegerValue(CosArrayGet(box, 3)), 800);
  EXPECT_GE(CosIntegerValue(CosDictGetKeyString(descriptor, "Ascent")), CosIntegerValue(CosArrayGet(box, 3)));
  EXPECT_GT(CosIntegerValue(CosDictGetKeyString(descriptor, "CapHeight")), 600);
  // Glyph 3 of the file is the space, 278 thousandths wide in Arial's metrics.
  const CosObj widths = CosArrayGet(CosDictGetKeyString(descendant, "W"), 1);
  EXPECT_EQ(CosIntegerValue(CosArrayGet(widths, 3)), 278);
  PDERelease(font);

  // Files that are no TrueType program give no font.
  EXPECT_EQ(engine::CreateType0FontFromFile(&document_, "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                                            nullptr, "Nimbus", 0),
            nullptr);
  // Unreadable contents and a missing path must both end in a null font, not in a half-built one.
  const std::string junk = dir_.Write("junk.ttf", "not a font");
  EXPECT_EQ(engine::CreateType0FontFromFile(&document_, junk.c_str(), nullptr, "Junk", 0), nullptr);
  EXPECT_EQ(engine::CreateType0FontFromFile(&document_, "/no/such/file.ttf", nullptr, "None", 0), nullptr);
}

// Goes the whole way from a request to a document font: Helvetica has to arrive as Arial, and
// weight 400 must not give a bold face.
TEST_F(ComposedFontTest, RequestGivesTheDocumentAFont) {
  const LOGFONTA request = Request("Helvetica", 400);
  engine::PDFFont* font = engine::GetFontForLogFont(&document_, &request);
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->HasBaseFontName("Arial")) << font->GetName();
  EXPECT_FALSE(font->IsBold());
}

}  // namespace
