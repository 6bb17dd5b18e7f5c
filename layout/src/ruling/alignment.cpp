// Choosing the rulings' colour family, snapping rulings of one grid line to
// one position, dropping coloured rulings that only accompany black ones,
// and removing a frame drawn around a whole table area.
#include "ruling_util.h"

namespace layout {

using namespace ruling;

namespace {

constexpr int kSnapDistance = 49;

// Snaps the tops (horizontal) or lefts of chains of rulings lying within 49
// twips of each other to the chain's mean; true when any ruling moved.
bool Snap(std::vector<RulingLine>& lines, bool horizontal) {
  auto value = [horizontal](const RulingLine& l) { return horizontal ? l.top : l.left; };
  auto moveTo = [horizontal](RulingLine& l, int v) {
    if (horizontal) {
      // The far edge shifts first because the step v - l.top needs the old top; with the top
      // overwritten first the step would be 0 and the ruling would change its thickness.
      l.bottom += v - l.top;
      l.top = v;
    } else {
      l.right += v - l.left;
      l.left = v;
    }
  };
  bool moved = false;
  auto snapUpTo = [&](std::size_t end, long long sum, std::size_t count) {
    // A long chain can spread wider than its mean reaches: 0, 40, 80 and 120 form one chain with
    // mean 60, and only 40 and 80 move, as 0 and 120 lie 60 away.
    const int m = static_cast<int>(sum / static_cast<long long>(count));
    for (std::size_t i = 0; i < end; ++i)
      if (std::abs(value(lines[i]) - m) <= kSnapDistance && value(lines[i]) != m) {
        moveTo(lines[i], m);
        moved = true;
      }
  };
  long long sum = 0;
  std::size_t count = 0;
  int last = 0;
  for (std::size_t j = 0; j < lines.size(); ++j) {
    const int v = value(lines[j]);
    // The distance is taken from the ruling just before, so the input must come ordered by
    // position for near rulings to fall into one chain.
    if (count == 0 || std::abs(v - last) <= kSnapDistance) {
      sum += v;
      ++count;
      last = v;
      continue;
    }
    if (count >= 2) snapUpTo(j, sum, count);
    sum = v;
    count = 1;
    last = v;
  }
  // The last chain has no later ruling to close it, so it is snapped here.
  if (count >= 2) snapUpTo(lines.size(), sum, count);
  return moved;
}

}  // namespace

void RulingTableRecognizer::AlignHorizontalRulings(std::vector<RulingLine>& horizontals) {
  // Moving rulings can upset the order of the list, so it is sorted again, but only then.
  if (Snap(horizontals, true)) SortReading(horizontals);
}

void RulingTableRecognizer::AlignVerticalRulings(std::vector<RulingLine>& verticals) {
  if (Snap(verticals, false)) {
    SortReading(verticals);
    SortColumn(verticals);
  }
}

void RulingTableRecognizer::FilterRulingsByColour(std::vector<RulingLine>& lines, bool horizontal) {
  std::vector<ColourGroup> groups;
  GroupByColour(&groups, lines);
  SortColourGroups(groups);
  // With one colour, or no rulings, there is nothing to choose between.
  if (groups.size() < 2) return;
  const ColourGroup& first = groups.front();
  auto inFirst = [&first](const RulingLine& l) {
    return l.red == first.red && l.green == first.green && l.blue == first.blue;
  };
  auto low = [horizontal](const RulingLine& l) { return horizontal ? l.top : l.left; };
  auto high = [horizontal](const RulingLine& l) { return horizontal ? l.bottom : l.right; };
  if (first.red == 0 && first.green == 0 && first.blue == 0) {
    // Only positions across the ruling count, not where it runs along its length. A coloured
    // horizontal from 100 to 120 goes when a black one starts at 140, since the 20 between them is
    // under 30.
    EraseIf(lines, [&](const RulingLine& l) {
      if (inFirst(l)) return false;
      for (const RulingLine& b : first.lines)
        if ((low(b) >= low(l) && high(l) >= high(b) - 10) || std::abs(high(l) - low(b)) < 30 ||
            std::abs(low(l) - high(b)) < 30)
          return true;
      return false;
    });
  } else {
    // Without black in front, thickness alone decides, and this also applies to rulings of the
    // leading colour.
    EraseIf(lines, [&](const RulingLine& l) { return !IsBlack(l) && Thickness(l, horizontal) > 98; });
  }
}

void RulingTableRecognizer::CollectThicknesses(const std::vector<RulingLine>& lines, std::vector<int>* out,
                                               bool horizontal) {
  for (const RulingLine& l : lines) out->push_back(Thickness(l, horizontal));
}

// An empty list gives 0, which also keeps the division defined.
int RulingTableRecognizer::MeanValue(const std::vector<int>& values) {
  if (values.empty()) return 0;
  long long sum = 0;
  for (int v : values) sum += v;
  return static_cast<int>(sum / static_cast<long long>(values.size()));
}

// The first and last rulings of each list are taken as the outer ones, so both lists must be in
// order of position.
void RulingTableRecognizer::RemoveOuterFrame(std::vector<RulingLine>& horizontals, std::vector<RulingLine>& verticals) {
  if (horizontals.size() <= 2 || verticals.size() <= 2) return;
  const RulingLine &h0 = horizontals.front(), &hn = horizontals.back();
  const RulingLine &v0 = verticals.front(), &vn = verticals.back();
  auto match = [](int a, int b) { return std::abs(a - b) <= 10; };
  const bool frame = match(v0.top, h0.top) && match(vn.top, h0.top) && match(h0.left, v0.left) &&
                     match(hn.left, v0.left) && match(h0.right, vn.right) && match(hn.right, vn.right) &&
                     match(v0.bottom, hn.bottom) && match(vn.bottom, hn.bottom) && match(v0.top, vn.top) &&
                     match(v0.bottom, vn.bottom) && match(h0.left, hn.left) && match(h0.right, hn.right);
  if (!frame) return;
  // An inner ruling about as long as the frame shows that the outer rulings belong to the grid
  // itself, so nothing is removed.
  for (std::size_t i = 1; i + 1 < horizontals.size(); ++i)
    if (std::abs(horizontals[i].Width() - h0.Width()) <= 100) return;
  for (std::size_t i = 1; i + 1 < verticals.size(); ++i)
    if (std::abs(verticals[i].Height() - v0.Height()) <= 100) return;
  // The references h0 to vn point into these vectors and must not be used from here on.
  horizontals.erase(horizontals.end() - 1);
  horizontals.erase(horizontals.begin());
  verticals.erase(verticals.end() - 1);
  verticals.erase(verticals.begin());
}

}  // namespace layout
