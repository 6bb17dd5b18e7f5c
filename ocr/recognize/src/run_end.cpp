/*
 * Decides where the run of line pieces behind one character record ends, and reads that run. Ends
 * are tried from the longest run down to the shortest allowed; each is recognised, screened and
 * scored, and the lowest score wins. When none can be scored, the boxes of the pieces settle the
 * end. A separate step eases readings whose ink has more pieces than their models expect and notes
 * the amount in the match, where the screening reads it.
 */
#include "ocr/recognize/run_end.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ocr/recognize/area_distance.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/line_work.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/piece_run.h"

namespace ocr {
namespace {

char16_t FirstCode(const CharHypothesis& h) {
  if (h.glyphMatches.empty() || !h.glyphMatches[0].model) return 0;
  return CodeOf(h.glyphMatches[0].model);
}

bool IsQuote(const GlyphModel* m) { return m && m->isQuoteMark; }

void MarkUnreadable(CharRecord& record) {
  if (record.hypotheses.empty() || record.hypotheses[0].shapeFit > kOutlierDistance) record.kind = kCharUnrecognised;
}

}  // namespace

// A listed code does not bar an end; ChooseRunEnd only denies it the 0.4 weight and the leniency
// that goes with it.
bool IsExcludedRunEnd(char16_t c) {
  static const char16_t kExcluded[] = u"1|\"l(Iitnrc)<>xJ]vV\\}3[{!X-_zZ7/L";
  if (c == 0) return false;
  for (const char16_t* p = kExcluded; *p; ++p)
    if (*p == c) return true;
  return false;
}

// Call it once per record: each call subtracts its easing again.
int32_t AdjustForPieceCount(CharRecord& record, int32_t pieces) {
  for (CharHypothesis& h : record.hypotheses) {
    const int32_t m = static_cast<int32_t>(h.glyphMatches.size());
    if (m < 1) continue;
    int32_t expected = 0;
    for (GlyphMatch& match : h.glyphMatches) {
      const GlyphModel* model = match.model;
      if (!model) continue;
      expected += model->pieceCount;
      if (pieces == 2 && CodeOf(model) == u'!' && model->italic) {
        if (m == 1) {
          // Uses the match's distance before it is scaled below; a distance of 0.08 takes 0.02 off
          // here.
          h.penalizedFit -= 0.25 * match.shapeDistance;
          h.shapeFit *= 0.75;
        }
        match.penalizedDistance -= 0.25 * match.shapeDistance;
        match.shapeDistance *= 0.75;
      }
    }
    // Surplus pieces per glyph, rounded: 5 pieces, 2 expected and 2 glyphs give n = 2 and c =
    // 0.02025. The easing stays under 0.027, and no surplus gives 0.
    const int32_t n = static_cast<int32_t>(static_cast<double>(pieces - expected) / m + 0.5);
    const double c = n > 0 ? 0.027 * (1.0 - 1.0 / std::pow(2.0, n)) : 0.0;
    h.meanAdjustment = c;
    h.glyphMatches[0].adjustment = c;
    if (h.shapeFit > 0 && h.shapeFit < kUnusableScore && c <= h.penalizedFit) {
      h.penalizedFit -= c;
      h.glyphMatches[0].penalizedDistance -= c;
    }
  }
  return 0;
}

int32_t ChooseRunEnd(LineWork& work, CharRecord& out, int32_t first, int32_t last) {
  const LinePieces& line = work.line;
  const int32_t count = work.Count();
  const double s = work.scale, H = work.height;
  // The shortest end still takes in the last piece with the first one's owner: owners 4, 5, 4, 6
  // give index 2.
  int32_t minimum = first;
  for (int32_t j = first; j <= last; ++j)
    if (line.owners[static_cast<size_t>(j)] == line.owners[static_cast<size_t>(first)]) minimum = j;
  double largest = 0;
  for (int32_t j = first; j <= std::min(last, count - 2); ++j) {
    const double g = line.gaps[static_cast<size_t>(j)];
    if (g < kNoDistance) largest = std::max(largest, g);
  }
  const int32_t slant = work.SlantFilter();
  double best = kUnusableScore;
  int32_t bestEnd = -1;
  CharRecord bestRecord, minimumRecord;
  for (int32_t S = last; S >= minimum; --S) {
    bool cuts = false;
    if (slant != 2 && S < last) {
      cuts = ORect::HorizontalOverlapRatio(work.Box(S + 1), work.Box(S)) >= 0.5 ||
             (S + 1 < last && ORect::HorizontalOverlapRatio(work.Box(S + 2), work.Box(S)) >= 0.5);
    }
    // The shortest run is read even when it cuts through overlapping pieces, because the fallback
    // may need its record; it is not scored then.
    if (cuts && S != minimum) continue;
    CharRecord q;
    if (RecognizePieceRun(work, &q, first, S) == -5) return -5;
    if (S == minimum) minimumRecord = q;
    if (cuts || q.hypotheses.empty()) continue;
    const CharHypothesis& h = q.hypotheses[0];
    if (h.outlierCount != 0) continue;
    double dS = -1, dP = -1;
    for (const GlyphMatch& m : h.glyphMatches) {
      dS = std::max(dS, m.shapeDistance - m.adjustment);
      dP = std::max(dP, m.penalizedDistance);
    }
    if (dS < 0) dS = kUnusableScore;
    if (dP < 0) dP = kUnusableScore;
    const char16_t c = FirstCode(h);
    // The test of c comes first: a nonzero code proves that match 0 and its model exist.
    const bool good = c != 0 && !IsQuote(h.glyphMatches[0].model) && !IsExcludedRunEnd(c) && h.shapeFit < kDistanceFair;
    if ((dS >= (kOutlierDistance + kDistanceFair) * 0.5 || dP >= (kOutlierDistance + kDistanceFair * 3) * 0.25) &&
        !(h.shapeFit < kDistanceStrict || good)) {
      continue;
    }
    const bool body = std::any_of(h.glyphMatches.begin(), h.glyphMatches.end(), [](const GlyphMatch& m) {
      return m.model && !m.model->isQuoteMark && CodeOf(m.model) != u'-' && CodeOf(m.model) != u'_';
    });
    if (!body) continue;
    // The line's last piece has no gap after it, so twice the widest gap seen stands in.
    const double g = S < count - 1 && line.gaps[static_cast<size_t>(S)] < kNoDistance
                         ? line.gaps[static_cast<size_t>(S)]
                         : 2 * largest;
    // Lower is better, and a wide gap after the end helps: fit 0.10 weighted to 0.04, with gap 6
    // on a scaled height of 60, gives -0.01. On a tie the longer run stays.
    const double score = h.penalizedFit * (good ? 0.4 : 1.0) - g * 0.5 / (s * H);
    if (score < best) {
      best = score;
      bestEnd = S;
      bestRecord = q;
    }
  }
  if (bestEnd >= 0) {
    out = std::move(bestRecord);
    return bestEnd;
  }

  // No end could be scored: follow the shapes of the pieces.
  int32_t R = minimum;
  const double limit = std::max(2.01, s * H * 0.06);
  auto small = [&](const ORect& r) { return work.IsSmall(r, H); };
  if (small(work.Box(R))) {
    ORect box = work.Box(R);
    while (R < last) {
      ++R;
      ORect::Union(box, work.Box(R));
      if (!small(box)) break;
    }
  }
  if (slant != 2 && R < last) {
    // Looking two pieces ahead also takes in a piece that does not overlap but stands before one
    // that does.
    auto startsInside = [&](int32_t j) { return j <= last && j < count && work.Box(j).left < work.Box(R).right; };
    while (R < last && (startsInside(R + 1) || startsInside(R + 2))) ++R;
  }
  if (R < last && small(work.Box(R + 1))) {
    const ORect& next = work.Box(R + 1);
    // A small piece that overlaps a larger one after it by half or more is not drawn into this
    // run.
    const bool alone =
        R + 2 >= count || small(work.Box(R + 2)) || ORect::HorizontalOverlapRatio(work.Box(R + 2), next) < 0.5;
    if (alone) {
      // Counts the empty columns between boxes: right 40 and left 43 leave 2, under the lowest
      // limit of 2.01.
      auto close = [&](int32_t a, int32_t b) { return work.Box(b).left - work.Box(a).right - 1 < limit; };
      while (R < last && (close(R, R + 1) || (R > first && close(R - 1, R + 1)))) ++R;
    }
  }
  if (R > minimum) {
    if (RecognizePieceRun(work, &out, first, R) == -5) return -5;
  } else {
    // No second reading is needed, since the loop above always ends by reading the shortest run.
    out = std::move(minimumRecord);
    R = minimum;
  }
  MarkUnreadable(out);
  return R;
}

}  // namespace ocr
