// A region's paragraph and style records looked up by index, as the creators
// and the writer export read them.
#pragma once

#include <cstdint>

#include "ocr/model/page.h"

namespace ocr {
namespace output_internal {

// The paragraph `index` names. An index out of range reads the first
// paragraph; a region without paragraph records (its block analysis never
// ran) reads a blank one rather than past the end of the list.
inline const TextParagraph& ParagraphOrFirst(const PageRegion& region, int32_t index) {
  static const TextParagraph kBlank{};
  if (index >= 0 && static_cast<size_t>(index) < region.paragraphs.size()) return region.paragraphs[index];
  return region.paragraphs.empty() ? kBlank : region.paragraphs.front();
}

// The style `index` names, with the same fall-backs.
inline const TextStyle& StyleOrFirst(const PageRegion& region, int32_t index) {
  static const TextStyle kBlank{};
  if (index >= 0 && static_cast<size_t>(index) < region.styles.size()) return region.styles[index];
  return region.styles.empty() ? kBlank : region.styles.front();
}

}  // namespace output_internal
}  // namespace ocr
