// The glyph-shape database RecData.bin: 1-bit renders at 48 pixels per em of
// the glyphs of common fonts, sorted by advance, that name the glyphs of
// subset fonts by their shapes. One copy per process, read whole at the first
// need; a file that is missing or fails its check values is remembered as
// such, so it costs one attempt per process. Every operation runs under
// GlyphDatabaseLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace engine {

// Held for the whole of every database operation (recursive: an operation
// may load the database first).
std::recursive_mutex& GlyphDatabaseLock();

// The reflected CRC-32 register (polynomial 0xEDB88320, start 0xFFFFFFFF)
// after the bytes, without the final inversion.
std::uint32_t ComputeCrc32(const void* bytes, std::size_t length);

// What a database file must look like: its two parts and their check values,
// and the glyph-name table its records index.
struct GlyphDatabaseLayout {
  std::uint32_t indexSize = 0;
  std::uint32_t bitmapSize = 0;
  std::uint32_t indexCheck = 0;
  std::uint32_t bitmapCheck = 0;
  const char* const* glyphNames = nullptr;
  int glyphNameCount = 0;
};

// The layout of the database this build ships.
GlyphDatabaseLayout ShippedGlyphDatabaseLayout();

// Loads RecData.bin from the program's folder; true when it is (or already
// was) loaded. After a failure later calls answer false without reading.
bool LoadGlyphDatabase();
// Loads a database file of the given layout in place of the current one;
// false (and nothing loaded) when it does not match the layout.
bool LoadGlyphDatabaseFile(const std::string& path, const GlyphDatabaseLayout& layout);
void FreeGlyphDatabase();

// Bit rows of (width + 15) / 16 * 2 bytes, top row first, most significant
// bit first; left and top are FreeType's bitmap_left and bitmap_top. The
// next record that matches the query within ink / divisor differing pixels,
// of *fontId unless that is -1; *cursor starts at 0 and is -1 when the
// search is exhausted. Returns the record's glyph name, or null.
const char* MatchGlyph(const std::uint8_t* bitmap, std::size_t size, int advance, int left, int top, int width,
                       int rows, int* fontId, int* code, int* cursor, int* score, int divisor);
bool CompareGlyphBitmaps(const std::uint8_t* a, int aLeft, int aTop, int aWidth, int aRows, const std::uint8_t* b,
                         int bLeft, int bTop, int bWidth, int bRows, int tolerance, int* score);

const char* GetDatabaseGlyphName(int fontId, int code);
int GetDatabaseGlyphCode(int fontId, const char* name);
// Thousandths of an em; -1 when the font has no "space" record.
int GetDatabaseSpaceWidth(int fontId);

struct DatabaseFont {
  short weight;
  short italicAngle;
  int fixedPitch;
  const char* fullName;
  const char* familyName;
  const char* postscriptName;
  const char* styleName;
  unsigned char panose[10];
};
constexpr int kDatabaseFontCount = 246;
// Null outside 0..245; needs no loaded database.
const DatabaseFont* GetDatabaseFontRecord(int fontId);

}  // namespace engine
