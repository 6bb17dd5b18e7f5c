// Glyph identification: the glyph-shape database (its check values, the
// lookup's windows and tolerances, a damaged file remembered as failed),
// G-name parsing, and subset fonts whose glyphs are named "G" and a number
// read back as their text by pdfmodel-tool convert.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fonts/embedded_font_program.h"
#include "fonts/glyph_candidates.h"
#include "fonts/glyph_database.h"
#include "platform/special_folders.h"

namespace {

namespace fs = std::filesystem;

const std::string kShipped = std::string(ORVANT_BINARY_DIR) + "/recdata/RecData.bin";
const std::string kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/glyphid-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A 1-bit bitmap in the database's row layout, from rows of '#' and '.'.
struct Bitmap {
  int width = 0, rows = 0;
  std::vector<std::uint8_t> bits;
};
Bitmap Draw(const std::vector<std::string>& picture) {
  Bitmap b;
  b.rows = static_cast<int>(picture.size());
  b.width = b.rows ? static_cast<int>(picture[0].size()) : 0;
  const int stride = (b.width + 15) / 16 * 2;
  b.bits.assign(static_cast<std::size_t>(b.rows) * stride, 0);
  for (int y = 0; y < b.rows; ++y) {
    for (int x = 0; x < b.width; ++x) {
      if (picture[y][x] == '#') b.bits[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return b;
}

// A database file of the given records (already sorted by advance) and the
// layout that accepts it.
struct SyntheticRecord {
  int left, top, advance, code, font, name;
  Bitmap bitmap;
  int offset = -1;  // -1: the bitmap's own place
};
const char* const kNames[] = {".notdef", ".null", "A", "B", "space", "bar"};

engine::GlyphDatabaseLayout WriteDatabase(const std::string& path, const std::vector<SyntheticRecord>& records) {
  std::string index, bitmaps;
  auto put16 = [&index](int v) {
    index += static_cast<char>(v & 0xFF);
    index += static_cast<char>((v >> 8) & 0xFF);
  };
  for (const SyntheticRecord& r : records) {
    const int offset = r.offset >= 0 ? r.offset : static_cast<int>(bitmaps.size());
    index += static_cast<char>(r.left);
    index += static_cast<char>(r.top);
    index += static_cast<char>(r.bitmap.width);
    index += static_cast<char>(r.bitmap.rows);
    put16(r.advance);
    put16(r.code);
    put16(r.font);
    put16(r.name);
    put16(offset & 0xFFFF);
    put16(offset >> 16);
    bitmaps.append(r.bitmap.bits.begin(), r.bitmap.bits.end());
  }
  WriteAll(path, index + bitmaps);
  engine::GlyphDatabaseLayout layout;
  layout.indexSize = static_cast<std::uint32_t>(index.size());
  layout.bitmapSize = static_cast<std::uint32_t>(bitmaps.size());
  layout.indexCheck = engine::ComputeCrc32(index.data(), index.size());
  layout.bitmapCheck = engine::ComputeCrc32(bitmaps.data(), bitmaps.size());
  layout.glyphNames = kNames;
  layout.glyphNameCount = 6;
  return layout;
}

// Every match of a query, as "name@font score" texts in scan order.
std::vector<std::string> Matches(const Bitmap& q, int advance, int left, int top, int divisor = 5) {
  std::vector<std::string> out;
  int cursor = 0;
  while (cursor != -1) {
    int font = -1, code = -1, score = -1;
    const char* name = engine::MatchGlyph(q.bits.data(), q.bits.size(), advance, left, top, q.width, q.rows, &font,
                                          &code, &cursor, &score, divisor);
    if (!name) break;
    out.push_back(std::string(name) + "@" + std::to_string(font) + " " + std::to_string(score));
  }
  return out;
}

const Bitmap kBar = Draw({".##.", ".##.", ".##.", ".##.", ".##.", ".##."});
const Bitmap kBarRight = Draw({"..##", "..##", "..##", "..##", "..##", "..##"});
const Bitmap kWide = Draw({".##...", ".##...", ".##...", ".##...", ".##...", ".##..."});

TEST(GlyphDatabaseTest, CheckRegisterIsTheComplementOfTheUsualCrc) {
  EXPECT_EQ(engine::ComputeCrc32("123456789", 9), ~0xCBF43926u);
  EXPECT_EQ(engine::ComputeCrc32("", 0), 0xFFFFFFFFu);
}

TEST(GlyphDatabaseTest, LookupWindowsAndTolerances) {
  TempDir dir;
  const std::string path = dir.path() + "/db.bin";
  // Advances 1899, 1900, 2000 (three shapes), 2100, 2101; one record whose
  // bitmap lies outside the file.
  std::vector<SyntheticRecord> records = {
      {0, 6, 1899, 1, 1, 2, kBar},      {0, 6, 1900, 2, 2, 2, kBar},           {0, 6, 2000, 3, 3, 5, kBar},
      {0, 6, 2000, 4, 4, 3, kWide},     {0, 6, 2000, 5, 5, 2, kBarRight},      {0, 6, 2000, 8, 8, 2, kBar, 1 << 20},
      {0, 6, 2100, 6, 6, 2, kBar},      {0, 6, 2101, 7, 7, 2, kBar}};
  const engine::GlyphDatabaseLayout layout = WriteDatabase(path, records);
  ASSERT_TRUE(engine::LoadGlyphDatabaseFile(path, layout));

  // Advance 2000 scans 1900..2100 only; the same shape scores 0, the one
  // shifted a pixel to the right scores the 12 pixels that differ (within
  // ink / 1), the one two pixels wider never matches, the broken record never.
  EXPECT_EQ(Matches(kBar, 2000, 0, 6, 1),
            (std::vector<std::string>{"A@2 0", "bar@3 0", "A@5 12", "A@6 0"}));
  // The default tolerance (ink / 5 = 2) keeps the shifted shape out.
  EXPECT_EQ(Matches(kBar, 2000, 0, 6), (std::vector<std::string>{"A@2 0", "bar@3 0", "A@6 0"}));
  // A lower bound below the first record's advance starts at the first.
  EXPECT_EQ(Matches(kBar, 1950, 0, 6).front(), "A@1 0");
  // A font restriction skips the other fonts' records.
  int font = 3, code = -1, cursor = 0, score = -1;
  EXPECT_STREQ(engine::MatchGlyph(kBar.bits.data(), kBar.bits.size(), 2000, 0, 6, 4, 6, &font, &code, &cursor, &score, 5),
               "bar");
  EXPECT_EQ(code, 3);

  // Geometry out of range, an empty bitmap, a short buffer or a cursor past
  // the end: no match and the cursor exhausted.
  const Bitmap empty = Draw({"....", "...."});
  struct Case {
    const char* what;
    const Bitmap* q;
    std::size_t size;
    int left, top, width, rows, cursor;
  } cases[] = {
      {"left 128", &kBar, kBar.bits.size(), 128, 6, 4, 6, 0},
      {"top -129", &kBar, kBar.bits.size(), 0, -129, 4, 6, 0},
      {"width 256", &kBar, kBar.bits.size(), 0, 6, 256, 6, 0},
      {"no ink", &empty, empty.bits.size(), 0, 6, 4, 2, 0},
      {"buffer shorter than the rows", &kBar, 4, 0, 6, 4, 6, 0},
      {"cursor past the records", &kBar, kBar.bits.size(), 0, 6, 4, 6, 99},
  };
  for (const Case& c : cases) {
    int f = -1, k = -1, cur = c.cursor, s = -1;
    EXPECT_EQ(engine::MatchGlyph(c.q->bits.data(), c.size, 2000, c.left, c.top, c.width, c.rows, &f, &k, &cur, &s, 5),
              nullptr)
        << c.what;
    EXPECT_EQ(cur, -1) << c.what;
  }
}

TEST(GlyphDatabaseTest, BitmapComparison) {
  int score = -1;
  EXPECT_TRUE(engine::CompareGlyphBitmaps(kBar.bits.data(), 0, 6, 4, 6, kBar.bits.data(), 0, 6, 4, 6, 0, &score));
  EXPECT_EQ(score, 0);
  // The same pixels one column further right, told by their left edge.
  EXPECT_TRUE(engine::CompareGlyphBitmaps(kBar.bits.data(), 0, 6, 4, 6, kBar.bits.data(), 1, 6, 4, 6, 20, &score));
  EXPECT_EQ(score, 12);
  EXPECT_FALSE(engine::CompareGlyphBitmaps(kBar.bits.data(), 0, 6, 4, 6, kBar.bits.data(), 1, 6, 4, 6, 11, &score));
  EXPECT_FALSE(engine::CompareGlyphBitmaps(kBar.bits.data(), 0, 6, 4, 6, kWide.bits.data(), 0, 6, 6, 6, 100, &score));
}

// Bitmaps of the same box are compared many bytes at a time: every
// differing pixel counts, in whole words and in the bytes after the last.
TEST(GlyphDatabaseTest, SameBoxComparisonCountsEveryDifferingPixel) {
  for (const int width : {1, 16, 40, 64, 200}) {
    const int rows = 7, stride = (width + 15) / 16 * 2;
    std::vector<std::uint8_t> a(static_cast<std::size_t>(rows) * stride), b(a.size());
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      a[i] = static_cast<std::uint8_t>(i * 37 + 11);
      b[i] = static_cast<std::uint8_t>(a[i] ^ (i % 3 == 0 ? 0x81 : i % 5 == 0 ? 0x10 : 0));
      for (int bit = 0; bit < 8; ++bit) differing += ((a[i] ^ b[i]) >> bit) & 1;
    }
    int score = -1;
    EXPECT_TRUE(engine::CompareGlyphBitmaps(a.data(), 0, 6, width, rows, b.data(), 0, 6, width, rows, differing, &score))
        << width;
    EXPECT_EQ(score, differing) << width;
    EXPECT_FALSE(engine::CompareGlyphBitmaps(a.data(), 0, 6, width, rows, b.data(), 0, 6, width, rows, differing - 1,
                                             &score))
        << width;
  }
}

TEST(GlyphDatabaseTest, ShippedDatabaseAndItsFonts) {
  ASSERT_TRUE(engine::LoadGlyphDatabaseFile(kShipped, engine::ShippedGlyphDatabaseLayout()));
  EXPECT_STREQ(engine::GetDatabaseGlyphName(181, 36), "dollar");
  EXPECT_EQ(engine::GetDatabaseGlyphCode(181, "dollar"), 36);
  EXPECT_EQ(engine::GetDatabaseGlyphCode(-1, "dollar"), -1);
  EXPECT_EQ(engine::GetDatabaseGlyphCode(181, nullptr), -1);
  EXPECT_EQ(engine::GetDatabaseSpaceWidth(181), 250);
  EXPECT_EQ(engine::GetDatabaseSpaceWidth(245), -1);  // a font without records
  ASSERT_NE(engine::GetDatabaseFontRecord(181), nullptr);
  EXPECT_STREQ(engine::GetDatabaseFontRecord(181)->postscriptName, "TimesNewRomanPSMT");
  EXPECT_EQ(engine::GetDatabaseFontRecord(246), nullptr);
  EXPECT_EQ(engine::GetDatabaseFontRecord(-1), nullptr);

  // TeX's faces under the codes of their own encoding: CMR10 (62) has the
  // ff ligature on 11; typewriter faces are fixed pitch; CMFF10 (49) leans
  // left; the extension faces go by their own names.
  EXPECT_STREQ(engine::GetDatabaseGlyphName(62, 11), "ff");
  EXPECT_EQ(engine::GetDatabaseGlyphCode(62, "A"), 65);
  const struct {
    int id;
    int weight, angle, fixedPitch;
    const char* family;
  } tex[] = {{62, 500, 0, 0, "Computer Modern"}, {34, 700, 0, 0, "Computer Modern"},
             {99, 500, -14, 0, "Computer Modern"}, {49, 500, 5, 0, "Computer Modern"},
             {104, 500, 0, 1, "Computer Modern"}, {45, 500, 0, 0, "cmex10"}};
  for (const auto& t : tex) {
    const engine::DatabaseFont* row = engine::GetDatabaseFontRecord(t.id);
    ASSERT_NE(row, nullptr) << t.id;
    EXPECT_EQ(row->weight, t.weight) << t.id;
    EXPECT_EQ(row->italicAngle, t.angle) << t.id;
    EXPECT_EQ(row->fixedPitch, t.fixedPitch) << t.id;
    EXPECT_STREQ(row->fullName, "") << t.id;
    EXPECT_STREQ(row->familyName, t.family) << t.id;
  }
}

// How a glyph's name is chosen among its candidates (with the shipped
// database, whose font 181 is Times New Roman).
TEST(GlyphDatabaseTest, SelectionAmongCandidates) {
  ASSERT_TRUE(engine::LoadGlyphDatabaseFile(kShipped, engine::ShippedGlyphDatabaseLayout()));
  struct Found {
    const char* name;
    int fontId, score, code;
  };
  engine::GNameSchemes none, decimalDatabase;
  decimalDatabase.decimalIsDatabaseCode = true;
  const struct {
    const char* what;
    std::vector<Found> found;  // database matches in scan order
    const char* own;
    int glyph, fontId;
    engine::GNameSchemes schemes;
    const char* expected;  // null: no name
  } cases[] = {
      {"a shape agrees with the own name", {{"l", 3, 0, -1}, {"I", 3, 3, -1}}, "I", 5, -1, none, "I"},
      {"I read as l is not guessed", {{"l", 3, 0, -1}}, "I", 5, -1, none, nullptr},
      {"l read as I is not guessed", {{"I", 3, 0, -1}, {"one", 3, 0, -1}}, "l", 5, -1, none, nullptr},
      {"samekh loses a tie", {{"samekh", 3, 10, -1}, {"afii10032", 3, 10, -1}}, nullptr, 5, -1, none, "afii10032"},
      {"samekh clearly better", {{"samekh", 3, 8, -1}, {"afii10032", 3, 9, -1}}, nullptr, 5, -1, none, "samekh"},
      {"a Latin name wins a tie", {{"uni0411", 3, 5, -1}, {"A", 3, 5, -1}}, nullptr, 5, -1, none, "A"},
      {"two Latin names: the first found", {{"B", 3, 5, -1}, {"A", 3, 5, -1}}, nullptr, 5, -1, none, "B"},
      {"a better score beats Latin", {{"uni0411", 3, 4, -1}, {"A", 3, 5, -1}}, nullptr, 5, -1, none, "uni0411"},
      {"the glyph's own code wins", {{"B", 3, 0, 66}, {"A", 3, 3, 65}}, nullptr, 65, -1, none, "A"},
      {"a G-name read as WinAnsi", {{"Alpha", 3, 0, -1}, {"A", 3, 2, -1}}, "G41", 7, -1, none, "A"},
      {"G36 of font 181 by the decimal scheme", {{"S", 3, 0, 83}}, "G36", 3, 181, decimalDatabase, "dollar"},
      {"nothing found", {}, "G41", 7, -1, none, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<engine::GlyphCandidate> candidates;
    for (const Found& f : c.found)
      candidates.push_back({f.name, f.fontId, engine::DatabaseCandidateScore(f.name, f.score), f.code, false});
    const char* name = engine::SelectGlyphName(candidates, c.own, c.glyph, c.fontId, c.schemes);
    EXPECT_STREQ(name, c.expected) << c.what;
  }
  // Glyph 0 is the program's .notdef: no other database name is taken for it.
  EXPECT_TRUE(engine::TakesDatabaseMatch(0, ".notdef"));
  EXPECT_FALSE(engine::TakesDatabaseMatch(0, "A"));
  EXPECT_TRUE(engine::TakesDatabaseMatch(1, "A"));
}

TEST(GlyphDatabaseTest, DamagedFilesAreRefused) {
  TempDir dir;
  const std::string shipped = ReadAll(kShipped);
  ASSERT_FALSE(shipped.empty());
  std::string flipped = shipped;
  flipped[flipped.size() - 1] ^= 1;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"bitmap byte changed", flipped}, {"index byte changed", std::string(1, static_cast<char>(shipped[0] ^ 1)) + shipped.substr(1)},
               {"short", shipped.substr(0, shipped.size() - 1)}, {"empty", ""}};
  for (const auto& c : cases) {
    WriteAll(dir.path() + "/RecData.bin", c.bytes);
    EXPECT_FALSE(engine::LoadGlyphDatabaseFile(dir.path() + "/RecData.bin", engine::ShippedGlyphDatabaseLayout()))
        << c.what;
    int font = -1, code = -1, cursor = 0, score = -1;
    EXPECT_EQ(engine::MatchGlyph(kBar.bits.data(), kBar.bits.size(), 2000, 0, 6, 4, 6, &font, &code, &cursor, &score, 5),
              nullptr);
    EXPECT_EQ(engine::GetDatabaseGlyphName(181, 36), nullptr) << c.what;
    EXPECT_EQ(engine::GetDatabaseSpaceWidth(181), -1) << c.what;
  }
  EXPECT_FALSE(engine::LoadGlyphDatabaseFile(dir.path() + "/missing.bin", engine::ShippedGlyphDatabaseLayout()));
}

// A file that failed once is not read again in this process, even when a
// good one turns up later.
TEST(GlyphDatabaseTest, FailureIsRememberedForTheProcess) {
  const std::string beside = platform::ProgramFolder() + "/RecData.bin";
  ASSERT_FALSE(fs::exists(beside));
  EXPECT_FALSE(engine::LoadGlyphDatabase());
  fs::copy_file(kShipped, beside);
  EXPECT_FALSE(engine::LoadGlyphDatabase());
  EXPECT_EQ(engine::GetDatabaseGlyphName(181, 36), nullptr);
  fs::remove(beside);
}

TEST(GNameTest, Parsing) {
  const struct {
    const char* name;
    bool parses;
    int hex, dec;
  } cases[] = {
      {"G41", true, 0x41, 41},   {"GFF", true, 0xFF, -1},    {"G12.alt", true, 0x12, 12}, {"Gff", true, 0xFF, -1},
      {"Gamma", false, -1, -1},  {"G", false, -1, -1},       {"G.alt", false, -1, -1},    {"g41", false, -1, -1},
      {"G4x", false, -1, -1},    {nullptr, false, -1, -1},
  };
  for (const auto& c : cases) {
    int hex = 7, dec = 7;
    EXPECT_EQ(engine::ParseGName(c.name, &hex, &dec), c.parses) << (c.name ? c.name : "null");
    EXPECT_EQ(hex, c.hex) << (c.name ? c.name : "null");
    EXPECT_EQ(dec, c.dec) << (c.name ? c.name : "null");
  }
}

std::string MakeFixture(const std::string& dir, const std::string& text, const std::string& scheme,
                        const std::string& out, const std::string& face = kSerif,
                        const std::string& baseFont = "ABCDEF+Subset") {
  const std::string script = std::string(ORVANT_TEST_DATA_DIR) + "/engine/data/make_gname_pdf.py";
  const std::string command = "/usr/bin/python3 '" + script + "' '" + face + "' '" + text + "' " + scheme + " '" +
                              dir + "/" + out + "' '" + baseFont + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return dir + "/" + out;
}

// Without a database (none lies beside the test program) decimal G-names
// are read as WinAnsiEncoding codes.
TEST(GNameTest, DecimalNamesWithoutDatabaseAreWinAnsiCodes) {
  TempDir dir;
  const std::string font = ReadAll(MakeFixture(dir.path(), "A Bz", "decimal", "f.ttf"));
  ASSERT_FALSE(font.empty());
  auto program = engine::ReadEmbeddedFontProgram(font, -1, false, 7, "F", nullptr);
  ASSERT_NE(program, nullptr);
  auto* file = static_cast<engine::PDFFontFile*>(program.get());
  EXPECT_TRUE(file->HasOnlyDecimalGNames());
  EXPECT_STREQ(file->GlyphNameForCode('A'), "A");
  EXPECT_STREQ(file->GlyphNameForCode(' '), "space");
  EXPECT_STREQ(file->GlyphNameForCode('z'), "z");
  EXPECT_EQ(file->GetEncodingKind(), 2);
  EXPECT_EQ(file->DatabaseFontId(), -1);
}

// Hexadecimal G-names say nothing by themselves: a font whose glyphs are
// to be identified gets its names from the shapes, and the database font
// that the shapes voted for.
TEST(GNameTest, HexadecimalNamesAreFoundByShape) {
  ASSERT_TRUE(engine::LoadGlyphDatabaseFile(kShipped, engine::ShippedGlyphDatabaseLayout()));
  TempDir dir;
  const std::string font = ReadAll(MakeFixture(dir.path(), "Hello World", "hex", "f.ttf"));
  auto program = engine::ReadEmbeddedFontProgram(font, -1, true, 7, "F", nullptr);
  ASSERT_NE(program, nullptr);
  auto* file = static_cast<engine::PDFFontFile*>(program.get());
  EXPECT_FALSE(file->HasOnlyDecimalGNames());
  std::string text;
  for (char c : std::string("Hello World")) {
    const char* name = file->GlyphNameForCode(static_cast<unsigned char>(c));
    text += name ? (std::string(name) == "space" ? std::string(" ") : std::string(name)) : "?";
  }
  EXPECT_EQ(text, "Hello World");
  EXPECT_EQ(file->DatabaseFontId(), 181);
  EXPECT_EQ(file->SpaceWidth(), 250);
  // Not asked to identify: the program's names stand.
  auto plain = engine::ReadEmbeddedFontProgram(font, -1, false, 7, "F", nullptr);
  EXPECT_STREQ(plain->GlyphNameForCode('H'), "G48");
}

// pdfmodel-tool convert reads the text of a subset whose glyphs are named
// G1..Gn in glyph order or by their codes in decimal; the
// PDF has no /Encoding and no /ToUnicode, so only the names and the shapes
// (through the database shipped beside the tool) tell the text.
TEST(GNameTest, ConvertReadsTheTextOfRenamedSubsets) {
  TempDir dir;
  for (const char* scheme : {"sequence", "decimal"}) {
    const std::string pdf = MakeFixture(dir.path(), "Hello World", scheme, std::string(scheme) + ".pdf");
    const std::string txt = dir.path() + "/" + scheme + ".txt";
    const std::string command = std::string("'") + PDFMODEL_TOOL + "' convert '" + pdf + "' '" + txt + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The fonts command identifies the glyphs without a document.
    const std::string fonts = std::string("'") + PDFMODEL_TOOL + "' fonts '" + pdf + "' >/dev/null";
    EXPECT_EQ(std::system(fonts.c_str()), 0) << fonts;
    // UTF-16LE with a byte-order mark: the ASCII letters are every other byte.
    std::string text;
    const std::string bytes = ReadAll(txt);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      if (bytes[i + 1] == 0 && bytes[i] >= 32) text += bytes[i];
    }
    EXPECT_NE(text.find("Hello World"), std::string::npos) << scheme << ": " << text;
  }
}

// A subset printed through a Windows driver carries a meaningless name and
// says nothing of its weight or slant; once its shapes are found in the
// database, the book's styles name the face, its weight and its slant.
TEST(GlyphDatabaseFontTest, BookStylesFollowTheRecognisedFace) {
  TempDir dir;
  const std::string liberation = "/usr/share/fonts/truetype/liberation2/";
  const struct {
    const char* face;
    const char* baseFont;
    const char* family;
    bool bold, italic;
  } cases[] = {
      {"LiberationSans-BoldItalic.ttf", "TT1A2Bo00", "Arial", true, true},
      {"LiberationSerif-Regular.ttf", "MSTT31c5a0", "Times New Roman", false, false},
      {"LiberationSans-Italic.ttf", "MSTT31c0d1", "Arial", false, true},
  };
  for (const auto& c : cases) {
    const std::string name = c.baseFont;
    const std::string pdf = MakeFixture(dir.path(), "Harbour pilots wait", "hex", name + ".pdf", liberation + c.face,
                                        c.baseFont);
    const std::string epub = dir.path() + "/" + name + ".epub";
    const std::string command = std::string("'") + PDFMODEL_TOOL + "' convert '" + pdf + "' '" + epub + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string unpacked = dir.path() + "/" + name + ".txt";
    ASSERT_EQ(std::system(("unzip -p '" + epub + "' '*.css' '*.xhtml' > '" + unpacked + "'").c_str()), 0);
    const std::string book = ReadAll(unpacked);
    ASSERT_NE(book.find("Harbour pilots wait"), std::string::npos) << book;
    EXPECT_NE(book.find(std::string("font-family: \"") + c.family + "\""), std::string::npos) << book;
    EXPECT_EQ(book.find("<span class=\"bold\">") != std::string::npos, c.bold) << name;
    EXPECT_EQ(book.find("<span class=\"italic\">") != std::string::npos, c.italic) << name;
  }
}

}  // namespace
