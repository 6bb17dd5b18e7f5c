// Rulings drawn as many short pieces (one per cell edge, dashes, a rule
// broken where it crosses another) become whole rulings again: pieces on
// one line chain up, chains just above (or beside) each other stack, and
// rulings still close together merge.
#include "ruling_util.h"

namespace layout {

using namespace ruling;

namespace {

// Upper limit, not included, for the distance between the tops or lefts of chains that may be
// stacked or merged.
constexpr int kStackingDistance = 86;
// Gap allowed between the far edge of one ruling and the near edge of the next when stacking, as
// opposed to kChainGap, which applies along a line.
constexpr int kGapTolerance = 40;
constexpr int kChainGap = 40;
constexpr int kShortestHorizontalChain = 21;
constexpr int kShortestVerticalChain = 20;
constexpr int kWidthTolerance = 20;
// Coordinates rounded to twips from the page's own units put one rule's
// pieces a twip apart from row to row; such pieces end at the same right.
constexpr int kRoundingJitter = 1;

// Percentage of a to b, rounded towards zero, and 0 for a zero b. The widening comes before the
// multiplication so that it cannot overflow int.
long long Ratio(int a, int b) { return b == 0 ? 0 : static_cast<long long>(a) * 100 / b; }

// Groups the pieces by an exact coordinate (top for horizontals, left for
// verticals), groups in order of it, pieces within a group by the other.
std::vector<std::vector<RulingLine>> GroupOnLines(const std::vector<RulingLine>& pieces, bool horizontal) {
  std::vector<std::vector<RulingLine>> groups;
  auto key = [horizontal](const RulingLine& l) { return horizontal ? l.top : l.left; };
  auto along = [horizontal](const RulingLine& l) { return horizontal ? l.left : l.top; };
  for (const RulingLine& p : pieces) {
    bool placed = false;
    for (auto& g : groups)
      if (key(g.front()) == key(p)) {
        // Keeps the group sorted as it grows, so the chaining loops can compare each piece with
        // the end of the chain alone.
        auto at = std::find_if(g.begin(), g.end(), [&](const RulingLine& q) { return along(q) >= along(p); });
        g.insert(at, p);
        placed = true;
        break;
      }
    if (placed) continue;
    auto at = std::find_if(groups.begin(), groups.end(), [&](const std::vector<RulingLine>& g) {
      return key(g.front()) > key(p);  // a group's pieces share the key
    });
    groups.insert(at, std::vector<RulingLine>{p});
  }
  return groups;
}

}  // namespace

// Rebuilds horizontals_ in three passes: pieces with the same top become chains, each chain is
// compared with the last stacked one, and the results are compared backwards with several kept
// rulings. Each pass relies on the top order the grouping gives.
void RulingTableRecognizer::ChainHorizontalPieces() {
  std::vector<RulingLine> chains;
  for (const auto& row : GroupOnLines(horizontals_, true)) {
    RulingLine chain = row.front();
    // Chains narrower than the minimum leave the result, but their source segments are recorded in
    // droppedSegments_.
    auto close = [&](RulingLine& c) {
      if (c.Width() < kShortestHorizontalChain)
        droppedSegments_.insert(droppedSegments_.end(), c.sources.begin(), c.sources.end());
      else
        chains.push_back(std::move(c));
    };
    for (std::size_t i = 1; i < row.size(); ++i) {
      const RulingLine& q = row[i];
      // Overlapping pieces give a negative gap and join too. A piece starting at 139 joins a chain
      // ending at 100; one at 140 starts a new chain.
      if (q.left - chain.right < kChainGap) {
        Merge(chain, q);
      } else {
        close(chain);
        chain = q;
      }
    }
    close(chain);
  }
  if (chains.empty()) {
    horizontals_.clear();
    return;
  }

  std::vector<RulingLine> stacked{chains.front()};
  // The first chain meets its own copy here. Its top and extent are equal, so it takes the merging
  // branch below and is not pushed twice.
  for (const RulingLine& q : chains) {
    RulingLine& p = stacked.back();
    const int below = q.top - p.top;
    if (below >= 1 && below < kStackingDistance) {
      if (q.left < p.right && p.left < q.right && q.top - p.bottom < kGapTolerance) {
        // The upper chain must be more than 30 percent as wide as the lower: 300 over 1000 gives
        // 30 and both are kept. If it is 17 or more times as wide, the lower one is neither merged
        // nor pushed.
        if (Ratio(p.Width(), q.Width()) > 30 && p.SameColour(q)) {
          if (q.Width() != 0 && p.Width() / q.Width() < 17) Merge(p, q);
        } else {
          stacked.push_back(q);
        }
      } else {
        stacked.push_back(q);
      }
    } else if (q.top == p.top && q.left <= p.left && q.right >= p.right) {
      MergeWithoutRepeats(p, q);
    } else {
      stacked.push_back(q);
    }
  }

  std::vector<RulingLine> final;
  for (RulingLine& t : stacked) {
    bool decided = false;
    // Looks back from the newest ruling until the tops are too far apart. The first one near
    // enough decides whether t is merged or kept.
    for (std::size_t k = final.size(); k-- > 0 && t.top - final[k].top < kStackingDistance;) {
      RulingLine& u = final[k];
      if (t.left >= u.left - kStackingDistance && t.left <= u.right + kStackingDistance &&
          t.top - u.bottom < kGapTolerance) {
        if (u.SameColour(t) && Ratio(u.Width(), t.Width()) > 30)
          MergeWithoutRepeats(u, t);
        else
          final.push_back(std::move(t));
        // Keeps the line after the loop from pushing t again once it has been merged or moved. The
        // loop must end here too, as the push can invalidate u.
        decided = true;
        break;
      }
    }
    if (!decided) final.push_back(std::move(t));
  }
  horizontals_.swap(final);
}

// The counterpart for verticals_, grouped by left. It differs in testing colour and width while
// chaining, and in not recording chains that are too short.
void RulingTableRecognizer::ChainVerticalPieces() {
  std::vector<RulingLine> chains;
  for (const auto& column : GroupOnLines(verticals_, false)) {
    RulingLine chain = column.front();
    auto close = [&](RulingLine& c) {
      if (c.Height() > kShortestVerticalChain) chains.push_back(std::move(c));
    };
    for (std::size_t i = 1; i < column.size(); ++i) {
      const RulingLine& q = column[i];
      if (q.top - chain.bottom >= kChainGap) {
        close(chain);
        // A piece close enough but of another colour, or differing in width by more than the
        // tolerance, takes neither branch: the chain goes on without it.
        chain = q;
      } else if (q.SameColour(chain) && std::abs(q.Width() - chain.Width()) <= kWidthTolerance) {
        MergeWithoutRepeats(chain, q);
      }
    }
    close(chain);
  }
  if (chains.empty()) {
    verticals_.clear();
    return;
  }

  std::vector<RulingLine> stacked{chains.front()};
  for (const RulingLine& s : chains) {
    RulingLine& p = stacked.back();
    const int beside = s.left - p.left;
    if (beside >= 1 && beside < kStackingDistance) {
      // Neighbours side by side merge only if top, right and bottom all agree within the stacking
      // distance, so a short vertical next to a long one stays separate.
      if (std::abs(p.top - s.top) < kStackingDistance && std::abs(p.right - s.right) < kStackingDistance &&
          std::abs(p.bottom - s.bottom) < kStackingDistance && s.left - p.right < kGapTolerance)
        MergeWithoutRepeats(p, s);
      else
        stacked.push_back(s);
    } else if (beside != 0) {
      // With equal lefts, a chain covering the previous one merges, which also handles the first
      // chain meeting its own copy. Otherwise it stays separate if it reaches over 10 further
      // right, starts higher, or starts over 45 below the other's bottom.
      stacked.push_back(s);
    } else if (p.top >= s.top && s.bottom >= p.bottom) {
      MergeWithoutRepeats(p, s);
    } else if (s.right > p.right + 10 || s.top < p.top || s.top > p.bottom + 45) {
      stacked.push_back(s);
    } else {
      MergeWithoutRepeats(p, s);
    }
  }

  std::vector<RulingLine> final;
  for (RulingLine& t : stacked) {
    bool decided = false;
    for (std::size_t k = final.size(); k-- > 0;) {
      RulingLine& u = final[k];
      if (t.left - u.left >= kStackingDistance) break;
      if (t.top >= u.top - kStackingDistance && t.top <= u.bottom + kStackingDistance &&
          t.left - u.right < kGapTolerance) {
        // Set as decided whether or not the merge happens: a vertical near a kept one but with
        // another colour or right edge is left out, where the horizontal pass would keep it.
        if (u.SameColour(t) && std::abs(u.right - t.right) <= kRoundingJitter) MergeWithoutRepeats(u, t);
        decided = true;
        break;
      }
    }
    if (!decided) final.push_back(std::move(t));
  }
  verticals_.swap(final);
}

}  // namespace layout
