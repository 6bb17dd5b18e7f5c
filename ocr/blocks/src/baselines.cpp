/*
 * Measures where a block's lines stand and how far apart they are. EstimateLineBaselines averages
 * glyph bottoms into each line's base line, with -1.0 for a line that has none.
 * EstimateLineSpacing takes the differences between neighbouring base lines, so it must run
 * afterwards, and it needs a font size to judge them by. It writes its result either to the given
 * paragraph record or to the region.
 */
#include "ocr/blocks/baselines.h"

#include <algorithm>
#include <vector>

#include "analysis_constants.h"
#include "element_walk.h"
#include "ocr/blocks/block_font.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

// Characters whose ink ends on the base line.
bool RestsOnBaseline(int32_t code) {
  // Characters with a tail below the line would pull the mean down, so they are refused, as is
  // every mark not listed here.
  if (code >= 'A' && code <= 'Z') return code != 'Q';
  if (code >= 'a' && code <= 'z') return code != 'g' && code != 'j' && code != 'p' && code != 'q' && code != 'y';
  if (code >= '0' && code <= '9') return true;
  switch (code) {
    case '!':
    case '#':
    case '%':
    case '&':
    case ':':
    case '?':
      return true;
    default:
      return false;
  }
}

}  // namespace

int32_t EstimateLineBaselines(PageRegion& region) {
  for (size_t li = 0; li < region.lines.size(); ++li) {
    TextLine& line = region.lines[li];
    double sum = 0, allSum = 0;
    int32_t count = 0, allCount = 0;
    for (size_t e = FirstMeasuredElement(region, li); e < line.characters.size(); ++e) {
      const CharRecord& record = line.characters[e];
      const CharHypothesis* h = ChosenHypothesis(record);
      if (!h) continue;
      for (const GlyphMatch& g : h->glyphMatches) {
        // The fallback mean takes in every glyph match, for lines where no glyph passes the
        // stricter test below.
        allSum += g.box.bottom;
        ++allCount;
        const double size = std::max(g.box.right - g.box.left, g.box.bottom - g.box.top);
        if (h->shapeFit < kGoodMatchDistance && size > 6 && record.kind == kCharRecognised && g.model &&
            RestsOnBaseline(g.model->code)) {
          sum += g.box.bottom;
          ++count;
        }
      }
    }
    // Bottoms of 100 and 102 from an 'H' and an 'n' give 101 even beside a 'g' ending at 110; a
    // line with only the 'g' gets 110.
    line.baseLine = count > 0 ? sum / count : allCount > 0 ? allSum / allCount : -1.0;
  }
  return 0;
}

int32_t EstimateLineSpacing(PageRegion& region, int32_t first, int32_t last, TextParagraph* record) {
  const double s = region.fontSize;
  const int32_t lineCount = static_cast<int32_t>(region.lines.size());
  // Pitches are judged against the font size: without one there is no
  // scale to judge by, and the spacing would divide by zero.
  if (!(s > 0) || lineCount == 0) return 0;
  if (first < 0) first = 0;
  // A negative or too large end means the block's last line.
  if (last < 0 || last >= lineCount) last = lineCount - 1;
  auto known = [&](int32_t i) { return region.lines[i].baseLine != -1.0; };
  auto difference = [&](int32_t i) { return region.lines[i].baseLine - region.lines[i - 1].baseLine; };

  double pitch;
  // A single line has no difference to measure and is taken as set at the normal pitch, a ratio of
  // 1.
  if (last < first + 1) {
    pitch = 1.12 * s;
  } else {
    double best = kUnbounded, pairMin = kUnbounded, previous = -1.0, sum = 0;
    int32_t n = 0;
    for (int32_t i = first + 1; i <= last; ++i) {
      if (!known(i) || !known(i - 1)) {
        previous = -1.0;
        continue;
      }
      const double d = difference(i);
      // Differences under 0.95 of the size are too small to be a line pitch.
      if (d < best && d >= 0.95 * s) best = d;
      // Two neighbouring gaps of nearly one size that together span more
      // than two lines: a pitch read through a line without a base line.
      if (previous * 1.075 > d && previous < 1.075 * d && previous + d < pairMin && previous + d > 2 * s)
        pairMin = previous + d;
      sum += d;
      ++n;
      previous = d;
    }
    const double mean = n > 0 ? sum / n : 0;
    // With size 20 and differences 24, 25 and 60, the pair 24 + 25 = 49 is below 3 * 24, so the
    // pitch becomes 24.5 instead of 24.
    if (pairMin < kUnbounded && pairMin < 3 * best) best = pairMin / 2;
    if (best >= kUnbounded) best = 1.12 * s;
    double keptSum = 0;
    int32_t kept = 0;
    for (int32_t i = first + 1; i <= last; ++i) {
      if (!known(i) || !known(i - 1)) continue;
      // A paragraph keeps only differences within 7.5% of the best; a whole block is more lenient.
      // With size 20 and differences 20, 28 and 60 (mean 36), the block keeps 20 and 28 for a
      // pitch of 24, the paragraph just 20.
      const double d = difference(i);
      const bool keep =
          record ? best / 1.075 <= d && d <= 1.075 * best : d <= 1.5 * best && (d <= 1.075 * best || d <= mean);
      if (keep) {
        keptSum += d;
        ++kept;
      }
    }
    if (kept > 0) best = keptSum / kept;
    pitch = best;
  }
  const double ratio = pitch / (1.12 * s);

  if (record) {
    record->lineSpacing = ratio;
    record->linePitch = pitch;
    // The space after is what the gap to the next line exceeds the pitch by; when that gap is
    // unknown, the gap before the first line stands in.
    if (last < lineCount - 1 && known(last) && known(last + 1))
      record->spaceAfter = std::max(0.0, difference(last + 1) - pitch);
    else if (first > 0 && known(first - 1) && known(first))
      record->spaceAfter = std::max(0.0, difference(first) - pitch);
    else
      record->spaceAfter = 0;
    return 0;
  }
  region.lineSpacing = ratio;
  region.linePitch = pitch;
  // The smallest clearly wider gap of the whole block, whatever range was asked for, gives the
  // paragraph spacing: a pitch of 24 and a gap of 36 make 12.
  double smallestGap = kUnbounded;
  for (int32_t i = 1; i < lineCount; ++i)
    if (known(i) && known(i - 1) && difference(i) > 1.075 * pitch) smallestGap = std::min(smallestGap, difference(i));
  region.paragraphSpacing = smallestGap < kUnbounded ? smallestGap - pitch : 0;
  return 0;
}

}  // namespace ocr
