// The grouping of a line's pieces into glyph boxes, left to right: a group
// ends at a clear gap, a run that reads well as one glyph is emitted at
// once, and runs that do not are cut where their readings fit best.
#include <algorithm>

#include "ocr/model/image.h"
#include "ocr/recognize/area_distance.h"
#include "ocr/recognize/char_assignment.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/hyphen_bar.h"
#include "ocr/recognize/line_records.h"
#include "ocr/recognize/line_segmentation.h"
#include "ocr/recognize/line_work.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"
#include "ocr/recognize/piece_run.h"
#include "ocr/recognize/run_end.h"
#include "rect_measures.h"

namespace ocr {
namespace {

using recognize_internal::Height;
using recognize_internal::Width;
void Grow(ORect& box, const ORect& r) {
  if (ORect::IsValid(box))
    ORect::Union(box, r);
  else
    box = r;
}

// The limit on the shape fit of a run read as one glyph: looser for small
// glyphs after an unread stretch of the line.
double RunShapeLimit(int32_t height, bool afterGap) {
  if (height <= 27 && afterGap)
    return kDistanceGood + (kDistanceFair - kDistanceGood) * std::min(2.0 * (27 - height) / 27, 1.0);
  return kDistanceGood;
}

// Piece k is a hyphen of its own: of a hyphen's shape (the base line at
// view row `baseline`, glyphs of `size` page pixels), and neither part of
// its neighbours' ink nor over or under them.
bool LoneHyphen(const LineWork& work, int32_t k, double baseline, double size) {
  const LinePieces& line = work.line;
  const size_t i = static_cast<size_t>(k);
  for (int32_t j : {k - 1, k + 1}) {
    if (j < 0 || j >= work.Count()) continue;
    if (line.owners[static_cast<size_t>(j)] == line.owners[i]) return false;
    const ORect &a = work.Box(j), &p = work.Box(k);
    if (std::min(a.right, p.right) >= std::max(a.left, p.left)) return false;
  }
  return HasHyphenShape(line.pieces[i], work.scale, size, baseline);
}

bool ReadsAsHyphen(const CharRecord& reading) {
  if (reading.hypotheses.empty() || reading.hypotheses[0].glyphMatches.size() != 1) return false;
  const GlyphModel* model = reading.hypotheses[0].glyphMatches[0].model;
  return model && CodeOf(model) == u'-';
}

}  // namespace

int32_t GroupAndRecognizePieces(LineWork& work, LineEdgeRecords& edges) {
  const int32_t count = work.Count();
  const LinePieces& line = work.line;
  const double H = work.height, s = work.scale, u = 0.14 * H;
  const ImageView& W = work.view;
  work.BuildRunCache();

  int32_t lastDone = -1, nextStart = 0, breakHint = -1, smallRun = 0;
  ORect running;
  auto owner = [&](int32_t j) { return line.owners[static_cast<size_t>(j)]; };
  auto gap = [&](int32_t j) { return j >= 0 && j < count - 1 ? line.gaps[static_cast<size_t>(j)] : kNoDistance; };
  auto resetRunning = [&] { running = ORect(); };

  for (int32_t k = 0; k < count; ++k) {
    // 1. Sizes.
    const int32_t slant = work.SlantFilter();
    const double b = work.context.MeanBaseline();
    const double Hs = work.context.sizeEstimate > 0 && work.context.sizeEstimate <= H ? work.context.sizeEstimate : H;
    const double small = kSmallShare * s * Hs, wide = 1.5 * s * Hs;
    auto isSmall = [&](const ORect& r) { return Height(r) < small && Width(r) < 1.4 * small; };
    auto tooWide = [&](const ORect& r) { return Width(r) > wide || (!isSmall(r) && 2 * Height(r) < Width(r)); };
    const ORect R = work.Box(k);
    Grow(running, R);
    const bool hasNext = k + 1 < count;

    // 2. Flags of piece k.
    const bool pieceSmall = isSmall(R);
    smallRun = pieceSmall ? smallRun + 1 : 0;
    const bool runningSmall = isSmall(running);
    bool shares = false;
    if (hasNext && owner(k) == owner(k + 1)) shares = true;
    if (!shares && lastDone + 1 < k && hasNext && owner(k + 1) == owner(k - 1)) shares = true;
    if (!shares && k + 2 < count && owner(k) == owner(k + 2)) shares = true;
    if (!shares && lastDone + 1 < k && k + 2 < count && owner(k + 2) == owner(k - 1)) shares = true;
    bool joinedNext = false;
    if (hasNext) {
      const ORect& N = work.Box(k + 1);
      if (s * u > gap(k) || N.left + N.right < R.left + R.right)
        joinedNext = true;
      else if (slant == 2)
        joinedNext = shares;
      else
        joinedNext = ORect::HorizontalOverlapRatio(N, R) > 0.5 || shares;
    }
    const bool nextSmall = hasNext && isSmall(work.Box(k + 1));
    const StrokeSpan* segment = nullptr;
    for (const StrokeSpan& g : work.segments) {
      const int32_t start = static_cast<int32_t>(g.left * s), end = static_cast<int32_t>(g.right * s + (s - 1));
      const int32_t o = std::min(running.right, end) - std::max(running.left, start) + 1;
      if (o > 0 &&
          std::max(static_cast<double>(o) / Width(running), static_cast<double>(o) / (end - start + 1)) >= 0.5) {
        segment = &g;
        break;
      }
    }
    const bool underlined = segment != nullptr;
    bool underlinedGap = false;
    if (k >= 1 && underlined) {
      const TextLine& last = work.region.lines.back();
      if (!(!last.characters.empty() && last.characters.back().flagA))
        underlinedGap = R.left - segment->left * s > s * Hs;
    }
    const uint8_t underlineFlag = underlined ? 255 : 0;

    // Emits a record ending at piece `end` through the append protocol and
    // moves the loop state past it.
    auto emit = [&](CharRecord& record, int32_t end, int32_t groupStart, bool hintNext) {
      int32_t at = end;
      work.Append(record, end == count - 1, at, groupStart);
      lastDone = at;
      nextStart = at + 1;
      breakHint = hintNext && nextSmall ? at : -2;
      resetRunning();
      return at;
    };

    // 3. Flat strokes and the ends of an underline.
    const bool flat = Height(R) * 10 < Width(R) && Height(R) < small;
    const bool edgeDue =
        (edges.leadingPending || (edges.trailingPending && k == count - 1)) && b >= 0 && work.context.sizeEstimate >= 0;

    // A hyphen standing alone, of a hyphen's shape and read as a dash, is
    // kept however loosely the dash models fit a bar this small: held to
    // the fit of a letter it was lost, or read together with the letter
    // after it.
    if (k == lastDone + 1 && !flat && !edgeDue && !underlinedGap && b >= 0 &&
        LoneHyphen(work, k, (b - W.pageOffsetY) * W.scale, Hs)) {
      CharRecord* reading = nullptr;
      if (work.ReadRun(k, k, reading) == -5 || work.Cancelled()) return -5;
      if (ReadsAsHyphen(*reading)) {
        CharRecord record = *reading;
        record.kind = kCharRecognised;
        record.chosen = 0;
        record.code = u'-';
        record.flagA = underlineFlag;
        k = emit(record, k, lastDone, true);
        continue;
      }
    }

    if ((k == lastDone + 1 && flat) || (k == lastDone + 1 && underlinedGap) || edgeDue) {
      ORect rect = R;
      if (edges.leadingPending) {
        rect = edges.leadingRect;
      } else if (edges.trailingPending) {
        rect = edges.trailingRect;
      } else if (underlinedGap) {
        int32_t left = static_cast<int32_t>(segment->left * s);
        if (k >= 1 && work.Box(k - 1).right + 1 >= left) left = work.Box(k - 1).right + 1;
        rect = ORect{R.top, left, R.left, R.bottom};
      }
      const bool edge = edges.leadingPending || edges.trailingPending;
      if (edge && b >= 0) {
        // The underline lies a tenth of the line height below the base line.
        rect.top = static_cast<int32_t>((b - W.pageOffsetY) * W.scale + W.scale * H * 0.1);
        rect.bottom = rect.top + 1;
      }
      ImageView place(W);
      place.rectangle = rect;
      CharRecord record;
      const double pageBottom = R.bottom / W.scale + W.pageOffsetY;
      // A dash that starts the line is held against the base line its
      // pieces show: the context has none yet, and the dash was lost.
      const double base = b > -kNoDistance ? b : work.PieceBaseline(Hs);
      if (k == lastDone + 1 && flat && base > -kNoDistance && pageBottom < base) {
        AssignCharFromCode(record, place, &work.context, u'-', 0.01);
      } else if (edges.trailingPending && !edges.leadingPending && k == count - 1) {
        AssignCharFromCode(record, place, &work.context, u'_', 0.01);
        record.flagA = 0;
      } else {
        MakeSpaceRecord(&work.context, record, work.Page(), place);
        record.flagA = 255;
      }
      if (edges.leadingPending) {
        edges.leading = std::move(record);
        edges.leadingPending = false;
        edges.leadingBuilt = true;
      } else if (edges.trailingPending) {
        edges.trailing = std::move(record);
        edges.trailingPending = false;
        edges.trailingBuilt = true;
      } else {
        const int32_t groupStart = lastDone + 1 < k ? k - 1 : lastDone;
        const int32_t at = emit(record, k, groupStart, true);
        if (!(underlinedGap && at == k)) {
          k = at;
          continue;
        }
        // The gap before the piece is written; the piece itself is still to be read.
        nextStart = k;
        lastDone = k - 1;
        Grow(running, R);
      }
    }

    // 4. Pieces stacked over each other stay together.
    if (hasNext) {
      const bool stacked =
          (slant == 1 && ORect::HorizontalOverlapRatio(work.Box(k + 1), R) >= 0.5) ||
          (slant == 2 && ORectD::SlantedOverlapRatio(line.pieces[static_cast<size_t>(k + 1)].slantedBox,
                                                     line.pieces[static_cast<size_t>(k)].slantedBox) >= 0.5);
      if (stacked) {
        if (!pieceSmall) breakHint = -2;
        continue;
      }
    }

    // 5. Where the current group ends.
    bool readRun = false, wideAlone = false;
    int32_t v = k;
    if (!runningSmall && (!nextSmall || !joinedNext)) {
      int32_t end = slant == 2 ? k : nextStart;
      if (breakHint >= -1) end = std::max(lastDone + 1, std::min(end, breakHint + 1));
      ORect B;
      double bestGap = -1.0;
      int32_t bestAt = -2;
      int32_t m = k;
      bool ranDown = false;
      for (;;) {
        const ORect& M = work.Box(m);
        bool joined;
        if (slant != 2 && ORect::IsValid(B) && ORect::HorizontalOverlapRatio(B, M) >= 0.5)
          joined = true;
        else if (m == k)
          joined = false;
        else
          joined = ORect::HorizontalOverlapRatio(work.Box(m + 1), M) >= 0.5;
        const bool smallBefore = !ORect::IsValid(B) || isSmall(B);
        Grow(B, M);
        if (!isSmall(M) && !smallBefore && m < k && !joined) {
          if (bestGap < gap(m)) {
            bestGap = gap(m);
            bestAt = m;
          }
          break;
        }
        const bool smallB = isSmall(B);
        if (tooWide(B)) {
          if (slant == 2) {
            if (!joined) break;
          } else if (m != lastDone + 1) {
            if (ORect::HorizontalOverlapRatio(work.Box(m - 1), M) < 0.5 && !joined) break;
          } else if (!joined) {
            break;
          }
        }
        if (m < k && !smallB && !joined && bestGap < gap(m)) {
          bestGap = gap(m);
          bestAt = m;
        }
        if (m - 1 > lastDone) {
          --m;
          continue;
        }
        m = lastDone;
        ranDown = true;
        break;
      }
      if (ranDown && m >= 0 && m < k && bestGap < gap(m)) {
        bestGap = gap(m);
        bestAt = m;
      }
      if (m < k) {
        v = std::max(bestAt, m) + 1;
        readRun = true;
      } else {
        breakHint = bestAt;
        if (slant != 2) end = std::max(end, nextStart);
        if (bestAt >= -1 && std::max(lastDone + 1, bestAt + 1) >= end) end = std::max(bestAt + 1, lastDone + 1);
        if (end < k) {
          v = end;
          readRun = true;
        } else if (bestAt >= 0) {
          v = bestAt + 1;
          readRun = true;
        } else {
          wideAlone = true;
        }
      }
    }

    // 6. A run that reads well as one glyph is emitted at once.
    if (readRun && v <= k) {
      while (k - v >= static_cast<int32_t>(work.runs[static_cast<size_t>(v)].size())) ++v;
      CharRecord* Z = nullptr;
      if (work.ReadRun(v, k, Z) == -5) return -5;
      const OSimpleArea area = work.RunArea(v, k);
      bool ok = Z->kind == kCharRecognised && !Z->hypotheses.empty() && !Z->hypotheses[0].glyphMatches.empty();
      if (ok) {
        const CharHypothesis& h = Z->hypotheses[0];
        ok = h.shapeFit < RunShapeLimit(Height(area.box), lastDone + 1 < v) &&
             h.penalizedFit < kDistanceStrict * 1.15 && h.penalizedFit < h.shapeFit * 1.3;
      }
      if (ok) {
        const GlyphModel* model = Z->hypotheses[0].glyphMatches[0].model;
        const char16_t c = model ? CodeOf(model) : 0;
        bool heldF = false;
        if (c == u'f' && !nextSmall && joinedNext && hasNext) {
          const ORect& N = work.Box(k + 1);
          heldF = N.bottom < R.bottom - Height(R) * 0.33 || R.right >= N.right;
        }
        ok = model && !model->isQuoteMark && !heldF && !IsExcludedRunEnd(c);
      }
      if (ok) {
        CharRecord run = *Z;
        if (lastDone + 1 <= v - 1) {
          CharRecord P;
          if (RecognizePieceRun(work, &P, lastDone + 1, v - 1) == -5 || work.Cancelled()) return -5;
          if (P.kind != kCharRecognised) {
            CharRecord Q;
            const int32_t e = ChooseRunEnd(work, Q, lastDone + 1, v - 1);
            if (e == -5) return -5;
            if (Q.kind == kCharUnrecognised) Q.kind = kCharUnresolved;
            Q.flagA = underlineFlag;
            k = emit(Q, e, lastDone, false);
            continue;
          }
          const int32_t expected = v - 1;
          const int32_t at = emit(P, expected, lastDone, false);
          if (at != expected) {
            k = at;
            continue;
          }
        }
        run.flagA = underlineFlag;
        const int32_t groupStart = lastDone + 1 < v ? v - 1 : lastDone;
        k = emit(run, k, groupStart, true);
        continue;
      }
    }

    // 7. A piece too wide for any glyph.
    if (wideAlone) {
      if (lastDone + 1 <= k - 1) {
        CharRecord P;
        if (RecognizePieceRun(work, &P, lastDone + 1, k - 1) == -5 || work.Cancelled()) return -5;
        P.flagA = underlineFlag;
        const int32_t expected = k - 1;
        const int32_t at = emit(P, expected, lastDone, false);
        if (at != expected) {
          k = at;
          continue;
        }
      }
      CharRecord wide;
      // A low piece (an underscore, a dash run) is still read: its readings
      // go with the unresolved record, for the second pass to weigh.
      if (Height(R) < small) {
        CharRecord* reading = nullptr;
        if (work.ReadRun(k, k, reading) == -5 || work.Cancelled()) return -5;
        wide = *reading;
      }
      ImageView whole(W);
      whole.rectangle = R;
      AssignUnknownChar(wide, whole, &work.context);
      wide.kind = kCharUnresolved;
      wide.flagA = underlineFlag;
      k = emit(wide, k, lastDone, true);
      continue;
    }

    // 8. The next piece may end the group.
    ORect B2 = running;
    if (hasNext) Grow(B2, work.Box(k + 1));
    if (!joinedNext || (!shares && tooWide(B2) && !nextSmall) || smallRun >= 16) {
      smallRun = 0;
      CharRecord Q;
      const int32_t e = ChooseRunEnd(work, Q, lastDone + 1, k);
      if (e == -5 || work.Cancelled()) return -5;
      if (Q.kind == kCharUnrecognised) Q.kind = kCharUnresolved;
      Q.flagA = underlineFlag;
      k = emit(Q, e, lastDone, true);
      continue;
    }
    if (hasNext && ORect::HorizontalOverlapRatio(work.Box(k + 1), R) < 0.5) nextStart = k + 1;
  }
  return 0;
}

}  // namespace ocr
