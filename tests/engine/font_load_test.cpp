// PDF fonts loaded from font dictionaries built in memory, with the
// installed faces taken from a private folder of the free stand-in fonts.
#include <gtest/gtest.h>
#include <unistd.h>
#include <qpdf/QPDF.hh>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cos_bridge.h"
#include "fonts/collection_text_font.h"
#include "fonts/font.h"
#include "fonts/font_collection.h"
#include "fonts/font_file_collection.h"
#include "fonts/windows_fonts.h"
#include "gdi/font_enumerator.h"

namespace {

using engine::PDFFont;

// The folder of links and the list of installed faces are built once for the suite, while each
// test gets its own empty document and file collection. A test writes a font dictionary as PDF
// text, Dict or Stream turns it into an object of pdf_, and Load makes a PDFFont that uses files_.
// Fonts therefore have to be gone before the fixture is, which holds for those kept in a test's
// local variables.
class FontLoadTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X characters in place, so
    // folder_ holds the real path only after the next line.
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/pdf-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
    const std::string lib = "/usr/share/fonts/truetype/liberation2/";
    for (const char* file : {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
                             "LiberationSans-BoldItalic.ttf", "LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf",
                             "LiberationMono-Regular.ttf"}) {
      ASSERT_EQ(access((lib + file).c_str(), R_OK), 0) << "font package file missing: " << file;
      // Recorded before the link is made, so TearDownTestSuite also covers a link whose creation
      // failed; unlink on a missing path does no harm.
      links_.push_back(folder_ + "/" + file);
      ASSERT_EQ(symlink((lib + file).c_str(), links_.back().c_str()), 0);
    }
    // The variable has to be set and the old list emptied before the enumeration. Otherwise the
    // faces found would depend on the machine, or on what ran earlier in the same process, and the
    // exact widths and names expected below would not hold.
    setenv(gdi::kFontsFolderVariable, folder_.c_str(), 1);
    gdi::InstalledFonts().Clear();
    engine::EnumerateWindowsFonts();
  }
  // The links go before the folder, since rmdir removes only an empty directory. Unlinking a
  // symbolic link leaves the installed font file itself alone.
  static void TearDownTestSuite() {
    gdi::InstalledFonts().Clear();
    for (const std::string& link : links_) unlink(link.c_str());
    rmdir(folder_.c_str());
  }

  void SetUp() override { pdf_.emptyPDF(); }

  // An indirect dictionary gets an object number in pdf_, a direct one has none. PDFFontCollection
  // tells fonts apart differently in the two cases, so the collection tests pass false to get a
  // direct one.
  CosObj Dict(const std::string& text, bool indirect = true) {
    QPDFObjectHandle h = QPDFObjectHandle::parse(&pdf_, text);
    return pdfl_test::ToCosObj(indirect ? pdf_.makeIndirectObject(h) : h);
  }
  QPDFObjectHandle Stream(const std::string& data) {
    return pdf_.makeIndirectObject(QPDFObjectHandle::newStream(&pdf_, data));
  }
  // The file collection is set before Load, so that it is there when the dictionary is read. A
  // dictionary that Load refuses comes back as a null pointer and the half-built font is dropped.
  std::unique_ptr<PDFFont> Load(CosObj dict) {
    auto font = std::make_unique<PDFFont>(nullptr);
    font->SetFileCollection(&files_);
    if (!font->Load(dict)) return nullptr;
    return font;
  }
  // GetUnicodeForCode takes a place for its unmapped flag, so a dummy stands in when the test does
  // not ask for it.
  static std::u16string Text(const PDFFont& font, int code, bool* unmapped = nullptr) {
    bool dummy = false;
    return font.GetUnicodeForCode(code, unmapped ? unmapped : &dummy);
  }

  static std::string folder_;
  static std::vector<std::string> links_;
  QPDF pdf_;
  // Declared after pdf_ and so destroyed before it, while the document whose streams it was given
  // still exists.
  engine::PDFFontFileCollection files_;
};

std::string FontLoadTest::folder_;
std::vector<std::string> FontLoadTest::links_;

TEST_F(FontLoadTest, StandardFontWithoutWidthsOrDescriptor) {
  auto font = Load(Dict("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->GetName(), "Helvetica");
  char family[128];
  font->CopyFamilyName(family);
  EXPECT_STREQ(family, "Arial");  // the installed face found through the substitutes
  EXPECT_EQ(font->encoding_kind(), engine::kEncodingPDFDoc);
  EXPECT_EQ(Text(*font, 'A'), u"A");
  EXPECT_EQ(Text(*font, 0x80), u"\u2022");  // PDFDocEncoding's bullet
  EXPECT_EQ(font->widths()['A'], 667);      // the standard metrics
  EXPECT_EQ(font->weight(), 400);
  EXPECT_EQ(font->width_class(), 5);
  EXPECT_EQ(font->GetFamilyClass(), 2);
  EXPECT_FALSE(font->IsBold());
  EXPECT_TRUE(font->face_found(PDFFont::kBold));
  EXPECT_EQ(font->face(PDFFont::kBold).postscript_name, "Arial-BoldMT");
  // Measuring goes through the installed faces.
  EXPECT_NEAR(font->MeasureText(u"AA", false, false), 1.334, 1e-9);
  // Two A's of 667 thousandths of an em make the 1.334 above. A sum over 1.4 shows that the first
  // flag selects a wider face.
  EXPECT_GT(font->MeasureText(u"AA", true, false), 1.4);
  EXPECT_EQ(font->GetFaceSpaceWidth(), 278);
  std::uint8_t signature[24], panose[10];
  EXPECT_TRUE(font->GetFontSignature(signature));
  // A font signature is four 32-bit words of Unicode ranges followed by two of code pages, so byte
  // 16 is the first code page byte and its lowest bit stands for 1252.
  EXPECT_EQ(signature[16] & 1, 1);  // code page 1252
  font->GetPanose(panose);
  EXPECT_EQ(panose[0], 2);  // the installed face's: Latin text
  double ascent = 0, descent = 0, leading = 0;
  EXPECT_TRUE(font->GetFaceLineMetrics(&ascent, &descent, &leading));
  EXPECT_GT(ascent, 0.8);
  EXPECT_LT(descent, -0.1);
}

// The style word after the comma sets the weight and leaves the family name, while GetName keeps
// the whole name.
TEST_F(FontLoadTest, WinAnsiTrueTypeWithStyleInItsName) {
  auto font = Load(
      Dict("<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /Encoding /WinAnsiEncoding"
           " /FirstChar 65 /LastChar 67 /Widths [722 722 722]"
           " /FontDescriptor << /Type /FontDescriptor /FontName /Arial,Bold /Flags 32 /FontBBox [-628 -376 2000 1010]"
           " /Ascent 905 /Descent -212 /CapHeight 716 /ItalicAngle 0 /StemV 80 >> >>"));
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->GetName(), "Arial,Bold");
  EXPECT_EQ(font->family_name(), "Arial");
  EXPECT_EQ(font->weight(), 700);
  EXPECT_TRUE(font->IsBold());
  EXPECT_EQ(Text(*font, 0x80), u"\u20AC");
  EXPECT_EQ(Text(*font, 0x92), u"\u2019");
  // The width table is indexed by character code, not by position in /Widths: with /FirstChar 65,
  // code 66 takes the second entry and code 64 has none.
  EXPECT_EQ(font->widths()[64], 0);  // below FirstChar
  EXPECT_EQ(font->widths()[66], 722);
  // With false the descriptor's own /Ascent answers. With true the answer comes from the font box:
  // -376 is the lower edge of /FontBBox, where /Descent says -212.
  EXPECT_EQ(font->GetAscent(false), 905);
  EXPECT_EQ(font->GetDescent(true), -376);
}

// The names in /Differences take consecutive codes from 65, so uni00E9 is 65, afii10017 is 66, g42
// is 67, f_f_i is 68, the lower-case uni00e9 is 69 and T_h is 70. Each stands for another way of
// naming a glyph, and two of them give no text.
TEST_F(FontLoadTest, DifferencesWithNamingConventions) {
  auto font =
      Load(Dict("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Minion-Regular"
                " /Encoding << /BaseEncoding /WinAnsiEncoding"
                " /Differences [65 /uni00E9 /afii10017 /g42 /f_f_i /uni00e9 /T_h] >> >>"));
  ASSERT_NE(font, nullptr);
  EXPECT_STREQ(font->GetName(), "Minion-Regular");
  bool unmapped = false;
  EXPECT_EQ(Text(*font, 65), u"\u00E9");
  EXPECT_EQ(Text(*font, 66), u"\u0410");
  EXPECT_EQ(Text(*font, 67, &unmapped), u"");
  EXPECT_TRUE(unmapped);
  bool small_caps = false;
  // Compared after normalization, so this fixes the letters the ligature is spelled with and not
  // the form in which the code table holds them.
  EXPECT_EQ(font->NormalizeUnicodeText(Text(*font, 68), &small_caps), u"ffi");
  // Hexadecimal digits after "uni" count only as capitals: the same value written uni00E9 was
  // accepted for code 65.
  EXPECT_EQ(Text(*font, 69), u"");
  // The flag is still true from code 67, so finding it false afterwards shows that a mapped code
  // clears it and does not merely leave it alone.
  EXPECT_EQ(Text(*font, 70, &unmapped), u"Th");
  EXPECT_FALSE(unmapped);
  EXPECT_EQ(Text(*font, 'z'), u"z");  // WinAnsi where the Differences say nothing
}

TEST_F(FontLoadTest, LowerCasedCapitalsAreRestored) {
  // Builds "65 /a /b ... /z", which puts the lower-case names on codes 65 to 90, where ASCII has
  // the capitals. The expected text follows the codes: 65 is named a but reads as A.
  std::string differences = "65";
  for (char c = 'a'; c <= 'z'; ++c) differences += std::string(" /") + c;
  auto font =
      Load(Dict("<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FontDescriptor << /Flags 32 /FontFile "
                "<< >> >> /Encoding << /Differences [" +
                differences + "] >> >>"));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(Text(*font, 'A'), u"A");
  EXPECT_EQ(Text(*font, 'Z'), u"Z");
}

TEST_F(FontLoadTest, IdentityHWithToUnicode) {
  QPDFObjectHandle to_unicode = Stream(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "3 beginbfchar <0003> <0041> <0004> <00660069> <0005> <00E9> endbfchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n");
  // Flags 96 is 64 for italic plus 32 for nonsymbolic, and the name and the slant of -11 degrees
  // also say italic, so IsItalic has several sources that agree.
  QPDFObjectHandle font = QPDFObjectHandle::parse(
      &pdf_,
      "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Calibri-Italic /Encoding /Identity-H"
      " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Calibri-Italic"
      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500"
      " /FontDescriptor << /Type /FontDescriptor /FontName /ABCDEF+Calibri-Italic /Flags 96 /ItalicAngle -11"
      " /FontBBox [0 -250 1000 750] /Ascent 750 /Descent -250 /CapHeight 644 /StemV 80 >> >>] >>");
  font.replaceKey("/ToUnicode", to_unicode);
  auto loaded = Load(pdfl_test::ToCosObj(pdf_.makeIndirectObject(font)));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsMultiByte());
  EXPECT_TRUE(loaded->IsComposite());
  EXPECT_TRUE(loaded->IsIdentityH());
  // Two-byte codes run from 0 to 65535, so the table has a slot for each. A code past its end,
  // such as 70000, gives empty text.
  EXPECT_EQ(loaded->code_table().size(), 65536u);
  EXPECT_EQ(Text(*loaded, 3), u"A");
  // The character map gives two UTF-16 units, 0066 and 0069, and the font answers with the single
  // fi ligature character.
  EXPECT_EQ(Text(*loaded, 4), u"\uFB01");
  EXPECT_EQ(Text(*loaded, 5), u"\u00E9");
  EXPECT_EQ(Text(*loaded, 70000), u"");
  EXPECT_TRUE(loaded->IsItalic());
  EXPECT_FALSE(loaded->needs_glyph_identification());
}

TEST_F(FontLoadTest, PredefinedCjkCMapFallsBackOnThePdfsOwnDecoding) {
  auto font =
      Load(Dict("<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPro-Regular /Encoding /UniJIS-UCS2-H"
                " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPro-Regular"
                " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 4 >> >>] >>"));
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->IsMultiByte());
  EXPECT_EQ(Text(*font, 0x3042), u"");  // the table knows nothing without a program
  // In UniJIS-UCS2-H the codes are themselves UCS-2 values, so 0x3042 has to come back as U+3042.
  EXPECT_EQ(font->TranslateCode(0x3042, 2), u"\u3042");
}

TEST_F(FontLoadTest, SymbolAndWingdings) {
  auto symbol = Load(Dict("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"));
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol->encoding_kind(), engine::kEncodingSymbol);
  EXPECT_EQ(Text(*symbol, 0x61), u"\u03B1");
  EXPECT_EQ(Text(*symbol, 160), u"\u20AC");
  EXPECT_EQ(Text(*symbol, 20), u" ");  // codes without a name are spaces
  EXPECT_EQ(symbol->GetFamilyClass(), 6);

  auto wingdings =
      Load(Dict("<< /Type /Font /Subtype /TrueType /BaseFont /Wingdings-Regular /Encoding /WinAnsiEncoding >>"));
  ASSERT_NE(wingdings, nullptr);
  // The family outranks the /WinAnsiEncoding in the dictionary: each code checked moves to the
  // private use area at 0xF000 plus the code, so 32 gives U+F020 and not a space.
  EXPECT_EQ(Text(*wingdings, 32), u"\uF020");
  EXPECT_EQ(Text(*wingdings, 255), u"\uF0FF");
}

TEST_F(FontLoadTest, ToUnicodeOfPrivateUseOnlyIsRejected) {
  // Codes 0x41 to 0x5A all map to U+F041 and up, which are private use values. Were the map
  // accepted, B, code 0x42, would read as U+F042.
  QPDFObjectHandle to_unicode = Stream(
      "begincmap 1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 beginbfrange <41> <5A> <F041> endbfrange endcmap\n");
  QPDFObjectHandle font =
      QPDFObjectHandle::parse(&pdf_, "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /Encoding /WinAnsiEncoding >>");
  font.replaceKey("/ToUnicode", to_unicode);
  auto loaded = Load(pdfl_test::ToCosObj(pdf_.makeIndirectObject(font)));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->needs_glyph_identification());
  EXPECT_EQ(Text(*loaded, 'B'), u"B");  // the encoding stands
}

TEST_F(FontLoadTest, NamesAndTypeThreeWidths) {
  auto tt = Load(Dict("<< /Type /Font /Subtype /TrueType /BaseFont /TT1234o00 >>"));
  ASSERT_NE(tt, nullptr);
  // Here the name alone marks the font as one whose glyphs need identifying, since the dictionary
  // has neither an encoding nor a /ToUnicode map.
  EXPECT_TRUE(tt->needs_glyph_identification());

  auto type3 = Load(Dict(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0]"
      " /CharProcs << >> /Encoding << /Differences [40 /a /b] >> /FirstChar 40 /LastChar 41 /Widths [500 600] >>"));
  ASSERT_NE(type3, nullptr);
  EXPECT_TRUE(type3->IsType3());
  EXPECT_EQ(type3->widths()[39], 0);
  EXPECT_EQ(type3->widths()[40], 500);
  std::int32_t matrix[6];
  type3->GetFontMatrix(matrix);
  // 0.001 times 65536 is 65.536, and the fraction is cut off, not rounded up to 66.
  EXPECT_EQ(matrix[0], 65);  // 0.001 in 16.16

  // An object that is not a dictionary makes Load fail, which the fixture's helper reports as
  // null.
  EXPECT_EQ(Load(pdfl_test::ToCosObj(QPDFObjectHandle::newInteger(3))), nullptr);
}

TEST_F(FontLoadTest, VotesAnswerBeforeTheTable) {
  auto font = Load(Dict("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
  ASSERT_NE(font, nullptr);
  // AddVote returns the character in the lead after the vote. B leads with one vote, C draws level
  // at one each without replacing it, and the second vote for C takes the lead.
  EXPECT_EQ(font->AddVote('A', 'B'), 'B');
  EXPECT_EQ(font->AddVote('A', 'C'), 'B');  // a tie keeps the first
  EXPECT_EQ(font->AddVote('A', 'C'), 'C');
  // Three votes were cast but total is 1, so it must not be read as the number of votes.
  EXPECT_EQ(font->CountVote('A')->total, 1);
  EXPECT_EQ(Text(*font, 'A'), u"C");
  // A code without votes still yields a record and not null, so its chosen value can be read
  // directly; kCodeNoOverride leaves the answer to the code table.
  EXPECT_EQ(font->CountVote(300)->chosen, engine::kCodeNoOverride);  // an empty record
  EXPECT_EQ(Text(*font, 300), u"");
  EXPECT_EQ(Text(*font, 'B'), u"B");
}

TEST_F(FontLoadTest, CollectionSharesFontsAndForgetsFailures) {
  engine::PDFFontCollection fonts;
  fonts.SetFileCollection(&files_);
  const engine::GlyphPlugin* plugins = nullptr;  // no OCR plug-in
  CosObj indirect = Dict("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  PDFFont* first = fonts.GetFont(indirect, plugins);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(fonts.GetFont(indirect, plugins), first);
  EXPECT_EQ(first->GetObjectId(), pdfl_test::HandleOf(indirect).getObjectID());

  CosObj direct1 = Dict("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", false);
  CosObj direct2 = Dict("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>", false);
  // Direct dictionaries are matched by base font name alone, so the second gets the first one's
  // font although its /Encoding differs.
  EXPECT_EQ(fonts.GetFont(direct1, plugins), fonts.GetFont(direct2, plugins));
  EXPECT_EQ(fonts.GetCount(), 2);

  // A failed load returns null and leaves no entry behind, so the count stays at 2.
  EXPECT_EQ(fonts.GetFont(pdfl_test::ToCosObj(QPDFObjectHandle::newNull()), plugins), nullptr);
  EXPECT_EQ(fonts.GetCount(), 2);

  const std::string long_name(200, 'F');
  fonts.AddNamed(long_name.c_str(), indirect, plugins);
  fonts.AddNamed("F1", direct1, plugins);
  // AddNamed keeps only the first 127 characters of a name, but FindNamed does not shorten what it
  // is given, so the full 200 characters find nothing.
  EXPECT_EQ(fonts.FindNamed(long_name.substr(0, 127).c_str()), first);
  EXPECT_EQ(fonts.FindNamed(long_name.c_str()), nullptr);
  EXPECT_NE(fonts.FindNamed("F1"), nullptr);
  // Only the resource names go. The two fonts stay loaded until Clear, and after that even index 0
  // is answered with null.
  fonts.ClearNamed();
  EXPECT_EQ(fonts.FindNamed("F1"), nullptr);
  EXPECT_EQ(fonts.GetCount(), 2);
  fonts.Clear();
  EXPECT_EQ(fonts.GetCount(), 0);
  EXPECT_EQ(fonts.GetFontAt(0), nullptr);
}

// Between pages an indirect dictionary keeps its loaded font; a direct one
// (known only by its base font name) and the page's resource names go.
TEST_F(FontLoadTest, PageClearKeepsFontsOfIndirectDictionariesOnly) {
  engine::PDFFontCollection fonts;
  fonts.SetFileCollection(&files_);
  const engine::GlyphPlugin* plugins = nullptr;  // no OCR plug-in
  CosObj indirect = Dict("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  CosObj direct = Dict("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>", false);
  // AddNamed loads the font itself if it is not there yet, so both names can be found without an
  // earlier GetFont.
  fonts.AddNamed("F1", indirect, plugins);
  fonts.AddNamed("F2", direct, plugins);
  PDFFont* kept = fonts.FindNamed("F1");
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(fonts.FindNamed("F2"), nullptr);

  fonts.ClearPage();
  EXPECT_EQ(fonts.FindNamed("F1"), nullptr);
  EXPECT_EQ(fonts.GetCount(), 1);
  // FindFont only looks and never loads, which is how the test can tell a kept font from one
  // loaded again.
  EXPECT_EQ(fonts.FindFont(indirect), kept);
  EXPECT_EQ(fonts.FindFont(direct), nullptr);
  EXPECT_EQ(fonts.GetFont(indirect, plugins), kept);

  // Has the same base font name as the dropped font but another subtype. The count going back from
  // 1 to 2 shows that a new font was loaded for it.
  CosObj nextDirect = Dict("<< /Type /Font /Subtype /TrueType /BaseFont /Times-Roman >>", false);
  PDFFont* reloaded = fonts.GetFont(nextDirect, plugins);
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(reloaded->raw_name(), "Times-Roman");
  EXPECT_EQ(fonts.GetCount(), 2);
}

// The document's source keeps the font but not the page's size samples.
TEST_F(FontLoadTest, SourcePageClearStartsSamplesAfresh) {
  engine::CollectionTextFontSource source{engine::GlyphPlugin()};
  CosObj dict = Dict("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  engine::TextFont* font = source.GetFont(dict);
  ASSERT_NE(font, nullptr);
  font->AddSample(12);
  double mean = 0;
  ASSERT_TRUE(font->GetMeanSample(&mean));

  source.ClearPage();
  // The font is asked for again instead of using the pointer from before ClearPage, which need not
  // be valid any more. The dictionary is indirect, so the collection still counts one font.
  engine::TextFont* next = source.GetFont(dict);
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(next->GetMeanSample(&mean));
  EXPECT_EQ(source.GetFontCollection().GetCount(), 1);
  source.Clear();
  EXPECT_EQ(source.GetFontCollection().GetCount(), 0);
}

TEST_F(FontLoadTest, FileCollectionReadsAnInstalledFaceOnce) {
  const std::string path = folder_ + "/LiberationSans-Regular.ttf";
  engine::FontProgram* face = files_.LoadFile(path.c_str(), 0);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(files_.LoadFile(path.c_str(), 0), face);
  // A missing file gives null and is not counted, so the collection holds just the one face.
  EXPECT_EQ(files_.LoadFile((folder_ + "/missing.ttf").c_str(), 0), nullptr);
  EXPECT_EQ(files_.GetCount(), 1);
  EXPECT_EQ(face->AdvanceForUnicode(u'A', nullptr), 667);
}

TEST_F(FontLoadTest, FileCollectionSharesIdenticalEmbeddedPrograms) {
  int reads = 0;
  // The reader holds the local counter by reference, so files_ may call it only while this test
  // body is running.
  files_.SetEmbeddedProgramReader([&reads](const std::string& bytes, int, bool, int, const char*,
                                           const engine::GlyphPlugin*) -> std::unique_ptr<engine::FontProgram> {
    ++reads;
    if (bytes == "broken") return nullptr;
    return std::make_unique<engine::FontProgram>();
  });
  QPDFObjectHandle a = Stream("program bytes"), b = Stream("program bytes"), c = Stream("other bytes");
  engine::FontProgram* first = files_.LoadStream(pdfl_test::ToCosObj(a), -1, false, 7, "A", nullptr);
  ASSERT_NE(first, nullptr);
  // The second stream is a separate object with equal bytes, so only a comparison of contents can
  // find the first program. Two reads cover the four calls up to the check, one for each distinct
  // content.
  EXPECT_EQ(files_.LoadStream(pdfl_test::ToCosObj(b), -1, false, 7, "B", nullptr), first);  // same content
  EXPECT_EQ(files_.LoadStream(pdfl_test::ToCosObj(b), -1, false, 7, "B", nullptr), first);  // now by identity
  EXPECT_NE(files_.LoadStream(pdfl_test::ToCosObj(c), -1, false, 7, "C", nullptr), first);
  EXPECT_EQ(reads, 2);
  QPDFObjectHandle broken = Stream("broken");
  EXPECT_EQ(files_.LoadStream(pdfl_test::ToCosObj(broken), -1, false, 7, "D", nullptr), nullptr);
  EXPECT_EQ(files_.LoadStream(pdfl_test::ToCosObj(broken), -1, false, 7, "D", nullptr), nullptr);
  EXPECT_EQ(reads, 4);  // a failed program is not cached
  EXPECT_EQ(files_.GetCount(), 2);
}

}  // namespace

namespace {

// Type 3 procedures without a plug-in: the advance from d0 or d1, the box
// from the drawing when it has one (else d1's), an empty drawing a blank
// glyph that reads as a space, and an operator line too long for any fixed
// buffer read safely.
TEST_F(FontLoadTest, Type3ProceduresGiveAdvanceBoxAndBlankGlyphs) {
  // unparse of an indirect object gives its reference, such as "5 0 R", which can be spliced into
  // the dictionary text. The procedures then resolve because Dict parses that text against the
  // same document.
  const std::string a = Stream("500 0 d0 0 0 m 300 0 l 300 400 l f").unparse();
  const std::string b = Stream("600 0 10 -5 590 700 d1 20 30 m 200 30 l 200 300 l f").unparse();
  const std::string c = Stream("600 0 10 -5 590 700 d1").unparse();
  const std::string d = Stream(std::string(400, '7') + " 0 d0").unparse();
  auto font = Load(Dict(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a " +
      a + " /b " + b + " /c " + c + " /d " + d +
      " >> /Encoding << /Type /Encoding /Differences [65 /a /b /c /d] >> /FirstChar 65 /LastChar 68 /Widths [500 "
      "600 600 600] >>"));
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->IsType3());
  const struct {
    int code;
    int advance, llx, lly, urx, ury;
    // For a blank glyph only the flag and the advance are compared; its box values in the table
    // are not looked at.
    bool blank;
  } cases[] = {
      {65, 500, 0, 0, 300, 400, false},
      {66, 600, 20, 30, 200, 300, false},
      {67, 600, 10, -5, 590, 700, true},
  };
  for (const auto& k : cases) {
    const engine::PDFGlyphRecord* g = font->GetGlyphRecord(k.code);
    ASSERT_NE(g, nullptr);
    // Glyph records hold 16.16 fixed-point numbers, so an advance of 500 is stored as 500 * 65536.
    EXPECT_EQ(g->advance_x, k.advance * 65536) << k.code;
    EXPECT_EQ(g->advance_y, 0) << k.code;
    EXPECT_EQ(g->blank, k.blank) << k.code;
    if (!k.blank) {
      EXPECT_EQ(g->llx, k.llx * 65536) << k.code;
      EXPECT_EQ(g->lly, k.lly * 65536) << k.code;
      EXPECT_EQ(g->urx, k.urx * 65536) << k.code;
      EXPECT_EQ(g->ury, k.ury * 65536) << k.code;
    }
  }
  EXPECT_EQ(Text(*font, 67), u" ");
  // The 400-digit width has no sensible value to compare, so it is enough that reading it ends
  // with a record.
  EXPECT_NE(font->GetGlyphRecord(68), nullptr);
}

}  // namespace
