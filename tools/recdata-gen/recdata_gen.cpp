// Builds the glyph-shape database RecData.bin from free fonts that stand in
// for the database's fonts, plus a header with what the program must know
// of that very file: its part sizes and check values, the glyph-name table
// and the font table.
//
//   recdata-gen OUT_BIN OUT_HEADER [FONT_DIR...]
//
// Every glyph reachable through a font's own codes (a Type 1 program's
// built-in encoding, else the Unicode charmap) and glyph 0 is rendered
// unhinted and monochrome at 48 pixels per em, as the converter renders the
// glyphs it wants to identify.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TYPE1_TABLES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "recdata_fonts.h"

namespace {

// One glyph image under one code. The fields are as narrow as they are stored in the file, so
// values are range-checked before they are cast to them. The index loop in main writes them in
// this order as 16 bytes, so a change here must be matched there. `name` and `font` are positions
// in the generated name and font tables, and `offset` counts bytes from the start of the bitmap
// part.
struct Record {
  std::int8_t left, top;
  std::uint8_t width, rows;
  std::int16_t advance;
  std::uint16_t code;
  std::int16_t font;
  std::int16_t name;
  std::int32_t offset;
};

// Table-driven CRC-32 that returns the register without the customary final inversion, so a
// checker must leave it out too: "123456789" gives 0x340BC6D9, not 0xCBF43926, and empty input
// gives 0xFFFFFFFF.
std::uint32_t Crc32Register(const unsigned char* bytes, std::size_t length) {
  static std::uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  std::uint32_t r = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) r = (r >> 8) ^ table[(r ^ bytes[i]) & 0xFF];
  return r;
}

// Low byte first whatever the host's byte order, so 0x0180 becomes 80 01. Masking also gives
// negative values their two's complement bytes.
void Put16(std::vector<unsigned char>* out, int v) {
  out->push_back(static_cast<unsigned char>(v & 0xFF));
  out->push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

std::string CEscape(const std::string& s) {
  std::string out;
  // Taking each byte as unsigned keeps values from 0x80 up positive, so they reach the octal
  // branch with three digits.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c >= 127) {
      char buffer[8];
      // Three octal digits end the escape by themselves, whereas a hex escape would swallow a
      // following digit: 0xE9 before "1" gives \3511, which reads back as those two bytes.
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// One row of the generated font table. The initial values stand for a database font that has no
// source font, or whose source lacks the table that would supply them.
struct FontRow {
  int weight = 400, angle = 0, fixed = 0;
  std::string full, family, postscript, style;
  unsigned char panose[10] = {};
};

// The weight of a Type 1 program's weight word.
int WeightOfWord(const char* word) {
  static const struct {
    const char* word;
    int weight;
  } kWords[] = {{"Light", 300}, {"Book", 400}, {"Regular", 400}, {"Roman", 400}, {"Medium", 500},
                {"Demi", 600},  {"Bold", 700}, {"Heavy", 900},   {"Black", 900}};
  // The match is exact and case-sensitive; a null word or one outside the list counts as 400.
  for (const auto& w : kWords) {
    if (word && std::strcmp(word, w.word) == 0) return w.weight;
  }
  return 400;
}

// The charmap whose codes are the font's own: a Type 1 program's built-in
// encoding (Adobe's platform 7), else Unicode, else a Windows symbol font's
// codes (0xF020..0xF0FF, the byte codes of its documents in the low byte).
bool SelectOwnCodes(FT_Face face) {
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->platform_id == 7) return FT_Set_Charmap(face, face->charmaps[i]) == 0;
  }
  return FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0 || FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
}

// The code a record keeps: symbol fonts' documents use the low byte.
FT_ULong OwnCode(FT_Face face, FT_ULong code) {
  // This looks at the active charmap, so SelectOwnCodes must have run first. With a symbol charmap
  // 0xF041 becomes 0x41; under another encoding the same code is kept.
  const bool symbol = face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL;
  return symbol && code >= 0xF000 && code <= 0xF0FF ? code & 0xFF : code;
}

std::string FindFile(const std::vector<std::string>& dirs, const char* file) {
  // Earlier directories win when several hold the file. An empty result means not found, which is
  // also the outcome when no directory was given.
  for (const std::string& dir : dirs) {
    const std::string path = dir + "/" + file;
    if (std::ifstream(path).good()) return path;
  }
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: recdata-gen OUT_BIN OUT_HEADER [FONT_DIR...]\n");
    return 2;
  }
  std::vector<std::string> dirs(argv + 3, argv + argc);
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return 1;

  // Rows are indexed by database id, the number a record keeps in `font`, so each source's id must
  // lie in 0..kDatabaseFontCount - 1. A font without a source keeps its PostScript name and the
  // defaults.
  std::vector<FontRow> fonts(kDatabaseFontCount);
  for (int id = 0; id < kDatabaseFontCount; ++id) fonts[id].postscript = kDatabaseFontNames[id];
  // `names` and `nameIndex` must stay in step: a name's mapped value is its position in the
  // vector. The two seeded names fix positions 0 and 1, whatever the fonts contain.
  std::vector<std::string> names = {".notdef", ".null"};
  std::map<std::string, int> nameIndex = {{".notdef", 0}, {".null", 1}};
  std::vector<Record> records;
  std::vector<unsigned char> bitmaps;

  for (const SourceFont& source : kSourceFonts) {
    const std::string path = FindFile(dirs, source.file);
    if (path.empty()) {
      std::fprintf(stderr, "recdata-gen: %s not found\n", source.file);
      return 1;
    }
    FT_Face face;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
      std::fprintf(stderr, "recdata-gen: cannot read %s\n", path.c_str());
      return 1;
    }
    FontRow& row = fonts[source.id];
    row.family = source.family ? source.family : face->family_name ? face->family_name : "";
    row.style = source.style ? source.style : face->style_name ? face->style_name : "";
    // A "Regular" style is left out of the full name, so family "X" stays "X" while style "Bold"
    // gives "X Bold".
    row.full = row.style.empty() || row.style == "Regular" ? row.family : row.family + " " + row.style;
    PS_FontInfoRec info;
    // The sfnt test is needed because FreeType can also supply PostScript font information for
    // OpenType fonts with CFF outlines, which should keep the names set above.
    if (!FT_IS_SFNT(face) && FT_Get_PS_Font_Info(face, &info) == 0) {
      // TeX's faces: named by family alone, weight and slant from the
      // program's font information.
      row.full.clear();
      if (info.family_name) row.family = info.family_name;
      // The extension faces go by their own names.
      if (row.postscript.compare(0, 4, "cmex") == 0) row.family = row.postscript;
      row.weight = WeightOfWord(info.weight);
      row.angle = static_cast<int>(info.italic_angle);
      row.fixed = info.is_fixed_pitch ? 1 : 0;
    }
    // FreeType returns null when the font has no such table, so Type 1 programs keep the values
    // set above. A weight class of 0 likewise leaves the earlier weight.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
      if (os2->usWeightClass) row.weight = os2->usWeightClass;
      std::memcpy(row.panose, os2->panose, 10);
    }
    if (const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST))) {
      // The angle is 16.16 fixed point. Half a degree is added away from zero because the cast
      // truncates: -9.6 becomes -10.1, then -10.
      row.angle = static_cast<int>(post->italicAngle / 65536.0 + (post->italicAngle < 0 ? -0.5 : 0.5));
      row.fixed = post->isFixedPitch ? 1 : 0;
    }
    // Sizes are in 1/64 point and a zero resolution means 72 dpi, so 3072 / 64 = 48 points is 48
    // pixels. A zero height takes the width's value.
    if (FT_Set_Char_Size(face, 3072, 0, 0, 0) != 0 || !SelectOwnCodes(face)) {
      std::fprintf(stderr, "recdata-gen: cannot size %s\n", path.c_str());
      return 1;
    }
    // Glyph 0 is seeded by hand because walking a charmap never yields it; index 0 is what ends
    // the walk.
    std::vector<std::pair<FT_UInt, FT_ULong>> glyphs = {{0, 0}};
    FT_UInt gid = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &gid); gid != 0; c = FT_Get_Next_Char(face, c, &gid)) {
      // Codes above 0xFFFF do not fit a record's 16-bit field. A glyph reached by several codes is
      // listed, and later stored, once for each.
      if (c <= 0xFFFF) glyphs.emplace_back(gid, OwnCode(face, c));
    }
    FT_Set_Transform(face, nullptr, nullptr);
    for (const auto& [glyph, code] : glyphs) {
      if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER | FT_LOAD_CROP_BITMAP | FT_LOAD_MONOCHROME) !=
          0)
        continue;
      // The slot belongs to the face and is overwritten by the next load, so the pixels must be
      // copied out within this pass.
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      // Glyphs whose measures would wrap in a record's fields are dropped. The advance is in 1/64
      // pixel, so an advance of one em is 3072 and the limit of 32767 is just under 512 pixels.
      if (bm.width > 255 || bm.rows > 255 || slot->bitmap_left < -128 || slot->bitmap_left > 127 ||
          slot->bitmap_top < -128 || slot->bitmap_top > 127 || slot->advance.x < 0 || slot->advance.x > 32767)
        continue;
      char buffer[256] = {};
      std::string name;
      if (glyph == 0) {
        name = ".notdef";
      } else if (FT_HAS_GLYPH_NAMES(face) && FT_Get_Glyph_Name(face, glyph, buffer, sizeof buffer) == 0 && buffer[0]) {
        name = buffer;
      } else {
        // A glyph without a name of its own is named after its code, in at least four hex digits:
        // 0x41 gives uni0041.
        std::snprintf(buffer, sizeof buffer, "uni%04lX", static_cast<unsigned long>(code));
        name = buffer;
      }
      auto found = nameIndex.find(name);
      if (found == nameIndex.end()) {
        // Keeps the highest name index at 32766, within 16 signed bits. Past that, glyphs with
        // known names still get records. Skipping here, before any pixels are appended, leaves no
        // stray bytes in `bitmaps`.
        if (names.size() >= 32767) continue;
        found = nameIndex.emplace(name, static_cast<int>(names.size())).first;
        names.push_back(name);
      }
      Record r;
      r.left = static_cast<std::int8_t>(slot->bitmap_left);
      r.top = static_cast<std::int8_t>(slot->bitmap_top);
      r.width = static_cast<std::uint8_t>(bm.width);
      r.rows = static_cast<std::uint8_t>(bm.rows);
      r.advance = static_cast<std::int16_t>(slot->advance.x);
      r.code = static_cast<std::uint16_t>(code);
      r.font = static_cast<std::int16_t>(source.id);
      r.name = static_cast<std::int16_t>(found->second);
      // Must be read before the rows are appended, since the current size is where this glyph's
      // first row will start.
      r.offset = static_cast<std::int32_t>(bitmaps.size());
      // Rows are padded to whole 16-bit words: width 17 gives 32 / 16 * 2 = 4 bytes, width 16
      // gives 2, and an empty glyph such as a space gives 0.
      const unsigned stride = (bm.width + 15) / 16 * 2;
      for (unsigned y = 0; y < bm.rows; ++y) {
        const unsigned char* line = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        // FreeType's row length may differ from the stored one: a longer row is cut to the stride
        // and a shorter one is filled up with zero bytes.
        const unsigned have = std::min<unsigned>(stride, static_cast<unsigned>(bm.pitch < 0 ? -bm.pitch : bm.pitch));
        bitmaps.insert(bitmaps.end(), line, line + have);
        bitmaps.insert(bitmaps.end(), stride - have, 0);
      }
      records.push_back(r);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);

  // Sorted by advance for the lookup's binary search; the source order
  // breaks ties so that the file is the same at every build.
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.advance < b.advance; });
  std::vector<unsigned char> index;
  index.reserve(records.size() * 16);
  // Sorting moved the records but not their pixels; each offset still finds its bitmap, so the
  // bitmap part stays in source order.
  for (const Record& r : records) {
    index.push_back(static_cast<unsigned char>(r.left));
    index.push_back(static_cast<unsigned char>(r.top));
    index.push_back(r.width);
    index.push_back(r.rows);
    Put16(&index, r.advance);
    Put16(&index, r.code);
    Put16(&index, r.font);
    Put16(&index, r.name);
    // Low half before high half makes a little-endian 32-bit number: 0x00012345 is written as 45
    // 23 01 00.
    Put16(&index, r.offset & 0xFFFF);
    Put16(&index, (r.offset >> 16) & 0xFFFF);
  }

  std::ofstream bin(argv[1], std::ios::binary | std::ios::trunc);
  bin.write(reinterpret_cast<const char*>(index.data()), static_cast<std::streamsize>(index.size()));
  // The bitmaps follow the index directly, so a glyph's pixels lie at kIndexSize plus its offset
  // in the file.
  bin.write(reinterpret_cast<const char*>(bitmaps.data()), static_cast<std::streamsize>(bitmaps.size()));
  // A failed open or write leaves the stream in a failed state, so this one test catches those as
  // well as a failed flush.
  if (!bin.flush()) {
    std::fprintf(stderr, "recdata-gen: cannot write %s\n", argv[1]);
    return 1;
  }

  std::string h;
  char line[512];
  h += "// Generated by recdata-gen: the glyph database that this build ships.\n#pragma once\n\n";
  h += "#include <cstdint>\n\nnamespace recdata {\n\n";
  // The two parts get separate check values, each over exactly the bytes written for that part.
  std::snprintf(line, sizeof line,
                "constexpr int kRecordCount = %zu;\nconstexpr std::uint32_t kIndexSize = %zu;\n"
                "constexpr std::uint32_t kBitmapSize = %zu;\nconstexpr std::uint32_t kIndexCheck = 0x%08Xu;\n"
                "constexpr std::uint32_t kBitmapCheck = 0x%08Xu;\nconstexpr int kGlyphNameCount = %zu;\n"
                "constexpr int kFontCount = %d;\n\n",
                records.size(), index.size(), bitmaps.size(), Crc32Register(index.data(), index.size()),
                Crc32Register(bitmaps.data(), bitmaps.size()), names.size(), kDatabaseFontCount);
  h += line;
  h += "inline const char* const kGlyphNames[kGlyphNameCount] = {\n";
  // The order must not change, because records refer to these names by position.
  for (const std::string& n : names) h += "    \"" + CEscape(n) + "\",\n";
  h += "};\n\n// weight, italic angle, fixed pitch, full name, family, PostScript name, style, PANOSE\n";
  // This text declares the program's own struct, whose field order differs from the FontRow used
  // here. The initializers printed below must follow the emitted order.
  h += "struct FontRow {\n  short weight, angle;\n  int fixedPitch;\n  const char *full, *family, *postscript, *style;\n"
       "  unsigned char panose[10];\n};\n\n";
  h += "inline const FontRow kFonts[kFontCount] = {\n";
  for (const FontRow& f : fonts) {
    std::string p;
    // The PANOSE bytes are promoted to int, so they print as decimal numbers rather than
    // characters.
    for (int i = 0; i < 10; ++i) p += (i ? ", " : "") + std::to_string(f.panose[i]);
    std::snprintf(line, sizeof line, "    {%d, %d, %d, \"%s\", \"%s\", \"%s\", \"%s\", {%s}},\n", f.weight, f.angle,
                  f.fixed, CEscape(f.full).c_str(), CEscape(f.family).c_str(), CEscape(f.postscript).c_str(),
                  CEscape(f.style).c_str(), p.c_str());
    h += line;
  }
  h += "};\n\n}  // namespace recdata\n";
  std::ofstream header(argv[2], std::ios::trunc);
  header << h;
  if (!header.flush()) return 1;
  // Counts the fonts with at least one record, so a source whose glyphs were all skipped does not
  // count as covered.
  std::vector<bool> covered(kDatabaseFontCount);
  for (const Record& r : records) covered[r.font] = true;
  std::printf("recdata-gen: %zu records, %zu bitmap bytes, %zu names, %d of %d faces\n", records.size(),
              bitmaps.size(), names.size(), static_cast<int>(std::count(covered.begin(), covered.end(), true)),
              kDatabaseFontCount);
  return 0;
}
