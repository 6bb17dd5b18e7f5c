// The font dictionary readers of the PDF layer on Cos objects, for code that
// reads more of a font than the PDFont calls give: decoding, metrics, widths,
// encodings, glyph names and the CIDToGIDMap. Unless said otherwise, a
// broken dictionary raises a std::exception.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdfl/cos.h"
#include "pdfl/resources/base_encodings.h"
#include "pdfl/resources/cmap.h"
#include "pdfl/resources/font_metrics.h"
#include "pdfl/resources/font_text.h"
#include "pdfl/resources/glyph_list.h"

namespace pdfl {

// The decoding of the font's strings (ToUnicode, encoding, CMaps), read once.
std::shared_ptr<const resources::FontText> ReadFontText(CosObj font);
resources::FontMetrics ReadFontMetrics(CosObj font);
// /BaseFont without its slash, subset tag kept; "" when absent.
std::string FontBaseName(CosObj font);
bool FontIsMultiByte(CosObj font);
bool FontIsEmbedded(CosObj font);
std::array<std::int16_t, 256> SimpleFontWidths(CosObj font);
// The CIDToGIDMap of a CIDFont (two bytes a CID); empty for /Identity.
std::vector<std::uint32_t> CidToGidMap(CosObj cidFont);
// Applies an encoding's /Differences array to names.
void ApplyDifferences(CosObj differences, resources::EncodingArray* names);

}  // namespace pdfl
