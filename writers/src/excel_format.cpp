// Fonts, cell formats (XF) and the colour palette of the workbook, and the
// FONT, FORMAT and XF records of its globals substream.
#include <algorithm>
#include <cstring>

#include "excel_bytes.h"
#include "writers/excel_number.h"
#include "writers/excel_writer.h"

using namespace excel_bytes;

namespace {

// The default BIFF8 palette, indexes 8 to 63, as 0xRRGGBB.
const std::uint32_t kPalette[56] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                                    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
                                    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
                                    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
                                    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
                                    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
                                    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// Font entries are the FONT body padded to a fixed size, so that equal
// fonts compare equal byte for byte.
constexpr std::size_t kFontEntrySize = 14 + 2 + 2 * 255;

// Lays out 14 fixed bytes, the character count at offset 14, the width flag at 15 and the name
// from 16, then pads with zeros. Names are cut at 255 characters, and a narrow name keeps only the
// low byte of each.
ExcelWriter::FontEntry MakeFont(unsigned height, unsigned flags, unsigned color, unsigned weight, unsigned family,
                                unsigned charset, const std::u16string& name, bool wide) {
  ExcelWriter::FontEntry e;
  Add16(e, height), Add16(e, flags), Add16(e, color), Add16(e, weight), Add16(e, 0);
  Add8(e, 0), Add8(e, family), Add8(e, charset), Add8(e, 0);
  const std::size_t n = std::min<std::size_t>(name.size(), 255);
  Add8(e, static_cast<unsigned>(n)), Add8(e, wide ? 1 : 0);
  for (std::size_t i = 0; i < n; ++i) wide ? Add16(e, name[i]) : Add8(e, name[i] & 0xFF);
  e.resize(kFontEntrySize, 0);
  return e;
}

// Recovers the unpadded length from the entry itself: a wide "Arial" gives 16 + 5 * 2 = 26 bytes.
std::size_t FontBodyLength(const ExcelWriter::FontEntry& e) {
  const std::size_t count = e[14];
  return 16 + count * (e[15] ? 2 : 1);
}

}  // namespace

// Picks the palette entry with the smallest squared distance in red, green and blue. COLORREF has
// red in its low byte while kPalette has it in the high one, so the two are unpacked differently.
// On a tie the first entry wins: pure blue stands at positions 4 and 31 and gives 4 + 8 = 12.
int ExcelWriter::NearestPaletteIndex(COLORREF color) {
  const int r = static_cast<int>(color & 0xFF), g = static_cast<int>((color >> 8) & 0xFF),
            b = static_cast<int>((color >> 16) & 0xFF);
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 56; ++i) {
    const int pr = static_cast<int>(kPalette[i] >> 16), pg = static_cast<int>((kPalette[i] >> 8) & 0xFF),
              pb = static_cast<int>(kPalette[i] & 0xFF);
    const long d = static_cast<long>(pr - r) * (pr - r) + static_cast<long>(pg - g) * (pg - g) +
                   static_cast<long>(pb - b) * (pb - b);
    if (bestDistance < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best + 8;
}

int ExcelWriter::BorderStyleForWidth(int twips) { return twips < 30 ? 1 : twips < 50 ? 2 : 5; }

// Must run before other fonts or cell formats are added. AddFont relies on four fonts being in
// place, and AddXf on sixteen XFs: 15 style XFs at 0 to 14 and the general cell XF at 15, which it
// hands out when the table is full.
void ExcelWriter::AddDefaultFormats() {
  const unsigned kinds[4][2] = {{0, 400}, {0, 700}, {0x0002, 400}, {0x0002, 700}};
  for (const auto& k : kinds) fonts_.push_back(MakeFont(200, k[0], 0x7FFF, k[1], 0, 0, u"Arial", true));
  const std::uint16_t styleFonts[15] = {0, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (std::uint16_t f : styleFonts) MakeXf(f, 0, 0, true, nullptr);
  MakeXf(0, 0, 0, false, nullptr);
}

void ExcelWriter::SetCharFormat(const MSWordCharFormat* format) {
  if (!sheet_ || !format) return;
  const int height = std::clamp(format->size * 10, 10, 8191);
  unsigned flags = 0;
  if (format->italic) flags |= 0x0002;
  if (format->strike) flags |= 0x0008;
  if (format->shadow) flags |= 0x0020;
  const std::size_t nameLength = strnlen(format->fontName, sizeof format->fontName);
  const std::string name(format->fontName, nameLength);
  const unsigned family = name == "Times New Roman" ? 1 : name == "Arial" ? 2 : 0;
  std::u16string name16;
  for (char c : name) name16.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  font_ =
      AddFont(MakeFont(static_cast<unsigned>(height), flags, static_cast<unsigned>(NearestPaletteIndex(format->color)),
                       format->bold ? 700 : 400, family, 1, name16, false));
  // The first format after BeginParagraph or WriteText has cleared spaceWidth_ sets the width of a
  // space; later ones leave it until the next text.
  if (spaceWidth_ == 0) spaceWidth_ = format->spaceWidth;
  spacing_ = std::max(0, format->spacing);
}

// Returns the font number used in the file, which skips 4: the font at position 4 is number 5. The
// search starts at 4 because the default fonts below it have numbers equal to their positions.
std::uint16_t ExcelWriter::AddFont(const FontEntry& entry) {
  if (fonts_.size() > 4) {
    for (std::size_t p = 4; p < fonts_.size(); ++p)
      if (fonts_[p] == entry) return static_cast<std::uint16_t>(p + 1);
  }
  // A workbook holds at most 0xFFFF fonts; later ones share the last.
  if (fonts_.size() >= 0xFFFE) return static_cast<std::uint16_t>(fonts_.size());
  fonts_.push_back(entry);
  return static_cast<std::uint16_t>(fonts_.size() - 1 + 1);
}

// Fills the 20 bytes of an XF and lets AddXf store or reuse it. Without a cell, borders and fill
// stay off; with one, text is wrapped and centred vertically, and the cell's borders and
// background are mapped to the palette.
int ExcelWriter::MakeXf(std::uint16_t font, std::uint16_t format, int alignment, bool styleXf,
                        const TableCellEntry* cell) {
  std::array<std::uint8_t, 20> xf{};
  Put16(&xf[0], font);
  Put16(&xf[2], format);
  Put16(&xf[4], styleXf ? 0xFFF5 : 0x0001);
  unsigned align = (static_cast<unsigned>(alignment) & 7) | (2u << 4);
  unsigned attributes = styleXf ? (format == 0 ? 0xF400 : 0xF800) : 0;
  unsigned lines = 0, sideColours = 0, pattern = 0;
  std::uint32_t topBottom = 0;
  unsigned patternColours = 64 | (65 << 7);
  if (cell) {
    const MSWordTableCell& c = cell->cell;
    align = (align & 7) | 0x08 | (1u << 4);
    // left, top, right, bottom in the record; line-style nibbles are left,
    // right, top, bottom.
    const int nibble[4] = {0, 8, 4, 12};
    for (int side = 0; side < 4; ++side) {
      if (!c.borderPresent[side]) continue;
      // A 20-twip left and a 60-twip bottom border give 1 | 5 << 12 = 0x5001.
      lines |= static_cast<unsigned>(BorderStyleForWidth(c.borderWidth[side])) << nibble[side];
      // A colour takes 7 bits, which the highest palette index, 63, fits: left and top lie in bits
      // 0 to 6 of their words, right and bottom in bits 7 to 13.
      const unsigned colour = static_cast<unsigned>(NearestPaletteIndex(c.borderColor[side]));
      if (side == 0) sideColours |= colour;
      if (side == 2) sideColours |= colour << 7;
      if (side == 1) topBottom |= colour;
      if (side == 3) topBottom |= colour << 7;
      attributes |= 0x2000;
    }
    if (c.backgroundColor != kNoColor) {
      pattern = 1;
      patternColours = static_cast<unsigned>(NearestPaletteIndex(c.backgroundColor)) | (65 << 7);
      attributes |= 0x4000;
    }
  }
  topBottom |= static_cast<std::uint32_t>(pattern) << 26;
  xf[6] = static_cast<std::uint8_t>(align);
  xf[7] = 0;
  // The very first XF carries no attributes, since it is the base that AddXf compares later ones
  // with.
  if (xfs_.empty()) attributes = 0;
  Put16(&xf[8], attributes);
  Put16(&xf[10], lines);
  Put16(&xf[12], sideColours);
  Put32(&xf[14], topBottom);
  Put16(&xf[18], patternColours);
  return AddXf(xf);
}

int ExcelWriter::AddXf(const std::array<std::uint8_t, 20>& xfIn) {
  // The first 16 are stored unsearched: many of the style XFs are equal, and merging them would
  // shift the fixed positions.
  if (xfs_.size() < 16) {
    xfs_.push_back(xfIn);
    return static_cast<int>(xfs_.size() - 1);
  }
  std::array<std::uint8_t, 20> xf = xfIn;
  const auto& base = xfs_[0];
  unsigned attributes = Get16(&xf[8]);
  // Attribute bits mark what differs from XF 0. They have to be set before the search below,
  // because stored entries already carry theirs and an equal format could otherwise fail to match.
  if (xf[6] != base[6] || xf[7] != base[7] || (xf[8] & 0xDF) != (base[8] & 0xDF)) attributes |= 0x1000;
  if (Get16(&xf[0]) != Get16(&base[0])) attributes |= 0x0800;
  if (Get16(&xf[2]) != Get16(&base[2])) attributes |= 0x0400;
  if ((xf[4] & 3) != (base[4] & 3)) attributes |= 0x8000;
  Put16(&xf[8], attributes);
  for (std::size_t i = 0; i < xfs_.size(); ++i)
    if (xfs_[i] == xf) return static_cast<int>(i);
  // XF indexes are 12 bits in the cell records' parent field and 16 in
  // theirs; past 4000 cell formats the general cell format is shared.
  if (xfs_.size() >= 4000) return 15;
  xfs_.push_back(xf);
  return static_cast<int>(xfs_.size() - 1);
}

// Empty text and an overfull list give 0, the General format. Custom formats are numbered 164 plus
// their position, so the third one is 166; WriteFormats derives the same numbers, so formats_ may
// only grow at its end.
std::uint16_t ExcelWriter::AddNumberFormat(const std::u16string& format) {
  if (format.empty()) return 0;
  const int builtIn = BuiltInNumberFormat(format);
  if (builtIn >= 0) return static_cast<std::uint16_t>(builtIn);
  for (std::size_t i = 0; i < formats_.size(); ++i)
    if (formats_[i] == format) return static_cast<std::uint16_t>(164 + i);
  if (formats_.size() >= 0xFFFF - 164) return 0;
  formats_.push_back(format);
  return static_cast<std::uint16_t>(164 + formats_.size() - 1);
}

void ExcelWriter::WriteFonts() {
  for (const FontEntry& e : fonts_) WriteRecord(0x0031, e.data(), FontBodyLength(e));
}

void ExcelWriter::WriteFormats() {
  for (std::size_t i = 0; i < formats_.size(); ++i) {
    const std::u16string& text = formats_[i];
    bool wide = false;
    // One character above 255 makes the whole text two bytes per character; the count in the
    // record is in characters either way.
    for (char16_t c : text) wide = wide || c > 255;
    std::vector<std::uint8_t> body;
    Add16(body, static_cast<unsigned>(164 + i));
    Add16(body, static_cast<unsigned>(text.size())), Add8(body, wide ? 1 : 0);
    for (char16_t c : text) wide ? Add16(body, c) : Add8(body, c);
    WriteRecord(0x041E, body);
  }
}

// Written in stored order, because MakeXf handed out positions as XF numbers.
void ExcelWriter::WriteXfs() {
  for (const auto& xf : xfs_) WriteRecord(0x00E0, xf.data(), xf.size());
}
