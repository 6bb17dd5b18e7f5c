// The recogniser's entry and the clean-up of the collected rulings: colour
// choice, classification into horizontals, verticals and square pieces,
// dotted rules, thick bars, twin strokes and small pieces.
#include <cmath>
#include <cstdint>

#include "ruling_util.h"

namespace layout {

using namespace ruling;

namespace {

// Reduces the page's rulings to clean lists of horizontals and verticals, then has them cut into
// regions where tables are built. Run is the entry: it resets the state, settles on white or
// coloured rulings, classifies them by direction, and lets a series of passes rewrite horizontals_
// and verticals_ in place. The order of the passes matters, because several compare a ruling only
// with its neighbour in the list and so depend on the sorting done before them. The page is split
// in two ways, and the regions of one split go on to BuildRegionTables.
constexpr int kMaxColourGroups = 60;
constexpr int kSquareMargin = 23;
constexpr int kThickestKept = 115;
constexpr int kHeavyNeighbour = 30;
constexpr int kHeavyFactor = 5;
constexpr int kSmallestArea = 675;
// Serves two tests in MergeOverlappingRulings: rulings no longer than this are left out, and two
// horizontals further apart than this in height are not merged.
constexpr int kShortestOverlapping = 40;
constexpr int kMergedVerticalOffset = 45;
constexpr int kPitchGap = 40;

// Colour and sources are not compared, so two pieces of different colours on the same spot count
// as one piece drawn twice.
bool SameRect(const RulingLine& a, const RulingLine& b) {
  return a.top == b.top && a.left == b.left && a.right == b.right && a.bottom == b.bottom;
}

// Joins neighbouring pieces pairwise where touches(a, b) holds; the walk
// goes on after a joined pair.
template <typename Touches>
void JoinPairs(std::vector<RulingLine>& pieces, Touches touches) {
  // Pairs do not overlap: of three pieces touching in a row, the first two become one and the
  // third stays by itself. Only neighbours in the list are tried, so the caller has to sort first.
  std::vector<RulingLine> out;
  out.reserve(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i + 1 < pieces.size() && touches(pieces[i], pieces[i + 1])) {
      RulingLine joined = pieces[i];
      Merge(joined, pieces[i + 1]);
      out.push_back(std::move(joined));
      ++i;
    } else {
      out.push_back(std::move(pieces[i]));
    }
  }
  pieces.swap(out);
}

}  // namespace

void RulingTableRecognizer::ScaleThresholds(double scale) {
  // A scale of zero or less counts as 1, which also keeps the division below valid. Lengths shrink
  // as the scale grows: at scale 2 the 13 becomes 6.5 and is stored as 7.
  scale_ = scale > 0 ? scale : 1.0;
  auto scaled = [this](double v) { return static_cast<int>(std::floor(v / scale_ + 0.5)); };
  frameLength1_ = scaled(80);
  frameLength2_ = scaled(13);
  frameLength3_ = scaled(26);
  frameLength4_ = scaled(26);
}

// Leaves the page size and the scaled lengths alone, which is why Run can set them before calling
// this. Results of the last run are gone afterwards.
void RulingTableRecognizer::Reset() {
  status_ = kRulingUndecided;
  acceptedCount_ = 0;
  lines_.clear();
  squares_.clear();
  horizontals_.clear();
  verticals_.clear();
  regions_.clear();
  columnCuts_.clear();
  rowCuts_.clear();
  frames_.clear();
  splitFrames_.clear();
  usedSegments_.clear();
  droppedSegments_.clear();
  outsideSegments_.clear();
  candidates_.clear();
  currentGrid_.reset();
}

// Works on a copy, so the caller's rulings stay as they were. True means that at least one table
// was accepted. The first two early returns set no status of their own; the later ones set
// kRulingGaveUp.
bool RulingTableRecognizer::Run(const std::vector<RulingLine>& lines, int pageWidth, int pageHeight, double scale) {
  pageWidth_ = pageWidth;
  pageHeight_ = pageHeight;
  ScaleThresholds(scale);
  Reset();
  lines_ = lines;
  SelectRulingColours(lines_);
  {
    std::vector<ColourGroup> groups;
    GroupByColour(&groups, lines_);
    if (groups.size() > kMaxColourGroups) return false;
  }
  SortReading(lines_);
  ClassifyRulings(lines_);
  // Bars go before the square pieces are attached, so that no piece is absorbed by a ruling that
  // is about to be dropped.
  DropThickRulings(horizontals_, verticals_);
  AttachSquarePieces();
  if (horizontals_.empty() || verticals_.empty()) return false;
  SortReading(horizontals_);
  SortColumn(verticals_);

  AlignVerticalRulings(verticals_);
  AlignVerticalRulings(verticals_);
  AlignHorizontalRulings(horizontals_);
  FilterRulingsByColour(horizontals_, true);
  FilterRulingsByColour(verticals_, false);
  if (!horizontals_.empty()) ChainHorizontalPieces();
  if (!verticals_.empty()) ChainVerticalPieces();

  std::vector<int> hThick, vThick;
  CollectThicknesses(horizontals_, &hThick, true);
  CollectThicknesses(verticals_, &vThick, false);
  if (!horizontals_.empty()) DropHeavyHorizontals(hThick, vThick);
  // Dropping heavy horizontals changed their list, so they are measured again before their mean is
  // used to judge the verticals. vThick can be reused because verticals_ has not changed since it
  // was measured.
  hThick.clear();
  CollectThicknesses(horizontals_, &hThick, true);
  if (!verticals_.empty()) DropHeavyVerticals(vThick, hThick);

  if (horizontals_.size() < 2 || verticals_.size() < 2) {
    status_ = kRulingGaveUp;
    return acceptedCount_ > 0;
  }
  MergeTwinStrokes();
  MergeOverlappingRulings();
  // Comes after the merging, so that strokes are judged by their joined area. Two touching strokes
  // of 250 by 2 have an area of 500 each and would go; as one ruling of 250 by 4 they reach 1000
  // and stay.
  DropSmallPieces(horizontals_);
  DropSmallPieces(verticals_);
  RemoveOuterFrame(horizontals_, verticals_);

  TableRegion page;
  page.top = 0;
  page.left = 0;
  page.right = pageWidth_;
  page.bottom = pageHeight_;
  const std::vector<TableRegion> whole{page};
  regions_.clear();
  SplitRegionsColumnsFirst(whole);
  std::vector<TableRegion> columnsFirst;
  // The swap also leaves regions_ empty, which the second split needs because SplitRegions only
  // appends.
  columnsFirst.swap(regions_);
  SplitRegionsRowsFirst(whole);
  // On a tie the split by columns first wins; the split by rows first is used only when it yields
  // more regions.
  if (regions_.size() <= columnsFirst.size()) regions_.swap(columnsFirst);
  if (regions_.empty()) {
    status_ = kRulingGaveUp;
    return false;
  }
  BuildRegionTables(regions_);
  return acceptedCount_ > 0;
}

void RulingTableRecognizer::SelectRulingColours(std::vector<RulingLine>& lines) {
  std::vector<RulingLine> white, other;
  for (RulingLine& l : lines) (IsWhite(l) ? white : other).push_back(std::move(l));
  if (white.empty()) {
    lines.swap(other);
    return;
  }
  // With white rulings present, the others need to number at least six to be chosen. Five coloured
  // rulings and one white one leave just the white one; without any white ruling the others are
  // kept whatever their number.
  lines.swap(other.size() >= 6 ? other : white);
}

// Groups stand in the order in which their colours first appear, and colours must match exactly.
// The positions are indices into the list passed in, so they hold only while that list keeps its
// order.
void RulingTableRecognizer::GroupByColour(std::vector<ColourGroup>* out, const std::vector<RulingLine>& lines) {
  out->clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const RulingLine& l = lines[i];
    ColourGroup* group = nullptr;
    for (ColourGroup& g : *out)
      if (g.red == l.red && g.green == l.green && g.blue == l.blue) {
        group = &g;
        break;
      }
    if (!group) {
      out->emplace_back();
      // The pointer is taken after the group is added, since adding may move the whole vector; it
      // is not kept beyond this ruling.
      group = &out->back();
      group->red = l.red;
      group->green = l.green;
      group->blue = l.blue;
    }
    ++group->count;
    group->lines.push_back(l);
    group->positions.push_back(static_cast<int>(i));
  }
}

void RulingTableRecognizer::SortColourGroups(std::vector<ColourGroup>& groups) {
  // A stable sort keeps groups of equal count in the order they had before.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const ColourGroup& a, const ColourGroup& b) { return a.count > b.count; });
}

// The mean step between neighbouring rulings, counting only steps above kPitchGap, so close
// strokes do not pull it down. Tops at 0, 10, 300 and 600 give steps of 10, 290 and 300, and a
// pitch of 295. The list must be sorted along the measured direction, as negative steps are
// skipped too. The result is 0 when no step counts.
double RulingTableRecognizer::GetRulingPitch(const std::vector<RulingLine>& lines, bool horizontal) {
  if (lines.size() < 2) return 0;
  long long sum = 0;
  int count = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int d = horizontal ? lines[i].top - lines[i - 1].top : lines[i].left - lines[i - 1].left;
    if (d > kPitchGap) {
      sum += d;
      ++count;
    }
  }
  return count ? static_cast<double>(sum) / count : 0.0;
}

// The difference between the scaled sides decides, not their ratio. At scale 1 a ruling of 40 by
// 10 differs by 30 and is horizontal; one of 30 by 10 differs by 20 and lands among the squares.
void RulingTableRecognizer::ClassifyRulings(const std::vector<RulingLine>& lines) {
  for (const RulingLine& l : lines) {
    const int h = static_cast<int>(scale_ * l.Height());
    const int w = static_cast<int>(scale_ * l.Width());
    if (w - h >= kSquareMargin)
      horizontals_.push_back(l);
    else if (h - w >= kSquareMargin)
      verticals_.push_back(l);
    else
      squares_.push_back(l);
  }
}

void RulingTableRecognizer::DropThickRulings(std::vector<RulingLine>& horizontals, std::vector<RulingLine>& verticals) {
  EraseIf(horizontals, [](const RulingLine& l) { return l.Height() >= kThickestKept; });
  EraseIf(verticals, [](const RulingLine& l) { return l.Width() >= kThickestKept; });
}

void RulingTableRecognizer::AttachSquarePieces() {
  std::vector<RulingLine>& pieces = squares_;
  // Pieces drawn twice: one piece with the first's sources and one of the
  // second's.
  SortReading(pieces);
  {
    std::vector<RulingLine> out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i + 1 < pieces.size() && SameRect(pieces[i], pieces[i + 1])) {
        RulingLine one = pieces[i];
        if (!pieces[i + 1].sources.empty()) one.sources.push_back(pieces[i + 1].sources.front());
        out.push_back(std::move(one));
        ++i;
      } else {
        out.push_back(std::move(pieces[i]));
      }
    }
    pieces.swap(out);
  }
  SortReading(pieces);
  // Each join needs exact contact and an exact common edge. Rows are joined first and columns
  // second, each after the sort that brings touching pieces next to each other.
  JoinPairs(pieces, [](const RulingLine& a, const RulingLine& b) { return a.top == b.top && a.right == b.left; });
  SortColumn(pieces);
  JoinPairs(pieces, [](const RulingLine& a, const RulingLine& b) { return a.left == b.left && a.bottom == b.top; });

  SortReading(horizontals_);
  SortColumn(verticals_);
  SortColumn(pieces);
  std::vector<RulingLine> left;
  // Verticals get the first choice, so a piece that touches both a vertical and a horizontal goes
  // to the vertical. It joins the first match only, which keeps its sources from being added to
  // several rulings.
  for (RulingLine& p : pieces) {
    bool absorbed = false;
    for (RulingLine& v : verticals_)
      if (v.left == p.left && (v.top == p.bottom || v.bottom == p.top)) {
        Merge(v, p);
        absorbed = true;
        break;
      }
    if (!absorbed) left.push_back(std::move(p));
  }
  SortReading(left);
  pieces.clear();
  for (RulingLine& p : left) {
    bool absorbed = false;
    for (RulingLine& h : horizontals_)
      if (h.top == p.top && (h.left == p.right || h.right == p.left)) {
        Merge(h, p);
        absorbed = true;
        break;
      }
    if (!absorbed) pieces.push_back(std::move(p));
  }
  // A piece that touches no ruling gives no hint of its direction, so it stands in both lists.
  // This puts pieces at the end of sorted lists, and Run sorts them again afterwards.
  for (const RulingLine& p : pieces) {
    verticals_.push_back(p);
    horizontals_.push_back(p);
  }
}

namespace {

// Drops the heavy rulings (thicker than five times the other direction's
// mean) that lie within 30 twips of a neighbour.
void DropHeavy(std::vector<RulingLine>& lines, const std::vector<int>& thicknesses, int mean, bool horizontal) {
  if (lines.size() < 2) return;
  const std::size_t n = lines.size();
  // Rulings are marked first and removed later, so each one is measured against its original
  // neighbours, even those already marked.
  std::vector<bool> drop(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const int t = i < thicknesses.size() ? thicknesses[i] : Thickness(lines[i], horizontal);
    // With a mean of 10, a ruling is heavy from 51 on. A mean of 0 makes any thickness above 0
    // heavy.
    if (t <= kHeavyFactor * mean) continue;
    auto gap = [&](const RulingLine& upper, const RulingLine& lower) {
      // Overlapping neighbours give a negative gap and therefore count as near.
      return horizontal ? lower.top - upper.bottom : lower.left - upper.right;
    };
    if (i > 0 && gap(lines[i - 1], lines[i]) < kHeavyNeighbour)
      drop[i] = true;
    else if (i + 1 < n && gap(lines[i], lines[i + 1]) < kHeavyNeighbour)
      drop[i] = true;
  }
  std::vector<RulingLine> kept;
  for (std::size_t i = 0; i < n; ++i)
    if (!drop[i]) kept.push_back(std::move(lines[i]));
  lines.swap(kept);
}

}  // namespace

void RulingTableRecognizer::DropHeavyHorizontals(const std::vector<int>& horizontalThicknesses,
                                                 const std::vector<int>& verticalThicknesses) {
  DropHeavy(horizontals_, horizontalThicknesses, MeanValue(verticalThicknesses), true);
}

// Mirrors DropHeavyHorizontals: the thickness list must run parallel to verticals_, while the
// horizontals supply only their mean.
void RulingTableRecognizer::DropHeavyVerticals(const std::vector<int>& verticalThicknesses,
                                               const std::vector<int>& horizontalThicknesses) {
  DropHeavy(verticals_, verticalThicknesses, MeanValue(horizontalThicknesses), false);
}

namespace {

// A rule stroked twice or drawn as two touching bars becomes one; the scan
// starts over after every merge. The pairs before the merged ruling did not
// change, so the new scan begins with the pair that ends at it.
void MergeTwins(std::vector<RulingLine>& lines, bool vertical) {
  std::size_t start = 0;
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = start; i + 1 < lines.size(); ++i) {
      RulingLine& a = lines[i];
      const RulingLine& b = lines[i + 1];
      // Along: the ends that must agree; across: the sides that may merge.
      int& aLow = vertical ? a.left : a.top;
      int& aHigh = vertical ? a.right : a.bottom;
      const int bLow = vertical ? b.left : b.top, bHigh = vertical ? b.right : b.bottom;
      const bool sameEnds = vertical ? a.top == b.top && a.bottom == b.bottom : a.left == b.left && a.right == b.right;
      if (!sameEnds) continue;
      // Contact must be exact here as well: verticals with equal ends spanning 100 to 110 and 110
      // to 120 across become one from 100 to 120, but a gap of one unit keeps them apart.
      if (aLow == bLow) {
        aHigh = std::max(aHigh, bHigh);
      } else if (aHigh == bHigh) {
        aLow = std::min(aLow, bLow);
      } else if (aLow == bHigh || bLow == aHigh) {
        aLow = std::min(aLow, bLow);
        aHigh = std::max(aHigh, bHigh);
      } else {
        continue;
      }
      AppendSources(a, b);
      // The erase ends the use of b, so its sources are taken over beforehand and the inner loop
      // is left right after.
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      merged = true;
      start = i > 0 ? i - 1 : 0;
      break;
    }
  }
}

}  // namespace

void RulingTableRecognizer::MergeTwinStrokes() {
  MergeTwins(verticals_, true);
  MergeTwins(horizontals_, false);
}

void RulingTableRecognizer::MergeOverlappingRulings() {
  std::vector<RulingLine> out;
  for (RulingLine& h : horizontals_) {
    // This also guarantees a width above zero for the division below.
    if (h.Width() <= kShortestOverlapping) continue;
    if (out.empty()) {
      out.push_back(std::move(h));
      continue;
    }
    RulingLine& p = out.back();
    const bool apart = std::max(p.left, h.left) >= std::min(p.right, h.right);
    // The last test keeps a short ruling from swallowing a much longer one after it. With a next
    // width of 1000, a previous width of 300 gives 30 and stays separate, while 310 gives 31 and
    // may merge.
    if (apart || h.top - p.bottom > kShortestOverlapping || static_cast<long long>(p.Width()) * 100 / h.Width() <= 30) {
      out.push_back(std::move(h));
    } else if (p.SameColour(h)) {
      p.right = std::max(p.right, h.right);
      p.bottom = std::max(p.bottom, h.bottom);
      p.left = std::min(p.left, h.left);
      AppendSources(p, h);
    }
  }
  horizontals_.swap(out);
  out.clear();
  for (RulingLine& v : verticals_) {
    if (v.Height() <= kShortestOverlapping) continue;
    if (out.empty()) {
      out.push_back(std::move(v));
      continue;
    }
    RulingLine& p = out.back();
    // Unlike the horizontals, colour plays no part. The left side of the kept ruling is not moved,
    // so the 45 is measured from the first ruling of a group and a chain of close verticals cannot
    // drift on.
    if (std::max(p.top, v.top) < std::min(p.bottom, v.bottom) && v.left < p.left + kMergedVerticalOffset) {
      p.bottom = std::max(p.bottom, v.bottom);
      p.right = std::max(p.right, v.right);
      p.top = std::min(p.top, v.top);
      AppendSources(p, v);
    } else {
      out.push_back(std::move(v));
    }
  }
  verticals_.swap(out);
}

void RulingTableRecognizer::DropSmallPieces(std::vector<RulingLine>& lines) {
  std::vector<RulingLine> kept;
  for (RulingLine& l : lines) {
    // A piece of 300 by 2 has an area of 600 and goes, one of 340 by 2 has 680 and stays. A width
    // of 1 or less exempts a piece from the area test.
    if (static_cast<long long>(l.Width()) * l.Height() > kSmallestArea || l.Width() <= 1) {
      kept.push_back(std::move(l));
    } else {
      droppedSegments_.insert(droppedSegments_.end(), l.sources.begin(), l.sources.end());
    }
  }
  lines.swap(kept);
}

}  // namespace layout
