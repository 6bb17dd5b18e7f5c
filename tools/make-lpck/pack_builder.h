// Builds the language pack from free fonts: each character class of each
// font is rendered with FreeType in four styles, measured by the page path
// of the classifier (contrast, ink bounds, box refinement, glyph features)
// and written as a glyph record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ocr/glyphs/glyph_features.h"
#include "ocr/glyphs/glyph_model.h"

namespace lpck {

// The pack's classes in class order: U+0021..U+007E, then U+2018.
std::vector<char16_t> PackClasses();

// One font of the pack: the face name look-ups use, the family it comes
// from, and its four style files (regular, italic, bold, bold italic).
struct FontSource {
  std::u16string faceName;
  std::u16string familyName;
  std::string files[4];
};

// The pack's fonts as found on this machine (fontconfig), in pack order.
// A font with a missing style is left out and its family named in `missing`.
std::vector<FontSource> FindPackFonts(std::vector<std::string>* missing);

// A glyph as the pack measures it.
struct GlyphMeasures {
  bool present = false;
  std::unique_ptr<ocr::GlyphFeatures> features;
  int32_t leftBearing = 0;  // refined box left minus the pen position, pixels
  int32_t baseline = 0;     // base line below the refined box top, pixels
  int32_t advance = 0;      // pixels
};

// The em size the models are rendered at, in pixels.
constexpr int kModelEm = 64;

class FaceRenderer {
 public:
  FaceRenderer();
  ~FaceRenderer();
  FaceRenderer(const FaceRenderer&) = delete;
  FaceRenderer& operator=(const FaceRenderer&) = delete;

  bool Open(const std::string& file);
  // Renders `code` at `emPixels` (anti-aliased, unhinted) and measures it.
  GlyphMeasures Measure(char16_t code, int emPixels = kModelEm);
  // The 212-byte metrics block of the open face at the model em size.
  std::vector<uint8_t> MetricsBlock();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One glyph record as measured: the fixed part and, for a full model, its
// profiles and features (the linked-font list is written with the record).
struct MeasuredGlyph {
  std::vector<uint8_t> record;
  bool full = false;
  int32_t lender = -1;               // >= 0: an earlier font has the same shape
  std::vector<int32_t> linkedFonts;  // later fonts that borrow this shape
};

// A font record before writing: its names, classes and metrics, then one
// glyph per style and class, in record order. Empty when a face failed.
struct MeasuredFont {
  std::vector<uint8_t> head;
  std::vector<MeasuredGlyph> glyphs;
};

MeasuredFont MeasureFont(const FontSource& font, int32_t fontIndex);

// Fonts that render a slot to the very same record share one model: the
// first keeps it and lists the others, which borrow it. The classifier then
// scores the shape once and gives its votes to every font that has it.
void LinkSharedShapes(std::vector<MeasuredFont>& fonts);

// One font record of the pack (the length word included); empty for a font
// that failed to measure.
std::vector<uint8_t> WriteFontRecord(const MeasuredFont& font);

}  // namespace lpck
