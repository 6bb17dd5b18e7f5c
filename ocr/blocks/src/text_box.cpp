/*
 * Measures where a block's text lies and brings the block's outline and figures into line with it.
 * ComputeTextBox finds the text's box in pixels, FitRegionBoxToText draws the block's own box,
 * held in inches, towards it, and ConvertBlockToPoints turns sizes and distances into points. The
 * fit has to come before the conversion, because it reads the font size and line pitch as pixels.
 */
#include "ocr/blocks/text_box.h"

#include <algorithm>

#include "element_walk.h"
#include "ocr/model/char_hypothesis.h"
#include "ocr/model/page.h"

namespace ocr {

namespace {

double DpiY(const PageRegion& region) { return region.page ? region.page->GetDpiY() : 72.0; }

bool IsTextElement(const CharRecord& c) { return c.kind == kCharRecognised || (c.kind == kCharSpace && c.flagA); }

// A space's own box, else the box of the reading it settled on.
const ORectD& GlyphBox(const CharRecord& c) {
  if (c.kind == kCharSpace) return c.box;
  const CharHypothesis* h = ChosenHypothesis(c);
  return h ? h->box : c.box;
}

// A base line the analysis could place.
bool BaseLinePlaced(double baseLine) { return baseLine != -1.0; }

}  // namespace

int32_t ComputeTextBox(PageRegion& region) {
  double left = kNoFigure;
  double right = -1.0;
  double top = kNoFigure;
  double bottom = -1.0;
  for (const TextLine& line : region.lines) {
    const CharRecord* first = nullptr;
    const CharRecord* last = nullptr;
    for (const CharRecord& c : line.characters) {
      if (!IsTextElement(c)) continue;
      if (!first) first = &c;
      last = &c;
    }
    if (!first) continue;
    right = std::max(right, GlyphBox(*last).right);
    left = std::min(left, GlyphBox(*first).left);
  }
  if (!region.lines.empty()) {
    for (const CharRecord& c : region.lines.front().characters) top = std::min(top, c.box.top);
    for (const CharRecord& c : region.lines.back().characters) bottom = std::max(bottom, c.box.bottom);
  }
  const double d = DpiY(region);
  // A side that no text has set falls back to the block's own box, whose inches the resolution
  // turns into pixels.
  if (left == kNoFigure) left = region.box.left * d;
  if (right < 0) right = region.box.right * d;
  if (top == kNoFigure) top = region.box.top * d;
  if (bottom < 0) bottom = region.box.bottom * d;
  region.thirdBox = ORectD{top, left, right, bottom};
  return 0;
}

int32_t FitRegionBoxToText(PageRegion& region) {
  if (region.page && region.page->analysisFlag) return 0;
  const double d = DpiY(region);
  ORectD& box = region.box;
  const ORectD& text = region.thirdBox;
  // Half the shorter side limits how far an edge may move outwards: a box of 4 by 1 inches grows
  // by at most 0.5 on a side.
  const double m = std::min(box.right - box.left, box.bottom - box.top) / 2;
  const bool valid = !(text.left > text.right || text.top > text.bottom);
  if (valid) {
    box.left = std::max(std::max(text.left - 0.1 * region.fontSize, 0.0) / d, box.left - m);
    box.right = std::min(box.right + m, text.right / d);
  }
  if (!region.lines.empty() && BaseLinePlaced(region.lines.front().baseLine)) {
    const double y = std::max(region.lines.front().baseLine - 0.88 * region.linePitch, 1e-10);
    box.top = std::max(y / d, box.top - m);
  }
  if (!region.lines.empty() && BaseLinePlaced(region.lines.back().baseLine)) {
    double y = region.lines.back().baseLine + 0.4 * region.linePitch;
    if (region.page && region.page->image) y = std::min(y, region.page->image->height - 1e-10);
    // Comes after the image limit, so that the bottom asked for is not above the end of the text.
    y = std::max(y, text.bottom);
    box.bottom = std::min(box.bottom + m, y / d);
  }
  region.secondBox = box;
  if (valid) {
    // The second box gets this margin on the right only if it is under 5 percent of the width: a
    // 40 pixel font at 200 dpi gives 0.07 inches, which needs a block wider than 1.4.
    const double g = 0.35 * region.fontSize / d;
    if ((box.right - box.left) * 0.05 > g) region.secondBox.right += g;
  }
  return 0;
}

int32_t ConvertBlockToPoints(PageRegion& region) {
  const double f = 72.0 / DpiY(region);
  for (TextStyle& style : region.styles) {
    const double size = style.size * f;
    // Rounds to the nearest half point: 10.3 gives 21.1, cut to 21, and so 10.5.
    style.size = static_cast<int64_t>(size * 2 + 0.5) / 2.0;
    style.scale = 1.0;
  }
  region.fontSize *= f;
  region.linePitch *= f;
  region.paragraphSpacing *= f;
  if (region.indentUnit > 0) region.indentUnit *= f;
  for (TextParagraph& p : region.paragraphs) {
    p.linePitch *= f;
    p.leftIndent *= f;
    p.rightEdge *= f;
    p.spaceAfter *= f;
    p.firstLineIndent *= f;
    if (p.indentUnit > 0) p.indentUnit *= f;
  }
  return 0;
}

}  // namespace ocr
