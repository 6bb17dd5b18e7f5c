// Edges of a character of a text line.
#pragma once

#include "ocr/model/page.h"
#include "ocr/recognize/recognition_context.h"  // ChosenHypothesis

namespace ocr {
namespace blocks_internal {

// The left edge of its chosen reading's glyph; a space or an unread
// character has only its own box.
inline double LeftEdge(const CharRecord& record) {
  const CharHypothesis* h = ChosenHypothesis(record);
  return record.kind == kCharSpace || !h ? record.box.left : h->box.left;
}

}  // namespace blocks_internal
}  // namespace ocr
