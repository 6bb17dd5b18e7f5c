/*
 * Turns ink points into ruling rectangles, with one shared algorithm serving both directions
 * through Axis. RemoveSolidBands can first thin out large filled areas; EstimateThickness then
 * measures the rulings and leaves the sorted points behind, and ExtractLines cuts and merges those
 * points into rulings. That order matters, because ExtractLines reads both the thickness and the
 * sorted points. The horizontal finder derives centre and skew from its own lines, whereas the
 * vertical one reads them from its fields, so they must be set beforehand.
 */
#include "ocr/segment/table_rulings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ocr/model/image.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

constexpr float kPi = 3.14159265f;

// Which coordinate names the line a point lies on (its key) and which runs
// along that line: y and x for horizontal rulings, x and y for vertical ones.
struct Axis {
  bool horizontal;
  int32_t Key(const OPoint& p) const { return horizontal ? p.y : p.x; }
  int32_t Along(const OPoint& p) const { return horizontal ? p.x : p.y; }
  OPoint Make(int32_t key, int32_t along) const { return horizontal ? OPoint{along, key} : OPoint{key, along}; }
};

void SortByKey(std::vector<OPoint>& points, Axis axis) {
  std::sort(points.begin(), points.end(),
            [axis](const OPoint& a, const OPoint& b) { return axis.Key(a) < axis.Key(b); });
}

void SortAlong(std::vector<OPoint>& points, Axis axis) {
  std::sort(points.begin(), points.end(),
            [axis](const OPoint& a, const OPoint& b) { return axis.Along(a) < axis.Along(b); });
}

int32_t PageExtent(const OPage* page, Axis axis) {
  if (!page || !page->image) return 0;
  return axis.horizontal ? page->image->height : page->image->width;
}

// The thickness of the typical ruling: the ink extent across the line at
// every point of the longest straight run, averaged over the thinner 70 %.
int32_t MeasureThickness(const OExactArea& area, const OPage* page, Axis axis, std::vector<OPoint>& sorted) {
  // This is also an output: the finders pass their sortedPoints, and MergeRuns later needs them
  // grouped by key. The order of points within one key is unspecified, which is why each run is
  // sorted along the line separately.
  sorted = area.points;
  SortByKey(sorted, axis);
  const size_t count = sorted.size();
  if (count == 0) return 0;

  // The longest run of one key. The horizontal finder takes a later run that
  // is at most two points shorter, the vertical finder only a strictly
  // longer one; the run that reaches the end of the list is never compared.
  size_t start = 0, bs = 0, be = 0;
  for (size_t i = 1; i < count; ++i) {
    if (axis.Key(sorted[i]) == axis.Key(sorted[i - 1])) continue;
    // The run holds i - start points and best is the old winner's size less one. Against a winner
    // of 40 points, a horizontal run of 38 gives 39 >= 39 and wins, while one of 37 gives 38 and
    // loses.
    const long runPlusOne = static_cast<long>(i - start + 1);
    const long runLess = static_cast<long>(i - 1 - start);
    const long best = static_cast<long>(be - bs);
    if (axis.horizontal ? runPlusOne >= best : runLess > best) {
      bs = start;
      be = i - 1;
    }
    start = i;
  }
  std::vector<OPoint> run(sorted.begin() + bs, sorted.begin() + be + 1);
  SortAlong(run, axis);

  // The longest piece of the run; gaps of one missing pixel are bridged.
  const long n = static_cast<long>(run.size());
  long s = 0, g = 0, ps = 0, pe = 0;
  if (n <= 1) {
    pe = n - 1;
  } else {
    // A piece is compared only when a gap closes it, so the piece reaching the end of the run is
    // left to the code after the loop. There s is the start of that last piece and g the index
    // just before the last gap.
    for (long j = 0; j + 1 < n; ++j) {
      if (axis.Along(run[j + 1]) - axis.Along(run[j]) <= 2) continue;
      g = j;
      if (j - s > pe - ps) {
        ps = s;
        pe = j;
      }
      s = j + 1;
    }
  }
  // Equal ends mean no closed piece had more than one point; the whole run is then measured,
  // including any lone points before a gap.
  const bool differed = pe != ps;
  if (n > 1 && !differed) pe = n - 1;
  // The last piece replaces the best closed one if it is longer. For positions 1 to 5 and 10 to
  // 20, the closed piece spans indices 0 to 4 and the last 5 to 15, so 4 < 10 and the last wins.
  // The vertical finder makes this swap only when the best closed piece begins the run.
  if (axis.horizontal) {
    if (n > 1 && differed && s > g && s > ps && s > pe && pe - ps < n - s - 1) {
      ps = s;
      pe = n - 1;
    }
  } else if (s > g && ps == 0 && pe != 0 && static_cast<unsigned long>(pe) < static_cast<unsigned long>(n - s - 1)) {
    ps = s;
    pe = n - 1;
  }

  const int32_t limit = PageExtent(page, axis);
  std::vector<int32_t> lengths;
  for (long j = ps; j <= pe && j >= 0 && j < n; ++j) {
    const int32_t key = axis.Key(run[j]);
    const int32_t along = axis.Along(run[j]);
    int32_t first = key, last = key;
    for (int32_t k = key - 1; k > 0 && area.ContainsPixel(axis.Make(k, along)); --k) first = k;
    for (int32_t k = key; k < limit && area.ContainsPixel(axis.Make(k, along)); ++k) last = k;
    lengths.push_back(last - first + 1);
  }
  std::sort(lengths.begin(), lengths.end());
  // Dropping the thickest 30 % keeps crossings and touching ink from inflating the mean. Lengths
  // 3, 3, 3, 4, 4, 4, 4, 5, 9, 20 give k = 7 and 25 / 7 = 3.57, rounded to 4. A single length
  // gives k = 0 and so a thickness of 0.
  const size_t k = static_cast<size_t>(0.7 * static_cast<double>(lengths.size()));
  if (k == 0) return 0;
  double sum = 0;
  for (size_t i = 0; i < k; ++i) sum += lengths[i];
  return static_cast<int32_t>(sum / static_cast<double>(k) + 0.5);
}

// A ruling built from several runs: firstPosition is the line of its first run and position that
// of the run absorbed last. Their difference shows how far a skewed ruling drifts.
struct MergedLine {
  int32_t position;
  int32_t start;
  int32_t end;
  int32_t firstPosition;
};

// Cuts the sorted points into runs along each line, keeps the long ones and
// merges the runs of neighbouring lines that overlap into rulings.
std::vector<MergedLine> MergeRuns(const std::vector<OPoint>& sorted, Axis axis, int32_t other, int32_t own,
                                  std::vector<LineSegment>& segments) {
  segments.clear();
  std::vector<std::vector<OPoint>> groups;
  size_t begin = 0;
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (axis.Key(sorted[i]) == axis.Key(sorted[i - 1])) continue;
    groups.emplace_back(sorted.begin() + begin, sorted.begin() + i);
    begin = i;
  }
  // A point set with a single key yields no group at all.
  if (!groups.empty()) groups.emplace_back(sorted.begin() + begin, sorted.end());

  for (auto& group : groups) {
    // Counts the points of the whole line, before it is cut at gaps, to skip sorting lines that
    // are too sparse. The stricter test on each piece follows below.
    if (static_cast<int64_t>(group.size()) <= other) continue;
    SortAlong(group, axis);
    LineSegment piece{axis.Key(group[0]), axis.Along(group[0]), axis.Along(group[0]), 1};
    for (size_t i = 1; i < group.size(); ++i) {
      const int32_t a = axis.Along(group[i]);
      if (a - piece.end > 2) {
        segments.push_back(piece);
        // The count starts at 0 here, not 1, because the statements below count this same point.
        piece = LineSegment{piece.position, a, a, 0};
      }
      piece.end = a;
      ++piece.count;
    }
    segments.push_back(piece);
  }

  std::vector<LineSegment> kept;
  for (const LineSegment& s : segments)
    if (static_cast<int64_t>(s.count) > 5LL * other) kept.push_back(s);
  // Three stable sorts in reverse order of importance: the result is ordered by start, then
  // position, then larger count first. Replacing them with unstable sorts would lose the earlier
  // orderings.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const LineSegment& a, const LineSegment& b) { return a.count > b.count; });
  std::stable_sort(kept.begin(), kept.end(),
                   [](const LineSegment& a, const LineSegment& b) { return a.position < b.position; });
  std::stable_sort(kept.begin(), kept.end(),
                   [](const LineSegment& a, const LineSegment& b) { return a.start < b.start; });

  std::vector<MergedLine> lines;
  for (const LineSegment& c : kept) {
    bool absorbed = false;
    if (!lines.empty()) {
      for (MergedLine& m : lines) {
        // A run joins if it lies within 5 * own lines of the last absorbed run and overlaps by at
        // least 2. With own = 3, a ruling at 100 ending at 200 takes a run at 101 starting at 198,
        // but not one starting at 199. The start needs no update, since runs arrive in order of
        // start. There is no break, so one run can extend several rulings.
        if (std::abs(m.position - c.position) <= 5 * own && m.end >= c.start + 2) {
          m.position = c.position;
          m.end = std::max(m.end, c.end);
          absorbed = true;
        }
      }
    }
    if (!absorbed) lines.push_back(MergedLine{c.position, c.start, c.end, c.position});
  }
  return lines;
}

}  // namespace

// The angle is in degrees. Both offsets are taken before the point is overwritten, and the results
// are truncated toward zero, not rounded.
void RotatePointAbout(OPoint& point, float cx, float cy, float angle) {
  const float r = angle * kPi / 180.0f;
  const float s = std::sin(r);
  const float c = std::cos(r);
  const float dx = static_cast<float>(point.x - static_cast<int32_t>(cx));
  const float dy = static_cast<float>(point.y - static_cast<int32_t>(cy));
  point.x = static_cast<int32_t>(cx + (dx * c - dy * s));
  point.y = static_cast<int32_t>(cy + (dx * s + dy * c));
}

int32_t OHorizontalRulingFinder::RemoveSolidBands(std::vector<OPoint>& points,
                                                  const std::vector<std::vector<OPoint>>& rows) {
  solidBands.clear();
  int32_t smallest = 0, largest = 0;
  bool any = false;
  for (const auto& row : rows) {
    if (row.empty()) continue;
    // Relies on each row being sorted by x, so that its ends are its extremes.
    smallest = any ? std::min(smallest, row.front().x) : row.front().x;
    largest = any ? std::max(largest, row.back().x) : row.back().x;
    any = true;
  }
  if (!any) return 0;
  const double width = static_cast<double>(largest - smallest + 1);

  // Groups of consecutive rows (in the list) that are more than half full.
  struct Group {
    size_t first, last;
  };
  std::vector<Group> groups;
  bool previousFull = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    // A row of 501 points across a width of 1000 is full, one of 500 is not. An empty row counts
    // as not full and ends a group.
    const bool full = static_cast<double>(rows[i].size()) / width * 100.0 > 50.0;
    if (full) {
      if (previousFull)
        groups.back().last = i;
      else
        groups.push_back(Group{i, i});
    }
    previousFull = full;
  }
  if (groups.empty()) return 0;
  // The margin is the height of the thinnest full group, including groups too thin to become
  // bands. With groups of 3 and 40 rows, the 40-row band keeps a 3-pixel rim on every side and
  // loses only its inner points, so ink along its edges can still form rulings.
  size_t margin = groups[0].last - groups[0].first + 1;
  for (const Group& g : groups) margin = std::min(margin, g.last - g.first + 1);

  for (const Group& g : groups) {
    if (g.last - g.first + 1 <= 20) continue;
    SolidBand band;
    band.left = smallest;
    band.right = largest;
    band.top = rows[g.first].front().y;
    band.bottom = rows[g.last].front().y;
    band.margin = static_cast<int32_t>(margin);
    solidBands.push_back(band);
  }
  if (solidBands.empty()) return 0;

  auto inBand = [this](const OPoint& p) {
    for (const SolidBand& b : solidBands)
      if (b.left + b.margin <= p.x && p.x <= b.right - b.margin && b.top + b.margin <= p.y &&
          p.y <= b.bottom - b.margin)
        return true;
    return false;
  };
  std::vector<OPoint> outside;
  outside.reserve(points.size());
  for (const OPoint& p : points)
    if (!inBand(p)) outside.push_back(p);
  if (outside.size() == points.size()) return 0;
  // Both copies are replaced together, since the thickness is measured from inkArea and not from
  // the caller's list.
  points = outside;
  inkArea.points = outside;
  return 0;
}

int32_t OHorizontalRulingFinder::EstimateThickness(int32_t& out) {
  thickness = MeasureThickness(inkArea, page, Axis{true}, sortedPoints);
  out = thickness;
  return 0;
}

int32_t OVerticalRulingFinder::EstimateThickness(int32_t& out) {
  thickness = MeasureThickness(inkArea, page, Axis{false}, sortedPoints);
  out = thickness;
  return 0;
}

int32_t OHorizontalRulingFinder::ExtractLines() {
  const std::vector<MergedLine> lines = MergeRuns(sortedPoints, Axis{true}, otherThickness, thickness, segments);
  // With no lines found, the rulings, centre and skew of an earlier call remain as they were.
  if (lines.empty()) return 0;
  rulings.clear();

  int32_t maxEnd = lines[0].end, minStart = lines[0].start;
  int32_t maxPosition = lines[0].position, minFirst = lines[0].firstPosition;
  for (const MergedLine& m : lines) {
    maxEnd = std::max(maxEnd, m.end);
    minStart = std::min(minStart, m.start);
    maxPosition = std::max(maxPosition, m.position);
    minFirst = std::min(minFirst, m.firstPosition);
  }
  // The halving is done in integers, so the centre falls on a whole pixel and RotatePointAbout
  // loses nothing when it truncates it.
  centreX = static_cast<float>((maxEnd + minStart) / 2);
  centreY = static_cast<float>((maxPosition + minFirst) / 2);

  // The skew from the first ruling: how far its last row lies below its
  // first over its length, less the thickness of a level ruling.
  const MergedLine& first = lines[0];
  // A level ruling 4 thick runs from row 100 to 103, so 103 - 100 - 4 + 1 = 0. If it ended at row
  // 113 after 1000 pixels, dy would be 10 and the angle -0.57, stored as 359.43; rotating by that
  // levels it.
  const double dy = first.position - first.firstPosition - thickness + 1;
  const double dx = first.end - first.start;
  double angle = -std::atan2(dy, dx) * 180.0 / 3.14159265;
  while (angle < 0) angle += 360.0;
  // Tiny skews become exactly 0, with a wider limit on one side: under 0.15 degrees, or less than
  // 0.3 below a full turn.
  if ((angle > 0 && angle < 0.15) || (angle > 359.7 && angle < 360.0) || angle == 0) angle = 0;
  skewAngle = static_cast<float>(angle);

  for (const MergedLine& m : lines) {
    OPoint a{m.start + 1, m.firstPosition};
    OPoint b{m.end, m.position};
    RotatePointAbout(a, centreX, centreY, skewAngle);
    RotatePointAbout(b, centreX, centreY, skewAngle);
    // The rotated far end supplies only the right edge; top and bottom come from the near end and
    // the thickness, so the rectangle is level.
    rulings.push_back(ORect{a.y, a.x, b.x, a.y + thickness});
  }
  return 0;
}

int32_t OVerticalRulingFinder::ExtractLines() {
  const std::vector<MergedLine> lines = MergeRuns(sortedPoints, Axis{false}, otherThickness, thickness, segments);
  if (lines.empty()) return 0;
  rulings.clear();
  for (const MergedLine& m : lines) {
    OPoint a{m.firstPosition, m.start};
    OPoint b{m.position, m.end};
    // The angle is applied as stored, so it has to come from the same page's horizontal rulings
    // for both sets to line up.
    RotatePointAbout(a, centreX, centreY, skewAngle);
    RotatePointAbout(b, centreX, centreY, skewAngle);
    // Here the far end supplies only the bottom, and the width is the measured thickness.
    rulings.push_back(ORect{a.y, a.x, a.x + thickness, b.y});
  }
  return 0;
}

}  // namespace ocr
