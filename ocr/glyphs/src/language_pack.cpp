#include "ocr/glyphs/language_pack.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <string_view>
#include <utility>

#include "ocr/model/document.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace ocr {
namespace {

// The name scramble's key, shared with the pack builder.
constexpr uint8_t kNameKey[30] = {0x5A, 0xC3, 0x17, 0x9E, 0x41, 0xF0, 0x2B, 0x86, 0xD4, 0x6C,
                                  0x33, 0xB9, 0x08, 0xE7, 0x72, 0x1D, 0xA5, 0x4F, 0xC8, 0x91,
                                  0x3E, 0x67, 0xFA, 0x0D, 0xB2, 0x58, 0xEE, 0x24, 0x9B, 0x70};

// Font indexes beyond this are refused: model ids stay far inside int32 and
// a hostile index cannot make the font list huge.
constexpr int32_t kMaxFontIndex = 511;
// Model boxes beyond this many pixels are refused (the builder renders about 64).
constexpr int32_t kMaxModelSpan = 4096;
// The pool reserved before reading: beyond it (a pack far larger than any
// built) the pool grows as the models come.
constexpr long kMaxPoolReserve = 256L << 20;
// The pack the build renders is some megabytes; a file far beyond
// that is no pack of ours, and is not read at all.
constexpr uint64_t kMaxPackBytes = 256ULL << 20;

const char16_t* const kSymbolFonts[] = {u"Webdings",    u"Wingdings",          u"Marlett", u"Wingdings 2",
                                        u"Wingdings 3", u"Bookshelf Symbol 7", u"MT Extra"};

// Reads a font record's fields without passing its end or the file's.
class BoundedReader {
 public:
  BoundedReader(std::FILE* file, long fileSize) : file_(file), limit_(fileSize) {}

  long Position() const { return std::ftell(file_); }
  void LimitTo(long end) { limit_ = std::min(limit_, end); }
  long Remaining() const { return std::max(0L, limit_ - Position()); }
  bool Read(void* out, long bytes) {
    if (bytes < 0 || bytes > Remaining()) return false;
    return bytes == 0 || std::fread(out, 1, static_cast<size_t>(bytes), file_) == static_cast<size_t>(bytes);
  }
  template <typename T>
  bool Get(T& out) {
    return Read(&out, sizeof(T));
  }
  bool Skip(long bytes) {
    if (bytes < 0 || bytes > Remaining()) return false;
    return std::fseek(file_, bytes, SEEK_CUR) == 0;
  }
  void SeekTo(long position) { std::fseek(file_, position, SEEK_SET); }

 private:
  std::FILE* file_;
  long limit_;
};

// A name of n UTF-16 units: unscrambled, cut at its first zero unit and at
// kMaxFontNameUnits.
bool ReadName(BoundedReader& in, std::u16string& name) {
  int32_t units = 0;
  if (!in.Get(units) || units < 0 || static_cast<long>(units) * 2 > in.Remaining()) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(units) * 2);
  if (!in.Read(bytes.data(), static_cast<long>(bytes.size()))) return false;
  UnscrambleFontName(bytes.data(), bytes.size());
  name.clear();
  for (size_t i = 0; i + 1 < bytes.size() && name.size() < static_cast<size_t>(kMaxFontNameUnits); i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;
    name.push_back(unit);
  }
  return true;
}

// Expected glyph width of narrow characters relative to the others.
struct WidthFactorRow {
  std::u16string_view codes;
  float factor;
};
const WidthFactorRow kWidthFactors[] = {
    {u"I1l}|[", 0.35f},  {u"bh", 0.48f},         {u"nu", 0.64f}, {u"m", 0.66f},
    {u"8BCceit", 0.68f}, {u"',.`\u2018x", 0.8f}, {u"r", 0.9f},   {u"o", 0.94f},
};

bool CodeIn(std::u16string_view codes, int32_t code) {
  return code >= 0 && code <= 0xFFFF && codes.find(static_cast<char16_t>(code)) != std::u16string_view::npos;
}

float WidthFactor(int32_t code) {
  for (const WidthFactorRow& row : kWidthFactors)
    if (CodeIn(row.codes, code)) return row.factor;
  return 1.0f;
}

bool IsAsciiLetter(int32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The class facts that follow from the character code alone.
void DeriveFromCode(GlyphModel& g) {
  const int32_t c = g.code;
  g.matchAllowance = WidthFactor(c);
  g.isDotOrDash = (c == '.' || c == '-' || c == '_') ? 255 : 0;
  g.hasBody = (c == '.' || c == '-' || c == '_' || c == '`' || c == ',' || c == '\'' || c == 0x2018) ? 0 : 255;
  g.isQuoteMark = (c == '.' || c == '`' || c == '"' || c == ',' || c == '\'' || c == 0x2018) ? 255 : 0;
  const int32_t lower = (c >= 'A' && c <= 'Z') ? c + 32 : c;
  const bool vowel = lower == 'a' || lower == 'e' || lower == 'i' || lower == 'o' || lower == 'u' || lower == 'y';
  g.isVowel = IsAsciiLetter(c) && vowel ? 255 : 0;
  g.isConsonant = IsAsciiLetter(c) && !vowel ? 255 : 0;
  // Ink pieces of the character.
  g.pieceCount = c == '%' ? 3 : CodeIn(u"!ij:;\"?=", c) ? 2 : 1;
}

uint32_t AlignUp(uint32_t v) { return (v + 3u) & ~3u; }

// Where a full model's pieces lie in the pool, from its start offset: the
// column and row words, the four byte arrays, then (4-byte aligned) the
// 64 feature floats.
struct PoolLayout {
  uint32_t columns, rows, columnCounts, rowCounts, columnCentroids, rowCentroids, features, end;
  PoolLayout(uint32_t start, uint32_t a, uint32_t b) {
    columns = start;
    rows = columns + 4 * a;
    columnCounts = rows + 4 * b;
    rowCounts = columnCounts + a;
    columnCentroids = rowCounts + b;
    rowCentroids = columnCentroids + a;
    features = AlignUp(rowCentroids + b);
    end = features + 4 * kModelFeatureFloats;
  }
};

class PackReader {
 public:
  PackReader(ODocument& document, GlyphModels& models, std::FILE* file, long fileSize)
      : doc_(document), models_(models), file_(file), fileSize_(fileSize) {}

  // 0 when the record was accepted, -1 when skipped; the position is left at
  // the record end.
  int32_t ReadFontRecord() {
    BoundedReader in(file_, fileSize_);
    int32_t length = 0;
    if (!in.Get(length)) {
      damaged_ = true;  // a few bytes after the last record
      in.SeekTo(fileSize_);
      return -1;
    }
    const long start = in.Position();
    // A record running past the file's end is one the file was cut in.
    if (length <= 0 || start + static_cast<long>(length) > fileSize_) damaged_ = true;
    const long end = length > 0 ? std::min(start + static_cast<long>(length), fileSize_) : start;
    in.LimitTo(end);
    const int32_t result = ReadRecordBody(in);
    in.SeekTo(end);
    return result;
  }

  // Whether a record or glyph could not be read whole: the file was cut
  // short or its bytes changed. A skipped symbol font is no damage.
  bool Damaged() const { return damaged_; }

 private:
  int32_t Unreadable() {
    damaged_ = true;
    return -1;
  }

  int32_t ReadRecordBody(BoundedReader& in) {
    auto font = std::make_unique<FontModel>();
    int32_t index = -1;
    if (!ReadName(in, font->firstName) || !in.Get(index)) return Unreadable();
    if (index < 0 || index > kMaxFontIndex) return Unreadable();
    if (models_.Font(index)) return Unreadable();
    if (!ReadName(in, font->faceName)) return Unreadable();
    for (const char16_t* symbol : kSymbolFonts)
      if (font->faceName == symbol) return -1;
    font->fontIndex = index;

    int32_t k = 0;
    if (!in.Get(k) || k < 0 || k > kGlyphClasses || static_cast<long>(k) * 2 > in.Remaining()) return Unreadable();
    font->classCount = k;
    if (!doc_.classMapBuilt) {
      std::vector<uint16_t> codes(static_cast<size_t>(k));
      if (!in.Read(codes.data(), 2L * k)) return Unreadable();
      doc_.classMap.assign(65536, 0xFFFF);
      doc_.classCount = 0;
      for (uint16_t code : codes) doc_.classMap[code] = static_cast<uint16_t>(doc_.classCount++);
      doc_.classMapBuilt = 255;
    } else if (!in.Skip(2L * k)) {
      return Unreadable();
    }

    int32_t metricsBytes = 0;
    if (!in.Get(metricsBytes) || metricsBytes < 0 || metricsBytes > in.Remaining()) return Unreadable();
    font->metrics.resize(static_cast<size_t>(metricsBytes));
    if (!in.Read(font->metrics.data(), metricsBytes)) return Unreadable();

    ReadGlyphs(in, *font);
    if (models_.fonts.size() <= static_cast<size_t>(index)) models_.fonts.resize(static_cast<size_t>(index) + 1);
    models_.fonts[index] = std::move(font);
    return 0;
  }

  // Glyph records up to the record end, at most four per class; each chooses
  // its own slot. Reading stops at the first record that cannot be read
  // whole or whose layout is unknown, since the next one cannot be found.
  void ReadGlyphs(BoundedReader& in, FontModel& font) {
    const int32_t classes = std::min(font.classCount, doc_.classCount);
    for (int32_t n = 0; n < 4 * font.classCount; ++n) {
      if (in.Remaining() < 9) {
        if (in.Remaining() > 0) damaged_ = true;
        return;
      }
      GlyphRecordHead f{};
      const long available = std::min<long>(in.Remaining(), kGlyphRecordFixedBytes);
      in.Read(&f, available);
      const uint16_t cls = doc_.classMap[f.character];
      GlyphModel* slot = cls < classes ? &font.Slot(StyleOf(f.bold != 0, f.italic != 0), cls) : nullptr;
      // A record cut short, or one whose kind byte ends the font record,
      // leaves its slot empty.
      if (available < kGlyphRecordFixedBytes || in.Remaining() == 0) {
        if (available < kGlyphRecordFixedBytes || f.kind != kRecordAbsent) damaged_ = true;
        if (slot) *slot = GlyphModel();
        return;
      }
      if (f.kind > kRecordBorrowed) {
        damaged_ = true;
        if (slot) *slot = GlyphModel();
        return;
      }
      GlyphModel scratch;
      GlyphModel& g = slot ? *slot : scratch;  // a glyph without a class is read past, not kept
      g = GlyphModel();
      Fill(g, f, font.fontIndex, cls);
      if (f.kind == kRecordAbsent) continue;
      DeriveFromCode(g);
      if (f.kind == kRecordBorrowed) {
        uint8_t raw[8];
        if (!in.Read(raw, 8)) {
          damaged_ = true;
          g.present = kSlotAbsent;
          return;
        }
        std::memcpy(&g.lenderFont, raw, 4);
        std::memcpy(g.borrowedFigures, raw, 8);
        g.present = kSlotBorrowed;
        continue;
      }
      if (!ReadFullModel(in, g, f)) {
        damaged_ = true;
        g = GlyphModel();
        return;
      }
    }
  }

  static void Fill(GlyphModel& g, const GlyphRecordHead& f, int32_t fontIndex, int32_t cls) {
    g.code = f.code;
    g.narrowChar = f.narrowChar;
    g.utf16 = f.character;
    g.bold = f.bold ? 255 : 0;
    g.italic = f.italic ? 255 : 0;
    g.fontIndex = fontIndex;
    g.glyphClass = cls;
    g.isDigit = f.isDigit;
    g.isLetter = f.isLetter;
    g.isUpper = f.isUpper;
    g.isLower = f.isLower;
    g.shapeFlag = f.shapeFlag;
    g.otherCaseCode = f.otherCaseCode;
    g.secondCaseCode = f.secondCaseCode;
    g.modelFigure = f.scale;
    g.widthSizeFactor = f.proportion1;
    g.sizeFactor = f.proportion2;
    // Copies first: the record's fields are packed, unfit to bind references to.
    const float p1 = f.proportion1, p2 = f.proportion2;
    g.minSizeFactor = std::min(p1, p2);
    g.maxSizeFactor = std::max(p1, p2);
    g.referenceX = f.referenceX;
    g.referenceY = f.referenceY;
    g.inkWidth = f.metrics.gmBlackBoxX;
    g.inkHeight = f.metrics.gmBlackBoxY;
    g.modelLeftBearing = f.metrics.gmptGlyphOriginX;
    g.modelBaseline = f.metrics.gmptGlyphOriginY;
    g.modelAdvance = f.metrics.gmCellIncX;
    g.advanceY = f.metrics.gmCellIncY;
    g.modelWidth = f.modelWidth > 0 ? static_cast<uint32_t>(f.modelWidth) : 0;
    g.modelHeight = f.modelHeight > 0 ? static_cast<uint32_t>(f.modelHeight) : 0;
    std::memcpy(g.extraFigures, f.extra, sizeof(g.extraFigures));
    g.extentFigure = f.extentX;
    g.auxFigure = f.extentY;
    g.present = kSlotAbsent;
  }

  bool ReadFullModel(BoundedReader& in, GlyphModel& g, const GlyphRecordHead& f) {
    const int32_t a = f.modelWidth, b = f.modelHeight;
    if (a < 0 || b < 0 || a > kMaxModelSpan || b > kMaxModelSpan) return false;
    const long bytes = 4L * a + 4L * b + 32 + 2L * a + 2L * b + 256 + 4;
    if (bytes > in.Remaining()) return false;
    const PoolLayout at(AlignUp(models_.poolUsed), static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    GrowGlyphPool(at.end);
    uint8_t* pool = models_.pool.data();
    in.Read(pool + at.columns, 4L * a + 4L * b);
    in.Read(g.columnNormalisers, sizeof(g.columnNormalisers));
    in.Read(g.rowNormalisers, sizeof(g.rowNormalisers));
    in.Read(pool + at.columnCounts, 2L * a + 2L * b);
    in.Read(pool + at.features, 4L * kModelFeatureFloats);
    g.poolOffset = at.columns;
    models_.poolUsed = at.end;
    int32_t linked = 0;
    if (!in.Get(linked) || linked < 0 || 4L * linked > in.Remaining()) return false;
    std::vector<int32_t> fonts(static_cast<size_t>(linked));
    in.Read(fonts.data(), 4L * linked);
    for (int32_t i : fonts)
      if (i >= 0 && i <= kMaxFontIndex) g.linkedFonts.push_back(i);
    g.present = kSlotOwnModel;
    // Unusable figures: the model cannot be placed over a glyph.
    if (!(f.scale >= 1e-10f) || !(f.extentX >= 1e-10f) || !(f.extentY >= 1e-10f)) g.present = kSlotAbsent;
    if (a == 0 || b == 0) g.present = kSlotAbsent;
    return true;
  }

  // The pool is reserved for the whole pack up front, so it is normally
  // never moved: a move copies every model read so far and touches fresh
  // pages, which made the pack's reading slow.
  void GrowGlyphPool(uint32_t needed) {
    std::vector<uint8_t>& pool = models_.pool;
    if (needed <= pool.size()) return;
    if (needed > pool.capacity()) {
      size_t size = std::max<size_t>(pool.capacity() + pool.capacity() * 3 / 10, 1u << 16);
      while (size < needed) size += size * 3 / 10;
      pool.reserve(size);
    }
    pool.resize(needed);
  }

  ODocument& doc_;
  GlyphModels& models_;
  std::FILE* file_;
  long fileSize_;
  bool damaged_ = false;
};

// The glyph models the classifier must not use: known poor glyphs of
// certain fonts, and letters identical to their upper-case twin.
struct DropRule {
  const char16_t* font;
  const char* characters;
};
const DropRule kDropRules[] = {
    {u"Symbol", "RrCLUPi"},
    {u"Blackadder ITC", "l"},
    {u"Forte", "L"},
    {u"Tw Cen MT", "j"},
    {u"High Tower Text", "I1"},
    {u"Bauhaus 93", ","},
    {u"Narkisim", "\""},
    {u"Castellar", "\\"},
    {u"Berlin Sans FB", ":"},
    {u"Tempus Sans ITC", "$"},
    {u"MS Reference Specialty", "8"},
    {u"Copperplate Gothic Light", "abcdefghijklmnopqrstuvwxyz"},
    {u"Copperplate Gothic Bold", "abcdefghijklmnopqrstuvwxyz"},
};

}  // namespace

GlyphModels::GlyphModels() : zoneIndex(std::make_unique<HistogramIndex>()) {}
GlyphModels::~GlyphModels() = default;

const FontModel* GlyphModels::FindFontModel(const std::u16string& faceName) const {
  for (const auto& f : fonts)
    if (f && f->faceName == faceName) return f.get();
  return nullptr;
}

GlyphModels* GlyphModelsOf(const ODocument& document) { return document.glyphModels.get(); }

void UnscrambleFontName(uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[i] ^= kNameKey[i % sizeof(kNameKey)];
}

namespace {

// Full models get pointers into the pool once it no longer moves; a model
// whose zone values are not numbers cannot be indexed and is dropped.
void LinkGlyphData(GlyphModels& models) {
  for (auto& font : models.fonts) {
    if (!font) continue;
    for (GlyphModel& g : font->slots) {
      if (g.present != kSlotOwnModel) continue;
      const PoolLayout at(g.poolOffset, g.modelWidth, g.modelHeight);
      const uint8_t* pool = models.pool.data();
      g.columnProfiles = pool + at.columns;
      g.rowProfiles = pool + at.rows;
      g.columnInkCounts = pool + at.columnCounts;
      g.rowInkCounts = pool + at.rowCounts;
      g.columnCentroids = pool + at.columnCentroids;
      g.rowCentroids = pool + at.rowCentroids;
      g.features = reinterpret_cast<const float*>(pool + at.features);
      for (int32_t z = 0; z < kZoneCount; ++z)
        if (!std::isfinite(g.zones()[z])) g.present = kSlotAbsent;
    }
  }
}

// A borrowed slot must name another loaded font whose same slot holds a
// model of its own; anything else would send the classifier off the list.
void CheckBorrowedSlots(GlyphModels& models) {
  for (auto& font : models.fonts) {
    if (!font) continue;
    for (size_t s = 0; s < font->slots.size(); ++s) {
      GlyphModel& g = font->slots[s];
      if (g.present != kSlotBorrowed) continue;
      const FontModel* lender = models.Font(g.lenderFont);
      if (!lender || lender == font.get() || lender->slots[s].present != kSlotOwnModel) g.present = kSlotAbsent;
    }
  }
}

void DropExcludedGlyphs(ODocument& doc, GlyphModels& models) {
  std::set<std::pair<int32_t, int32_t>> dropped;
  for (const DropRule& rule : kDropRules) {
    const FontModel* font = models.FindFontModel(rule.font);
    if (!font) continue;
    for (const char* c = rule.characters; *c; ++c) {
      const uint16_t cls = doc.classMap[static_cast<uint8_t>(*c)];
      if (cls != 0xFFFF) dropped.insert({font->fontIndex, cls});
    }
  }
  const FontModel* engravers = models.FindFontModel(u"Engravers MT");
  for (auto& font : models.fonts) {
    if (!font) continue;
    const int32_t classes = std::min(font->classCount, doc.classCount);
    for (int32_t style = 0; style < kStyleBlocks; ++style) {
      for (int32_t cls = 0; cls < classes; ++cls) {
        GlyphModel& g = font->Slot(style, cls);
        if (g.present == kSlotAbsent) continue;
        bool drop = dropped.count({font->fontIndex, cls}) > 0;
        if (!drop && g.isLower) {
          const uint16_t twin = doc.classMap[g.otherCaseCode];
          if (font.get() == engravers) {
            drop = true;
          } else if (twin < classes) {
            const GlyphModel& t = font->Slot(style, twin);
            drop = t.sizeFactor == g.sizeFactor && t.widthSizeFactor == g.widthSizeFactor &&
                   t.modelFigure == g.modelFigure;
          }
        }
        if (!drop) continue;
        if (g.present == kSlotOwnModel) {
          for (int32_t linked : g.linkedFonts) {
            if (linked >= 0 && linked < models.FontCount() && models.fonts[linked])
              models.fonts[linked]->Slot(style, cls).present = kSlotAbsent;
          }
        }
        g.present = kSlotAbsent;
      }
    }
  }
}

}  // namespace

int32_t ReadLanguagePack(ODocument& document, std::FILE* file, bool* damaged) {
  if (damaged) *damaged = false;
  try {
    if (std::fseek(file, 0, SEEK_END) != 0) return -6;
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return -6;
    if (document.classMap.size() != 65536) document.classMap.assign(65536, 0xFFFF);
    auto models = std::make_shared<GlyphModels>();
    // A model takes fewer pool bytes than its record takes in the file, so
    // the file's size is enough. The reserve's tail is never written and
    // takes no memory, so the pool is not shrunk (a copy of it all).
    models->pool.reserve(static_cast<size_t>(std::min<long>(size, kMaxPoolReserve)));
    PackReader reader(document, *models, file, size);
    int32_t accepted = 0;
    while (!std::feof(file) && std::ftell(file) < size) {
      if (reader.ReadFontRecord() >= 0) ++accepted;
    }
    models->pool.resize(AlignUp(models->poolUsed));
    LinkGlyphData(*models);
    CheckBorrowedSlots(*models);
    DropExcludedGlyphs(document, *models);
    document.glyphModels = std::move(models);
    BuildZoneIndex(document);
    if (damaged) *damaged = reader.Damaged();
    return accepted;
  } catch (...) {
    // Out of memory on a hostile pack: no models rather than a crash.
    document.glyphModels.reset();
    return 0;
  }
}

int32_t LoadLanguagePack(ODocument& document) {
  const std::string path = platform::Utf16ToPath(document.libraryFolder + u"OCR_Languages/English.lpck");
  // A FIFO or a device in the pack's place is refused, never waited on.
  const int fd = platform::OpenRegularFile(path, kMaxPackBytes);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
  if (!file) {
    if (fd >= 0) ::close(fd);
    return -6;
  }
  bool damaged = false;
  const int32_t result = ReadLanguagePack(document, file, &damaged);
  std::fclose(file);
  // A pack cut short or changed would read some glyphs and miss others,
  // which reads as poor recognition: it is not used at all.
  if (damaged) {
    document.glyphModels.reset();
    return kPackDamaged;
  }
  return result;
}

}  // namespace ocr
