// The glyph models of the language pack: one FontModel per font, each with
// four style blocks of glyph slots, one slot per character class. They are
// filled once by the pack reader and only read afterwards, by any number of
// recognition threads.
//
// The measures of a full model are those ExtractGlyphFeatures takes from the
// font's glyph rendered at the pack's em size, after the same contrast, ink
// bounds and box refinement as a page glyph; the pack builder writes them
// and the classifier compares a page glyph's features with them:
//   referenceX, referenceY  = the features' centreX, centreY (model pixels)
//   modelFigure             = density
//   extentFigure, auxFigure = spreadX, spreadY (the reference lengths)
//   modelWidth/Height and inkWidth/Height = width, height of the refined box
//   zones()                 = centreZones, in the features' zone order
//   column profile byte k of column c = nearest(columns[c].zoneInk[k] /
//     (largest over the columns of zoneInk[k]) x 255); with the normaliser k,
//     byte x normaliser / (inkWidth x inkHeight x modelFigure) gives back
//     columns[c].zoneInk[k] (rows alike)
//   column ink count        = columnRuns; column centroid = nearest(columnCentre x 255)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ocr {

// Character classes per style block: ASCII 33..126 and U+2018.
constexpr int32_t kGlyphClasses = 95;
constexpr int32_t kStyleBlocks = 4;  // 0 regular, 1 italic, 2 bold, 3 bold italic
constexpr int32_t kGlyphSlots = kStyleBlocks * kGlyphClasses;
constexpr int32_t kZoneCount = 16;
// A full model's feature vector: 64 floats, the zone values at 48..63.
constexpr int32_t kModelFeatureFloats = 64;
constexpr int32_t kFirstZoneFeature = 48;

// Slots per style block in model ids, whatever number of classes the pack
// lists: the zone index and the candidate selection must count alike.
constexpr int32_t kClassStride = kGlyphClasses;

// Model ids of the zone index and the candidate selection.
constexpr int32_t GlyphModelId(int32_t fontIndex, int32_t style, int32_t glyphClass) {
  return (fontIndex * kStyleBlocks + style) * kClassStride + glyphClass;
}
constexpr int32_t StyleOf(bool bold, bool italic) { return (bold ? 2 : 0) + (italic ? 1 : 0); }

// `present` values of a slot.
enum : uint8_t { kSlotAbsent = 0, kSlotOwnModel = 1, kSlotBorrowed = 2 };

// The font metrics block of a pack record: the 32-bit Windows
// OUTLINETEXTMETRICA layout (its four name pointers kept as plain words).
#pragma pack(push, 1)
struct TextMetricsA {
  int32_t tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth, tmMaxCharWidth, tmWeight,
      tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  uint8_t tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar, tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily,
      tmCharSet;
  uint8_t padding[3];
};
struct Panose {
  uint8_t bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle, bLetterform, bMidline,
      bXHeight;
};
struct OutlineTextMetricsA {
  uint32_t otmSize;
  TextMetricsA otmTextMetrics;
  uint8_t otmFiller;
  Panose otmPanoseNumber;
  uint8_t padding;
  uint32_t otmfsSelection, otmfsType;
  int32_t otmsCharSlopeRise, otmsCharSlopeRun, otmItalicAngle;
  uint32_t otmEMSquare;
  int32_t otmAscent, otmDescent;
  uint32_t otmLineGap, otmsCapEmHeight, otmsXHeight;
  int32_t otmrcFontBox[4];  // left, top, right, bottom
  int32_t otmMacAscent, otmMacDescent;
  uint32_t otmMacLineGap, otmusMinimumPPEM;
  int32_t otmptSubscriptSize[2], otmptSubscriptOffset[2], otmptSuperscriptSize[2], otmptSuperscriptOffset[2];
  uint32_t otmsStrikeoutSize;
  int32_t otmsStrikeoutPosition, otmsUnderscoreSize, otmsUnderscorePosition;
  uint32_t otmpFamilyName, otmpFaceName, otmpStyleName, otmpFullName;
};
// The Windows GLYPHMETRICS layout of a glyph record.
struct GlyphMetricsRecord {
  uint32_t gmBlackBoxX, gmBlackBoxY;
  int32_t gmptGlyphOriginX, gmptGlyphOriginY;
  int16_t gmCellIncX, gmCellIncY;
};
#pragma pack(pop)
static_assert(sizeof(TextMetricsA) == 56, "TEXTMETRICA layout");
static_assert(offsetof(OutlineTextMetricsA, otmPanoseNumber) == 61, "PANOSE offset");
static_assert(offsetof(OutlineTextMetricsA, otmfsSelection) == 72, "OUTLINETEXTMETRICA layout");
static_assert(sizeof(OutlineTextMetricsA) == 212, "OUTLINETEXTMETRICA size");
static_assert(sizeof(GlyphMetricsRecord) == 20, "GLYPHMETRICS size");

// One slot: one character of one font in one style.
struct GlyphModel {
  int32_t code = 0;        // the character code
  uint8_t narrowChar = 0;  // the character in Windows-1252
  uint16_t utf16 = 0;      // the character whose class selects the slot
  uint8_t bold = 0;        // 255 or 0
  uint8_t italic = 0;      // 255 or 0
  uint8_t isDigit = 0;
  uint8_t isQuoteMark = 0;  // 255 for " ' , . ` and U+2018 (derived)
  uint8_t isLetter = 0;
  uint8_t isLower = 0;  // the twin flag: the glyph has an upper-case twin (otherCaseCode)
  uint8_t isUpper = 0;
  uint8_t isVowel = 0;          // A E I O U Y in either case (derived)
  uint8_t isConsonant = 0;      // the other ASCII letters (derived)
  uint8_t shapeFlag = 0;        // upper and lower case differ only in size (C O S U V W X Z, c o s u v w x z)
  uint8_t hasBody = 0;          // 0 for ' , - . _ ` and U+2018, else 255 (derived)
  uint8_t isDotOrDash = 0;      // 255 for . - _ (derived)
  uint16_t otherCaseCode = 0;   // the upper-case form (or the character itself)
  uint16_t secondCaseCode = 0;  // the lower-case form (or the character itself)
  uint8_t present = kSlotAbsent;
  int32_t lenderFont = -1;                     // present == kSlotBorrowed: the font whose same slot holds the model
  float borrowedFigures[2] = {0, 0};           // the record's two floats of a borrowed slot, stored only
  float referenceX = 0, referenceY = 0;        // model pixels
  float modelFigure = 0;                       // ink density
  float widthSizeFactor = 0;                   // em size in pixels per pixel of glyph width
  float sizeFactor = 0;                        // em size in pixels per pixel of glyph height
  float minSizeFactor = 0, maxSizeFactor = 0;  // the smaller and larger of the two (derived)
  const uint8_t* columnProfiles = nullptr;     // 4 bytes per model column
  const uint8_t* rowProfiles = nullptr;        // 4 bytes per model row
  float columnNormalisers[4] = {0, 0, 0, 0};
  float rowNormalisers[4] = {0, 0, 0, 0};
  const uint8_t* columnInkCounts = nullptr;  // modelWidth bytes
  const uint8_t* rowInkCounts = nullptr;     // modelHeight bytes
  const uint8_t* columnCentroids = nullptr;  // modelWidth bytes, 0..255 for 0..1
  const uint8_t* rowCentroids = nullptr;     // modelHeight bytes
  const float* features = nullptr;           // kModelFeatureFloats floats
  uint32_t modelWidth = 0, modelHeight = 0;  // model pixels
  // From the record's glyph metrics, in model pixels.
  uint32_t inkWidth = 0, inkHeight = 0;
  int32_t modelLeftBearing = 0;  // ink box left minus the pen position
  int32_t modelBaseline = 0;     // the base line, down from the ink box top
  int16_t modelAdvance = 0;
  int16_t advanceY = 0;
  float extentFigure = 0, auxFigure = 0;  // horizontal and vertical reference lengths
  float matchAllowance = 1.0f;            // the width factor (derived from the code)
  int32_t fontIndex = -1;
  int32_t glyphClass = -1;
  std::vector<int32_t> linkedFonts;             // fonts whose same slot holds the same shape
  uint32_t poolOffset = 0;                      // while loading: where the data starts in the pool
  int32_t pieceCount = 1;                       // ink pieces of the character (derived)
  double extraFigures[4] = {0, 0, -1.0, -1.0};  // the record's four doubles, stored only

  // The 16 zone values; null unless the slot holds a full model.
  const float* zones() const { return features ? features + kFirstZoneFeature : nullptr; }
  uint8_t ColumnProfile(uint32_t column, int k) const { return columnProfiles[4 * column + k]; }
  uint8_t RowProfile(uint32_t row, int k) const { return rowProfiles[4 * row + k]; }
};

// The glyph models of one font.
struct FontModel {
  std::u16string faceName;       // the name look-ups compare ("Times New Roman")
  std::u16string firstName;      // stored only
  std::vector<uint8_t> metrics;  // the record's metrics block
  int32_t fontIndex = -1;
  int32_t classCount = 0;  // character classes of this font's record
  std::array<GlyphModel, kGlyphSlots> slots;

  GlyphModel& Slot(int32_t style, int32_t glyphClass) { return slots[style * kGlyphClasses + glyphClass]; }
  const GlyphModel& Slot(int32_t style, int32_t glyphClass) const { return slots[style * kGlyphClasses + glyphClass]; }
  // The font's slot for the model's bold and italic bytes and class.
  static const GlyphModel& GetGlyphModel(const FontModel& font, const GlyphModel& model) {
    return font.Slot(StyleOf(model.bold != 0, model.italic != 0), model.glyphClass);
  }
  // The metrics block as its Windows layout; null when it is shorter.
  const OutlineTextMetricsA* Metrics() const {
    return metrics.size() >= sizeof(OutlineTextMetricsA) ? reinterpret_cast<const OutlineTextMetricsA*>(metrics.data())
                                                         : nullptr;
  }
  // PANOSE serif styles 2..10 and 14..15 have serifs (11..13 are sans serif).
  bool IsSerif() const;
};

}  // namespace ocr
