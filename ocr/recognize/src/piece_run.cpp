/*
 * Reads a run of neighbouring pieces of a line as a sequence of glyphs. RecognizePieceRun narrows
 * the shared view to the run, settles flat strokes and oversized runs at once, and otherwise joins
 * overlapping pieces into boxes. RecognizeBoxSequence searches the groupings of those boxes
 * through the run cache, and BuildRecordFromSequence turns the paths found into a record, whose
 * fit and ink tests then decide its kind. The view's rectangle is borrowed: it has to be put back
 * on every way out, stopped searches included.
 */
#include "ocr/recognize/piece_run.h"

#include <algorithm>

#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/recognize/area_distance.h"
#include "ocr/recognize/char_assignment.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/fit_checks.h"
#include "ocr/recognize/line_records.h"
#include "ocr/recognize/line_work.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/recognize_glyph.h"
#include "rect_measures.h"

namespace ocr {
namespace {

constexpr int32_t kMaxRunPieces = 60;
constexpr int32_t kMaxRunInk = 2000;  // height x pieces
constexpr size_t kMaxClusters = 30;
constexpr int32_t kTallRun = 27;  // bottom - top of a run at least 28 pixels high

using recognize_internal::Height;
using recognize_internal::Width;

// Gives 0 when no row reports an extent. Row ends are inclusive, so a row from 4 to 6 is 3 wide.
int32_t WidestRow(const OSimpleArea& area) {
  int32_t widest = 0;
  for (int32_t y = area.box.top; y <= area.box.bottom; ++y) {
    int32_t first, last;
    if (area.GetRowExtent(y, first, last) == 0 && first <= last) widest = std::max(widest, last - first + 1);
  }
  return widest;
}

struct Cluster {
  int32_t first = 0, last = 0;
  ORect box;
  OSimpleArea area;
};

// With out set, the caller receives the record and nothing is committed to the line. The record
// may be moved from here, so it must not be read afterwards.
void Deliver(LineWork& work, CharRecord& record, CharRecord* out) {
  record.flagA = work.view.flag;
  if (out) {
    *out = std::move(record);
    return;
  }
  work.Commit(record);
}

// The reading passes the fit tests of a run read as several glyphs.
bool Acceptable(const CharHypothesis& h, bool tall) {
  // The worst glyph decides, not the average: one bad glyph sinks a reading whose overall fit is
  // good.
  double worst = h.shapeFit;
  for (const GlyphMatch& m : h.glyphMatches) worst = std::max(worst, m.shapeDistance);
  if (h.outlierCount >= 1 || worst > kDistanceFair || (tall && worst > kDistanceGood)) return false;
  // Penalties may add at most 15 percent: a fit of 0.10 allows a penalised fit up to 0.115, so
  // 0.12 is refused.
  return h.shapeFit * 1.15 >= h.penalizedFit;
}

}  // namespace

// Passes on the search's result, of which RecognizePieceRun takes -5 as a stop. With no areas, or
// fewer boxes than areas, it returns 0 and leaves one empty path, which is why callers ask for at
// least two paths. boxes may be one longer than areas, for the closing pair.
int32_t RecognizeBoxSequence(LineWork& work, GroupPaths& readings, const GroupIndexPairs& boxes,
                             const std::vector<OSimpleArea>& areas) {
  readings.assign(1, {});
  const int32_t n = static_cast<int32_t>(areas.size());
  if (n == 0 || boxes.size() < areas.size()) return 0;
  // A group of boxes is the run of their pieces: its reading lives in the
  // run cache, shared with the grouping loop and the end choice.
  const GroupReader read = [&work, &boxes](int32_t first, int32_t last, CharRecord&) {
    CharRecord* reading = nullptr;
    // The range spans from the first box's first piece to the last box's last piece, so pieces
    // dropped as fragments between two boxes are still in it.
    return work.ReadRun(boxes[static_cast<size_t>(first)].first, boxes[static_cast<size_t>(last)].second, reading);
  };
  return SearchComponentGroupings(work.words, work.view, &work.context, readings, work.runs, boxes, areas, n, 0, 0,
                                  work.checkpoint.rollback != 0, 0.0, &read);
}

// If no hypothesis comes out, box and code keep their old values, so callers check the list before
// using the record. The code is that of the first glyph, or 0 when it has no model.
void BuildRecordFromSequence(LineWork& work, const GroupPaths& readings, const GroupIndexPairs& boxes,
                             CharRecord& record) {
  record.hypotheses.clear();
  BuildGroupHypotheses(readings, work.runs, record, &work.context, boxes);
  record.chosen = 0;
  record.counter = static_cast<int32_t>(readings.size()) - 1;
  if (record.hypotheses.empty()) return;
  const CharHypothesis& first = record.hypotheses[0];
  record.box = first.box;
  record.code = !first.glyphMatches.empty() && first.glyphMatches[0].model ? CodeOf(first.glyphMatches[0].model) : 0;
}

int32_t RecognizePieceRun(LineWork& work, CharRecord* out, int32_t first, int32_t last) {
  ImageView& W = work.view;
  // W refers to the shared view itself, so the narrowed rectangle is what the calls below see
  // until saved is written back.
  const ORect saved = W.rectangle;
  const double H = work.height;
  const float s = work.scale;
  const int32_t n = last - first + 1;
  ORect runBox = work.Box(first);
  for (int32_t j = first + 1; j <= last; ++j) ORect::Union(runBox, work.Box(j));
  const bool tall = runBox.bottom - runBox.top >= kTallRun;
  // The members run top, left, right, bottom. The margin of one pixel is clipped to the image
  // where there is one.
  ORect box{runBox.top - 1, runBox.left - 1, runBox.right + 1, runBox.bottom + 1};
  if (W.image) ORect::Intersect(box, ORect{0, 0, W.image->width - 1, W.image->height - 1});
  const int32_t h = Height(box);
  W.rectangle = box;
  CharRecord R(kCharSpace);

  // A very flat run is taken for an underscore without any search: 3 pixels high and 40 wide
  // passes, since 30 < 40, if it is also low against the scaled line height.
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
  // Bounds the cost of the search: a box 50 pixels high with 40 pieces reaches 2000 and is left
  // unresolved.
  if (n >= kMaxRunPieces || h * n >= kMaxRunInk) {
    AssignUnknownChar(R, W, &work.context);
    R.kind = kCharUnresolved;
    Deliver(work, R, out);
    W.rectangle = saved;
    return 0;
  }

  // Indexed from the start of the run: piece j is at j - first.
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
    // A lone pixel is dropped as noise from 201 dpi upwards; at lower resolutions it is kept.
    if (Width(c.box) == 1 && Height(c.box) == 1 && dpiY >= 201) return;
    // The cluster's area is built from the grown pieces while its box stays the union of the
    // ungrown ones.
    for (int32_t j = c.first; j <= c.last; ++j) MergeAreaInto(grown[static_cast<size_t>(j - first)], c.area);
    clusters.push_back(std::move(c));
  };
  Cluster current{first, first, work.Box(first), {}};
  for (int32_t j = first + 1; j <= last && clusters.size() < kMaxClusters; ++j) {
    const ORect& pj = work.Box(j);
    bool joins = false;
    // Piece j is compared with every member of the open cluster, since it may overlap an earlier
    // piece and miss the latest one.
    for (int32_t i = current.first; i <= current.last && !joins; ++i) {
      const ORect& pi = work.Box(i);
      const int32_t w = std::min(pi.right, pj.right) - std::max(pi.left, pj.left) + 1;
      if (w <= 0) continue;
      const ORect& higher = pi.top <= pj.top ? pi : pj;
      const bool vertical = std::min(pi.bottom, pj.bottom) >= std::max(pi.top, pj.top);
      // Pieces that share columns join in three cases: the overlap is half of both widths (5
      // columns of two pieces 10 wide), one covers the other's full width, or the new piece's
      // centre lies left of the older one's. In italic text the second case also needs shared rows
      // or a run ending left of the higher piece, as slanted neighbours can stand over each other.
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

  // The boxes handed to the search: the clusters, or the single pieces in
  // italic text, each with its pieces' range and ink; a closing pair ends
  // the list.
  GroupIndexPairs boxes;
  std::vector<OSimpleArea> boxAreas;
  // Fragments are judged against the tallest piece: at 45 pixels t is 3, and ink under 3 pixels
  // wide in every row is dropped. Unless the scale is 2, it must also be lower than 3 pixels. Up
  // to a height of 15 nothing is dropped.
  const double t = tallest / 15.0;
  if (slant != 2) {
    for (const Cluster& c : clusters) {
      const bool fragment = t > 1 && WidestRow(c.area) < t && !(s != 2.0f && Height(c.box) >= t);
      if (fragment) continue;
      boxes.emplace_back(c.first, c.last);
      boxAreas.push_back(c.area);
    }
  } else {
    for (int32_t j = first; j <= last; ++j) {
      const OSimpleArea& g = grown[static_cast<size_t>(j - first)];
      const bool fragment = t > 1 && WidestRow(g) < t && !(s != 2.0f && Height(g.box) >= t);
      if (fragment) continue;
      boxes.emplace_back(j, j);
      boxAreas.push_back(g);
    }
  }
  // The closing pair is an empty range: after a box ending at piece 7 it is (8, 7).
  if (!boxes.empty()) boxes.emplace_back(boxes.back().second + 1, boxes.back().second);

  bool accepted = false;
  GroupPaths readings;
  if (!boxes.empty()) {
    // A stopped search delivers nothing: out and the line get no record from this call.
    if (RecognizeBoxSequence(work, readings, boxes, boxAreas) == -5 || work.Cancelled()) {
      W.rectangle = saved;
      return -5;
    }
    if (readings.size() >= 2 && readings[0].size() >= 2) {
      BuildRecordFromSequence(work, readings, boxes, R);
      if (!R.hypotheses.empty() && Acceptable(R.hypotheses[0], tall)) accepted = true;
    }
  }
  if (!accepted && static_cast<int32_t>(boxes.size()) < n && n >= 2) {
    // A small mark low behind the previous piece (a comma under a letter's
    // end) is read as a glyph of its own.
    const ORect& L = work.Box(last);
    const ORect& P = work.Box(last - 1);
    // The mark must be small, centred lower than the piece before it and overlap it by more than
    // 0.4 of its own width, and that piece must itself be taller than small.
    const double small = kSmallShare * H;
    const int32_t overlap = std::min(L.right, P.right) - std::max(L.left, P.left);
    if (Height(L) < 1.2 * small && Width(L) < small && L.top + L.bottom > P.top + P.bottom &&
        overlap > 0.4 * Width(L) && Height(P) > small) {
      GroupIndexPairs singles;
      for (int32_t j = first; j <= last + 1; ++j) singles.emplace_back(j, j);
      // Turns the extra pair into the closing one: pieces 3 to 5 give (3,3), (4,4), (5,5), (6,5).
      singles.back().second = last;
      if (RecognizeBoxSequence(work, readings, singles, grown) == -5 || work.Cancelled()) {
        W.rectangle = saved;
        return -5;
      }
      if (readings.size() >= 2 && readings[0].size() >= 2) {
        CharRecord again(kCharSpace);
        BuildRecordFromSequence(work, readings, singles, again);
        if (!again.hypotheses.empty()) {
          const CharHypothesis& a = again.hypotheses[0];
          if (!(tall && a.shapeFit > kDistanceGood) && a.shapeFit * 1.15 >= a.penalizedFit &&
              a.shapeFit <= kDistanceFair) {
            // R is replaced only on success, so otherwise the readings of the first search stay
            // available below.
            R = std::move(again);
            accepted = true;
          }
        }
      }
    }
  }
  if (accepted && W.image && work.region.view.image && !R.hypotheses.empty()) {
    GlyphMatch removed;
    // The ink check works on the region's view, not the narrowed one, and can take glyphs out of
    // the record, so acceptance is tested again after it.
    CheckGlyphInk(&work.region.view, R, work.task.page, &removed, kSmallShare * H);
    if (R.hypotheses.empty() || R.hypotheses[0].glyphMatches.empty()) accepted = false;
  }
  if (accepted) {
    R.kind = kCharRecognised;
  } else if (!R.hypotheses.empty() && !R.hypotheses[0].glyphMatches.empty()) {
    // Left for the second pass, with the readings found so far: the end
    // choice still weighs them and the second pass starts from them.
    R.kind = kCharUnresolved;
    R.code = work.Document() ? work.Document()->replacementCode : u'~';
  } else {
    // The unknown character covers the padded run box, whatever rectangle the searches left in W.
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
