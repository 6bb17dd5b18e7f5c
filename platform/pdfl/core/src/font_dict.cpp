/*
 * Lets callers that hold CosObj handles use the font readers of the resource library: each
 * function unwraps its argument with HandleOf and passes it on, adding no checks or caching of its
 * own.
 */
#include "pdfl/font_dict.h"

#include "cos_internal.h"
#include "pdfl/color.h"
#include "pdfl/resources/font_dict.h"
#include "pdfl/resources/font_encoding.h"
#include "pdfl/resources/pdf_object.h"

namespace pdfl {

using internal::HandleOf;

// Builds a new FontText on every call, so a caller with many strings to decode should hold on to
// the returned pointer.
std::shared_ptr<const resources::FontText> ReadFontText(CosObj font) {
  return std::make_shared<const resources::FontText>(HandleOf(font));
}

resources::FontMetrics ReadFontMetrics(CosObj font) { return resources::ReadFontMetrics(HandleOf(font)); }
std::string FontBaseName(CosObj font) { return resources::FontBaseName(HandleOf(font)); }
bool FontIsMultiByte(CosObj font) { return resources::FontIsMultiByte(HandleOf(font)); }
bool FontIsEmbedded(CosObj font) { return resources::FontIsEmbedded(HandleOf(font)); }
std::array<std::int16_t, 256> SimpleFontWidths(CosObj font) { return resources::SimpleFontWidths(HandleOf(font)); }
std::vector<std::uint32_t> CidToGidMap(CosObj cidFont) { return resources::CidToGidMap(HandleOf(cidFont)); }

void ApplyDifferences(CosObj differences, resources::EncodingArray* names) {
  resources::ApplyDifferences(HandleOf(differences), names);
}

std::shared_ptr<const resources::PdfFunction> LoadPdfFunction(CosObj function) {
  return resources::PdfFunction::Load(HandleOf(function));
}

}  // namespace pdfl
