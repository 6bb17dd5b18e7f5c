/*
 * Uses FreeType to turn each scalable face of a font file into a WINDOWS_FONT appended to the
 * caller's list. ReadInstalledFontFile opens face 0 to learn the face count, then opens each index
 * afresh and hands it to ReadFace. That gathers names through SfntName, then metrics, slant,
 * weight and charset, where later sources override earlier ones. The caller's adjuster sees the
 * finished record before the width default is applied and the record is stored.
 */
#include "gdi/installed_face_reader.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H

namespace gdi {
namespace {

struct Library {
  FT_Library handle = nullptr;
  Library() {
    if (FT_Init_FreeType(&handle) != 0) handle = nullptr;
  }
  ~Library() {
    if (handle) FT_Done_FreeType(handle);
  }
};

// Must be destroyed before the Library it was opened from, since FT_Done_FreeType also frees the
// library's remaining faces. Declaring the Library first, as ReadInstalledFontFile does, gives
// that order.
struct Face {
  FT_Face handle = nullptr;
  Face(FT_Library library, const std::string& path, long index) {
    if (FT_New_Face(library, path.c_str(), index, &handle) != 0) handle = nullptr;
  }
  ~Face() {
    if (handle) FT_Done_Face(handle);
  }
};

// A name-table entry as text: Windows entries are UTF-16BE and count only
// when every character is plain ASCII (32..127); Macintosh Roman entries are
// taken byte by byte.
bool SfntName(FT_Face face, FT_UShort name_id, FT_UShort platform, FT_UShort language,
              bool any_windows_encoding01, std::string* out) {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
    if (name.name_id != name_id || name.platform_id != platform || name.language_id != language) continue;
    std::string text;
    if (platform == TT_PLATFORM_MICROSOFT) {
      // With the flag set, only encodings 0 (symbol) and 1 (Unicode BMP) count; without it any
      // Windows encoding is tried.
      if (any_windows_encoding01 && name.encoding_id != 0 && name.encoding_id != 1) continue;
      // An odd byte count cannot be UTF-16, so the record is passed over and the search goes on.
      // The bytes 0x00 0x41 combine to 65 and are stored as 'A'.
      bool ascii = name.string_len % 2 == 0;
      for (FT_UInt k = 0; ascii && k + 1 < name.string_len; k += 2) {
        const unsigned unit = (name.string[k] << 8) | name.string[k + 1];
        if (unit < 32 || unit > 127) ascii = false;
        else text.push_back(static_cast<char>(unit));
      }
      if (!ascii) continue;
    } else {
      if (name.encoding_id != TT_MAC_ID_ROMAN) continue;
      text.assign(reinterpret_cast<const char*>(name.string), name.string_len);
    }
    *out = text;
    return true;
  }
  return false;
}

void ReadStyleName(FT_Face face, WINDOWS_FONT* font) {
  std::string style;
  // 1033 is the US English language id. The match below is on the whole name, so "Bold Oblique"
  // sets neither flag.
  if (!SfntName(face, TT_NAME_ID_FONT_SUBFAMILY, TT_PLATFORM_MICROSOFT, 1033, false, &style)) return;
  std::string lower;
  for (char c : style) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  if (lower == "bold") {
    font->bold_by_style_name = true;
  } else if (lower == "bold italic") {
    font->bold_by_style_name = true;
    font->italic_by_style_name = true;
  } else if (lower == "italic") {
    font->italic_by_style_name = true;
  }
}

void ReadFace(FT_Face face, const std::string& path, int index, WINDOWS_FONT* font) {
  if (const char* ps = FT_Get_Postscript_Name(face)) font->postscript_name = ps;
  SfntName(face, TT_NAME_ID_FULL_NAME, TT_PLATFORM_MACINTOSH, TT_MAC_LANGID_ENGLISH, false,
           &font->full_name);
  for (char c : font->full_name) {
    if (c != ' ') font->full_name_no_spaces.push_back(c);
  }
  // Tries the Windows name, then the Macintosh one, then FreeType's own. SfntName writes its
  // output only on success, so a failed attempt leaves nothing behind.
  if (!SfntName(face, TT_NAME_ID_FONT_FAMILY, TT_PLATFORM_MICROSOFT, 1033, true, &font->family_name) &&
      !SfntName(face, TT_NAME_ID_FONT_FAMILY, TT_PLATFORM_MACINTOSH, TT_MAC_LANGID_ENGLISH, false,
                &font->family_name) &&
      face->family_name) {
    font->family_name = face->family_name;
  }
  font->file_path = path;
  font->face_index = index;
  font->ascender = face->ascender;
  font->descender = face->descender;
  font->units_per_em = face->units_per_EM;
  font->glyph_count = static_cast<int>(face->num_glyphs);

  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF.
  if (os2 && os2->version == 0xFFFF) os2 = nullptr;
  // The descender is negative below the baseline: height 2200, ascender 1500 and descender -500
  // leave a gap of 200.
  font->external_leading = face->height + face->descender - face->ascender;
  if (font->external_leading < 0) font->external_leading = 0;
  if (os2) {
    font->win_ascent = os2->usWinAscent;
    font->win_descent = -static_cast<int>(os2->usWinDescent);
    // Takes off what the Windows extents use beyond the ascender and descender. Continuing with
    // 200, Windows ascent 1600 and descent 500 give 200 + 1500 - 1600 + 500 - 500 = 100.
    font->external_leading += face->ascender - os2->usWinAscent - face->descender - os2->usWinDescent;
    if (font->external_leading < 0) font->external_leading = 0;
    for (int i = 0; i < 10; ++i) font->panose[i] = os2->panose[i];
    font->unicode_range = {static_cast<std::uint32_t>(os2->ulUnicodeRange1),
                           static_cast<std::uint32_t>(os2->ulUnicodeRange2),
                           static_cast<std::uint32_t>(os2->ulUnicodeRange3),
                           static_cast<std::uint32_t>(os2->ulUnicodeRange4)};
    font->code_page_range = {static_cast<std::uint32_t>(os2->ulCodePageRange1),
                             static_cast<std::uint32_t>(os2->ulCodePageRange2)};
    // Version 0 tables have no code-page fields, so the first mapped character decides: 0xF020
    // sets bit 31 (symbol), 0x20 sets bit 0 (Latin 1).
    if (os2->version == 0) {
      FT_UInt glyph = 0;
      font->code_page_range[0] = FT_Get_First_Char(face, &glyph) > 255 ? 1u << 31 : 1u;
    }
  } else {
    font->win_ascent = font->ascender;
    font->win_descent = font->descender;
  }

  // Slant: the post table's angle, else the Type 1 font information's.
  PS_FontInfoRec info;
  const bool has_info = FT_Get_PS_Font_Info(face, &info) == 0;
  long angle = 0;
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  if (post && post->italicAngle != 0) angle = post->italicAngle;
  else if (has_info) angle = info.italic_angle;
  // Angles of 65536 or more in magnitude are taken as 16.16 fixed point, so -786432 becomes -12; a
  // smaller value such as -12 is kept as whole degrees.
  if (angle / 65536 != 0) angle /= 65536;
  font->italic = angle != 0 && angle >= -45 && angle <= 45;
  ReadStyleName(face, font);

  if (has_info && info.weight) font->weight = WeightFromPostScriptWeightName(info.weight);
  // The OS/2 weight replaces the one derived from the PostScript name, which therefore lasts only
  // without this table.
  if (os2) {
    font->weight = os2->usWeightClass;
    font->width_class = os2->usWidthClass;
  }
  // Starts at 1, the default charset. The highest recognised bit wins: bits 0 and 17 give 0, then
  // 128.
  font->charset = 1;
  for (int bit = 0; bit < 32; ++bit) {
    if (!(font->code_page_range[0] & (1u << bit))) continue;
    const int charset = CharsetForCodePageBit(bit);
    if (charset != 1) font->charset = charset;
  }
}

}  // namespace

int ReadInstalledFontFile(const std::string& path, const FaceAdjuster& adjust,
                          std::vector<WINDOWS_FONT>* out) {
  Library library;
  if (!library.handle) return 0;
  // Stays 1 if face 0 cannot be opened; the loop then skips that index and the result is 0.
  long face_count = 1;
  {
    Face first(library.handle, path, 0);
    if (first.handle) face_count = first.handle->num_faces;
  }
  int appended = 0;
  for (long index = 0; index < face_count; ++index) {
    Face face(library.handle, path, index);
    if (!face.handle || !FT_IS_SCALABLE(face.handle)) continue;
    WINDOWS_FONT font;
    ReadFace(face.handle, path, static_cast<int>(index), &font);
    if (adjust) adjust(&font);
    // Runs after the adjuster, so a width set there is kept, and one still 0 becomes 5, the normal
    // width.
    if (font.width_class == 0) font.width_class = 5;
    out->push_back(std::move(font));
    ++appended;
  }
  return appended;
}

}  // namespace gdi
