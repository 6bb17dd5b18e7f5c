// The language pack "OCR_Languages/English.lpck" and the glyph models the
// document keeps from it. The file is a plain sequence of font records
// (little-endian): length, scrambled names, font index, the character codes
// of the classes, a metrics block and the glyph records. The reader trusts
// nothing in it: every length is bounded by its record and by the file,
// a glyph whose character has no class is skipped, and nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ocr/glyphs/glyph_model.h"
#include "ocr/glyphs/histogram_index.h"

namespace ocr {

class ODocument;

// Everything the document keeps from its language pack: read-only once
// loaded, shared by every recognition thread.
struct GlyphModels {
  GlyphModels();
  ~GlyphModels();

  // Indexed by the pack's font index; gaps are null.
  std::vector<std::unique_ptr<FontModel>> fonts;
  // The variable-length data of every full model, one after the other.
  std::vector<uint8_t> pool;
  uint32_t poolUsed = 0;
  // The zone values of every full model (present 1), by model id.
  std::unique_ptr<HistogramIndex> zoneIndex;
  // The ids of the slots that hold or borrow a model the zone index does not
  // hold (borrowed slots mostly), ascending: a zone-window selection takes
  // them besides the models the index finds. Built with the index.
  std::vector<int32_t> unindexedSlots;

  int32_t FontCount() const { return static_cast<int32_t>(fonts.size()); }
  const FontModel* Font(int32_t index) const {
    return index >= 0 && index < FontCount() ? fonts[index].get() : nullptr;
  }
  // The loaded font of that face name, or null.
  const FontModel* FindFontModel(const std::u16string& faceName) const;
};

// The document's glyph models; null before a pack was loaded.
GlyphModels* GlyphModelsOf(const ODocument& document);

// Reads library folder + "OCR_Languages/English.lpck" into the document: the
// class map and count, the font models, the glyph data; then drops the
// unusable and excluded models and builds the zone index. Returns the number
// of font records accepted; -6 when the file cannot be opened or is no
// regular file of a pack's size; kPackDamaged, keeping no models, when a
// record or glyph in it cannot be read whole (the file was cut short or
// changed).
constexpr int32_t kPackDamaged = -7;
int32_t LoadLanguagePack(ODocument& document);
// The same from an open file (the position at a record start), keeping what
// can be read of a damaged pack; `damaged` (may be null) tells whether
// anything could not be read.
int32_t ReadLanguagePack(ODocument& document, std::FILE* file, bool* damaged = nullptr);
// Places every full glyph model's zone values in the document's zone index:
// 0, or -1 without glyph models or index.
int32_t BuildZoneIndex(ODocument& document);

// The name scramble of the pack: each byte XOR a repeating 30-byte key,
// starting at the key's first byte for each name. Its own inverse.
void UnscrambleFontName(uint8_t* bytes, size_t count);

// Pack layout facts shared by the reader and the builder.
constexpr int32_t kGlyphRecordFixedBytes = 107;
constexpr int32_t kMaxFontNameUnits = 999;  // longer names are cut
// Kinds of a glyph record: none; a full model; the model of the same slot
// in another font, whose index is the first word of its 8 further bytes.
constexpr uint8_t kRecordAbsent = 0, kRecordFull = 1, kRecordBorrowed = 2;

// The fixed part of a glyph record. A full model follows it with: A column
// words, B row words (4 profile bytes each), 4 column and 4 row normaliser
// floats, A column ink counts, B row ink counts, A column centroids, B row
// centroids, 64 feature floats (0..15 the box-quarter zones, 16 density,
// 17..20 centre and spread, 48..63 the zone values), a count C and C linked
// font indexes.
#pragma pack(push, 1)
struct GlyphRecordHead {
  int32_t code;
  uint8_t narrowChar;
  uint16_t character;
  uint8_t bold, italic;
  uint8_t isDigit, isLetter, isUpper, isLower, shapeFlag;
  uint16_t otherCaseCode, secondCaseCode;
  float scale, proportion1, proportion2, referenceX, referenceY;
  GlyphMetricsRecord metrics;
  int32_t modelWidth, modelHeight;  // A, B
  double extra[4];
  float extentX, extentY;
  uint8_t kind;
};
#pragma pack(pop)
static_assert(sizeof(GlyphRecordHead) == kGlyphRecordFixedBytes, "glyph record layout");
static_assert(offsetof(GlyphRecordHead, metrics) == 38 && offsetof(GlyphRecordHead, extra) == 66,
              "glyph record layout");

}  // namespace ocr
