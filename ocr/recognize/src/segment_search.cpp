// The re-segmentation search of the second pass, in its quick setting
// (cached glyphs only) and its thorough one (cuts read by the classifier).
#include "ocr/recognize/segment_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "ocr/model/geometry.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/tasks.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/fit_checks.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"
#include "ocr/recognize/second_pass.h"
#include "search_status.h"

namespace ocr {
namespace {

// Re-reads the ink of one view as a row of glyphs by a depth-first search over cut columns.
// ResegmentGlyphView builds the ink profile and starts Search at column 0; Search fills the cell
// of a column on first need through FillCell, and Follow takes one candidate of that cell and
// searches on from where it ends. Paths hold only pairs of column and index into the shared cells,
// so a filled cell may be appended to but not reordered. The last entry of paths is the open path
// until it is completed. BuildPathHypotheses then turns the completed paths into ranked readings,
// so it must run after the search.
constexpr int32_t kDone = 0;
// Says that no path goes on from a column. Follow swallows it, so a dead branch ends only itself
// and its siblings are still tried.
constexpr int32_t kDeadEnd = -8;
// Search gives up on a prefix with more than this many pairs, but tests for the end of the view
// first, so a path of nine glyphs can still be completed.
constexpr int32_t kMaxPairs = 8;
constexpr int64_t kMaxProduct = 1000000;
// Counts only cuts that gave a usable reading; rejected cuts are used up without counting.
constexpr int32_t kMaxWidenings = 9;
// A cached glyph scoring at or below this makes FillCell skip the classifier for that column.
constexpr double kPathScoreBound = 0.09775;

char16_t FirstCode(const CharHypothesis& h) {
  return h.glyphMatches.empty() || !h.glyphMatches[0].model ? 0 : static_cast<char16_t>(h.glyphMatches[0].model->code);
}

// The pointer looks into the candidate itself, so it must not outlive a change to the list that
// holds the candidate.
const CharHypothesis* ReadingOf(const SegmentCandidate& c) {
  return c.reading.hypotheses.empty() ? nullptr : &c.reading.hypotheses[0];
}

char16_t CodeOf(const SegmentCandidate& c) {
  const CharHypothesis* h = ReadingOf(c);
  return h ? FirstCode(*h) : 0;
}

// An 'f' overhangs its neighbour, so both read a little worse than they are:
// an 'f' and the glyph after it are priced at 0.8 each. The factor is taken
// per path; it used to be applied to the lattice cell on every visit, which
// drove the score of an often-visited 'f' (and of its followers) towards 0
// and let thin pieces of capitals outbid the whole letters.
double FDiscount(char16_t previous, char16_t code) {
  // An 'f' that follows another 'f' takes both factors, 0.8 * 0.8 = 0.64.
  return (previous == u'f' ? 0.8 : 1.0) * (code == u'f' ? 0.8 : 1.0);
}

// Shifts the box of the reading and its first match only; further matches would stay where they
// were. FillCell uses it on readings of which just the first match counts.
void MoveHypothesis(CharHypothesis& h, double dx, double dy) {
  auto shift = [dx, dy](ORectD& r) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  };
  shift(h.box);
  if (!h.glyphMatches.empty()) {
    GlyphMatch& m = h.glyphMatches[0];
    shift(m.box);
    m.anchorX = static_cast<float>(m.anchorX + dx);
    m.anchorY = static_cast<float>(m.anchorY + dy);
  }
}

bool IsStroke(char16_t c) { return c == u'i' || c == u'l' || c == u'I' || c == u'1' || c == u'|'; }

}  // namespace

// The measure by which FillCell ranks candidates, lower being better. Dividing by the root of the
// width favours wide pieces: 0.08 over 16 columns gives 0.02 and beats 0.06 over 4 columns, which
// gives 0.03.
double CandidateDensity(const SegmentCandidate& c) {
  const double width = std::max(1, c.endColumn - c.startColumn);
  const double d = c.penalizedScore / std::sqrt(width);
  // A NaN compares false with everything and would break the ordering the sort relies on; as
  // infinity it simply goes last.
  return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
}

SegmentSearch::SegmentSearch(const SegmentSearchSettings& settings, const LineInkProfile& profile,
                             const ImageView& view, RecognitionContext& context, const PageGlyphCache* cache,
                             GlyphRecognitionTask* classifier, PageRegion* region, const OTask* owner)
    : settings_(settings),
      profile_(profile),
      view_(view),
      context_(context),
      cache_(cache),
      classifier_(classifier),
      region_(region),
      owner_(owner) {
  // Search and Follow write to paths.back(), so there has to be an open path from the start.
  paths.emplace_back();
  // Each column starts with one placeholder candidate. Search tells from it whether the column has
  // yet to be filled, and FillCell either marks it as a dead end or removes it.
  cells.assign(static_cast<size_t>(std::max(profile.columns, 0)), std::vector<SegmentCandidate>(1));
  pendingCuts_.resize(cells.size());
  // The least advance from one glyph to the next, a tenth of the rows rounded: 44 rows give 4.
  // Being at least 1, it makes every step of the search move right, which is what ends the
  // recursion.
  minWidth_ = std::max(1, static_cast<int32_t>(profile.rows / 10.0 + 0.5));
  double viewSize = view.lineHeight > 0 ? view.lineHeight : (view.rectangle.bottom - view.rectangle.top + 1);
  // A line height of 40 gives 52 columns. This is no hard limit on a cut, only a part of the
  // stopping rule in GatherCuts.
  maxWidth_ = std::max(1, static_cast<int32_t>(viewSize * 0.66 * 2));
  glyphSize_ = context.sizeEstimate > 0 ? context.sizeEstimate : viewSize * 1.1;
  // An eighth of the glyph size, the spacing at which GatherCuts adds extra cuts: a size of 40
  // gives 5.
  step_ = glyphSize_ * 2 * 0.0625;
}

// Without an owner the search cannot be cancelled.
bool SegmentSearch::Cancelled() const { return owner_ && owner_->CancelRequested(); }

int32_t SegmentSearch::CompletePaths() const {
  return static_cast<int32_t>(std::count_if(paths.begin(), paths.end(), [](const CutPath& p) { return p.complete; }));
}

// Returns the end columns worth trying for a glyph that begins at start, in the order they should
// be read. Natural cuts, at dips in the ink share, come first, and evenly spaced ones fill the
// gaps after them. The order matters because FillCell stops at the first cut that reads well and
// leaves the rest for the widening in Search.
std::vector<int32_t> SegmentSearch::GatherCuts(int32_t start) const {
  const int32_t k = profile_.columns;
  const int32_t f = profile_.factor;
  const auto& seg = profile_.segments;
  auto share = [&](int32_t c) { return seg[static_cast<size_t>(c)][0].share; };
  std::vector<std::pair<int32_t, double>> cuts;  // column, share
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  // The largest share since the last cut. A dip must lie below it, so a new cut needs a rise in
  // between.
  double largest = -1.0;
  for (int32_t l = start; l < k; ++l) {
    const InkSegment& col = seg[static_cast<size_t>(l)][0];
    if (col.bottomRow >= col.topRow) {
      top = std::min(top, col.topRow);
      bottom = std::max(bottom, col.bottomRow);
    }
    const double inkHeight = bottom >= top ? bottom - top + 1 : 0;
    const int32_t width = l - start + 1;
    // A cut must leave a piece wider than the minimum, or one that is both over half the maximum
    // width and long compared with the height of its ink, as a dash is.
    const bool far = (l - start) > minWidth_ || ((l - start) > maxWidth_ / 2 && (l - start) > 3 * (inkHeight - 1) + 3);
    bool candidate = false;
    if (l >= 1 && far) {
      if (l == k - 1) {
        // The last column needs no dip: the rest of the view may be one glyph.
        candidate = true;
      } else if (share(l - 1) >= share(l) && share(l) < share(l + 1) && share(l) < largest) {
        // On a flat dip this picks the last column: shares of 0.05, 0.02, 0.02, 0.06 give a cut at
        // the second 0.02. The column l + 1 exists because the last column was dealt with above.
        candidate = true;
      }
    }
    if (candidate) {
      largest = share(l);
      int32_t cut = l;
      // Cut beside a stroke rather than through it.
      const int32_t x = view_.rectangle.left + l / f;
      const OImage* image = view_.image;
      if (image && x > view_.rectangle.left && x < view_.rectangle.right && x + 1 < image->width) {
        const double half = (view_.maxContrast > 0 ? view_.maxContrast : 255.0) * 0.5;
        auto ink = [&](int32_t px, int32_t py) {
          return GrayDistance(image->GetPixel(px, py), view_.background) > half;
        };
        // Here a and b count the rows where ink in the cut column continues to the left and to the
        // right; c and d count the diagonal contacts on each side and only break a tie.
        int32_t a = 0, b = 0, c = 0, d = 0;
        bool prevM = false, prevL = false, prevR = false;
        for (int32_t y = view_.rectangle.top; y <= view_.rectangle.bottom && y < image->height; ++y) {
          const bool lm = ink(x - 1, y), mm = ink(x, y), rm = ink(x + 1, y);
          if (mm && lm) ++a;
          if (mm && rm) ++b;
          if (y > view_.rectangle.top) {
            if ((mm && !prevM && prevL) || (!mm && prevM && lm)) ++c;
            if ((mm && !prevM && prevR) || (!mm && prevM && rm)) ++d;
          }
          prevM = mm;
          prevL = lm;
          prevR = rm;
        }
        // Ink tied more to the right belongs to the next glyph, so the cut moves one column back:
        // 2 rows joined on the left against 5 on the right give l - 1.
        if (a < b || (a == b && c < d)) cut = l - 1;
      }
      cuts.emplace_back(cut, share(cut));
    } else {
      largest = std::max(largest, share(l));
    }
    // Wide ink alone does not end the walk; the width must also reach one and a half times the ink
    // height in columns. With two columns to the pixel and ink 30 rows high, that is 90 columns.
    if (width >= maxWidth_ && width >= 1.5 * f * (bottom >= top ? bottom - top + 1 : 0)) break;
  }
  // Order: the faintest first, then by faintness over distance from what
  // was placed.
  std::vector<int32_t> ordered;
  if (!cuts.empty()) {
    double smallest = cuts[0].second;
    size_t first = 0;
    for (size_t i = 1; i < cuts.size(); ++i) {
      if (cuts[i].second < smallest) {
        smallest = cuts[i].second;
        first = i;
      }
    }
    std::vector<bool> placed(cuts.size(), false);
    placed[first] = true;
    ordered.push_back(cuts[first].first);
    for (size_t n = 1; n < cuts.size(); ++n) {
      size_t pick = cuts.size();
      double best = kNoFigure;
      for (size_t i = 0; i < cuts.size(); ++i) {
        if (placed[i]) continue;
        double distance = std::abs(cuts[i].first - start);
        for (int32_t o : ordered) distance = std::min(distance, static_cast<double>(std::abs(cuts[i].first - o)));
        // Less is better, so a fainter cut and one far from those already placed both gain. With a
        // smallest share of 0.01, a share of 0.03 at distance 10 gives 0.002 and goes before a
        // share of 0.02 at distance 2, which gives 0.005.
        const double v = (cuts[i].second - smallest) / std::max(distance, 1.0);
        // The second test takes the first unplaced cut whatever its figure, so pick is a valid
        // index even when no figure compares as less.
        if (v < best || pick == cuts.size()) {
          best = v;
          pick = i;
        }
      }
      placed[pick] = true;
      ordered.push_back(cuts[pick].first);
    }
  }
  // Extra cuts about one per step where the natural ones leave a gap. A
  // glyph size of zero gives no step: no extra cuts then.
  if (step_ > 0) {
    std::vector<int32_t> sorted = ordered;
    std::sort(sorted.begin(), sorted.end());
    // Extra cuts reach at most two glyph sizes from start. The end may lie before the last natural
    // cut; the gap is then negative, and so is the width, and the loop below adds nothing.
    const int32_t end = std::min(start + static_cast<int32_t>(2 * glyphSize_), k - 1);
    sorted.push_back(end);
    std::vector<std::pair<int32_t, double>> extra;
    int32_t previous = start;
    for (size_t i = 0; i < sorted.size(); ++i) {
      const bool final = i + 1 == sorted.size();
      const double gap = sorted[i] - previous;
      if (gap >= 1.5 * step_ || final) {
        // With a step of 5, a gap of 20 gives n = 3, four parts of width 5 and inner cuts at 5, 10
        // and 15 past the previous cut.
        const int32_t n = static_cast<int32_t>(gap / step_ - 0.5);
        const int32_t parts = std::max(n, 0) + 1;
        const int32_t width = static_cast<int32_t>(gap / parts);
        // The final stretch ends on no natural cut, so its own end is added as well, unless it is
        // no longer than three quarters of a step.
        const int32_t inner = final && gap > 0.75 * step_ ? std::max(n, 0) + 1 : std::max(n, 0);
        for (int32_t j = 1; j <= inner && width > 0; ++j) {
          const int32_t c = std::min(previous + j * width, k - 1);
          extra.emplace_back(c, profile_.segments[static_cast<size_t>(c)][0].share);
        }
      }
      previous = sorted[i];
    }
    std::stable_sort(extra.begin(), extra.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& e : extra) {
      // Columns already listed would only be read twice, and a cut at or before start would leave
      // no piece.
      if (std::find(ordered.begin(), ordered.end(), e.first) == ordered.end() && e.first > start) {
        ordered.push_back(e.first);
      }
    }
  }
  return ordered;
}

// Reads the piece from start to cut with the classifier. Writes out only on success; quote marks,
// poor fits and empty readings return false, and the caller moves on to its next cut.
bool SegmentSearch::ClassifyCut(int32_t start, int32_t cut, SegmentCandidate& out) {
  if (!classifier_ || !view_.image) return false;
  const int32_t f = profile_.factor;
  ImageView piece = view_;
  piece.rectangle.left = view_.rectangle.left + start / f;
  piece.rectangle.right = std::min(view_.rectangle.left + cut / f, view_.rectangle.right);
  if (piece.rectangle.right < piece.rectangle.left) return false;
  ImageView::CropWithMargin(piece, classifier_->page ? classifier_->page->document : nullptr);
  SegmentCandidate c;
  c.cacheIndex = SegmentCandidate::kClassified;
  c.startColumn = start;
  c.endColumn = cut;
  c.score = c.penalizedScore = kUnusableScore;
  ++classified;
  RecognizeGlyph(region_, &context_, *classifier_, piece, &c.reading, false);
  // Everything downstream takes the first hypothesis as the reading of the piece, so the best must
  // be there before the tests below.
  BringBestHypothesisFirst(c.reading.hypotheses);
  const CharHypothesis* h = ReadingOf(c);
  if (!h || h->glyphMatches.empty()) return false;
  const GlyphMatch& m = h->glyphMatches[0];
  // Written as a negated less-than so that a fit that is NaN is refused too.
  if ((m.model && m.model->isQuoteMark) || !(h->shapeFit < kDistanceFair)) return false;
  const double s = view_.scale > 0 ? view_.scale : 1.0;
  c.score = h->shapeFit;
  c.penalizedScore = h->penalizedFit;
  // Keeps the anchor relative to the corner of the view, as cached candidates do, so that both
  // kinds can be averaged. With the view at pixel 30, a scale of 2 and a page offset of 100, an
  // anchor at 122 gives 7.
  c.offsetX = m.anchorX - view_.pageOffsetX - view_.rectangle.left / s;
  c.offsetY = m.anchorY - view_.pageOffsetY - view_.rectangle.top / s;
  out = std::move(c);
  return true;
}

// Fills the candidate list of one column: cached glyphs first, then at most one classified cut,
// then pricing, sorting by density and merging by glyph class. Every path through the column
// shares the result, so Search calls it once per column.
int32_t SegmentSearch::FillCell(int32_t start) {
  std::vector<SegmentCandidate>& list = cells[static_cast<size_t>(start)];
  int32_t best = -1;
  if (cache_) {
    best = FindCachedGlyphsAt(*cache_, profile_, start, list, heads_);
    if (best >= 0 && list[static_cast<size_t>(best)].score > 0.125) ++cacheReuses;
  }
  // The classifier reads a cut unless a cached glyph already fits well.
  const bool goodCached = best >= 0 && list[static_cast<size_t>(best)].score <= kPathScoreBound;
  if (settings_.classify && !goodCached) {
    std::vector<int32_t> cuts = GatherCuts(start);
    size_t i = 0;
    // Stops at the first cut that reads; the cuts after it are kept in pendingCuts_, where Search
    // fetches them if it widens the column.
    for (; i < cuts.size(); ++i) {
      SegmentCandidate c;
      if (ClassifyCut(start, cuts[i], c)) {
        list.push_back(std::move(c));
        ++i;
        break;
      }
    }
    pendingCuts_[static_cast<size_t>(start)].assign(cuts.begin() + static_cast<std::ptrdiff_t>(i), cuts.end());
  }
  // Only the placeholder is there, so nothing fits. The mark stays in the cell and spares later
  // paths the same search.
  if (list.size() < 2) {
    list[0].cacheIndex = SegmentCandidate::kDeadEnd;
    return kDeadEnd;
  }
  // From here on index 0 is a real candidate.
  list.erase(list.begin());
  // Cached glyphs are placed on the view and priced for their height here.
  // A path reads only a cached glyph's fit, box and first match, and only
  // the first candidate of each glyph class is kept whole (below): the
  // others are placed on a scratch reading just to be priced, and the kept
  // ones once more for their own. A reading for every fitting entry at
  // every start column cost more than the placing.
  const double s = view_.scale > 0 ? view_.scale : 1.0;
  const ODocument* document = context_.document;
  auto place = [&](const SegmentCandidate& c, CharHypothesis& h) {
    if (!cache_->FirstMatchOf(c.cacheIndex, h)) return false;
    const GlyphMatch& m = h.glyphMatches[0];
    // Shifts the glyph by the difference between the anchor wanted on the page and the one it was
    // cached with; this reverses the offsets taken in ClassifyCut.
    MoveHypothesis(h, view_.rectangle.left / s + view_.pageOffsetX + c.offsetX - m.anchorX,
                   view_.rectangle.top / s + view_.pageOffsetY + c.offsetY - m.anchorY);
    return true;
  };
  std::vector<int32_t> classOf(list.size(), -1);
  std::vector<uint8_t> placed(list.size(), 0);
  CharHypothesis scratch;
  for (size_t i = 0; i < list.size(); ++i) {
    SegmentCandidate& c = list[i];
    if (!c.fromCache) continue;
    if (!place(c, scratch)) {
      c.penalizedScore = kUnusableScore;
      classOf[i] = ClassOfCode(document, 0);
      continue;
    }
    placed[i] = 1;
    // The height penalty goes into the penalized score only; the plain score keeps the shape fit.
    c.penalizedScore = c.score + GlyphHeightPenalty(scratch, 0, context_, false);
    classOf[i] = ClassOfCode(document, FirstCode(scratch));
  }
  // By density, ascending; stable, and a figure that is not a number goes
  // last so that the order stays strict.
  std::vector<size_t> order(list.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return CandidateDensity(list[a]) < CandidateDensity(list[b]); });
  // Cached candidates of one glyph class are one candidate: the first keeps
  // its place; near equals lend it their end column and offsets.
  std::vector<SegmentCandidate> kept;
  // Runs parallel to classes: the place in kept of the first cached candidate of that class.
  std::vector<size_t> classAt(0);
  std::vector<int32_t> classes;
  for (size_t i : order) {
    SegmentCandidate& c = list[i];
    if (!c.fromCache) {
      kept.push_back(std::move(c));
      continue;
    }
    const int32_t cls = classOf[i];
    auto found = std::find(classes.begin(), classes.end(), cls);
    // A negative class matches nothing, so such candidates each stay on their own.
    if (found == classes.end() || cls < 0) {
      c.mergeCount = 1;
      c.endSum = c.endColumn;
      if (placed[i]) {
        c.reading.hypotheses.resize(1);
        place(c, c.reading.hypotheses[0]);
      }
      classes.push_back(cls);
      classAt.push_back(kept.size());
      kept.push_back(std::move(c));
      continue;
    }
    SegmentCandidate& first = kept[classAt[static_cast<size_t>(found - classes.begin())]];
    // Only candidates priced within a tenth of the first contribute: with the first at 0.050, one
    // at 0.054 is added and one at 0.056 is dropped. The offsets and endSum are sums until the
    // last loop divides them.
    if (first.penalizedScore * 1.1 > c.penalizedScore) {
      first.mergeCount += 1;
      first.endSum += c.endColumn;
      first.offsetX += c.offsetX;
      first.offsetY += c.offsetY;
    }
  }
  // Must run before the averaging below, since it needs the raw sums. Two cached offsets adding up
  // to 14 and an own offset of 7 give 21 / 3 = 7.
  for (SegmentCandidate& c : kept) {
    if (!c.fromCache) {
      // A classified piece of a class the cache also proposes takes the
      // cached statistics with its own.
      const int32_t cls = ClassOfCode(document, CodeOf(c));
      auto found = std::find(classes.begin(), classes.end(), cls);
      if (found != classes.end() && cls >= 0) {
        const SegmentCandidate& cached = kept[classAt[static_cast<size_t>(found - classes.begin())]];
        const double n = cached.mergeCount + 1.0;
        c.offsetX = (cached.offsetX + c.offsetX) / n;
        c.offsetY = (cached.offsetY + c.offsetY) / n;
        c.endColumn = static_cast<int32_t>((cached.endSum + c.endColumn) / n + 0.5);
      }
    }
  }
  // Turns the sums of merged cached candidates into means, the end column rounded to the nearest.
  for (SegmentCandidate& c : kept) {
    if (!c.fromCache || c.mergeCount < 1) continue;
    c.offsetX /= c.mergeCount;
    c.offsetY /= c.mergeCount;
    c.endColumn = static_cast<int32_t>(c.endSum / c.mergeCount + 0.5);
  }
  list = std::move(kept);
  return kDone;
}

// Extends the prefix by one candidate, works out where the next glyph starts and searches on from
// there. On a normal return the prefix is as it was. When stopped or cancelled the pair stays on
// it, which does no harm because Search then returns at once and drops its prefix.
int32_t SegmentSearch::Follow(int32_t start, int32_t index, int64_t product, int32_t branches,
                              bool firstBranch, CutPath& prefix, size_t pathsAtStart, bool& stop) {
  // This reference stays valid through the recursion, because deeper calls start further right and
  // so never add to this cell.
  SegmentCandidate& x = cells[static_cast<size_t>(start)][static_cast<size_t>(index)];
  const CharHypothesis* h = ReadingOf(x);
  if (!h || h->glyphMatches.empty()) return kDone;
  const GlyphMatch& m = h->glyphMatches[0];
  const GlyphModel* model = m.model;
  if (const FontModel* family = context_.GetFamilyFontModel()) {
    if (const GlyphModel* slot = FontSlotLike(family, model)) model = slot;
  }
  if (model) {
    // A filter of 2 swaps a regular model for its bold counterpart, and 1 a bold one for its
    // regular, so that the width used below suits the weight counted so far.
    const int32_t w = context_.GetCountedWeightFilter();
    const FontModel* font = FontOf(context_.document, model);
    if (font && ((model->bold == 0 && w == 2) || (model->bold != 0 && w == 1))) {
      const int32_t style = (model->bold ? 0 : 2) + (model->italic ? 1 : 0);
      if (const GlyphModel* other = FontSlot(font, style, model->glyphClass)) model = other;
    }
  }
  // Becomes the right end of the glyph as its model has it: the anchor offset plus the model's
  // width beyond its reference point, scaled to the size matched.
  double rx = x.offsetX;
  if (model && model->extentFigure > 0) {
    rx += (static_cast<double>(model->inkWidth) - model->referenceX) * (m.modelExtent / model->extentFigure);
  }
  // The 'f' discount belongs to a path, not to the candidate: the cell is
  // shared by every path through it (see FDiscount).
  const char16_t code = FirstCode(*h);
  int32_t next;
  // An 'f' goes by its measured end alone; for the others the end by the model, 2 * rx, has a say:
  // one half for 'n' and one third for the rest. With endColumn 39 and rx 23 an 'n' continues at
  // 43 and another letter at 42.
  if (code == u'f') {
    next = std::max(start + minWidth_, x.endColumn + 1);
  } else if (code == u'n') {
    next = std::max(start + minWidth_,
                    static_cast<int32_t>(std::floor((2.0 * (x.endColumn + 1) + 4.0 * rx) * 0.25 + 0.5)));
  } else {
    next =
        std::max(start + minWidth_, static_cast<int32_t>(std::floor((2.0 * (x.endColumn + 1) + 2.0 * rx) / 3.0 + 0.5)));
  }
  prefix.pairs.emplace_back(start, index);
  // Overwrites whatever a dead branch before this one left in the open path.
  paths.back() = prefix;
  const int32_t r = Search(next, code, product * branches, firstBranch);
  // The allowance shrinks towards the right end: 200 columns, start 50, 4 paths per row and 30
  // rows give 150 * 4 / 30 = 20. Past it only the column at hand is given up; the columns to its
  // left go on with their own allowance.
  const int64_t limit =
      static_cast<int64_t>(profile_.columns - start) * settings_.pathsPerRow / std::max(profile_.rows, 1);
  if (static_cast<int64_t>(paths.size() - pathsAtStart) > limit) {
    stop = true;
    return kDone;
  }
  if (r == kCancelled || Cancelled()) return kCancelled;
  prefix.pairs.pop_back();
  return kDone;
}

// Continues the open path from start, completing it when hardly any columns are left and otherwise
// branching over the candidates of the column. The product is the number of branches multiplied
// along the path, which bounds the growth of the tree.
int32_t SegmentSearch::Search(int32_t start, char16_t previous, int64_t product, bool firstBranch) {
  const int32_t k = profile_.columns;
  const int32_t s = minWidth_;
  if (start >= k - s && start >= 1) {
    CutPath& open = paths.back();
    const double e = profile_.ShareBefore(start);
    const double q = static_cast<double>(open.pairs.size());
    // The ink left over, measured in average glyphs of this path. With 0.96 of the ink before
    // start and four glyphs, it is 0.04 / 0.24, about 0.17. BuildPathHypotheses charges it to the
    // path.
    open.tailScore = e > 0 && q > 0 ? (1 - e) / (e / q) : kUnusableScore;
    open.complete = true;
    // Opens the next path. The reference open may dangle after this, so the fields are set first.
    paths.emplace_back();
    return kDone;
  }
  // A copy, because paths grows and its last entry is rewritten while the branches below still
  // need this prefix.
  CutPath prefix = paths.back();
  if (prefix.pairs.size() > static_cast<size_t>(kMaxPairs) || product > kMaxProduct) return kDeadEnd;
  if (start >= k - 2 * s && start >= 1 && !prefix.pairs.empty()) {
    const double e = profile_.ShareBefore(start);
    const double u = e / static_cast<double>(paths.back().pairs.size());
    // Close to the end, leftover ink below a fifth of an average glyph may be mere residue: the
    // path is completed here and a copy of it searches on. With 0.97 before start and four glyphs,
    // 0.03 is below 0.0485.
    if (1 - e < 0.2 * u && u > 0) {
      paths.back().tailScore = (1 - e) / u;
      paths.back().complete = true;
      paths.push_back(prefix);
    }
  }
  if (start >= k) return kDeadEnd;

  // Start on the emptiest column nearby.
  const auto& seg = profile_.segments;
  auto share = [&](int32_t c) { return seg[static_cast<size_t>(c)][0].share; };
  const int32_t w = static_cast<int32_t>(0.7 * s);
  int32_t a = start;
  while (a > std::max(0, start - w) && share(a - 1) >= share(a)) --a;
  int32_t b = start;
  while (b < std::min(start + w, k - 1) && share(b + 1) <= share(b)) ++b;
  // Moves right only onto an empty column or one over 16 times fainter than the darkest nearby on
  // the left: 0.032 against 0.001 moves, 0.010 against 0.001 does not. The empty case is tested
  // first, which also avoids dividing by zero.
  if (share(b) <= 0 || share(a) / share(b) > 16) start = b;
  if (start >= 1) {
    while (start < k - 1) {
      const double c0 = seg[0][static_cast<size_t>(start - 1)].centerX, c1 = seg[0][static_cast<size_t>(start)].centerX;
      const double c2 = seg[0][static_cast<size_t>(start + 1)].centerX;
      if (c0 == c1 || c1 == c2) {
        ++start;
      } else {
        break;
      }
    }
  }

  std::vector<SegmentCandidate>& list = cells[static_cast<size_t>(start)];
  if (list.front().cacheIndex == SegmentCandidate::kDeadEnd) return kDeadEnd;
  // The untouched placeholder means this is the first visit; later visits reuse the list,
  // including cuts appended by widening.
  if (list.front().cacheIndex == SegmentCandidate::kNotSearched && list.size() == 1 && !list.front().fromCache) {
    if (FillCell(start) == kDeadEnd) return kDeadEnd;
  }

  // Branches: the best few, every one after an 'f', and the look-alikes of
  // what the best few read.
  const int32_t n = static_cast<int32_t>(list.size());
  const int32_t p = static_cast<int32_t>(prefix.pairs.size());
  // The choice narrows as the path grows: four candidates for the first glyph, three for the
  // second and two from the third on.
  int32_t regular = previous == u'f' ? n : std::min(n, std::max(2, 4 - p));
  bool fc = false, fe = false, fa = false, fu = false, fn = false, fr = false;
  for (int32_t i = 0; i < regular; ++i) {
    const char16_t c = CodeOf(list[static_cast<size_t>(i)]);
    fc |= c == u'c' || c == u'C';
    fe |= c == u'e';
    fa |= c == u'a';
    fu |= c == u'u' || c == u'U';
    fn |= c == u'n';
    fr |= c == u'r';
  }
  std::vector<int32_t> extras;
  for (int32_t i = regular; i < n; ++i) {
    const char16_t c = CodeOf(list[static_cast<size_t>(i)]);
    const bool extra = c == u'f' || c == u'o' || c == u'O' || c == u'g' || (c == u'c' && fe) || (c == u'e' && fc) ||
                       ((c == u'u' || c == u'r') && fn) || (c == u'n' && fu) || (c == u'm' && (fn || fr || fa));
    if (extra) extras.push_back(i);
  }
  int32_t total = regular + static_cast<int32_t>(extras.size());
  // A classified candidate among those to be followed lets in one more, once, while the list has
  // some left.
  for (int32_t i = 0; i < std::min(total, n); ++i) {
    if (!list[static_cast<size_t>(i)].fromCache && total < n && settings_.classify) {
      ++regular;
      ++total;
      break;
    }
  }
  const size_t pathsAtStart = paths.size();
  bool stop = false;
  for (int32_t i = 0; i < regular && i < n; ++i) {
    const char16_t c = CodeOf(list[static_cast<size_t>(i)]);
    // A bare stroke other than 'i' does not use up a place: each one followed lets in one more
    // candidate.
    if (IsStroke(c) && c != u'i' && regular < n) {
      ++regular;
      ++total;
    }
    const int32_t r = Follow(start, i, product, total, firstBranch && i == 0, prefix, pathsAtStart, stop);
    if (r == kCancelled) return kCancelled;
    if (stop) return kDone;
  }
  for (int32_t i : extras) {
    if (i < regular) continue;  // already followed as a regular branch
    const int32_t r = Follow(start, i, product, total, false, prefix, pathsAtStart, stop);
    if (r == kCancelled) return kCancelled;
    if (stop) return kDone;
  }
  // Widening: further cuts of this column read one by one.
  if (settings_.classify) {
    std::vector<int32_t>& pending = pendingCuts_[static_cast<size_t>(start)];
    for (int32_t added = 0; added < kMaxWidenings && !pending.empty();) {
      const int32_t cut = pending.front();
      // Removed before it is read, so a cut is read at most once however many paths come through
      // this column.
      pending.erase(pending.begin());
      SegmentCandidate c;
      if (!ClassifyCut(start, cut, c)) continue;
      ++added;
      // Appended without sorting again, since stored paths refer to candidates by index.
      list.push_back(std::move(c));
      const int32_t r = Follow(start, static_cast<int32_t>(list.size()) - 1, product, total + 1, false,
                               prefix, pathsAtStart, stop);
      if (r == kCancelled) return kCancelled;
      if (stop) return kDone;
    }
  }
  return kDone;
}

// Turns each completed path into one or more readings, adds them to those the record already has
// and sorts them all together.
void SegmentSearch::BuildPathHypotheses(CharRecord& record) const {
  record.kind = kCharRecognised;
  // The combinations allowed per path, about 10000 shared out among all of them. One is subtracted
  // for the path still open at the end.
  const int32_t budget = 10000 / std::max(static_cast<int32_t>(paths.size()) - 1, 1);
  for (const CutPath& path : paths) {
    if (!path.complete) continue;
    // A reading under construction. sumA and sumB add up squared plain and penalized distances of
    // ordinary glyphs, sumC and sumD those of all glyphs; the penalized sums leave out poor
    // glyphs.
    struct Partial {
      CharHypothesis h;
      double sumA, sumB, sumC, sumD;
      int32_t full = 0, glyphs = 0, poor = 0;
    };
    const double q = path.tailScore;
    // The fit below divides by the glyph count plus 0.5, so the leftover ink weighs as half a
    // glyph. A tail of 0.2 and two glyphs at 0.1 give the root of 0.04 / 2.5, about 0.126.
    const double base = q * q * 0.5;
    std::vector<Partial> partials(1, Partial{CharHypothesis(), base, base, base, base});
    partials[0].h.box = ORectD();
    // The alternatives of each glyph, capped so that their product stays
    // within the budget.
    std::vector<int32_t> counts;
    for (const auto& pair : path.pairs) {
      const SegmentCandidate& c = cells[static_cast<size_t>(pair.first)][static_cast<size_t>(pair.second)];
      counts.push_back(c.fromCache ? std::min<int32_t>(1, static_cast<int32_t>(c.reading.hypotheses.size()))
                                   : static_cast<int32_t>(c.reading.hypotheses.size()));
    }
    // The largest number of alternatives per glyph that keeps the product within the budget: three
    // glyphs of five alternatives and a budget of 100 give 4, since 64 fits and 125 does not. It
    // stays 1 when even the budget is 0.
    int32_t cap = 1;
    for (int32_t trial = 1; trial <= 64; ++trial) {
      int64_t product = 1;
      for (int32_t cnt : counts) product *= std::max(1, std::min(cnt, trial));
      if (product > budget) break;
      cap = trial;
    }
    char16_t previous = 0;
    for (size_t pi = 0; pi < path.pairs.size(); ++pi) {
      const SegmentCandidate& c =
          cells[static_cast<size_t>(path.pairs[pi].first)][static_cast<size_t>(path.pairs[pi].second)];
      const char16_t code = CodeOf(c);
      const double discount = FDiscount(previous, code);
      previous = code;
      const int32_t alternatives = std::min(counts[pi], c.fromCache ? 1 : cap);
      if (alternatives < 1) continue;
      const size_t before = partials.size();
      const double a0 = c.reading.hypotheses[0].shapeFit;
      for (size_t j = 0; j < before; ++j) {
        for (int32_t ai = 0; ai < alternatives; ++ai) {
          const CharHypothesis& alt = c.reading.hypotheses[static_cast<size_t>(ai)];
          if (alt.glyphMatches.empty()) continue;
          // Every alternative but the last extends a copy and the last extends the partial itself,
          // so the copies are taken while it is still unchanged. The loop stops at before and does
          // not visit the new copies.
          Partial& target = ai + 1 == alternatives ? partials[j] : (partials.push_back(partials[j]), partials.back());
          // The cell's score, discounted for this path, plus how much worse the alternative fits
          // than the first. A score of 0.08 after an 'f' and an alternative 0.02 worse give 0.064
          // + 0.02 = 0.084.
          const double d = alt.shapeFit - a0 + c.score * discount;
          const double cc = alt.shapeFit - a0 + c.penalizedScore * discount;
          GlyphMatch m = alt.glyphMatches[0];
          m.penalizedDistance = cc;
          m.shapeDistance = d;
          ORectD::Union(m.box, target.h.box);
          // Judged on the raw fit, so the discount for an 'f' cannot turn a poor glyph into an
          // acceptable one.
          const bool acceptable = alt.shapeFit <= kDistanceAcceptable;
          if (m.model && IsOrdinaryGlyph(m.model)) {
            target.sumA += d * d;
            target.sumC += d * d;
            if (acceptable) {
              target.sumB += cc * cc;
              target.sumD += cc * cc;
            }
            ++target.full;
          } else {
            target.sumC += d * d;
            if (acceptable) target.sumD += cc * cc;
          }
          ++target.glyphs;
          if (alt.shapeFit > kDistanceAcceptable) ++target.poor;
          // Set as soon as one glyph of the reading came from the classifier and not from the
          // cache.
          if (!c.fromCache) target.h.joined = 255;
          target.h.glyphMatches.push_back(m);
        }
      }
    }
    for (Partial& p : partials) {
      // A figure over no glyph, or over fewer sound glyphs than poor ones,
      // falls back on the all-glyph figure, and on "no figure" without any.
      auto fit = [](double sum, int32_t k, double sumAll, int32_t all) {
        const double whole = all > 0 ? std::sqrt(sumAll / (all + 0.5)) : kNoFigure;
        if (k <= 0) return whole;
        return std::max(std::sqrt(sum / (k + 0.5)), whole);
      };
      p.h.shapeFit = fit(p.sumA, p.full, p.sumC, p.glyphs);
      p.h.penalizedFit = fit(p.sumB, p.full - p.poor, p.sumD, p.glyphs - p.poor);
      // These two keep the plain sums, not roots of means like the fits above.
      p.h.shapeFitAll = p.sumC;
      p.h.penalizedFitAll = p.sumD;
      p.h.outlierCount = p.poor;
      p.h.ordinaryCount = p.full;
      p.h.glyphCount = p.glyphs;
      // The record's box grows by every path, even those cut off below, and has to be read before
      // the reading is moved away.
      ORectD::Union(p.h.box, record.box);
      record.hypotheses.push_back(std::move(p.h));
    }
  }
  std::stable_sort(record.hypotheses.begin(), record.hypotheses.end(),
                   [](const CharHypothesis& a, const CharHypothesis& b) {
                     // Fewer poor glyphs win over any better fit; the fit decides only between
                     // equals.
                     if (a.outlierCount != b.outlierCount) return a.outlierCount < b.outlierCount;
                     const double fa = std::isnan(a.penalizedFit) ? kNoFigure : a.penalizedFit;
                     const double fb = std::isnan(b.penalizedFit) ? kNoFigure : b.penalizedFit;
                     return fa < fb;
                   });
  const size_t g = record.hypotheses.empty() ? 1 : std::max<size_t>(record.hypotheses[0].glyphMatches.size(), 1);
  // The cap goes by the glyph count of the best reading: 200 for one glyph, 600 for three.
  const size_t limit = 200 * (g < 2 ? 1 : g);
  if (record.hypotheses.size() > limit) record.hypotheses.resize(limit);
}

// Returns the number of completed paths or one of the kResegment codes. The record changes only
// when at least one path was completed, so a cancelled or fruitless search leaves its earlier
// readings in place.
int32_t ResegmentGlyphView(const SegmentSearchSettings& settings, ImageView& view, RecognitionContext& context,
                           CharRecord& record, const PageGlyphCache* cache, GlyphRecognitionTask* classifier,
                           PageRegion* region, const OTask* owner) {
  // A negative contrast stands for not yet measured; the search needs the figure to tell ink from
  // background.
  if (view.maxContrast < 0) ImageView::MeasureContrast(view);
  LineInkProfile profile;
  BuildLineInkProfile(profile, view);
  // A view without ink holds no glyph at all.
  if (profile.columns < 1 || !(profile.totalInk > 0)) return kResegmentNoColumns;
  SegmentSearch search(settings, profile, view, context, cache, classifier, region, owner);
  // Only cancelling ends the work here. A dead end at the first column is no failure, as the count
  // of completed paths decides.
  if (search.Search(0, 0, 1, true) == kCancelled || (owner && owner->CancelRequested())) return kResegmentCancelled;
  const int32_t complete = search.CompletePaths();
  if (complete >= 1) search.BuildPathHypotheses(record);
  return complete;
}

}  // namespace ocr
