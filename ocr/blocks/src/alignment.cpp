/*
 * Decides how a text block is aligned and turns its wide gaps into counted blanks. DetectAlignment
 * walks the lines once, scores their starts, ends and centres against those of the other lines,
 * and picks the alignment from the shares of misses. On the way it records a left and a right edge
 * for each non-empty line and may drop numberings that miss the indentation grid. ExpandSpaces
 * measures the gaps around existing spaces and inserts the further blanks they have room for. It
 * relies on the alignment, grid and numbering lengths that detection settles, so detection has to
 * come first.
 */
#include "ocr/blocks/alignment.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "char_edges.h"
#include "element_walk.h"
#include "ocr/blocks/block_font.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

using blocks_internal::LeftEdge;

// Spaces and line breaks end at their own record box, whatever reading they carry. The line must
// hold an element, since back() has no result on an empty one.
double LastRight(const TextLine& line) {
  const CharRecord& last = line.characters.back();
  const CharHypothesis* h = ChosenHypothesis(last);
  if (last.kind == kCharSpace || last.kind == kCharLineBreak || !h) return last.box.right;
  return h->box.right;
}

// Distance from x to the nearer grid point around it. A block without an
// indentation grid has the unit -1: every whole pixel is then a grid point,
// so no line start counts against a common left edge. A unit of 0 would
// divide by zero: only the origin counts then.
double GridResidual(double x, double origin, double unit) {
  if (unit == 0 || !std::isfinite(unit)) return std::fabs(x - origin);
  // The cast cuts towards zero, so n is the grid point on the origin's side of x and n2 the next
  // one outwards. With origin 10 and unit 20, x = 47 gives the points 30 and 50 and a residual of
  // 3.
  const int32_t n = static_cast<int32_t>((x - origin) / unit);
  const int32_t n2 = x > origin ? n + 1 : n - 1;
  return std::min(std::fabs(x - (n * unit + origin)), std::fabs(x - (n2 * unit + origin)));
}

// One line's start or end as a possible edge of its run, with the number of the run's other lines
// that speak against it.
struct Candidate {
  int32_t penalty;
  double x;
};

// A run of lines that segmentation found to share an edge.
struct EdgeRun {
  int32_t group = INT_MIN;  // none open yet
  int32_t lines = 0;
  int32_t firstLine = -1;
  std::vector<Candidate> candidates;

  // Appends the run's edge for each of its lines; returns the penalty of
  // the chosen candidate.
  int32_t Close(std::vector<double>& edges, double boxEdge, bool skipFirst) {
    // Lines of group -1 share no edge: they get the box edge and report no miss here, because
    // DetectAlignment judges them one by one.
    int32_t miss = 0;
    if (lines > 0) {
      double edge = boxEdge;
      if (group != -1 && !candidates.empty()) {
        // The first candidate is passed over only when there is a second to take its place. On
        // equal penalties the earlier line wins.
        size_t best = skipFirst && candidates.size() >= 2 ? 1 : 0;
        for (size_t k = best + 1; k < candidates.size(); ++k)
          if (candidates[k].penalty < candidates[best].penalty) best = k;
        edge = candidates[best].x;
        miss = candidates[best].penalty;
      }
      edges.insert(edges.end(), lines, edge);
    }
    lines = 0;
    candidates.clear();
    return miss;
  }
};

}  // namespace

int32_t DetectAlignment(PageRegion& region, int32_t& alignment) {
  if (region.fontSize <= 0) EstimateBlockFontSize(region);
  const double tol = 0.4 * region.fontSize;
  int32_t lines = 0, leftMiss = 0, rightMiss = 0, centreMiss = 0, centreCount = 0;
  double centreSum = 0, maxRight = -1.0;
  EdgeRun left, right;
  auto closeLeft = [&]() {
    // A drop cap starts its line away from the edge of the text, so that line's start should not
    // become the edge of the whole run.
    const bool skipFirst = left.firstLine >= 0 && left.firstLine == region.firstLineIndex && region.dropCapFlag > 0;
    leftMiss += left.Close(region.lineLefts, region.thirdBox.left, skipFirst);
  };
  for (size_t i = 0; i < region.lines.size(); ++i) {
    TextLine& line = region.lines[i];
    if (line.characters.empty()) continue;
    // A run lasts while the limit stays the same, so the old run is closed before this line is
    // counted. The initial group holds no lines, and closing it adds nothing.
    if (line.rightLimit != right.group) {
      rightMiss += right.Close(region.lineRights, region.thirdBox.right, false);
      right.group = line.rightLimit;
    }
    if (line.leftLimit != left.group) {
      closeLeft();
      left.group = line.leftLimit;
      left.firstLine = static_cast<int32_t>(i);
    }
    ++right.lines;
    ++left.lines;
    ++lines;

    const double firstLeft = LeftEdge(line.characters[0]);
    // The bound makes numberingValue a valid index: it is the first element after the marker and
    // its space.
    const bool numbered = line.numbering.kind != 0 && line.numberingValue > 0 &&
                          static_cast<size_t>(line.numberingValue) < line.characters.size();
    // Bit 1: the line's first element lies on the grid. Bit 2: the text after the marker does.
    int32_t onGrid = 0;
    if (GridResidual(firstLeft, region.indentOrigin, region.indentUnit) < tol) onGrid |= 1;
    if (numbered &&
        GridResidual(LeftEdge(line.characters[line.numberingValue]), region.indentOrigin, region.indentUnit) < tol)
      onGrid |= 2;

    // Without a shared edge the grid alone decides. A line that misses it with both its marker and
    // its text loses its numbering as well.
    if (line.leftLimit == -1) {
      if (onGrid == 0) {
        ++leftMiss;
        line.numbering.kind = 0;
      }
    } else {
      Candidate own{0, firstLeft};
      for (Candidate& c : left.candidates) {
        // Close or on-grid starts count only against the one further right, so the leftmost wins;
        // other pairs count against both. With a tolerance of 4, starts 100 and 102 on the grid
        // and 130 off it end with penalties 1, 2 and 2: the edge is 100, with one miss.
        if (std::fabs(firstLeft - c.x) < tol || onGrid != 0) {
          if (c.x > firstLeft) ++c.penalty;
          if (c.x < firstLeft) ++own.penalty;
        } else {
          ++c.penalty;
          ++own.penalty;
        }
      }
      left.candidates.push_back(own);
    }
    // The marker fits the grid but its text does not. With the length at 0, ExpandSpaces also
    // counts blanks in the gap after the marker, which it otherwise leaves alone.
    if (numbered && onGrid == 1) line.numberingValue = 0;

    const double lastRight = LastRight(line);
    const double mid = (firstLeft + lastRight) / 2;
    // Each centre is held against the mean of the lines before it, so the first line cannot miss.
    if (centreCount > 0 && std::fabs(mid - centreSum / centreCount) > tol) ++centreMiss;
    centreSum += mid;
    ++centreCount;

    if (line.rightLimit == -1) {
      if (maxRight > 0 && std::fabs(lastRight - maxRight) > tol) ++rightMiss;
    } else {
      Candidate own{0, lastRight};
      for (Candidate& c : right.candidates) {
        // The mirror of the left side, without a grid: among close ends the rightmost wins.
        if (std::fabs(lastRight - c.x) < tol) {
          if (c.x < lastRight) ++c.penalty;
          if (c.x > lastRight) ++own.penalty;
        } else {
          ++c.penalty;
          ++own.penalty;
        }
      }
      right.candidates.push_back(own);
    }
    maxRight = std::max(maxRight, lastRight);
  }
  // The last runs are still open after the loop; their edges and misses must be in before the
  // shares are taken.
  rightMiss += right.Close(region.lineRights, region.thirdBox.right, false);
  closeLeft();

  // A block without a line has no alignment to tell.
  if (lines == 0 || centreCount == 0) return 0;
  const int32_t d = centreCount - 1 > 1 ? centreCount - 1 : 1;
  // Short blocks get more leeway, as a paragraph's short last line weighs more there: two lines
  // allow a share below 0.61, eleven lines one below 0.52.
  const double th = 0.09999999999999998 / d + 0.51;
  const double rightShare = static_cast<double>(rightMiss) / centreCount;
  if (static_cast<double>(leftMiss) / lines < 0.2)
    alignment = rightShare < th ? kAlignJustified : kAlignLeft;
  else
    alignment = rightShare < th ? kAlignRight : centreMiss == 0 ? kAlignCentre : 0;
  // The grid means nothing for the other alignments. Leading blanks, where they are still
  // measured, then count from the box's left side.
  if (alignment != kAlignLeft && alignment != kAlignJustified) {
    region.indentUnit = 0;
    region.firstLineOffset = 0;
    region.indentOrigin = region.thirdBox.left;
  }
  return 0;
}

int32_t ExpandSpaces(PageRegion& region) {
  if (region.glyphScale <= 0) ComputeBlockGlyphScale(region);
  if (region.fontSize <= 0) EstimateBlockFontSize(region);
  bool any = false;
  double x0 = 0;
  for (const TextLine& line : region.lines) {
    if (line.characters.empty()) continue;
    const CharHypothesis* h = ChosenHypothesis(line.characters[0]);
    if (!h) continue;
    // The leftmost first glyph of the block, from which the leading gap of every line is measured.
    x0 = any ? std::min(x0, h->box.left) : h->box.left;
    any = true;
  }
  if (!any) return -13;
  const double sf = region.spaceWidthFactor;
  const double spaceWidth = sf * region.fontSize * region.glyphScale;
  if (!(spaceWidth > 0) || !(sf * region.fontSize > 0)) return 0;  // no width to count blanks in
  // No run of spaces wider than the text box.
  const int32_t maxSpaces = ORectD::IsValid(region.thirdBox)
                                ? static_cast<int32_t>((region.thirdBox.right - region.thirdBox.left) / spaceWidth) + 1
                                : 200;
  const int32_t dpi = region.page ? region.page->GetDpiY() : 72;
  const FontModel* font = region.fontModel;

  for (size_t i = 0; i < region.lines.size(); ++i) {
    TextLine& line = region.lines[i];
    std::vector<CharRecord>& chars = line.characters;
    if (chars.empty()) continue;
    size_t start = 0;
    if (region.alignment != kAlignRight && region.alignment != kAlignCentre && chars[0].kind == kCharRecognised) {
      double e = chars[0].box.left - region.indentOrigin - (i == 0 ? region.firstLineOffset : 0);
      e = std::max(e, 0.0);
      int32_t tabs = 0;
      double rest = e;
      if (region.indentUnit > 0) {
        // The 0.1 forgives a start slightly short of a step: with a unit of 20, e = 39 gives 2.05
        // and so two steps, and the negative rest becomes 0.
        tabs = static_cast<int32_t>(e / region.indentUnit + 0.1);
        rest = std::max(e - tabs * region.indentUnit, 0.0);
      }
      const int32_t spaces = static_cast<int32_t>(rest / (sf * region.fontSize));
      start = static_cast<size_t>(std::max(0, spaces >= 1 ? tabs + spaces : tabs));
    }
    double prevRight = x0, prevBearing = 0;
    bool spaceSeen = false;
    for (size_t k = start; k < chars.size(); ++k) {
      const CharHypothesis* h = ChosenHypothesis(chars[k]);
      if (chars[k].hypotheses.empty() || !h) {
        if (chars[k].hypotheses.empty() && !chars[k].flagA) spaceSeen = true;
        continue;
      }
      const int32_t styleIndex = chars[k].styleIndex;
      // Without a valid style the size is taken as 12 points in pixels, 50 at 300 dpi.
      const double size = styleIndex >= 0 && static_cast<size_t>(styleIndex) < region.styles.size()
                              ? region.styles[styleIndex].size
                              : dpi * 12.0 / 72.0;
      const double defaultBearing = 0.15 * sf * size * region.glyphScale;
      const GlyphMatch* firstMatch = h->glyphMatches.empty() ? nullptr : &h->glyphMatches.front();
      const GlyphMatch* lastMatch = h->glyphMatches.empty() ? nullptr : &h->glyphMatches.back();
      // Only a well-matched glyph more than 6 pixels in its larger dimension lends its model's
      // bearings; for others the default bearing is used.
      const bool reliable =
          h->shapeFit < kGoodMatchDistance && lastMatch &&
          std::max(lastMatch->box.right - lastMatch->box.left, lastMatch->box.bottom - lastMatch->box.top) > 6 &&
          chars[k].kind == kCharRecognised;
      auto slotOf = [&](const GlyphMatch* g) -> const GlyphModel* {
        if (!font || !g || !g->model) return nullptr;
        const GlyphModel& s = FontModel::GetGlyphModel(*font, *g->model);
        return s.modelWidth > 0 ? &s : nullptr;
      };
      if (spaceSeen && static_cast<int32_t>(k) > line.numberingValue) {
        const GlyphModel* s = reliable ? slotOf(firstMatch) : nullptr;
        const double leftBearing =
            s && firstMatch->model->modelWidth > 0
                ? s->modelLeftBearing * (h->box.right - h->box.left) / firstMatch->model->modelWidth
                : defaultBearing;
        // One blank already stands in the line, hence the 1 taken off; 0.5 rounds to the nearest
        // count. A net gap of 16 with blanks 5 wide gives 2.7, so two are added to make three.
        int32_t n = static_cast<int32_t>((h->box.left - prevRight - leftBearing - prevBearing) / spaceWidth + 0.5 -
                                         (k > 0 ? 1 : 0));
        n = std::min(n, maxSpaces);
        if (n > 0) {
          CharRecord blank(region.alignment == kAlignJustified ? kCharExtraSpace : kCharSpace);
          blank.styleIndex = k > 0 ? chars[k - 1].styleIndex : chars[k].styleIndex;
          chars.insert(chars.begin() + k, n, blank);
          k += n;
          // The insertion moves the elements and may reallocate them, so the pointers into this
          // one are fetched again at its new index.
          h = ChosenHypothesis(chars[k]);
          lastMatch = &h->glyphMatches.back();
        }
        spaceSeen = false;
      }
      prevRight = h->box.right;
      const GlyphModel* s = reliable ? slotOf(lastMatch) : nullptr;
      // The model's right bearing, scaled to the glyph's measured width: advance 60, width 50 and
      // left bearing 4 leave 6, which is 3 pixels for a glyph 25 wide.
      prevBearing = s ? (s->modelAdvance - static_cast<double>(s->modelWidth) - s->modelLeftBearing) *
                            (lastMatch->box.right - lastMatch->box.left) / s->modelWidth
                      : defaultBearing;
    }
  }
  return 0;
}

}  // namespace ocr
