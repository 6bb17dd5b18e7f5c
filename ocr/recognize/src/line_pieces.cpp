/*
 * Breaks the ink of one text band into an ordered row of pieces, keeping for each piece the
 * component it came from and between neighbours a gap. CollectLinePieces drives this: it extracts
 * pieces, gives up on a band that is too busy, then has the pieces ordered and, on an enlarged
 * band, the specks merged. Ordering has to come first, because the speck merge relies on the gaps
 * it computes. A memo of gaps, keyed by piece number at extraction, links extraction and ordering.
 * The other functions work on whole components: they spot lone rules and frames, erase a frame, or
 * join accents to letters.
 */
#include "ocr/recognize/line_pieces.h"

#include <algorithm>
#include <numeric>

#include "ocr/model/image_view.h"
#include "ocr/recognize/area_distance.h"
#include "ocr/recognize/ink_components.h"
#include "rect_measures.h"

namespace ocr {
namespace {

using recognize_internal::Height;
using recognize_internal::Width;

// Band proportions below this many pieces never make a band too busy.
constexpr int32_t kBusyPieceCount = 31;

// A piece of one or two pixels: on an enlarged band the fringe of a stroke
// that the enlargement set apart, or noise.
bool IsSpeck(const ORect& r) { return std::min(Width(r), Height(r)) < 2 && std::max(Width(r), Height(r)) < 3; }

}  // namespace

bool PieceOrderByCentre(const OSimpleArea& a, const OSimpleArea& b) {
  return a.box.left + a.box.right < b.box.left + b.box.right;
}

// Returns the index of the single component more than 20 times as wide as high, or -1. Anything
// beside it must be tiny: with a rule 100 wide and 4 high, no other component may exceed 6 in
// width or height.
int32_t FindRuleOnlyComponent(const std::vector<OSimpleArea>& components) {
  if (components.size() >= 5) return -1;
  int32_t flat = -1;
  for (size_t i = 0; i < components.size(); ++i) {
    const ORect& r = components[i].box;
    if (Height(r) * 20 >= Width(r)) continue;
    if (flat >= 0) return -1;  // a second rule: not a lone one
    flat = static_cast<int32_t>(i);
  }
  if (flat < 0) return -1;
  // Despite its name, this is the thickness of the rule, the yardstick for the leftovers below.
  const double w = Height(components[static_cast<size_t>(flat)].box);
  for (size_t i = 0; i < components.size(); ++i) {
    if (static_cast<int32_t>(i) == flat) continue;
    const ORect& r = components[i].box;
    if (Height(r) > 1.5 * w || Width(r) > 1.5 * w) return -1;
  }
  return flat;
}

// Needs a component whose box equals the band exactly, plus at least one more for content; ten or
// more components are refused.
bool IsFramedBand(const std::vector<OSimpleArea>& components, const ORect& band) {
  if (components.size() < 2 || components.size() > 9) return false;
  return std::any_of(components.begin(), components.end(), [&](const OSimpleArea& c) {
    return c.box.top == band.top && c.box.left == band.left && c.box.right == band.right && c.box.bottom == band.bottom;
  });
}

namespace {

// Dark means further from the background than half the strongest contrast of the view, so the test
// adapts to faint print.
bool Dark(const ImageView& v, int32_t x, int32_t y) {
  return GrayDistance(v.image->GetPixel(x, y), v.background) > 0.5 * v.maxContrast;
}

// The share of dark pixels along a side running from `from` in steps of
// `step` for `n` pixels.
double DarkAlong(const ImageView& v, OPoint from, OPoint step, int32_t n) {
  int32_t dark = 0;
  for (int32_t i = 0; i < n; ++i)
    if (Dark(v, from.x + i * step.x, from.y + i * step.y)) ++dark;
  // An empty side counts as not dark, which also avoids dividing by zero.
  return n > 0 ? static_cast<double>(dark) / n : 0.0;
}

}  // namespace

// Tests the pixels, not just the boxes: some component must span the whole view, all four sides
// must be dark, and the middle row mostly light. The cheap box test runs before any pixel is read.
bool HasLineFrame(const std::vector<OSimpleArea>& components, const ImageView& view) {
  const ORect& r = view.rectangle;
  const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
  if (!view.image || w < 8 || h < 8 || !(view.maxContrast > 0)) return false;
  const bool asLarge = std::any_of(components.begin(), components.end(), [&](const OSimpleArea& c) {
    return c.box.top == r.top && c.box.left == r.left && c.box.right == r.right && c.box.bottom == r.bottom;
  });
  if (!asLarge) return false;
  // A side may lie a pixel in from the box where the scan tilts the frame.
  auto side = [&](OPoint from, OPoint step, OPoint inward, int32_t n) {
    // Nine tenths suffices, so small breaks are tolerated: a side of 40 pixels passes with 36 dark
    // ones, either on the edge itself or one pixel inward.
    return std::max(DarkAlong(view, from, step, n),
                    DarkAlong(view, OPoint{from.x + inward.x, from.y + inward.y}, step, n)) >= 0.9;
  };
  if (!(side({r.left, r.top}, {1, 0}, {0, 1}, w) && side({r.left, r.bottom}, {1, 0}, {0, -1}, w) &&
        side({r.left, r.top}, {0, 1}, {1, 0}, h) && side({r.right, r.top}, {0, 1}, {-1, 0}, h)))
    return false;
  // Hollow: the middle row is light for most of its length (a filled box is
  // a shaded bar, not a frame).
  return DarkAlong(view, OPoint{r.left, (r.top + r.bottom) / 2}, {1, 0}, w) < 0.5;
}

// Paints a border of uniform width in the background colour. The image must be set, as it is not
// checked here. The width is measured before any pixel changes.
void EraseLineFrame(ImageView& view) {
  const ORect& r = view.rectangle;
  int32_t t = 0;
  while (r.left + t <= r.right && Dark(view, r.left + t, (r.top + r.bottom) / 2)) ++t;
  // One pixel more than measured takes the soft rim too, and the minimum of 2 covers a side lying
  // a pixel in. The cap of a quarter of the shorter side protects the content and keeps the jump
  // in the loop below from going backwards. A stroke of 3 in a box spanning 199 by 39 gives min(4,
  // 9) = 4.
  t = std::min(std::max(t, 1) + 1, std::min(r.right - r.left, r.bottom - r.top) / 4);
  for (int32_t y = r.top; y <= r.bottom; ++y)
    for (int32_t x = r.left; x <= r.right; ++x) {
      if (x - r.left < t || r.right - x < t || y - r.top < t || r.bottom - y < t)
        view.image->SetPixel(y, x, view.background);
      else
        x = r.right - t;  // the inside stays as it is
    }
}

// Sorts by centre, so a mark and its letter tend to be neighbours, then folds marks into letters
// in place. The merged area takes the left slot of the pair.
void MergeDotsAndAccents(std::vector<OSimpleArea>& components) {
  std::stable_sort(components.begin(), components.end(), PieceOrderByCentre);
  auto size = [](const ORect& r) { return std::max(Width(r), Height(r)); };
  for (size_t j = 1; j < components.size();) {
    const ORect& p = components[j - 1].box;
    const ORect& c = components[j].box;
    // The margins scale with the mark itself: a mark of size 4 must lie more than 5 pixels inside
    // the letter on both sides, so only a clearly wider letter takes it.
    const int32_t a = static_cast<int32_t>(1.4 * size(p));
    const int32_t cm = static_cast<int32_t>(1.4 * size(c));
    bool merge = false;
    if (p.left > c.left + a && p.right < c.right - a && p.bottom < 0.5 * (c.top + c.bottom)) {
      merge = true;  // a mark over the letter that follows
    } else if (c.left > p.left + cm && c.right < p.right - cm && c.bottom < 0.5 * (p.top + p.bottom)) {
      // A mark over the letter before, unless that letter is crowded.
      if (j != 1 && components[j - 2].box.right >= p.left) {
        merge = false;
      } else {
        // The piece after the mark must begin right of the letter, or the mark might belong to
        // that one; at the end of the line there is no such rival.
        merge = j + 1 == components.size() || p.right < components[j + 1].box.left;
      }
    }
    if (!merge) {
      ++j;
      continue;
    }
    MergeAreaInto(components[j], components[j - 1]);
    components.erase(components.begin() + static_cast<std::ptrdiff_t>(j));
    // Steps back so that the grown piece is compared again with its left neighbour.
    if (j > 1) --j;
  }
}

// The key ignores the order of the pair: (5, 2) and (2, 5) both put 2 in the upper half and 5 in
// the lower.
uint64_t PieceGapMemo::Key(int32_t a, int32_t b) {
  const uint32_t lo = static_cast<uint32_t>(std::min(a, b));
  const uint32_t hi = static_cast<uint32_t>(std::max(a, b));
  return (uint64_t{lo} << 32) | hi;
}

// On a miss the output is left untouched, so callers must test the result before using the gap.
bool PieceGapMemo::Find(int32_t a, int32_t b, double& gap) const {
  const auto it = gaps_.find(Key(a, b));
  if (it == gaps_.end()) return false;
  gap = it->second;
  return true;
}

// Returns 0 on success and -10 for a band too busy to be text; in that case the pieces stay in the
// output unordered and without computed gaps.
int32_t CollectLinePieces(ORecognitionTask* task, ImageView& working, const LineMeasure& line, const ORect& band,
                          const std::vector<OSimpleArea>& components, LinePieces& out) {
  out = LinePieces();
  PieceGapMemo memo;
  const double limit = line.Limit();
  // Halfway between the relative threshold and one half: threshold 60 at contrast 200 gives (0.3 +
  // 0.5) / 2 = 0.4. Without contrast it falls back to 0.5.
  const double ratio = working.maxContrast > 0 ? (working.threshold / working.maxContrast + 0.5) * 0.5 : 0.5;
  for (size_t i = 0; i < components.size(); ++i) {
    // Works on a copy because the caller's components are const and must keep their unscaled
    // coordinates.
    OSimpleArea copy = components[i];
    if (line.scale == 2.0f) ScaleAreaBy2(copy);
    std::vector<OSimpleArea> blobs;
    ExtractInkComponents(&copy, nullptr, task, working, blobs, 0, nullptr, ratio);
    std::stable_sort(blobs.begin(), blobs.end(), PieceOrderByCentre);
    for (OSimpleArea& blob : blobs) {
      out.pieces.push_back(std::move(blob));
      out.owners.push_back(static_cast<int32_t>(i));
      const int32_t j = static_cast<int32_t>(out.pieces.size()) - 1;
      // The memo uses positions in the output list as piece numbers, so the list must not be
      // rearranged until ordering has finished with the memo.
      if (j >= 1) memo.Store(j - 1, j, AreaGap(out.pieces[static_cast<size_t>(j - 1)], out.pieces.back(), limit));
    }
  }
  // A band as busy as a picture is no text line. The specks of an enlarged
  // band do not count: a grey band of noisy text yields hundreds of them,
  // which the speck merge below takes care of, and the line was lost.
  int32_t e = static_cast<int32_t>(out.pieces.size());
  if (line.scale == 2.0f)
    e -= static_cast<int32_t>(
        std::count_if(out.pieces.begin(), out.pieces.end(), [](const OSimpleArea& p) { return IsSpeck(p.box); }));
  // The more pieces, the longer the band has to be: 60 pieces need a width of at least 3 times the
  // height, so a band of 300 by 120 is rejected.
  if (e >= kBusyPieceCount && Height(band) > 0 &&
      static_cast<double>(Width(band)) / Height(band) < static_cast<double>(e) / 20.0) {
    return -10;
  }
  OrderLinePieces(out, line, memo);
  if (line.scale == 2.0f) MergeSpecks(out, line);
  return 0;
}

// Shuffles an index list rather than the pieces, which keeps the memo's keys valid, then computes
// the gaps and moves the pieces once at the end.
void OrderLinePieces(LinePieces& line, const LineMeasure& measure, PieceGapMemo& memo) {
  const int32_t e = static_cast<int32_t>(line.pieces.size());
  const double limit = measure.Limit();
  const double far = measure.Far();
  auto piece = [&](int32_t n) -> const OSimpleArea& { return line.pieces[static_cast<size_t>(n)]; };
  auto stored = [&](int32_t a, int32_t b) {
    double g;
    if (!memo.Find(a, b, g)) {
      g = AreaGap(piece(a), piece(b), limit);
      memo.Store(a, b, g);
    }
    return g;
  };
  // A gap measured here is not stored, since memo entries are measured with the line's limit and
  // the two kinds would mix.
  auto unlimited = [&](int32_t a, int32_t b) {
    double g;
    return memo.Find(a, b, g) ? g : AreaGap(piece(a), piece(b), 0.0);
  };
  // Replaces the no-distance value by a far distance that can be weighed against pixel positions.
  auto bounded = [&](double g) { return g >= kNoDistance ? far : g; };

  std::vector<int32_t> order(static_cast<size_t>(e));
  std::iota(order.begin(), order.end(), 0);
  // Each pass starts one place further right, so the passes must end even if swaps would otherwise
  // repeat. The piece in front never moves.
  for (int32_t p = 0;; ++p) {
    bool changed = false;
    for (int32_t f = p; f <= e - 3; ++f) {
      const int32_t a = order[static_cast<size_t>(f)];
      const int32_t b = order[static_cast<size_t>(f + 1)];
      const int32_t c = order[static_cast<size_t>(f + 2)];
      const double d01 = bounded(stored(a, b));
      const double d12 = bounded(stored(b, c));
      const ORect& rb = piece(b).box;
      const ORect& rc = piece(c).box;
      // Weighs closeness double against the right edge. With gaps 10 and 1 and right edges 50 and
      // 45, 70 exceeds 47, so the last two of the three become candidates for a swap.
      if (2 * d01 + rb.right <= 2 * d12 + rc.right) continue;
      // A piece wholly right of the one before it stays behind it: a wide
      // word gap before a close pair ("clock") is no reason to read the
      // pair backwards.
      if (rc.left > rb.right) continue;
      if (f < e - 3 && piece(a).box.right <= rc.right) {
        const int32_t d = order[static_cast<size_t>(f + 3)];
        const double dA = bounded(unlimited(b, d));
        const double dB = bounded(unlimited(c, d));
        // Looks one piece ahead: the order stays if the third piece leads on to the fourth better
        // than the second does. Gaps 6 and 2 before, 9 and 1 to the fourth, give 4 < 8, so no
        // swap, provided the boxes also fit.
        if (d01 - d12 < dA - dB && (rb.left < rc.left || rc.right < rb.right || rc.top < rb.bottom)) continue;
      }
      std::swap(order[static_cast<size_t>(f + 1)], order[static_cast<size_t>(f + 2)]);
      changed = true;
    }
    if (!changed) break;
  }

  auto gapAt = [&](int32_t x, int32_t y) {
    const int32_t a = order[static_cast<size_t>(x)];
    const int32_t b = order[static_cast<size_t>(y)];
    double g;
    return memo.Find(a, b, g) ? g : AreaGap(piece(a), piece(b), limit);
  };
  line.gaps.assign(e > 1 ? static_cast<size_t>(e - 1) : 0, kNoDistance);
  // The gap between two neighbours is the smallest over nearby pairs that straddle the same
  // boundary, so a small piece in between does not fake a wide gap: 7 directly but 3 from the
  // piece before gives 3.
  for (int32_t h = 0; h + 1 < e; ++h) {
    double g = gapAt(h, h + 1);
    if (h >= 1) g = std::min(g, gapAt(h - 1, h + 1));
    if (h <= e - 3) g = std::min(g, gapAt(h, h + 2));
    if (h >= 2) g = std::min(g, gapAt(h - 2, h + 1));
    line.gaps[static_cast<size_t>(h)] = g;
  }
  std::vector<OSimpleArea> pieces;
  std::vector<int32_t> owners;
  pieces.reserve(line.pieces.size());
  owners.reserve(line.owners.size());
  // The order holds each index once, so no piece is moved from twice. Afterwards the memo's
  // numbers no longer match the positions.
  for (int32_t n : order) {
    pieces.push_back(std::move(line.pieces[static_cast<size_t>(n)]));
    owners.push_back(line.owners[static_cast<size_t>(n)]);
  }
  line.pieces.swap(pieces);
  line.owners.swap(owners);
}

// Folds a speck into a tall piece of the same component when it is clearly nearer to that side.
// Pieces, owners and gaps shrink together, keeping one gap fewer than pieces.
void MergeSpecks(LinePieces& line, const LineMeasure& measure) {
  const double limit = measure.Limit();
  // At scale 2 and height 30 this is about 18.2, so a piece must be 19 high to take in a speck.
  const double tall = measure.scale * measure.height * 0.30303030303030304;
  const double edge = measure.scale * measure.Unit();
  auto& pieces = line.pieces;
  auto& gaps = line.gaps;
  auto isSpeck = [&](size_t j) { return IsSpeck(pieces[j].box); };
  auto isTall = [&](size_t j) { return Height(pieces[j].box) >= tall; };
  auto gap = [&](size_t a, size_t b) { return AreaGap(pieces[a], pieces[b], limit); };

  for (size_t j = 0; j < pieces.size();) {
    const size_t n = pieces.size();
    if (!isSpeck(j) || gaps.size() + 1 != n) {
      ++j;
      continue;
    }
    const bool last = j + 1 == n;
    // Looks at most two places away, so one other small piece may lie between; -1 means no partner
    // on that side.
    auto partner = [&](bool leftSide) -> long {
      for (size_t step = 1; step <= 2; ++step) {
        if (leftSide ? j < step : j + step >= n) return -1;
        const size_t k = leftSide ? j - step : j + step;
        if (line.owners[k] == line.owners[j] && isTall(k)) return static_cast<long>(k);
      }
      return -1;
    };
    const long lp = partner(true);
    const long rp = partner(false);
    double dL = 0;
    double dR = 0;
    bool leftOk = false;
    bool rightOk = false;
    if (lp >= 0) {
      dL = lp == static_cast<long>(j) - 1 ? gaps[j - 1] : gap(j, static_cast<size_t>(lp));
      // The opposite gap must be at least twice as large: a distance of 1.5 needs 3 on the other
      // side. At the end of the line a fixed edge distance stands in for the absent gap.
      const double other = !last ? gaps[j] : edge;
      leftOk = dL < 2.5 && other >= 2 * dL;
    }
    if (rp >= 0) {
      dR = rp == static_cast<long>(j) + 1 ? gaps[j] : gap(j, static_cast<size_t>(rp));
      const double other = j >= 1 ? gaps[j - 1] : edge;
      rightOk = dR < 2.5 && other >= 2 * dR;
    }
    long into = -1;
    // If both sides qualify, the nearer wins; at equal distances the speck stays a piece of its
    // own.
    if ((leftOk && !rightOk) || (leftOk && rightOk && dR > dL)) into = lp;
    if ((rightOk && !leftOk) || (leftOk && rightOk && dL > dR)) into = rp;
    if (into < 0) {
      ++j;
      continue;
    }
    // Merging comes before the gap updates, so that gaps measured afterwards include the speck's
    // pixels.
    MergeAreaInto(pieces[j], pieces[static_cast<size_t>(into)]);
    const long jl = static_cast<long>(j);
    if (into == jl - 1) {
      if (!last) gaps[j - 1] = std::min(gaps[j], gap(j + 1, j - 1));
    } else if (into == jl - 2) {
      // The speck now belongs to the piece two to the left, so its distance to the piece between
      // them may shorten that gap.
      gaps[j - 2] = std::min(gaps[j - 2], gaps[j - 1]);
      if (!last) gaps[j - 1] = gap(j + 1, j - 1);
    } else if (into == jl + 1) {
      if (j >= 1) gaps[j - 1] = std::min(gaps[j - 1], gap(j + 1, j - 1));
    } else {
      gaps[j + 1] = std::min(gaps[j], gaps[j + 1]);
      if (j >= 1) gaps[j - 1] = gap(j + 1, j - 1);
    }
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
    line.owners.erase(line.owners.begin() + static_cast<std::ptrdiff_t>(j));
    // Drops the gap on the speck's right, or on its left for the last piece. The index stays, as
    // the next piece has moved into this place.
    gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(last ? j - 1 : j));
  }
}

}  // namespace ocr
