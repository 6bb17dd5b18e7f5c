/*
 * Reads two kinds of font data into plain numbers: weight words and the vertical extents of a
 * 'VDMX' table. WeightForName trims the word and compares it with a fixed list. LookupVdmxTable
 * walks from the ratio records to a group and then through that group's entries, with every read
 * going through a bounds-checked Reader. Both answer 0 when nothing fits, and the table lookup
 * then leaves yMin and yMax untouched.
 */
#include "fonts/font_program_tables.h"

#include <strings.h>

#include <cstdint>
#include <cstring>

namespace engine {
namespace {

struct WeightRow {
  const char* name;
  int weight;
};

// First match wins, so the order is part of the table.
constexpr WeightRow kWeights[] = {
    {"Thin", 100},      {"UltraLight", 200}, {"ExtraLight", 200}, {"Light", 300},     {"Book", 400},
    {"405", 400},       {"Regular", 400},    {"Normal", 400},     {"Medium", 500},    {"Demi", 600},
    {"DemiBold", 600},  {"SemiBold", 600},   {"Bold", 700},       {"ExtraBold", 800}, {"Extra Bold", 800},
    {"UltraBold", 800}, {"Heavy", 900},      {"Black", 900},      {"Ultra", 900},     {"UltraBlack", 900},
    {"Fat", 1000},      {"ExtraBlack", 1000},
};

// Applied at the two ends only; a space inside a word stays, which is why "Extra Bold" has a row
// of its own.
bool Trimmed(unsigned char c) { return c <= 0x20 || c >= 0x80; }

// Big-endian reads that fail instead of running past a damaged table.
struct Reader {
  // A reference, so the table's string must outlive the reader.
  const std::string& bytes;
  bool U8(std::size_t at, int* out) const {
    if (at >= bytes.size()) return false;
    *out = static_cast<unsigned char>(bytes[at]);
    return true;
  }
  bool U16(std::size_t at, int* out) const {
    if (at + 2 > bytes.size()) return false;
    *out = (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
    return true;
  }
  // The cast through 16 bits restores the sign: 0xFFFE is read as -2.
  bool S16(std::size_t at, int* out) const {
    if (!U16(at, out)) return false;
    *out = static_cast<std::int16_t>(static_cast<std::uint16_t>(*out));
    return true;
  }
};

}  // namespace

int WeightForName(const char* name) {
  if (!name) return 0;
  const char* begin = name;
  const char* end = name + std::strlen(name);
  while (begin < end && Trimmed(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && Trimmed(static_cast<unsigned char>(end[-1]))) --end;
  const std::size_t length = static_cast<std::size_t>(end - begin);
  for (const WeightRow& row : kWeights) {
    // Equal length is required, so "Ultra" does not match "UltraLight". " semibold" with a
    // trailing return is trimmed to eight characters and gives 600.
    if (std::strlen(row.name) == length && strncasecmp(row.name, begin, length) == 0) return row.weight;
  }
  return 0;
}

int LookupVdmxTable(const std::string& table, int size, int* yMin, int* yMax) {
  const Reader r{table};
  int ratios = 0;
  if (!r.U16(4, &ratios)) return 0;
  // Ratio records (4 bytes) follow the 6-byte header, then one group
  // offset per ratio.
  int group = -1;
  for (int i = 0; i < ratios && group < 0; ++i) {
    int x = 0, yStart = 0, yEnd = 0;
    const std::size_t at = 6 + static_cast<std::size_t>(i) * 4;
    if (!r.U8(at + 1, &x) || !r.U8(at + 2, &yStart) || !r.U8(at + 3, &yEnd)) return 0;
    // The first ratio that covers 1:1, or the all-zero record that stands for any ratio, picks the
    // group.
    const bool oneToOne = x == 1 && yStart <= 1 && yEnd >= 1;
    const bool catchAll = x == 0 && yStart == 0 && yEnd == 0;
    // With two ratios, the second record is at 6 + 4 = 10 and its group offset at 6 + 8 + 2 = 16.
    // The offset counts from the start of the table.
    if ((oneToOne || catchAll) && !r.U16(6 + static_cast<std::size_t>(ratios) * 4 + static_cast<std::size_t>(i) * 2, &group))
      return 0;
  }
  if (group < 0) return 0;
  int records = 0, first = 0, last = 0;
  // A group starts with its entry count and the smallest and largest pixels per em it covers;
  // six-byte entries follow.
  if (!r.U16(group, &records) || !r.U8(group + 2, &first) || !r.U8(group + 3, &last)) return 0;
  const std::size_t entries = static_cast<std::size_t>(group) + 4;
  auto entry = [&](int i, int* height, int* top, int* bottom) {
    const std::size_t at = entries + static_cast<std::size_t>(i) * 6;
    return r.U16(at, height) && r.S16(at + 2, top) && r.S16(at + 4, bottom);
  };
  int height = 0, top = 0, bottom = 0;
  if (size <= 0) {
    // A size of -12 asks for 12 pixels per em, and only an entry of exactly that height answers.
    const int ppem = -size;
    if (ppem < first || ppem > last) return 0;
    for (int i = 0; i < records; ++i) {
      if (!entry(i, &height, &top, &bottom)) return 0;
      if (height != ppem) continue;
      *yMax = top;
      *yMin = bottom;
      return ppem;
    }
    return 0;
  }
  // Relies on extents growing from entry to entry. With extents 13, 14 and 16, a size of 15 stops
  // at 16 and returns the entry of 14; a size below 13 or above 16 gives 0.
  for (int i = 0; i < records; ++i) {
    if (!entry(i, &height, &top, &bottom)) return 0;
    const int extent = top - bottom;
    if (extent == size) {
      *yMax = top;
      *yMin = bottom;
      return height;
    }
    if (extent > size) {
      // The entry before: the largest that still fits.
      if (i == 0 || !entry(i - 1, &height, &top, &bottom)) return 0;
      *yMax = top;
      *yMin = bottom;
      return height;
    }
  }
  return 0;
}

}  // namespace engine
