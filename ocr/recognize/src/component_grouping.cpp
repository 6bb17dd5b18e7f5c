// The grouping search: groups of consecutive components near a glyph's
// proportions are classified first, the best-scoring ones are followed
// deeper, and every complete grouping found becomes readings of the whole.
#include "ocr/recognize/component_grouping.h"

#include <algorithm>
#include <cmath>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/fit_checks.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"
#include "ocr/recognize/split_search.h"
#include "ocr/recognize/word_reading_task.h"

namespace ocr {
namespace {

// Splits a row of components into consecutive groups, reads each group as a glyph and combines the
// group readings into readings of the whole. The table holds one record per group, so paths that
// reach the same start share its classification. InitGroupTable has to run first; the search then
// fills the table and the paths, and BuildGroupHypotheses turns both into ranked hypotheses. A
// path lists the start of each group and ends with the component count, and the last entry of the
// path list is the open one, not a result.
constexpr double kPenaltyCutOff = 1.5;
constexpr double kAcceptDistance = 0.15;
constexpr int64_t kCombinationBudget = 10000;
constexpr size_t kMaxGroupedReadings = 200;
// A mark no taller than this share of the line height is punctuation.
constexpr double kMarkHeightShare = 10.0 / 33.0;

// One group from the current start up to component last. The penalty judges its proportions before
// any reading; the score is the penalised fit of its reading and stays unusable when the group was
// skipped or gave none.
struct GroupCandidate {
  double penalty = 0;
  ORect box;
  int32_t last = 0;
  double score = kUnusableScore;
};

// The table's record for components a..b, null outside the table.
template <typename Table>
auto GroupRecord(Table& table, const GroupIndexPairs& pairs, int32_t a, int32_t b) -> decltype(&table[0][0]) {
  // Row a holds the groups that start at a, and the offset is the distance to the last component:
  // with identity pairs, components 1..3 are table[1][2]. The check against the row length also
  // turns away an end index one past the last component.
  if (a < 0 || b < a || static_cast<size_t>(b) >= pairs.size()) return nullptr;
  const int32_t entry = pairs[a].first;
  const int32_t offset = pairs[b].second - pairs[a].first;
  if (entry < 0 || static_cast<size_t>(entry) >= table.size() || offset < 0) return nullptr;
  auto& records = table[entry];
  return static_cast<size_t>(offset) < records.size() ? &records[offset] : nullptr;
}

const CharHypothesis* Chosen(const CharRecord& r) {
  return r.chosen >= 0 && static_cast<size_t>(r.chosen) < r.hypotheses.size() ? &r.hypotheses[r.chosen] : nullptr;
}

// The view's rectangle on the candidate, clipped to its image; false when
// nothing is left.
bool AimView(ImageView& view, const ORect& box) {
  ORect r = box;
  // Rectangles include their last pixel, hence the minus 1 here and the plus 1 wherever a width or
  // height is taken.
  if (view.image) ORect::Intersect(r, ORect{0, 0, view.image->width - 1, view.image->height - 1});
  view.rectangle = r;
  return ORect::IsValid(r);
}

}  // namespace

// Builds a triangular table: for 4 components the rows hold 4, 3, 2 and 1 records. The pairs map
// each index to itself and have one entry more than there are components.
void InitGroupTable(int32_t count, GroupTable& table, GroupIndexPairs& pairs) {
  table.assign(std::max(count, 0), {});
  for (int32_t i = 0; i < count; ++i) table[i].assign(count - i, CharRecord(0));
  pairs.clear();
  for (int32_t i = 0; i <= count; ++i) pairs.emplace_back(i, i);
}

// Rates a box by its width to height ratio, best at 1.5, and divides by the height so that taller
// boxes are penalised less. At height 20, a width of 20 gives 0.5 / 20 = 0.025 and a width of 40
// gives 6 * 0.25 / 20 = 0.075; beyond twice the height the box counts as no glyph shape. A widest
// of 0 sets no limit.
double GroupShapePenalty(int32_t width, int32_t height, double widest) {
  if (height < 1) return kNoFigure;
  if (widest > 0 && width > widest) return kNoFigure;
  const double r = static_cast<double>(width) / height - 1.5;
  if (r <= 0) return -r / height;
  if (r <= 0.5) return 6 * r * r / height;
  return kNoFigure / height;
}

double LoneComponentPenalty(int32_t width, int32_t height, double widest, double mark) {
  // A dash is two to four times as wide as high, far from a letter's shape,
  // yet a glyph on its own: held to the letters' proportions, a hyphen that
  // stands close to the next letter could only be read together with it.
  if (height >= 1 && height < mark && width > 2 * height && !(widest > 0 && width > widest)) return 0.0;
  return GroupShapePenalty(width, height, widest);
}

// Depth-first search over the groups that begin at start. It classifies the plausible ones, then
// recurses behind those that read well enough. The view's rectangle is moved along the way and not
// restored. Returns -5 when cancelled or when the reader asks to stop, otherwise 0, even if no
// complete path was found.
int32_t SearchComponentGroupings(WordReadingTask& task, ImageView& view, RecognitionContext* context, GroupPaths& paths,
                                 GroupTable& table, const GroupIndexPairs& pairs,
                                 const std::vector<OSimpleArea>& components, int32_t n, int32_t start, int32_t level,
                                 bool skipContextShortcut, double bound, const GroupReader* read) {
  if (paths.empty()) paths.emplace_back();
  n = std::min(n, static_cast<int32_t>(components.size()));
  if (start >= n) {
    // The component count closes the path, so that a group's end can be read from the next entry;
    // the fresh empty path becomes the open one.
    paths.back().push_back(n);
    paths.emplace_back();
    return 0;
  }
  // The prefix is kept as a copy because deeper calls extend, close and replace the last path.
  std::vector<int32_t> path = paths.back();
  path.push_back(start);

  // Both limits are in image pixels: a line height of 33 at scale 1 allows groups up to 49.5 wide
  // and takes marks below about 10 high as punctuation. Without a line height both are 0, which
  // switches the two tests off.
  const double widest = view.lineHeight > 0 ? 1.5 * view.lineHeight * view.scale : 0.0;
  const double markHeight = view.lineHeight > 0 ? kMarkHeightShare * view.lineHeight * view.scale : 0.0;
  std::vector<GroupCandidate> candidates;
  ORect box;
  for (int32_t e = start; e < n; ++e) {
    ORect::Union(box, components[e].box);
    GroupCandidate c;
    c.box = box;
    c.last = e;
    const int32_t w = box.right - box.left + 1, h = box.bottom - box.top + 1;
    c.penalty = e == start ? LoneComponentPenalty(w, h, widest, markHeight) : GroupShapePenalty(w, h, widest);
    candidates.push_back(c);
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const GroupCandidate& a, const GroupCandidate& b) { return a.penalty < b.penalty; });

  // A group may not reach back over the group before the previous one.
  auto overlapsEarlier = [&](const GroupCandidate& c) {
    if (path.size() <= 2) return false;
    // With path 0, 2, 3 the previous group starts at 2, so component 1 ends the group before it,
    // and the candidate may not begin left of that component's right edge.
    const int32_t p = path[path.size() - 2];
    return p >= 1 && c.box.left < components[p - 1].box.right;
  };
  ODocument* document = task.glyphs && task.glyphs->page ? task.glyphs->page->document : nullptr;

  // First sweep: classify the groups of acceptable shape.
  size_t reached = 0;
  for (; reached < candidates.size(); ++reached) {
    GroupCandidate& c = candidates[reached];
    // The candidates are sorted by penalty, so the rest are no better. The first is tried whatever
    // its penalty, or a start with only odd shapes would never be read.
    if (c.penalty > kPenaltyCutOff && reached > 0) break;
    c.score = kUnusableScore;
    if (!AimView(view, c.box) || overlapsEarlier(c)) continue;
    CharRecord* record = GroupRecord(table, pairs, start, c.last);
    if (!record) continue;
    if (read) {
      if ((*read)(start, c.last, *record) == -5 || task.Cancelled()) return -5;
    } else if (record->kind == 0 || (record->source == 1 && skipContextShortcut)) {
      ImageView copy(view);
      ImageView::CropWithMargin(copy, document);
      ImageView::KeepOnlyAreas(copy, document, &components[start], c.last - start + 1, copy.rectangle.left - c.box.left,
                               copy.rectangle.top - c.box.top);
      RecognizeGlyph(nullptr, context, *task.glyphs, copy, record, skipContextShortcut);
      if (task.Cancelled()) return -5;
      record->kind = kCharRecognised;
    }
    if (const CharHypothesis* h = Chosen(*record)) c.score = h->penalizedFit;
  }
  std::stable_sort(candidates.begin(), candidates.begin() + reached,
                   [](const GroupCandidate& a, const GroupCandidate& b) { return a.score < b.score; });

  // Second sweep: follow the groups that read well.
  for (size_t k = 0; k < reached; ++k) {
    const GroupCandidate& c = candidates[k];
    if (c.penalty > kPenaltyCutOff && k > 0) continue;
    // Sorted by score, the candidates from here on have no usable reading either.
    if (c.score >= kUnusableScore) break;
    if (!AimView(view, c.box) || overlapsEarlier(c)) continue;
    CharRecord* record = GroupRecord(table, pairs, start, c.last);
    const CharHypothesis* h = record ? Chosen(*record) : nullptr;
    if (!h) continue;
    const double d = h->shapeFit - h->meanAdjustment;
    const GlyphModel* model = h->glyphMatches.empty() ? nullptr : h->glyphMatches[0].model;
    const bool mark = model && model->isQuoteMark;
    // Without any level left, only a close fit is followed, and a quote mark must also be close
    // after penalties. The level is an allowance for poor groups: each one at or above the fair
    // distance uses up one.
    if (!((d < kAcceptDistance && (!mark || h->penalizedFit < kAcceptDistance)) || level >= 1)) continue;
    // Earlier branches may have left a closed or half-built path behind, so the prefix is put back
    // before each descent.
    paths.back() = path;
    const double nextBound = d < kDistanceFair && d >= bound ? d : bound;
    const int32_t nextLevel = d >= kDistanceFair ? level - 1 : level;
    SearchComponentGroupings(task, view, context, paths, table, pairs, components, n, c.last + 1, nextLevel,
                             skipContextShortcut, nextBound, read);
    if (task.Cancelled()) return -5;
    // Caps the growth of the path list at about ten paths per table row; callers further up make
    // the same test and stop as well.
    if (paths.size() > 10 * table.size()) break;
  }
  return 0;
}

// Finds by bisection the largest number of readings per group that keeps the number of
// combinations within the budget. Counts 3, 5 and 10 with budget 100 give 6, since 3 * 5 * 6 = 90
// fits and 3 * 5 * 7 = 105 does not. The result is at least 1.
int32_t GroupReadingLimit(std::vector<int32_t> counts, int64_t budget) {
  std::sort(counts.begin(), counts.end());
  auto product = [&](int64_t k) {
    int64_t p = 1;
    for (int32_t c : counts) {
      p *= std::min<int64_t>(std::max(c, 0), k);
      if (p > budget) return p;  // stays above: no overflow
    }
    return p;
  };
  int64_t lo = 1, hi = counts.empty() ? 1 : std::max<int64_t>(counts.back(), 1);
  if (product(hi) <= budget) return static_cast<int32_t>(hi);
  while (lo < hi) {  // product(lo) fits, product(hi) does not
    // Rounding up lets lo advance when only two values remain; rounding down would loop forever.
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (product(mid) <= budget) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return static_cast<int32_t>(lo);
}

// Appends the combined readings to those the record already has, then ranks them together. Each
// path gets an equal share of the budget: 4 complete paths get 2500 combinations each.
int32_t BuildGroupHypotheses(const GroupPaths& paths, const GroupTable& table, CharRecord& record,
                             const RecognitionContext* context, const GroupIndexPairs& pairs) {
  record.kind = kCharRecognised;
  const int64_t budget = kCombinationBudget / std::max<int64_t>(static_cast<int64_t>(paths.size()) - 1, 1);
  for (size_t p = 0; p + 1 < paths.size(); ++p) {
    const std::vector<int32_t>& path = paths[p];
    if (path.size() < 2) continue;
    const size_t groups = path.size() - 1;
    CharHypothesis base;
    base.glyphMatches.resize(groups);
    std::vector<const CharRecord*> readings(groups, nullptr);
    std::vector<int32_t> counts(groups, 0);
    for (size_t j = 0; j < groups; ++j) {
      readings[j] = GroupRecord(table, pairs, path[j], path[j + 1] - 1);
      counts[j] = readings[j] ? static_cast<int32_t>(readings[j]->hypotheses.size()) : 0;
      // The match keeps its group's reading: the commit teaches the page
      // glyph cache from its sample.
      base.subRecords.push_back(readings[j] ? std::make_shared<CharRecord>(*readings[j]) : nullptr);
    }
    const int32_t k = GroupReadingLimit(counts, budget);
    std::vector<CharHypothesis> combos{std::move(base)};
    for (size_t j = 0; j < groups && !combos.empty(); ++j) {
      const int32_t m = std::min(k, counts[j]);
      // A group without readings makes the whole path worthless, as every combination needs a
      // glyph for it.
      if (m <= 0) {
        combos.clear();
        break;
      }
      const size_t s = combos.size();
      auto take = [&](CharHypothesis& combo, const CharHypothesis& h) {
        GlyphMatch& g = combo.glyphMatches[j];
        const GlyphMatch first = h.glyphMatches.empty() ? GlyphMatch() : h.glyphMatches[0];
        g = first;
        const double penalty = context && !h.glyphMatches.empty() ? GlyphHeightPenalty(h, 0, *context, false) : 0.0;
        // The group's reading shrinks to a single match: model of its first glyph, but fit and box
        // of the whole reading. A penalty of 0.02, a fit of 0.10 and an adjustment of 0.01 give
        // 0.11.
        g.penalizedDistance = penalty + h.shapeFit - first.adjustment;
        g.shapeDistance = h.shapeFit;
        g.box = h.box;
        // Tags count from 1 so that 0 can mean no sub-record; SubRecordOf takes the 1 off again.
        g.tag = static_cast<int32_t>(j) + 1;
      };
      // Each further reading of this group copies the s combinations made so far, and the
      // originals take reading 0 afterwards: 2 combinations and 3 readings make 6. Copies share
      // their sub-records through the pointers.
      for (int32_t t = 0; t + 1 < m; ++t) {
        for (size_t c = 0; c < s; ++c) {
          combos.push_back(combos[c]);
          take(combos.back(), readings[j]->hypotheses[t + 1]);
        }
      }
      for (size_t c = 0; c < s; ++c) take(combos[c], readings[j]->hypotheses[0]);
    }
    for (CharHypothesis& h : combos) {
      ComputeStatistics(h);
      ORectD::Union(h.box, record.box);
      record.hypotheses.push_back(std::move(h));
    }
  }
  std::stable_sort(record.hypotheses.begin(), record.hypotheses.end(),
                   [](const CharHypothesis& a, const CharHypothesis& b) {
                     // Fewer outliers win before the fit is compared, because outliers are left
                     // out of the penalised fit and would not show in it.
                     if (a.outlierCount != b.outlierCount) return a.outlierCount < b.outlierCount;
                     return a.penalizedFit < b.penalizedFit;
                   });
  // Cutting after the sort drops the worst readings.
  if (record.hypotheses.size() > kMaxGroupedReadings) record.hypotheses.resize(kMaxGroupedReadings);
  // In upright text a stroke read in an italic model is an upright one.
  if (context) ReplaceSlantedStrokes(record, *context);
  return 0;
}

// The pointer stays owned by the hypothesis, which must be the one the match belongs to. Null
// means an unset tag or a group that had no record.
CharRecord* SubRecordOf(const CharHypothesis& hypothesis, const GlyphMatch& match) {
  if (match.tag < 1 || static_cast<size_t>(match.tag) > hypothesis.subRecords.size()) return nullptr;
  return hypothesis.subRecords[match.tag - 1].get();
}

// Only this match loses its link; the record stays in the hypothesis and in others that share it.
void ClearSubRecord(GlyphMatch& match) { match.tag = 0; }

}  // namespace ocr
