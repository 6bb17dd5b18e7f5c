#include "fonts/glyph_database.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/special_folders.h"
#include "recdata/recdata_info.h"

namespace engine {
namespace {

constexpr std::size_t kRecordSize = 16;

struct Record {
  int left, top, width, rows, advance, code, font, name;
  std::uint32_t offset;
};

int Stride(int width) { return (width + 15) / 16 * 2; }

// The loaded database; `failed` keeps a bad file from being read again.
struct Database {
  std::vector<std::uint8_t> bytes;
  GlyphDatabaseLayout layout;
  int recordCount = 0;
  std::vector<std::uint32_t> ink;
  bool loaded = false;
  bool failed = false;

  Record At(int i) const {
    const std::uint8_t* p = bytes.data() + static_cast<std::size_t>(i) * kRecordSize;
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

int CountBits(const std::uint8_t* p, std::size_t n) {
  int bits = 0;
  for (std::size_t i = 0; i < n; ++i) bits += __builtin_popcount(p[i]);
  return bits;
}

int CountDifferingBits(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  int bits = 0;
  for (std::size_t i = 0; i < n; ++i) bits += __builtin_popcount(static_cast<unsigned>(a[i] ^ b[i]));
  return bits;
}

bool Bit(const std::uint8_t* bitmap, int stride, int x, int y) {
  return (bitmap[static_cast<std::size_t>(y) * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
}

void Forget(Database& db) {
  db.bytes.clear();
  db.bytes.shrink_to_fit();
  db.ink.clear();
  db.ink.shrink_to_fit();
  db.recordCount = 0;
  db.loaded = false;
}

bool LoadLocked(const std::string& path, const GlyphDatabaseLayout& layout) {
  Database& db = Db();
  Forget(db);
  if (layout.indexSize % kRecordSize != 0) return false;
  const std::uint64_t need = static_cast<std::uint64_t>(layout.indexSize) + layout.bitmapSize;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) {
    bytes.insert(bytes.end(), block, block + got);
  }
  if (std::ferror(file.get()) || bytes.empty() || bytes.size() < need) return false;
  if (ComputeCrc32(bytes.data(), layout.indexSize) != layout.indexCheck ||
      ComputeCrc32(bytes.data() + layout.indexSize, layout.bitmapSize) != layout.bitmapCheck)
    return false;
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
  if (!db.loaded && !db.failed) LoadGlyphDatabase();
  return db.loaded ? &db : nullptr;
}

}  // namespace

std::recursive_mutex& GlyphDatabaseLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::uint32_t ComputeCrc32(const void* bytes, std::size_t length) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  std::uint32_t r = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) r = (r >> 8) ^ table[(r ^ p[i]) & 0xFF];
  return r;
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
  const bool ok = LoadLocked(path, layout);
  Db().failed = !ok;
  return ok;
}

void FreeGlyphDatabase() {
  std::lock_guard<std::recursive_mutex> hold(GlyphDatabaseLock());
  Forget(Db());
}

bool CompareGlyphBitmaps(const std::uint8_t* a, int aLeft, int aTop, int aWidth, int aRows, const std::uint8_t* b,
                         int bLeft, int bTop, int bWidth, int bRows, int tolerance, int* score) {
  int count = 0;
  if (score) *score = 0;
  if (aLeft == bLeft && aTop == bTop && aWidth == bWidth && aRows == bRows) {
    count = CountDifferingBits(a, b, static_cast<std::size_t>(aRows) * Stride(aWidth));
  } else {
    if (std::abs(aLeft - bLeft) > 1 || std::abs(aTop - bTop) > 1 || std::abs(aWidth - bWidth) > 1 ||
        std::abs(aRows - bRows) > 1)
      return false;
    // Pen positions and baselines laid over each other: x from the pen,
    // y upwards from the baseline.
    const int x0 = std::min(aLeft, bLeft), x1 = std::max(aLeft + aWidth, bLeft + bWidth);
    const int y0 = std::max(aTop, bTop), y1 = std::min(aTop - aRows, bTop - bRows);
    const int aStride = Stride(aWidth), bStride = Stride(bWidth);
    for (int y = y0; y > y1; --y) {
      for (int x = x0; x < x1; ++x) {
        const int ax = x - aLeft, ay = aTop - y, bx = x - bLeft, by = bTop - y;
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

const char* MatchGlyph(const std::uint8_t* bitmap, std::size_t size, int advance, int left, int top, int width,
                       int rows, int* fontId, int* code, int* cursor, int* score, int divisor) {
  std::lock_guard<std::recursive_mutex> hold(GlyphDatabaseLock());
  if (!cursor) return nullptr;
  const Database* db = Ready();
  const std::size_t need = static_cast<std::size_t>(rows) * Stride(width);
  if (!bitmap || size == 0 || !db || *cursor < 0 || *cursor >= db->recordCount || left < -128 || left > 127 ||
      top < -128 || top > 127 || width < 0 || width > 255 || rows < 0 || rows > 255 || size < need ||
      divisor <= 0) {
    *cursor = -1;
    return nullptr;
  }
  const int lower = advance - advance * 5 / 100, upper = advance + advance * 5 / 100;
  int i = *cursor;
  if (i == 0) {
    int lo = 0, hi = db->recordCount;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (db->At(mid).advance < lower) lo = mid + 1; else hi = mid;
    }
    i = lo;
  }
  const int ink = CountBits(bitmap, need);
  if (ink == 0) {
    *cursor = -1;
    return nullptr;
  }
  const int tolerance = ink / divisor;
  for (; i < db->recordCount; ++i) {
    const Record r = db->At(i);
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
    if (own && std::strcmp(own, "space") == 0) return r.advance * 125 / 384;
  }
  return -1;
}

const DatabaseFont* GetDatabaseFontRecord(int fontId) {
  static_assert(recdata::kFontCount == kDatabaseFontCount, "the font table has one row per database font");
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
