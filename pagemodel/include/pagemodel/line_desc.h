// The descriptor of one horizontal line of text, made by
// PDFTextRun::ComputeLineExtents and owned by the chain head.
#pragma once

#include <cstdint>

namespace pagemodel {

class PDFTextRun;

struct FLOWING_LINE_DESC {
  int left = 0;      // left of the chain's glyphs
  int textLeft = 0;  // left of the text after a list marker
  int right = 0;
  int textRight = 0;  // right end of the last run that is not white space
  int top = 0;
  int bottom = 0;
  int spaceBefore = 0;
  int gapAfter = 0;
  int height = -1;
  int fontExtra = 0;  // font ascent minus descent, when asked for
  int firstIndent = 0;
  int leftIndent = 0;
  int rightIndent = 0;
  int baseline = 0;
  int baseline2 = 0;
  int lowerPoint = -1;
  int innerTop = 0;     // the larger of the glyph top and the font-box top
  int innerBottom = 0;  // the smaller of the two bottoms
  int size = 0;         // largest run size of the chain (twips)
  int textSize = 0;     // the same after a list marker
  int alignment = -1;
  std::uint8_t adjusted = 0;
  std::uint8_t lastLine = 0;
  std::uint8_t endsWithPeriod = 0;
  std::uint8_t flag1 = 1;
  std::uint8_t flag2 = 1;
  PDFTextRun* run = nullptr;  // the chain head
};

}  // namespace pagemodel
