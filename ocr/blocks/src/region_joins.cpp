/*
 * Merges one recognised text block into a neighbour, either by splicing its text into the
 * neighbour's lines or by stacking the two with blank lines in the gap. Elements name their style
 * and lines their paragraph by index, so entries taken from the other block are appended to the
 * target's lists and the moved indexes shifted by the old length. Line boxes and base lines are in
 * pixels, paragraph measures in points. A join that returns -1 has left the target unchanged.
 */
#include "ocr/blocks/region_joins.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "element_walk.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

// Pixels per point: the target page's vertical resolution serves both
// directions.
double PixelsPerPoint(const PageRegion& target) { return (target.page ? target.page->GetDpiY() : 72) / 72.0; }

double SpaceWidth(const TextStyle& s, double scale) {
  const double f = s.family == kFontSans ? 0.28 : s.family == kFontMono ? 0.6 : 0.25;
  return s.size * scale * f;
}

// An index out of range gives a default style. The reference may point into the region's list, so
// use it before that list grows.
const TextStyle& StyleAt(const PageRegion& region, int32_t index) {
  static const TextStyle kDefault;
  return index >= 0 && static_cast<size_t>(index) < region.styles.size() ? region.styles[index] : kDefault;
}

int32_t LastRecognised(const std::vector<CharRecord>& elements) {
  for (int32_t i = static_cast<int32_t>(elements.size()) - 1; i >= 0; --i)
    if (elements[i].kind == kCharRecognised) return i;
  return -1;
}

// The blank a glyph keeps on one side, in pixels of its box, from the block
// font's model of it; 0 without one.
double Blank(const PageRegion& region, const CharRecord& e, bool right) {
  const CharHypothesis* h = ChosenHypothesis(e);
  if (!h || h->glyphMatches.empty() || !region.fontModel) return 0;
  const GlyphMatch& g = right ? h->glyphMatches.back() : h->glyphMatches.front();
  if (!g.model || g.model->glyphClass < 0 || g.model->glyphClass >= kGlyphClasses) return 0;
  const GlyphModel& m = FontModel::GetGlyphModel(*region.fontModel, *g.model);
  if (m.modelWidth == 0) return 0;
  const double width = g.box.right - g.box.left;
  const double blank =
      right ? static_cast<double>(m.modelAdvance) - m.modelLeftBearing - static_cast<double>(m.modelWidth)
            : static_cast<double>(m.modelLeftBearing);
  // The model's units cancel out: a glyph 20 pixels wide, with a model 500 wide and a left bearing
  // of 50, keeps 2 pixels. A negative bearing counts as 0.
  return std::max(0.0, width * blank / m.modelWidth);
}

// The spaces a gap of `count` blanks becomes: a space, then widened spaces
// in a justified paragraph.
std::vector<CharRecord> GapElements(int32_t count, bool justified, int32_t style) {
  std::vector<CharRecord> out;
  for (int32_t i = 0; i < count; ++i) {
    out.emplace_back(i > 0 && justified ? kCharExtraSpace : kCharSpace);
    out.back().styleIndex = style;
  }
  return out;
}

// A gap cannot hold more blanks than it has pixels.
int32_t BlankCount(double ratio, double room) {
  // The negated test also turns away NaN. Adding 0.5 before the cast rounds, so 2.6 gives 3, and
  // the cap stops a tiny space width from asking for a huge count: 40 pixels allow at most 41.
  if (!(ratio > 0)) return 0;
  return static_cast<int32_t>(std::min(ratio + 0.5, std::max(room, 0.0) + 1.0));
}

bool Justified(const PageRegion& region, const TextLine& line) {
  const int32_t p = line.paragraphIndex;
  return p >= 0 && static_cast<size_t>(p) < region.paragraphs.size() &&
         region.paragraphs[p].alignment == kAlignJustified;
}

void GrowBoxes(PageRegion& target, const PageRegion& other) {
  ORectD::Union(other.thirdBox, target.thirdBox);
  ORectD::Union(other.box, target.box);
}

}  // namespace

namespace {

// Puts the elements of `from`, a line of `other` standing beside `line` of
// `target`, into `line` with as many spaces as the gap is wide; `other`'s
// styles are already appended to the target's from `styleShift` on.
void SpliceLine(PageRegion& target, TextLine& line, const PageRegion& other, const TextLine& from,
                int32_t styleShift) {
  const auto& moving = from.characters;
  const int32_t k = LastRecognised(moving);
  if (k < 0) return;
  auto& elements = line.characters;
  const double scale = PixelsPerPoint(target);
  const bool justified = Justified(target, line);
  // Whatever trails the last recognised element stays behind, or a line break could land in the
  // middle of the joined line.
  std::vector<CharRecord> moved(moving.begin(), moving.begin() + k + 1);
  for (CharRecord& e : moved) e.styleIndex += styleShift;
  if (line.box.right < from.box.left) {
    const int32_t j = LastRecognised(elements);
    if (j < 0) return;
    const double gap = from.box.left - line.box.right;
    const int32_t style = elements[j].styleIndex;
    const double w = SpaceWidth(StyleAt(target, style), scale);
    double rb = 0, lb = 0;
    if (!moving.front().hypotheses.empty()) {
      rb = Blank(target, elements[j], true);
      lb = Blank(other, moving.front(), false);
    }
    // The side blanks belong to the glyphs, not to the gap, so they come off first: 20 pixels less
    // 2 and 1, at a space width of 6.72, is 2.53 and rounds to 3 spaces.
    const int32_t n = w > 0 ? BlankCount((gap - rb - lb) / w, gap) : 0;
    std::vector<CharRecord> inserted = GapElements(n, justified, style);
    inserted.insert(inserted.end(), moved.begin(), moved.end());
    elements.insert(elements.begin() + j + 1, inserted.begin(), inserted.end());
  } else {
    const double gap = line.box.left - from.box.right;
    const double w = SpaceWidth(StyleAt(other, moving[k].styleIndex), scale);
    const int32_t n = w > 0 ? BlankCount(gap / w, gap) : 0;
    const std::vector<CharRecord> blanks = GapElements(n, justified, moving[k].styleIndex + styleShift);
    moved.insert(moved.end(), blanks.begin(), blanks.end());
    elements.insert(elements.begin(), moved.begin(), moved.end());
  }
  ORectD::Union(from.box, line.box);
}

}  // namespace

int32_t JoinRegionsOnSameLine(PageRegion& target, PageRegion& other) {
  if (target.lines.empty() || other.lines.empty()) return -1;
  const ORectD t0 = target.lines.front().box;
  const ORectD o0 = other.lines.front().box;
  if (!ORectD::IsValid(t0) || !ORectD::IsValid(o0)) return -1;
  const bool otherRight = t0.right < o0.left;
  if (!otherRight && !(t0.left > o0.right)) return -1;  // they touch or overlap
  const auto& otherFirst = other.lines.front().characters;
  if (otherFirst.empty()) return 0;

  // A single line beside a taller block goes to the row it overlaps most in height. A tie keeps
  // the upper row, and no overlap keeps the first.
  size_t lineH = 0;
  if (target.lines.size() > 1 && other.lines.size() == 1) {
    double best = 0;
    for (size_t i = 0; i < target.lines.size(); ++i) {
      const ORectD& b = target.lines[i].box;
      const double overlap = std::min(b.bottom, o0.bottom) - std::max(b.top, o0.top);
      if (overlap > best) {
        best = overlap;
        lineH = i;
      }
    }
  }
  TextLine& line = target.lines[lineH];
  // Checked before the styles are appended, because SpliceLine gives up silently and would leave
  // the target with styles that no element uses.
  if (otherRight && LastRecognised(line.characters) < 0) return -1;
  if (LastRecognised(otherFirst) < 0) return 0;
  const double scale = PixelsPerPoint(target);
  const int32_t styleShift = static_cast<int32_t>(target.styles.size());
  target.styles.insert(target.styles.end(), other.styles.begin(), other.styles.end());
  SpliceLine(target, line, other, other.lines.front(), styleShift);
  if (!target.paragraphs.empty()) {
    if (otherRight) {
      // Edges count from the left of the text box: a target starting at 100 and another block
      // ending at 700 give 300 points at 2 pixels per point.
      target.paragraphs.front().rightEdge = (other.thirdBox.right - target.thirdBox.left) / scale;
    } else {
      if (!other.paragraphs.empty()) target.paragraphs.front().leftIndent = other.paragraphs.front().leftIndent;
      target.paragraphs.front().rightEdge = (target.thirdBox.right - other.thirdBox.left) / scale;
    }
  }
  GrowBoxes(target, other);
  return 0;
}

int32_t JoinRegionsBeside(PageRegion& target, PageRegion& other) {
  const int32_t styleShift = static_cast<int32_t>(target.styles.size());
  const int32_t paragraphShift = static_cast<int32_t>(target.paragraphs.size());
  target.styles.insert(target.styles.end(), other.styles.begin(), other.styles.end());
  target.paragraphs.insert(target.paragraphs.end(), other.paragraphs.begin(), other.paragraphs.end());
  // A joined line belongs to the paragraph of the wider block's line: the
  // column's own lines were set as one narrow paragraph.
  const bool otherWider = other.box.right - other.box.left > target.box.right - target.box.left;
  for (const TextLine& from : other.lines) {
    if (!ORectD::IsValid(from.box) || LastRecognised(from.characters) < 0) continue;
    // Looked up afresh for each line, because an insertion below may move the target's lines in
    // memory.
    TextLine* partner = LineBeside(target, from);
    if (partner) {
      SpliceLine(target, *partner, other, from, styleShift);
      if (otherWider) partner->paragraphIndex = from.paragraphIndex + paragraphShift;
      continue;
    }
    // A line without a partner keeps its own place among the target's lines.
    TextLine moved = from;
    moved.paragraphIndex += paragraphShift;
    for (CharRecord& e : moved.characters) e.styleIndex += styleShift;
    // The line goes before the first valid box that starts lower, so after one with an equal top,
    // and at the end if there is none.
    auto at = std::find_if(target.lines.begin(), target.lines.end(), [&](const TextLine& t) {
      return ORectD::IsValid(t.box) && t.box.top > from.box.top;
    });
    target.lines.insert(at, std::move(moved));
  }
  GrowBoxes(target, other);
  return 0;
}

// Finds how much of the distance between the blocks their own pitch and spacing leave unexplained,
// and fills it with blank lines or paragraph spacing. When the other block is the upper one, its
// paragraph may be changed too.
int32_t JoinStackedRegions(PageRegion& target, PageRegion& other) {
  const ORectD a = target.thirdBox;
  const ORectD b = other.thirdBox;
  if (!ORectD::IsValid(b) || a.left > a.right || a.top > a.bottom) return -1;
  const bool otherBelow = a.bottom < b.top;
  if (!otherBelow && !(b.bottom < a.top)) return -1;  // they overlap vertically
  const double minLeft = std::min(a.left, b.left);
  PageRegion& upper = otherBelow ? target : other;
  PageRegion& lower = otherBelow ? other : target;
  if (upper.lines.empty()) return -1;
  double y1 = upper.lines.back().baseLine;
  if (y1 == -1) {
    if (!ORectD::IsValid(upper.thirdBox)) return -1;
    y1 = upper.thirdBox.bottom;
  }
  if (lower.lines.empty()) return 0;
  const double scale = PixelsPerPoint(target);
  double y2 = lower.lines.front().baseLine;
  if (y2 == -1) {
    const ORectD& box = lower.lines.front().box;
    // About 30 percent of the line's height is taken to lie below the base line: 100 to 140 gives
    // 128.
    if (ORectD::IsValid(box))
      y2 = box.bottom - 0.3 * (box.bottom - box.top);
    else if (lower.fontSize > 0)
      y2 = lower.thirdBox.top - lower.fontSize * scale * 0.66;
    else
      return -1;
  }
  const int32_t pIndex = upper.lines.back().paragraphIndex;
  const int32_t qIndex = lower.lines.front().paragraphIndex;
  if (pIndex < 0 || static_cast<size_t>(pIndex) >= upper.paragraphs.size() || qIndex < 0 ||
      static_cast<size_t>(qIndex) >= lower.paragraphs.size())
    return -1;

  // Everything is checked: from here on the join goes through.
  TextParagraph& p = upper.paragraphs[pIndex];
  const double pitchUpper = p.linePitch * scale;
  const double pitchLower = lower.paragraphs[qIndex].linePitch * scale;
  const double spaceAfter = p.spaceAfter * scale;
  const double step = spaceAfter + pitchUpper;
  const double rest = y2 - y1 - (spaceAfter + pitchLower);
  int32_t n = 0;
  double d = spaceAfter;
  // The blank lines' paragraph as numbered in the joined region; -1: P.
  int32_t blankParagraph = -1;
  const int32_t paragraphsBefore = static_cast<int32_t>(target.paragraphs.size());
  if (step > 0) {
    // No more blank lines than the gap has pixel rows.
    n = BlankCount(rest / step, y2 - y1);
    // With a step of 24, 76 pixels round to 3 lines, which miss by 4 where 3.6 is allowed. The
    // blank lines then get a paragraph of their own, with (76 - 60) / 3 = 5.33 pixels after each.
    if (std::fabs(rest - step * n) > 0.15 * step) {
      TextParagraph copy = p;
      bool keep = true;
      bool settled = false;
      if (n >= 1) {
        d = (rest - n * pitchUpper) / n;
        settled = d >= 0;
      }
      // Rounding up can ask for too many lines: at a pitch of 20 with no space after, 50 pixels
      // round to 3 lines needing 60, so 2 lines with 5 pixels after each are used.
      if (!settled) {
        --n;
        if (n >= 1) d = (rest - pitchUpper * n) / n;
      }
      if (n <= 0) {
        // Too little for a blank line: the paragraph's space after takes it up, and shrinks if the
        // rest is negative.
        if (rest <= pitchUpper) {
          keep = false;
          n = 0;
          p.spaceAfter += rest / scale;
        } else {
          // Happens when the space after exceeds the pitch: a pitch of 10, 30 after and 15 to fill
          // give one line of pitch 15. The line spacing is scaled first, as it needs the old
          // pitch.
          if (copy.linePitch != 0) copy.lineSpacing *= (rest / scale) / copy.linePitch;
          copy.linePitch = rest / scale;
          n = 1;
          d = 0;
        }
      }
      if (keep) {
        copy.spaceAfter = d / scale;
        blankParagraph = paragraphsBefore;
        target.paragraphs.push_back(copy);
      }
    }
  }
  // Taken after the blank lines' paragraph may have been added, or the moved lines would point one
  // paragraph too early.
  const int32_t paragraphShift = static_cast<int32_t>(target.paragraphs.size());
  const int32_t styleShift = static_cast<int32_t>(target.styles.size());
  if (blankParagraph < 0) blankParagraph = otherBelow ? pIndex : pIndex + paragraphShift;

  std::vector<TextLine> blanks;
  double baseline = y1 + step;
  for (int32_t i = 0; i < n; ++i) {
    TextLine line;
    line.characters.emplace_back(kCharLineBreak);
    line.paragraphIndex = blankParagraph;
    line.baseLine = baseline;
    baseline += pitchUpper + d;
    blanks.push_back(std::move(line));
  }
  std::vector<TextLine> moved = other.lines;
  for (TextLine& line : moved) {
    line.paragraphIndex += paragraphShift;
    for (CharRecord& e : line.characters) e.styleIndex += styleShift;
  }
  std::vector<TextLine> joined;
  if (otherBelow) {
    joined = std::move(target.lines);
    joined.insert(joined.end(), blanks.begin(), blanks.end());
    joined.insert(joined.end(), moved.begin(), moved.end());
  } else {
    joined = std::move(moved);
    joined.insert(joined.end(), blanks.begin(), blanks.end());
    joined.insert(joined.end(), target.lines.begin(), target.lines.end());
  }
  target.lines = std::move(joined);

  target.styles.insert(target.styles.end(), other.styles.begin(), other.styles.end());
  // Indents count from each block's own left and must now count from the common one: 120 against
  // 100 adds 10 points at 2 pixels per point. The other block's paragraphs are appended later
  // because their shift differs.
  if (a.left != minLeft) {
    for (TextParagraph& r : target.paragraphs) {
      r.leftIndent += (a.left - minLeft) / scale;
      r.rightEdge += (a.left - minLeft) / scale;
    }
  }
  for (TextParagraph r : other.paragraphs) {
    if (b.left != minLeft) {
      r.leftIndent += (b.left - minLeft) / scale;
      r.rightEdge += (b.left - minLeft) / scale;
    }
    target.paragraphs.push_back(r);
  }
  GrowBoxes(target, other);
  return 0;
}

// The initialiser is positional, so the functions must follow the order in which RegionJoiner
// declares its fields.
RegionJoiner BlockRegionJoiner() {
  return RegionJoiner{&JoinRegionsOnSameLine, &JoinStackedRegions, &JoinRegionsBeside};
}

}  // namespace ocr
