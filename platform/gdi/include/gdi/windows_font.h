// One installed face as the converter knows it: its names, file, metrics
// in font units, style and the OS/2 signature. Strings are narrow (plain
// ASCII in practice); an empty string means the face gives none.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gdi {

struct WINDOWS_FONT {
  std::string postscript_name;
  std::string full_name;              // name 4, Macintosh Roman English
  std::string full_name_no_spaces;
  std::string family_name;            // name 1 (Windows US English when ASCII)
  std::string device_face_name;       // the matched device face, spaces removed
  std::string file_path;
  int face_index = 0;
  int ascender = 0;
  int descender = 0;
  int win_ascent = 0;                 // usWinAscent, else the ascender
  int win_descent = 0;                // -usWinDescent, else the descender
  int external_leading = 0;
  int units_per_em = 0;
  int glyph_count = 0;
  std::array<std::uint8_t, 10> panose{};
  bool italic = false;
  bool italic_by_style_name = false;
  bool bold_by_style_name = false;
  int weight = 0;
  int width_class = 0;
  int charset = 1;
  std::array<std::uint32_t, 4> unicode_range{};
  std::array<std::uint32_t, 2> code_page_range{};
};

// Weight of a PostScript font-information weight text ("Bold" 700,
// "Book" 400, ...), compared without regard to case after trailing spaces
// are cut; 0 for a text not in the list.
int WeightFromPostScriptWeightName(const std::string& name);

// The Windows character set of one OS/2 code-page bit (0 for bit 0, 238 for
// bit 1, ..., 2 for bit 31); 1 when Windows names none for the bit.
int CharsetForCodePageBit(int bit);

}  // namespace gdi
