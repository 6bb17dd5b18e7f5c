// Which of the language pack's three model fonts a text block is set in,
// how much wider or narrower its glyphs are than the models, its type size
// and whether the block as a whole is bold or italic.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ocr {

class PageRegion;

// A fit better than this is a good match.
constexpr double kGoodMatchDistance = 0.10625;

// The document holds no model font for a block's class.
class CorruptedFontDatabase : public std::runtime_error {
 public:
  CorruptedFontDatabase() : std::runtime_error("Corrupted Font Database") {}
};

// The model font of a font class: "Times New Roman" for 0 and 1, "Arial"
// for 2, "Courier New" for 3; empty for any other class.
std::u16string FontClassName(int32_t fontClass);

// Votes the serif style of the letters' and digits' fonts into the region's
// font class and space width; `confidence` only when a class wins. 0.
int32_t DetectBlockFontClass(PageRegion& region, int32_t& fontClass, double& confidence);
// The block's glyph scale: the mean over the glyph classes of each class's
// mean width-to-height ratio against the model's. 0, or -8 when no match
// qualified (the scale is then 1.0). Throws CorruptedFontDatabase.
int32_t ComputeBlockGlyphScale(PageRegion& region);
// The region's font model: the model font of its class. 0; throws
// CorruptedFontDatabase when the document has none.
int32_t SelectBlockFontModel(PageRegion& region);
// Font size (pixels) and the block's bold and italic votes. 0, or -13 when
// the block has no glyph match (the size is then kept).
int32_t EstimateBlockFontSize(PageRegion& region);

}  // namespace ocr
