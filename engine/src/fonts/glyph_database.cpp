/*
 * Loads a glyph database from one file and finds its records by shape, by font and code, or by
 * font and name. The file holds an index of 16-byte records in rising order of advance, then the
 * bitmaps they point into. The single Database is shared behind one recursive lock, and lookups
 * load the shipped file when none is loaded yet. MatchGlyph is meant to be called again with the
 * same cursor to get the next match.
 */
#include "fonts/glyph_database.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <zlib.h>

#include "platform/special_folders.h"
#include "recdata/recdata_info.h"

namespace engine {
namespace {

constexpr std::size_t kRecordSize = 16;

// An index record unpacked. The left edge counts from the pen, the top upwards from the baseline,
// and the offset from the start of the bitmap part.
struct Record {
  int left, top, width, rows, advance, code, font, name;
  std::uint32_t offset;
};

// Bytes per row, padded to 16 bits: widths 1 to 16 take 2 bytes, 17 takes 4.
int Stride(int width) { return (width + 15) / 16 * 2; }

// The loaded database; `failed` keeps a bad file from being read again.
struct Database {
  std::vector<std::uint8_t> bytes;
  GlyphDatabaseLayout layout;
  int recordCount = 0;
  // Painted bits of each record, counted once at load so that MatchGlyph can pass over records
  // without touching their bitmaps.
  std::vector<std::uint32_t> ink;
  bool loaded = false;
  bool failed = false;

  Record At(int i) const {
    const std::uint8_t* p = bytes.data() + static_cast<std::size_t>(i) * kRecordSize;
    // Fields are put together byte by byte, low byte first, so neither alignment nor the machine's
    // byte order matters.
    auto u16 = [p](int o) { return static_cast<int>(p[o] | (p[o + 1] << 8)); };
    Record r;
    r.left = static_cast<std::int8_t>(p[0]);
    r.top = static_cast<std::int8_t>(p[1]);
    r.width = p[2];
    r.rows = p[3];
    r.advance = static_cast<std::int16_t>(u16(4));
    r.code = u16(6);
    r.font = static_cast<std::int16_t>(u16(8));
    r.name = static_cast<std::int16_t>(u16(10));
    r.offset = static_cast<std::uint32_t>(u16(12)) | (static_cast<std::uint32_t>(u16(14)) << 16);
    return r;
  }
  // The record's bitmap, or null when the record points outside the bitmap part.
  const std::uint8_t* Bitmap(const Record& r) const {
    // Added in 64 bits, since an offset near the 32-bit limit would otherwise wrap round and pass
    // the test.
    const std::uint64_t need = static_cast<std::uint64_t>(r.rows) * Stride(r.width);
    if (static_cast<std::uint64_t>(r.offset) + need > layout.bitmapSize) return nullptr;
    return bytes.data() + layout.indexSize + r.offset;
  }
  const char* Name(const Record& r) const {
    return r.name >= 0 && r.name < layout.glyphNameCount ? layout.glyphNames[r.name] : nullptr;
  }
};

Database& Db() {
  static Database db;
  return db;
}

// The set bits of eight bytes, counted in place: without a processor
// instruction for it the compiler calls a library routine per count, which
// makes the database's load and its comparisons several times slower.
int Popcount64(std::uint64_t v) {
  // Counts gather in pairs, then fours, then bytes, and the multiplication sums the bytes into the
  // top one. For 0xFF the low byte goes 0xAA, 0x44, 0x08, which is 8. The largest sum, 64, fits in
  // a byte.
  v -= (v >> 1) & 0x5555555555555555ull;
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((v * 0x0101010101010101ull) >> 56);
}

std::uint64_t Word(const std::uint8_t* p) {
  std::uint64_t w;
  // Copied because the pointer may not be aligned for a 64-bit read. Byte order is of no account,
  // as the words are only counted.
  std::memcpy(&w, p, sizeof w);
  return w;
}

int CountBits(const std::uint8_t* p, std::size_t n) {
  int bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) bits += Popcount64(Word(p + i));
  // The tail is counted byte by byte so that nothing past the end is read: 10 bytes are one word
  // and two single bytes.
  for (; i < n; ++i) bits += Popcount64(p[i]);
  return bits;
}

int CountDifferingBits(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  int bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) bits += Popcount64(Word(a + i) ^ Word(b + i));
  for (; i < n; ++i) bits += Popcount64(static_cast<std::uint8_t>(a[i] ^ b[i]));
  return bits;
}

bool Bit(const std::uint8_t* bitmap, int stride, int x, int y) {
  // The highest bit is the leftmost pixel: x = 10 is byte 1 shifted by 5. Nothing is checked here,
  // so x and y must lie inside the bitmap.
  return (bitmap[static_cast<std::size_t>(y) * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// Shrinking gives the memory back, which clearing alone would not. The failed flag is left for the
// callers to set.
void Forget(Database& db) {
  db.bytes.clear();
  db.bytes.shrink_to_fit();
  db.ink.clear();
  db.ink.shrink_to_fit();
  db.recordCount = 0;
  db.loaded = false;
}

// The caller must hold the lock. The old database is dropped before the new file is looked at, so
// a failed load leaves none.
bool LoadLocked(const std::string& path, const GlyphDatabaseLayout& layout) {
  Database& db = Db();
  Forget(db);
  if (layout.indexSize % kRecordSize != 0) return false;
  const std::uint64_t need = static_cast<std::uint64_t>(layout.indexSize) + layout.bitmapSize;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  // Only the index and the bitmaps are read: whatever follows them is no part of the database.
  if (need == 0 || need > std::numeric_limits<std::size_t>::max()) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(need));
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  if (ComputeCrc32(bytes.data(), layout.indexSize) != layout.indexCheck ||
      ComputeCrc32(bytes.data() + layout.indexSize, layout.bitmapSize) != layout.bitmapCheck)
    return false;
  // The bytes are taken over only after both check values agree, so a damaged file never becomes
  // the loaded database.
  db.bytes = std::move(bytes);
  db.layout = layout;
  db.recordCount = static_cast<int>(layout.indexSize / kRecordSize);
  // The check values vouch for the file, not for its records: a record whose
  // bitmap lies outside the bitmap part keeps no ink and never matches.
  db.ink.assign(db.recordCount, 0);
  for (int i = 0; i < db.recordCount; ++i) {
    const Record r = db.At(i);
    if (const std::uint8_t* bitmap = db.Bitmap(r)) {
      db.ink[i] = static_cast<std::uint32_t>(CountBits(bitmap, static_cast<std::size_t>(r.rows) * Stride(r.width)));
    }
  }
  db.loaded = true;
  return true;
}

// The loaded database, loading the shipped one at the first need.
Database* Ready() {
  Database& db = Db();
  // The caller holds the lock already and LoadGlyphDatabase takes it again, which is why the lock
  // has to be recursive.
  if (!db.loaded && !db.failed) LoadGlyphDatabase();
  return db.loaded ? &db : nullptr;
}

}  // namespace

std::recursive_mutex& GlyphDatabaseLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::uint32_t ComputeCrc32(const void* bytes, std::size_t length) {
  // zlib's CRC-32 ends by inverting the register; this check value keeps it
  // as it stands.
  const auto* p = static_cast<const Bytef*>(bytes);
  uLong crc = crc32(0L, Z_NULL, 0);
  while (length > 0) {
    // zlib takes its length as uInt, which can be narrower than size_t, so a long range goes
    // through in parts with the running value carried on.
    const uInt part = static_cast<uInt>(std::min<std::size_t>(length, std::numeric_limits<uInt>::max()));
    crc = crc32(crc, p, part);
    p += part;
    length -= part;
  }
  // For zero bytes zlib gives 0, so the result here is 0xFFFFFFFF.
  return ~static_cast<std::uint32_t>(crc);
}

GlyphDatabaseLayout ShippedGlyphDatabaseLayout() {
  GlyphDatabaseLayout layout;
  layout.indexSize = recdata::kIndexSize;
  layout.bitmapSize = recdata::kBitmapSize;
  layout.indexCheck = recdata::kIndexCheck;
  layout.bitmapCheck = recdata::kBitmapCheck;
  layout.glyphNames = recdata::kGlyphNames;
  layout.glyphNameCount = recdata::kGlyphNameCount;
  return layout;
}

bool LoadGlyphDatabase() {
  std::lock_guard<std::recursive_mutex> hold(GlyphDatabaseLock());
  Database& db = Db();
  if (db.loaded) return true;
  if (db.failed) return false;
  const std::string folder = platform::ProgramFolder();
  const bool ok =
      !folder.empty() && LoadLocked(folder + (folder.back() == '/' ? "" : "/") + "RecData.bin",
                                    ShippedGlyphDatabaseLayout());
  db.failed = !ok;
  return ok;
}

bool LoadGlyphDatabaseFile(const std::string& path, const GlyphDatabaseLayout& layout) {
  std::lock_guard<std::recursive_mutex> hold(GlyphDatabaseLock());
  // This replaces whatever was loaded. Success also lifts an earlier failure, while failure keeps
  // later lookups from falling back to the shipped file.
  const bool ok = LoadLocked(path, layout);
  Db().failed = !ok;
  return ok;
}

void FreeGlyphDatabase() {
  std::lock_guard<std::recursive_mutex> hold(GlyphDatabaseLock());
  // The next lookup loads the shipped file again unless a failure is on record. Names handed out
  // earlier point into the layout's name table, not into the bytes freed here.
  Forget(Db());
}

// The score is the number of differing pixels. It is 0 when the boxes are too far apart to
// compare, and the tolerance plus one when the pixel loop gives up early.
bool CompareGlyphBitmaps(const std::uint8_t* a, int aLeft, int aTop, int aWidth, int aRows, const std::uint8_t* b,
                         int bLeft, int bTop, int bWidth, int bRows, int tolerance, int* score) {
  int count = 0;
  if (score) *score = 0;
  if (aLeft == bLeft && aTop == bTop && aWidth == bWidth && aRows == bRows) {
    // Equal boxes have equal rows, so whole words can be compared. The padding bits at the row
    // ends are compared too.
    count = CountDifferingBits(a, b, static_cast<std::size_t>(aRows) * Stride(aWidth));
  } else {
    // Position and size may each be off by one pixel, which allows for a different rounding of the
    // same shape.
    if (std::abs(aLeft - bLeft) > 1 || std::abs(aTop - bTop) > 1 || std::abs(aWidth - bWidth) > 1 ||
        std::abs(aRows - bRows) > 1)
      return false;
    // Pen positions and baselines laid over each other: x from the pen,
    // y upwards from the baseline.
    const int x0 = std::min(aLeft, bLeft), x1 = std::max(aLeft + aWidth, bLeft + bWidth);
    // The area covers both boxes, with y1 just below the lowest row. Tops of 10 and 11 with 8 rows
    // each give y from 11 down to 3.
    const int y0 = std::max(aTop, bTop), y1 = std::min(aTop - aRows, bTop - bRows);
    const int aStride = Stride(aWidth), bStride = Stride(bWidth);
    for (int y = y0; y > y1; --y) {
      for (int x = x0; x < x1; ++x) {
        const int ax = x - aLeft, ay = aTop - y, bx = x - bLeft, by = bTop - y;
        // Outside its own box a bitmap counts as blank, so ink in a row or column that only one of
        // them has is a difference.
        const bool pa = ax >= 0 && ax < aWidth && ay >= 0 && ay < aRows && Bit(a, aStride, ax, ay);
        const bool pb = bx >= 0 && bx < bWidth && by >= 0 && by < bRows && Bit(b, bStride, bx, by);
        if (pa != pb && ++count > tolerance) {
          if (score) *score = count;
          return false;
        }
      }
    }
  }
  if (score) *score = count;
  return count <= tolerance;
}

// A cursor of 0 starts a search, a match leaves it just after the record found, and -1 means the
// search is over. A fontId of -1 accepts any font; otherwise only that font's records match.
const char* MatchGlyph(const std::uint8_t* bitmap, std::size_t size, int advance, int left, int top, int width,
                       int rows, int* fontId, int* code, int* cursor, int* score, int divisor) {
  std::lock_guard<std::recursive_mutex> hold(GlyphDatabaseLock());
  if (!cursor) return nullptr;
  const Database* db = Ready();
  const std::size_t need = static_cast<std::size_t>(rows) * Stride(width);
  // The limits are those a record's one-byte fields can hold; nothing outside them could be
  // matched. An ended cursor also lands here, so calling on after the end gives null again.
  if (!bitmap || size == 0 || !db || *cursor < 0 || *cursor >= db->recordCount || left < -128 || left > 127 ||
      top < -128 || top > 127 || width < 0 || width > 255 || rows < 0 || rows > 255 || size < need ||
      divisor <= 0) {
    *cursor = -1;
    return nullptr;
  }
  // The advance may differ by 5 percent in whole units: 500 accepts 475 to 525, while 10 accepts
  // only 10.
  const int lower = advance - advance * 5 / 100, upper = advance + advance * 5 / 100;
  int i = *cursor;
  // Finds the first record wide enough, which relies on the index being sorted by advance. A
  // resumed search starts at 1 or more, so it does not come back here.
  if (i == 0) {
    int lo = 0, hi = db->recordCount;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (db->At(mid).advance < lower) lo = mid + 1; else hi = mid;
    }
    i = lo;
  }
  const int ink = CountBits(bitmap, need);
  // A blank glyph has no shape to compare, so it ends the search instead of matching blank
  // records.
  if (ink == 0) {
    *cursor = -1;
    return nullptr;
  }
  // With 200 painted pixels and a divisor of 20 the tolerance is 10, so only records with 190 to
  // 210 painted pixels are compared.
  const int tolerance = ink / divisor;
  for (; i < db->recordCount; ++i) {
    const Record r = db->At(i);
    // Later records are at least as wide, so none of them can fit.
    if (r.advance > upper) break;
    const int recordInk = static_cast<int>(db->ink[i]);
    if (recordInk < ink - tolerance || recordInk > ink + tolerance) continue;
    const std::uint8_t* stored = db->Bitmap(r);
    const char* name = db->Name(r);
    if (!stored || !name) continue;
    int counted = 0;
    if (!CompareGlyphBitmaps(bitmap, left, top, width, rows, stored, r.left, r.top, r.width, r.rows, tolerance,
                             &counted))
      continue;
    if (fontId && *fontId != -1 && *fontId != r.font) continue;
    *cursor = i + 1;
    // This narrows later calls to the font just found; a caller that wants matches from other
    // fonts must set it back to -1.
    if (fontId) *fontId = r.font;
    if (code) *code = r.code;
    if (score) *score = counted;
    return name;
  }
  *cursor = -1;
  return nullptr;
}

const char* GetDatabaseGlyphName(int fontId, int code) {
  std::lock_guard<std::recursive_mutex> hold(GlyphDatabaseLock());
  const Database* db = Ready();
  if (!db || fontId < 0) return nullptr;
  for (int i = 0; i < db->recordCount; ++i) {
    const Record r = db->At(i);
    // The first record with this font and code decides, even if it has no name and the answer is
    // null.
    if (r.font == fontId && r.code == code) return db->Name(r);
  }
  return nullptr;
}

int GetDatabaseGlyphCode(int fontId, const char* name) {
  std::lock_guard<std::recursive_mutex> hold(GlyphDatabaseLock());
  const Database* db = Ready();
  if (!db || fontId < 0 || !name) return -1;
  for (int i = 0; i < db->recordCount; ++i) {
    const Record r = db->At(i);
    // Unnamed records and those of other fonts give null here and are passed over.
    const char* own = r.font == fontId ? db->Name(r) : nullptr;
    if (own && std::strcmp(own, name) == 0) return r.code;
  }
  return -1;
}

int GetDatabaseSpaceWidth(int fontId) {
  std::lock_guard<std::recursive_mutex> hold(GlyphDatabaseLock());
  const Database* db = Ready();
  if (!db || fontId < 0) return -1;
  for (int i = 0; i < db->recordCount; ++i) {
    const Record r = db->At(i);
    const char* own = r.font == fontId ? db->Name(r) : nullptr;
    // Multiplying first keeps the fraction from being lost: 192 gives 62, while dividing first
    // would give 0.
    if (own && std::strcmp(own, "space") == 0) return r.advance * 125 / 384;
  }
  return -1;
}

const DatabaseFont* GetDatabaseFontRecord(int fontId) {
  static_assert(recdata::kFontCount == kDatabaseFontCount, "the font table has one row per database font");
  // Built once at the first call and not changed afterwards, so the pointers handed out stay good.
  // It uses nothing of the loaded database and so needs no lock.
  static const std::vector<DatabaseFont> rows = [] {
    std::vector<DatabaseFont> out;
    for (const recdata::FontRow& f : recdata::kFonts) {
      DatabaseFont d{f.weight, f.angle, f.fixedPitch, f.full, f.family, f.postscript, f.style, {}};
      std::memcpy(d.panose, f.panose, sizeof d.panose);
      out.push_back(d);
    }
    return out;
  }();
  return fontId >= 0 && fontId < kDatabaseFontCount ? &rows[fontId] : nullptr;
}

}  // namespace engine
