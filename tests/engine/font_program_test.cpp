// What an embedded font program tells beyond its glyph names: its
// charmaps and the codes a symbol font's glyphs stand for, the Type 1 font
// information, the metrics of its OS/2 table, the 'VDMX' extents, fixed
// pitch and straight letters found from the glyphs, and its advances.
// The programs are made by data/make_font_programs.py.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "fonts/embedded_font_program.h"

namespace {

namespace fs = std::filesystem;

class FontProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/fontprogram-XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  // The program of the kind, read as an embedded one that is not to be
  // identified by shape.
  static std::unique_ptr<engine::PDFFontFile> Read(const std::string& kind) {
    const std::string out = folder_ + "/" + kind + ".font";
    if (!fs::exists(out)) {
      const std::string command = "/usr/bin/python3 '" + std::string(ORVANT_TEST_DATA_DIR) +
                                  "/engine/data/make_font_programs.py' " + kind + " '" + out + "'";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto file = std::make_unique<engine::PDFFontFile>(-1, false, 7, nullptr);
    if (!file->LoadEmbeddedFont(bytes)) return nullptr;
    return file;
  }

  static std::string folder_;
};

std::string FontProgramTest::folder_;

// A Windows symbol font whose digits and letters lie on the standard
// Macintosh glyph order: codes by their low byte, glyphs named by the
// WinAnsiEncoding names of their codes.
TEST_F(FontProgramTest, SymbolFontInMacintoshOrderIsNamedByItsCodes) {
  auto file = Read("symbol");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->IsMacintoshOrder());
  EXPECT_EQ(file->GetGlyphForCode(0x41), 36);
  EXPECT_EQ(file->GetGlyphForCode(0x30), 19);
  EXPECT_EQ(file->GetGlyphForCode(0x7B), -2);   // in the table, unmapped
  EXPECT_EQ(file->GetGlyphForCode(0x141), -2);  // past the 256 entries
  EXPECT_STREQ(file->GlyphNameForCode(0x41), "A");
  EXPECT_STREQ(file->GlyphNameForCode(0x7A), "z");
  EXPECT_STREQ(file->GlyphNameForCode(0x20), "space");
  EXPECT_STREQ(file->GlyphNameForCode(0x35), "five");
  EXPECT_EQ(file->GetEncodingKind(), 2);

  EXPECT_EQ(file->GetGlyphForSymbolCode(0x61), 68);
  EXPECT_EQ(file->GetGlyphForSymbolCode(0x7F), -1);
  EXPECT_EQ(file->GetGlyphForSymbolCode(256), -2);
  // The (3,0) map counts as a Unicode map: its values are the U+F0xx ones.
  EXPECT_EQ(file->GetGlyphForUnicode(0xF041), 36);
  EXPECT_EQ(file->GetGlyphForUnicode(0x41), -1);
  EXPECT_EQ(file->GetGlyphForUnicode(-5), -2);
  // A width asked by character finds the symbol code's glyph.
  EXPECT_EQ(file->AdvanceForUnicode(u'A', nullptr), 500);
  ASSERT_EQ(file->GetCharMaps().size(), 1u);
  EXPECT_EQ(file->GetCharMaps()[0]->GetPairCount(), 63);

  auto plain = Read("straight");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->IsMacintoshOrder());
  EXPECT_EQ(plain->GetGlyphForSymbolCode(0x41), -3);
  EXPECT_EQ(plain->GetGlyphForUnicode(0x48), 2);
  EXPECT_STREQ(plain->GlyphNameForCode(0x48), "H");
}

TEST_F(FontProgramTest, FixedPitchAndStraightLettersFromTheGlyphs) {
  const struct {
    const char* kind;
    bool fixedPitch, straight;
  } cases[] = {
      {"mono-letters", true, true},     // equal widths, letters and a digit
      {"mono-capitals", false, true},   // equal widths, capitals only
      {"proportional", false, true},    // one glyph narrower
      {"straight", false, true},        // A, H, I, period of lines
      {"curved", false, false},         // an I with a curve
  };
  for (const auto& c : cases) {
    auto file = Read(c.kind);
    ASSERT_NE(file, nullptr) << c.kind;
    EXPECT_EQ(file->IsFixedPitch(), c.fixedPitch) << c.kind;
    EXPECT_EQ(file->HasStraightLetters(), c.straight) << c.kind;
  }
}

// The Type 1 font information of a CFF program: its weight word, slant,
// fixed pitch and names win over what the OS/2 table leaves unsaid.
TEST_F(FontProgramTest, TypeOneFontInformationAndMetrics) {
  auto file = Read("type1-info");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Weight(), 700);  // " Bold ", trimmed
  EXPECT_TRUE(file->IsItalic());
  EXPECT_TRUE(file->IsFixedPitch());
  EXPECT_STREQ(file->GetFamilyName(), "Probe Type");
  char name[64];
  ASSERT_TRUE(file->GetFullName(name, sizeof name));
  EXPECT_STREQ(name, "Probe Bold Slanted");
  EXPECT_FALSE(file->GetFullName(name, 18));  // no room for the NUL
  EXPECT_STREQ(file->GetFormatName(), "CFF");

  // Its 'VDMX' table: the 1:1 ratio's group, by pixels per em and by extent.
  int yMin = 0, yMax = 0;
  EXPECT_EQ(file->LookupVdmx(-12, &yMin, &yMax), 12);
  EXPECT_EQ(yMax, 11);
  EXPECT_EQ(yMin, -4);
  EXPECT_EQ(file->LookupVdmx(-13, &yMin, &yMax), 0);  // no entry of that height
  EXPECT_EQ(file->LookupVdmx(-99, &yMin, &yMax), 0);  // only the 2:1 group has it
  EXPECT_EQ(file->LookupVdmx(13, &yMin, &yMax), 11);  // exactly that extent
  EXPECT_EQ(yMax, 10);
  EXPECT_EQ(yMin, -3);
  EXPECT_EQ(file->LookupVdmx(14, &yMin, &yMax), 11);  // the largest that fits
  EXPECT_EQ(file->LookupVdmx(5, &yMin, &yMax), 0);    // none fits

  // The full name of a Franklin Gothic face decides its weight and width.
  auto franklin = Read("franklin");
  ASSERT_NE(franklin, nullptr);
  EXPECT_EQ(franklin->Weight(), 900);
  EXPECT_EQ(franklin->WidthClass(), 2);

  // A TrueType program: no font information, so no slant and no full name;
  // the OS/2 table's sizes in thousandths of an em.
  auto tt = Read("straight");
  ASSERT_NE(tt, nullptr);
  EXPECT_FALSE(tt->GetFullName(name, sizeof name));
  EXPECT_EQ(tt->LookupVdmx(-12, &yMin, &yMax), 0);
  EXPECT_EQ(tt->XHeight(), 500);
  EXPECT_EQ(tt->CapHeight(), 700);
  EXPECT_EQ(tt->SubscriptSize(), 650);
  EXPECT_EQ(tt->SuperscriptSize(), 0);  // not positive
  EXPECT_EQ(tt->GetWinAscent(), 900);
  EXPECT_EQ(tt->GetWinDescent(), -250);
  EXPECT_EQ(tt->GetTypoAscender(), 800);
  EXPECT_EQ(tt->GetAverageCharWidth(2000), 1110);
  int left, top, right, bottom;
  tt->GetBoundingBox(&left, &top, &right, &bottom);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 700);
  EXPECT_EQ(right, 600);
  EXPECT_EQ(bottom, 0);
}

// The program measures its glyphs: advances by code, by glyph name and by
// character, and ink boxes; a blank space gives the space width, a drawn
// one none.
TEST_F(FontProgramTest, AdvancesBoxesAndTheSpaceWidth) {
  auto file = Read("straight");
  ASSERT_NE(file, nullptr);
  engine::GlyphBox box;
  EXPECT_EQ(file->AdvanceForCode('I', nullptr), 300);
  EXPECT_EQ(file->GetWidthForGlyph(file->GetGlyphForCode('I'), &box), 300);
  EXPECT_EQ(box.left, 250);
  EXPECT_EQ(box.right, 350);
  EXPECT_EQ(box.top, 700);
  EXPECT_EQ(box.bottom, 0);
  // What a PDF font asks for carries the same ink box.
  engine::GlyphBox asked;
  EXPECT_EQ(file->AdvanceForCode('I', &asked), 300);
  EXPECT_EQ(asked.left, 250);
  EXPECT_EQ(asked.right, 350);
  EXPECT_EQ(asked.top, 700);
  EXPECT_EQ(asked.bottom, 0);
  EXPECT_EQ(file->AdvanceForGlyphName("H", nullptr), 600);
  EXPECT_EQ(file->AdvanceForUnicode(u'.', nullptr), 250);
  EXPECT_EQ(file->AdvanceForCode('Q', &box), -1);
  EXPECT_EQ(box.right, 0);
  EXPECT_EQ(file->AdvanceForGlyph(99, nullptr), -1);
  EXPECT_EQ(file->GetWidthForGlyph(99, &box), 0);

  auto drawn = Read("space-drawn");
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->SpaceWidth(), -1);
  EXPECT_EQ(drawn->AdvanceForCode(' ', nullptr), 333);
}

}  // namespace
