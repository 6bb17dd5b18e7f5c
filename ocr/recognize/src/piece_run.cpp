#include "ocr/recognize/piece_run.h"

#include <algorithm>
#include <limits>

#include "ocr/api/document.h"
#include "ocr/page/image.h"
#include "ocr/recognize/area_distance.h"
#include "ocr/recognize/char_assignment.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/fit_checks.h"
#include "ocr/recognize/line_records.h"
#include "ocr/recognize/line_work.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/recognize_glyph.h"

namespace ocr {
namespace {

constexpr int32_t kMaxRunPieces = 60;
constexpr int32_t kMaxRunInk = 2000;  // height x pieces
constexpr size_t kMaxClusters = 30;
constexpr int32_t kTallRun = 27;  // bottom - top of a run at least 28 pixels high

int32_t Width(const ORect& r) { return r.right - r.left + 1; }
int32_t Height(const ORect& r) { return r.bottom - r.top + 1; }

int32_t WidestRow(const OSimpleArea& area) {
  int32_t widest = 0;
  for (int32_t y = area.box.top; y <= area.box.bottom; ++y) {
    int32_t first, last;
    if (area.GetRowExtent(y, first, last) == 0 && first <= last) widest = std::max(widest, last - first + 1);
  }
  return widest;
}

// The reading of a glyph with the lowest price after the height penalty;
// null without a reading that has a match.
const CharHypothesis* BestPriced(const CharRecord& r) {
  const CharHypothesis* best = nullptr;
  for (const CharHypothesis& h : r.hypotheses)
    if (!h.glyphMatches.empty() && (!best || h.penalizedFit < best->penalizedFit)) best = &h;
  return best;
}

struct Cluster {
  int32_t first = 0, last = 0;
  ORect box;
  OSimpleArea area;
};

void Deliver(LineWork& work, CharRecord& record, CharRecord* out) {
  record.flagA = work.view.flag;
  if (out) {
    *out = std::move(record);
    return;
  }
  AppendCharRecord(work.task, record, work.region, work.context, false, nullptr, 255);
}

// The reading passes the fit tests of a run read as several glyphs.
bool Acceptable(const CharHypothesis& h, bool tall) {
  double worst = h.shapeFit;
  for (const GlyphMatch& m : h.glyphMatches) worst = std::max(worst, m.shapeDistance);
  if (h.outlierCount >= 1 || worst > kDistanceFair || (tall && worst > kDistanceGood)) return false;
  return h.shapeFit * 1.15 >= h.penalizedFit;
}

}  // namespace

int32_t ReadBoxSequence(LineWork& work, const std::vector<std::pair<int32_t, int32_t>>& boxes, CharRecord& record) {
  const size_t n = boxes.size();
  constexpr double kNone = std::numeric_limits<double>::infinity();
  std::vector<double> cost(n + 1, kNone);
  std::vector<int32_t> from(n + 1, -1);
  std::vector<const CharRecord*> reading(n + 1, nullptr);
  cost[0] = 0;
  for (size_t end = 1; end <= n; ++end) {
    for (size_t start = end; start-- > 0;) {
      if (cost[start] == kNone) continue;
      const int32_t a = boxes[start].first, b = boxes[end - 1].second;
      if (b - a >= static_cast<int32_t>(work.runs[static_cast<size_t>(a)].size())) continue;
      CharRecord* r = nullptr;
      if (work.ReadRun(a, b, r) == -5) return -5;
      const CharHypothesis* h = BestPriced(*r);
      if (r->kind != kCharRecognised || !h) continue;
      const double fit = std::min(h->penalizedFit, kUnusableScore);
      const double c = cost[start] + fit * fit;
      if (c < cost[end]) {
        cost[end] = c;
        from[end] = static_cast<int32_t>(start);
        reading[end] = r;
      }
    }
  }
  record.hypotheses.clear();
  if (cost[n] == kNone) return 0;
  std::vector<const CharRecord*> path;
  for (size_t at = n; at > 0; at = static_cast<size_t>(from[at])) path.push_back(reading[at]);
  std::reverse(path.begin(), path.end());
  if (path.size() == 1) {
    // One glyph: its readings, the best priced first, stay alternatives.
    record.hypotheses = path[0]->hypotheses;
    std::stable_sort(record.hypotheses.begin(), record.hypotheses.end(),
                     [](const CharHypothesis& a, const CharHypothesis& b) { return a.penalizedFit < b.penalizedFit; });
  } else {
    CharHypothesis h;
    for (const CharRecord* r : path) {
      const std::vector<GlyphMatch>& m = BestPriced(*r)->glyphMatches;
      h.glyphMatches.insert(h.glyphMatches.end(), m.begin(), m.end());
    }
    h.ComputeStatistics();
    record.hypotheses.push_back(std::move(h));
  }
  const CharHypothesis& first = record.hypotheses[0];
  record.kind = kCharRecognised;
  record.box = first.box;
  record.code = !first.glyphMatches.empty() && first.glyphMatches[0].model ? CodeOf(first.glyphMatches[0].model) : 0;
  record.chosen = 0;
  return 0;
}

int32_t RecognizePieceRun(LineWork& work, CharRecord* out, int32_t first, int32_t last) {
  ImageView& W = work.view;
  const ORect saved = W.rectangle;
  const double H = work.height;
  const float s = work.scale;
  const int32_t n = last - first + 1;
  ORect runBox = work.Box(first);
  for (int32_t j = first + 1; j <= last; ++j) ORect::Union(runBox, work.Box(j));
  const bool tall = runBox.bottom - runBox.top >= kTallRun;
  ORect box{runBox.top - 1, runBox.left - 1, runBox.right + 1, runBox.bottom + 1};
  if (W.image) ORect::Intersect(box, ORect{0, 0, W.image->width - 1, W.image->height - 1});
  const int32_t h = Height(box);
  W.rectangle = box;
  CharRecord R(kCharSpace);

  if (h * 10 < Width(box) && h < s * H * kSmallShare) {
    AssignCharFromCode(R, W, &work.context, u'_', 0.01);
    if (out) {
      *out = std::move(R);
    } else {
      if (work.region.lines.empty()) work.region.lines.emplace_back();
      TextLine& line = work.region.lines.back();
      ORectD::Union(R.box, line.box);
      line.characters.push_back(std::move(R));
    }
    W.rectangle = saved;
    return 0;
  }
  if (n >= kMaxRunPieces || h * n >= kMaxRunInk) {
    AssignUnknownChar(R, W, &work.context);
    R.kind = kCharUnresolved;
    Deliver(work, R, out);
    W.rectangle = saved;
    return 0;
  }

  std::vector<OSimpleArea> grown;
  int32_t tallest = 0;
  for (int32_t j = first; j <= last; ++j) {
    grown.push_back(work.line.pieces[static_cast<size_t>(j)]);
    GrowAreaByOne(grown.back());
    tallest = std::max(tallest, Height(grown.back().box));
  }
  const int32_t slant = work.SlantFilter();
  const int32_t dpiY = work.Page() ? work.Page()->dpiY : 300;

  std::vector<Cluster> clusters;
  auto close = [&](Cluster& c) {
    if (Width(c.box) == 1 && Height(c.box) == 1 && dpiY >= 201) return;
    for (int32_t j = c.first; j <= c.last; ++j) MergeAreaInto(grown[static_cast<size_t>(j - first)], c.area);
    clusters.push_back(std::move(c));
  };
  Cluster current{first, first, work.Box(first), {}};
  for (int32_t j = first + 1; j <= last && clusters.size() < kMaxClusters; ++j) {
    const ORect& pj = work.Box(j);
    bool joins = false;
    for (int32_t i = current.first; i <= current.last && !joins; ++i) {
      const ORect& pi = work.Box(i);
      const int32_t w = std::min(pi.right, pj.right) - std::max(pi.left, pj.left) + 1;
      if (w <= 0) continue;
      const ORect& higher = pi.top <= pj.top ? pi : pj;
      const bool vertical = std::min(pi.bottom, pj.bottom) >= std::max(pi.top, pj.top);
      if ((w >= 0.5 * Width(pi) && w >= 0.5 * Width(pj)) ||
          ((vertical || work.Box(last).right < higher.left || slant != 2) && (w >= Width(pi) || w >= Width(pj))) ||
          pj.left + pj.right < pi.left + pi.right) {
        joins = true;
      }
    }
    if (joins) {
      current.last = j;
      ORect::Union(current.box, pj);
    } else {
      close(current);
      current = Cluster{j, j, pj, {}};
    }
  }
  if (clusters.size() < kMaxClusters) close(current);

  std::vector<std::pair<int32_t, int32_t>> boxes;
  const double t = tallest / 15.0;
  if (slant != 2) {
    for (const Cluster& c : clusters) {
      const bool fragment = t > 1 && WidestRow(c.area) < t && !(s != 2.0f && Height(c.box) >= t);
      if (!fragment) boxes.emplace_back(c.first, c.last);
    }
  } else {
    for (int32_t j = first; j <= last; ++j) {
      const OSimpleArea& g = grown[static_cast<size_t>(j - first)];
      const bool fragment = t > 1 && WidestRow(g) < t && !(s != 2.0f && Height(g.box) >= t);
      if (!fragment) boxes.emplace_back(j, j);
    }
  }

  bool accepted = false;
  if (!boxes.empty()) {
    if (ReadBoxSequence(work, boxes, R) == -5) {
      W.rectangle = saved;
      return -5;
    }
    if (!R.hypotheses.empty() && Acceptable(R.hypotheses[0], tall)) accepted = true;
  }
  if (!accepted && static_cast<int32_t>(boxes.size()) < n && n >= 2) {
    // A small mark low behind the previous piece (a comma under a letter's
    // end) is read as a glyph of its own.
    const ORect& L = work.Box(last);
    const ORect& P = work.Box(last - 1);
    const double small = kSmallShare * H;
    const int32_t overlap = std::min(L.right, P.right) - std::max(L.left, P.left);
    if (Height(L) < 1.2 * small && Width(L) < small && L.top + L.bottom > P.top + P.bottom &&
        overlap > 0.4 * Width(L) && Height(P) > small) {
      std::vector<std::pair<int32_t, int32_t>> singles;
      for (int32_t j = first; j <= last; ++j) singles.emplace_back(j, j);
      CharRecord again(kCharSpace);
      if (ReadBoxSequence(work, singles, again) == -5) {
        W.rectangle = saved;
        return -5;
      }
      if (!again.hypotheses.empty()) {
        const CharHypothesis& a = again.hypotheses[0];
        if (!(tall && a.shapeFit > kDistanceGood) && a.shapeFit * 1.15 >= a.penalizedFit &&
            a.shapeFit <= kDistanceFair) {
          R = std::move(again);
          accepted = true;
        }
      }
    }
  }
  if (accepted && W.image && work.region.view.image && !R.hypotheses.empty()) {
    GlyphMatch removed;
    CheckGlyphInk(&work.region.view, R, work.task.page, &removed, kSmallShare * H);
    if (R.hypotheses.empty() || R.hypotheses[0].glyphMatches.empty()) accepted = false;
  }
  if (accepted) {
    R.counter = 1;
  } else if (!R.hypotheses.empty() && !R.hypotheses[0].glyphMatches.empty()) {
    // Left for the second pass, with the readings found so far: the end
    // choice still weighs them and the second pass starts from them.
    R.kind = kCharUnresolved;
    R.code = work.Document() ? work.Document()->replacementCode : u'~';
  } else {
    ImageView whole(W);
    whole.rectangle = box;
    AssignUnknownChar(R, whole, &work.context);
    R.kind = kCharUnresolved;
  }
  Deliver(work, R, out);
  W.rectangle = saved;
  return 0;
}

}  // namespace ocr
