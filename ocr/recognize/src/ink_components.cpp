#include "ocr/recognize/ink_components.h"

#include <algorithm>
#include <cmath>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/recognize/overlap_rects.h"
#include "ocr/recognize/recognition_task.h"
#include "paper_contrast.h"

namespace ocr {
namespace {

// The contour trace starts west of the seed.
constexpr int32_t kWest = 6;
// A pixel examined again after its component was set aside; more returns
// would mean the trace cannot take the pixel in.
constexpr int32_t kMaxReexamine = 4;

const OColor kMaskTaken = OColor::Grey(255);

void InsertSpan(std::vector<StrokeSpan>& spans, const StrokeSpan& s) {
  auto at = std::upper_bound(spans.begin(), spans.end(), s,
                             [](const StrokeSpan& a, const StrokeSpan& b) { return a.left < b.left; });
  spans.insert(at, s);
}

bool Inside(const OImage& image, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

// A component as wide as the line is high that reaches below the base line
// of the letters seeded before it (the middle of their bottoms) may hold an
// underline, whether it lies clear of the descenders or they stand on it:
// the bar test decides. Words joined along their feet end on the base line
// and a rule at mid-height above it; neither is taken for an underline.
bool BelowTheLetters(const std::vector<OSimpleArea>& found, const ORect& r, const ImageView& view) {
  if (r.right - r.left + 1 < view.scale * view.lineHeight || found.size() < 2) return false;
  std::vector<int32_t> bottoms;
  bottoms.reserve(found.size() - 1);
  for (size_t i = 0; i + 1 < found.size(); ++i) bottoms.push_back(found[i].box.bottom);
  auto middle = bottoms.begin() + static_cast<std::ptrdiff_t>(bottoms.size() / 2);
  std::nth_element(bottoms.begin(), middle, bottoms.end());
  return r.bottom > *middle + std::max(2.0, 0.05 * view.scale * view.lineHeight);
}

// The first pixel of a row from `x` on dark enough to seed a component;
// `right` + 1 when there is none. Nearly every pixel of a line is paper: a
// grey row is read byte after byte and a one-bit row eight pixels at a time.
class SeedInk {
 public:
  SeedInk(const OImage& image, const OColor& background, double level) : contrast_(image, background) {
    for (int32_t v = 0; v < 256; ++v) dark_[v] = contrast_.OfLevel(static_cast<uint8_t>(v)) > level;
    level_ = level;
  }
  int32_t Next(int32_t x, int32_t y, int32_t right) const {
    const OImage& image = contrast_.Image();
    const uint8_t* row = image.Row(y);
    if (image.format == kFormatGrey) {
      while (x <= right && !dark_[row[x]]) ++x;
      return x;
    }
    if (image.format == kFormatBilevel) {
      // A set bit reads as white (255), a clear one as black (0).
      const uint32_t whiteDark = dark_[255] ? 0xFF : 0, blackDark = dark_[0] ? 0xFF : 0;
      while (x <= right) {
        const uint32_t bits = row[x / 8];
        const uint32_t dark = ((bits & whiteDark) | (~bits & blackDark)) & (0xFFu >> (x % 8));
        if (dark) return std::min(right + 1, (x & ~7) + __builtin_clz(dark) - 24);
        x = (x & ~7) + 8;
      }
      return right + 1;
    }
    while (x <= right && !(contrast_.At(x, y) > level_)) ++x;
    return x;
  }

 private:
  PaperContrast contrast_;
  double level_;
  bool dark_[256];
};

}  // namespace

int32_t CountSpanOverlap(const std::vector<StrokeSpan>& spans, const ORect& rect) {
  int32_t overlap = 0;
  for (const StrokeSpan& s : spans)
    overlap += std::max(0, std::min(s.right, rect.right) - std::max(s.left, rect.left) + 1);
  return overlap;
}

void MergeSpan(std::vector<StrokeSpan>& spans, const ORect& rect) {
  StrokeSpan joined{rect.left, rect.right, 0};
  std::vector<StrokeSpan> kept;
  kept.reserve(spans.size() + 1);
  for (const StrokeSpan& s : spans) {
    if (s.right < joined.left || s.left > joined.right) {
      kept.push_back(s);
      continue;
    }
    joined.left = std::min(joined.left, s.left);
    joined.right = std::max(joined.right, s.right);
    joined.flag = std::max(joined.flag, s.flag);
  }
  InsertSpan(kept, joined);
  spans.swap(kept);
}

int32_t ExtractInkComponents(const OArea* source, std::vector<StrokeSpan>* spans, ORecognitionTask* task,
                             ImageView& view, std::vector<OSimpleArea>& out, int32_t mode, const PageRegion* region,
                             double threshold) {
  if (!view.image) return 0;
  ORect rect = source ? source->GetRect() : view.rectangle;
  ORect::Intersect(rect, ORect{0, 0, view.image->width - 1, view.image->height - 1});
  if (!ORect::IsValid(rect)) return 0;
  OImage mask;
  mask.Create(2, nullptr, rect.right - rect.left + 1, rect.bottom - rect.top + 1, OColor::Grey(0));
  const int32_t offsetX = static_cast<int32_t>(view.pageOffsetX);
  const int32_t offsetY = static_cast<int32_t>(view.pageOffsetY);
  if (region && view.scale == 1.0f) {
    FillRects(region->excludedRects, mask, kMaskTaken, -(rect.left + offsetX), -(rect.top + offsetY));
  }
  OPage* page = task ? task->page : nullptr;
  const OImage& image = *view.image;
  const double seedLevel = 0.5 * view.maxContrast;

  auto take = [&](const OSimpleArea& a) { a.Draw(mask, kMaskTaken, -rect.left, -rect.top); };
  auto touchesExcluded = [&](const ORect& r) {
    // Excluded rectangles are in page pixels.
    const double k = view.scale > 0 ? view.scale : 1.0;
    const ORect onPage{
        static_cast<int32_t>(r.top / k + view.pageOffsetY), static_cast<int32_t>(r.left / k + view.pageOffsetX),
        static_cast<int32_t>(r.right / k + view.pageOffsetX), static_cast<int32_t>(r.bottom / k + view.pageOffsetY)};
    for (const ORect& e : region->excludedRects) {
      ORect i = onPage;
      ORect::Intersect(i, e);
      if (ORect::IsValid(i)) return true;
    }
    return false;
  };
  // Examines one seed; true when the same pixel must be examined again.
  auto seed = [&](int32_t x, int32_t y) {
    if (source && !source->ContainsPixel({x, y})) return false;
    if (mask.GetPixel(x - rect.left, y - rect.top).ToGray() > 128) return false;
    if (!(GrayDistance(image.GetPixel(x, y), view.background) > seedLevel)) return false;
    out.emplace_back();
    OSimpleArea& a = out.back();
    if (ImageView::TraceToEdge(page, kWest, a, view, mode != 0, nullptr, &mask, -rect.left, -rect.top, true, x, y,
                               threshold) < 0) {
      out.pop_back();
      return false;
    }
    const ORect r = a.box;
    const int32_t w = r.right - r.left + 1;
    const int32_t h = r.bottom - r.top + 1;
    if (region && touchesExcluded(r)) {
      take(a);
      out.pop_back();
      return false;
    }
    if (!spans) {
      take(a);
      return false;
    }
    if ((spans->empty() || spans->back().right < r.left || BelowTheLetters(out, r, view)) &&
        RemoveUnderlineBar(view, a, spans) != 0) {
      // The bar is gone from the image: the glyphs grow again apart.
      InsertSpan(*spans, StrokeSpan{r.left, r.right, 255});
      out.pop_back();
      return true;
    }
    if (10 * w < h && w < view.scale * view.lineHeight * 10 / 33 &&
        r.top / view.scale + view.pageOffsetY < view.topLine + 0.75 * view.lineHeight &&
        CountSpanOverlap(*spans, r) > 0.1 * h) {
      InsertSpan(*spans, StrokeSpan{r.left, r.right, 255});
      take(a);
      out.pop_back();
      return true;
    }
    MergeSpan(*spans, r);
    take(a);
    return false;
  };

  // A pixel too light to seed is passed over before the seed's other tests:
  // they only read, so the order changes nothing.
  const SeedInk ink(image, view.background, seedLevel);
  for (int32_t y = rect.top; y <= rect.bottom; ++y) {
    int32_t repeats = 0;
    for (int32_t x = rect.left; x <= rect.right;) {
      const int32_t dark = ink.Next(x, y, rect.right);
      if (dark != x) {
        repeats = 0;
        x = dark;
        continue;
      }
      if (seed(x, y) && ++repeats <= kMaxReexamine) continue;
      repeats = 0;
      ++x;
    }
  }
  return 0;
}

int32_t RemoveUnderlineBar(ImageView& view, const OSimpleArea& component, const std::vector<StrokeSpan>* spans) {
  if (!view.image) return 0;
  OImage& image = *view.image;
  const ORect& box = component.box;
  const int32_t top = std::max(0, static_cast<int32_t>((view.topLine - view.pageOffsetY) * view.scale));
  const int32_t left = box.left;
  const int32_t right = box.right;
  const int32_t bottom = box.bottom;
  const int32_t g = bottom - top + 1;
  const int32_t w = right - left + 1;
  if (!(2 * g / 3 - 1 > 4 && w / 2 >= g && w >= view.lineHeight && g >= view.lineHeight / 4)) return 0;

  // Row profile of the lower third.
  const int32_t p0 = top + 2 * g / 3 - 1;
  const int32_t rows = bottom - p0 + 1;
  if (rows <= 0) return 0;
  std::vector<double> total(static_cast<size_t>(rows), 0.0), leftInk(total), rightInk(total), runLength(total);
  std::vector<int32_t> runs(static_cast<size_t>(rows), 0);
  const int32_t hw = (right - left + 2) / 2;
  const double runLevel = 0.5 * view.maxContrast;
  auto inkAt = [&](int32_t x, int32_t y) {
    return Inside(image, x, y) ? GrayDistance(image.GetPixel(x, y), view.background) : 0;
  };
  int32_t m = 0;
  for (int32_t k = 0; k < rows; ++k) {
    const int32_t y = p0 + k;
    bool inRun = false;
    for (int32_t x = left; x <= right; ++x) {
      const int32_t v = inkAt(x, y);
      total[static_cast<size_t>(k)] += v;
      if (x - left < hw) leftInk[static_cast<size_t>(k)] += v;
      if (right - x < hw) rightInk[static_cast<size_t>(k)] += v;
      const bool ink = v >= runLevel;
      if (ink && !inRun) ++runs[static_cast<size_t>(k)];
      if (ink) runLength[static_cast<size_t>(k)] += 1;
      inRun = ink;
      m = std::max(m, v);
    }
  }
  if (m < 0.85 * view.maxContrast || m <= 0) return 0;
  std::vector<double> t(static_cast<size_t>(rows));
  for (int32_t k = 0; k < rows; ++k) t[static_cast<size_t>(k)] = total[static_cast<size_t>(k)] / (double{1} * m * w);
  auto T = [&](int32_t y) { return t[static_cast<size_t>(y - p0)]; };

  // The bar: the first block of rows that are nearly solid ink in one run.
  int32_t b0 = -1;
  int32_t b1 = -1;
  for (int32_t k = 0; k < rows; ++k) {
    const bool barRow = t[static_cast<size_t>(k)] > 0.7 && runs[static_cast<size_t>(k)] <= w / 40 + 1 &&
                        runLength[static_cast<size_t>(k)] > 0.95 * w;
    if (barRow && b0 < 0) b0 = p0 + k;
    if (barRow) b1 = p0 + k;
    if (!barRow && b0 >= 0) break;
  }
  if (b0 < 0 || b0 == p0) return 0;
  if (b0 <= top + 4 && spans && CountSpanOverlap(*spans, box) < 4) return -1;

  // The band of rows the bar takes, with its faint edges.
  int32_t e0 = p0 - 1;
  for (int32_t y = b0; y >= p0; --y) {
    if (T(y) <= 0.1 || (T(y) < 0.4 && y - 1 >= p0 && T(y - 1) > T(y))) {
      e0 = y;
      break;
    }
  }
  int32_t e1 = bottom + 1;
  for (int32_t y = b1; y <= bottom; ++y) {
    if (T(y) <= 0.1 || (T(y) < 0.4 && y + 1 <= bottom && T(y + 1) > T(y))) {
      e1 = y;
      break;
    }
  }
  double a = 0;
  for (int32_t y = e0 + 1; y < e1; ++y) a += T(y);
  const int32_t thick1 = static_cast<int32_t>(a * 0.75 + 0.5);
  const int32_t thick2 = std::max(1, static_cast<int32_t>(a * 0.6 + 0.5));
  double sa = 0;
  for (int32_t y = e0 + 1; y < b0; ++y) sa += T(y);
  double sb = 0;
  for (int32_t y = b1 + 1; y < e1; ++y) sb += T(y);
  const int32_t mid = (e0 + e1) / 2;
  double leftSum = 0;
  double rightSum = 0;
  for (int32_t y = std::max(mid, p0); y <= std::min(e1 - 1, bottom); ++y) {
    leftSum += leftInk[static_cast<size_t>(y - p0)];
    rightSum += rightInk[static_cast<size_t>(y - p0)];
  }
  const bool leansLeft = mid < e1 && leftSum > rightSum;
  if (e0 >= p0 && T(e0) > 0.1) {
    a -= (b0 - e0) * T(e0) * 0.5;
    sa -= (b0 - e0) * T(e0) * 0.5;
  }
  // Partly inked rows make the band taller than its summed thickness; the
  // excess over the width is the slope in rows per column.
  double slope = 0;
  if (right > left && (e1 - e0) - 1 > a) {
    const double c = (e0 < p0 || T(e0) < 0.2) ? 1.0 : 1.0 - T(e0) / 2;
    slope = ((e1 - e0) - c - a) / (right - left);
  }
  if (leansLeft) slope = -slope;
  const int32_t bt = static_cast<int32_t>(b0 - sa - 0.5);
  const int32_t bb = static_cast<int32_t>(b1 + sb + 1.5);
  const int32_t cx = static_cast<int32_t>((left + right) * 0.5);
  auto shift = [&](int32_t x) { return static_cast<int32_t>((x - cx) * slope); };
  auto clampRow = [&](int32_t y) { return std::min(std::max(y, 0), image.height - 1); };

  // Ink from here on: at least half of the strongest pixel.
  const double half = m / 2.0;
  const int32_t upperTop = bt - thick1 + 1;
  auto upperInk = [&](int32_t x, int32_t level) {
    const int32_t y = upperTop + level;
    if (y < 0 || y > bottom) return false;
    return inkAt(x, clampRow(y + shift(x))) >= half;
  };
  auto lowerInk = [&](int32_t x, int32_t level) {
    const int32_t y = bb + level;
    if (y > bottom || x < left || x > right) return false;
    return inkAt(x, clampRow(y + shift(x))) >= half;
  };

  // Stroke marks in the upper window: a down-right and a down-left mark per
  // column, carried from level to level while a run at least thick2 wide
  // keeps coming down.
  const int32_t n = w;
  std::vector<uint8_t> dr(static_cast<size_t>(n), 0), dl(static_cast<size_t>(n), 0);
  if (thick1 >= 1) {
    for (int32_t i = 0; i < n; ++i) dr[static_cast<size_t>(i)] = dl[static_cast<size_t>(i)] = upperInk(left + i, 0);
    for (int32_t level = 1; level < thick1; ++level) {
      // Run widths of the level above, seen from each end.
      std::vector<int32_t> runDr(static_cast<size_t>(n), 0), runDl(static_cast<size_t>(n), 0);
      for (int32_t i = 0; i < n;) {
        int32_t j = i;
        while (j < n && dr[static_cast<size_t>(j)]) ++j;
        for (int32_t k = i; k < j; ++k) runDr[static_cast<size_t>(k)] = j - i;
        i = j == i ? i + 1 : j;
      }
      for (int32_t i = 0; i < n;) {
        int32_t j = i;
        while (j < n && dl[static_cast<size_t>(j)]) ++j;
        for (int32_t k = i; k < j; ++k) runDl[static_cast<size_t>(k)] = j - i;
        i = j == i ? i + 1 : j;
      }
      std::vector<uint8_t> ndr(static_cast<size_t>(n), 0), ndl(static_cast<size_t>(n), 0);
      for (int32_t i = 0; i < n; ++i) {
        const bool ink = upperInk(left + i, level);
        if (!ink) continue;
        const size_t k = static_cast<size_t>(i);
        const bool here = dr[k] != 0;
        const bool fromLeft = i > 0 && dr[k - 1];
        const int32_t widthR = here ? runDr[k] : (fromLeft ? runDr[k - 1] : 0);
        ndr[k] = (here || fromLeft) && widthR >= thick2;
        const bool hereL = dl[k] != 0;
        const bool fromRight = i + 1 < n && dl[k + 1];
        const int32_t widthL = hereL ? runDl[k] : (fromRight ? runDl[k + 1] : 0);
        ndl[k] = (hereL || fromRight) && widthL >= thick2;
      }
      dr.swap(ndr);
      dl.swap(ndl);
    }
  } else {
    std::fill(dr.begin(), dr.end(), 0);
    std::fill(dl.begin(), dl.end(), 0);
  }
  auto markR = [&](int32_t x) { return x >= left && x <= right && dr[static_cast<size_t>(x - left)] != 0; };
  auto markL = [&](int32_t x) { return x >= left && x <= right && dl[static_cast<size_t>(x - left)] != 0; };
  auto crossing = [&](int32_t x, const auto& mark) {
    int32_t count = 0;
    for (int32_t c = x; mark(c); --c) ++count;
    for (int32_t c = x + 1; mark(c); ++c) ++count;
    return count >= thick2;
  };

  const int32_t rb = std::min(bb + thick1, bottom);
  const int32_t q = bb + std::max(0, static_cast<int32_t>(a * 0.5 - 0.5));
  const bool windowAboveImage = upperTop < 0;
  for (int32_t x = left; x <= right; ++x) {
    if (crossing(x, markR) || crossing(x, markL)) continue;  // a stroke comes down onto the bar here
    const int32_t sh = shift(x);
    for (int32_t level = 0; level < thick1; ++level) {
      const int32_t y = clampRow(upperTop + level + sh);
      if (upperTop + level >= 0 && Inside(image, x, y)) image.SetPixel(y, x, view.background);
    }
    for (int32_t y = bt; y <= rb; ++y) {
      // A stroke leaving the bar down to the right (or left) keeps its pixels.
      const int32_t j = x + (rb - y);
      bool downRight = !(j > right || windowAboveImage);
      if (downRight && rb <= q) {
        for (int32_t b = 0; rb + b <= q && j + b <= right; ++b) {
          if (!lowerInk(j + b, b)) {
            downRight = false;
            break;
          }
        }
      }
      const int32_t k = x - (y - bt);
      const int32_t midR = std::max((x + k) / 2, left);
      int32_t hits = 0;
      bool keep = false;
      for (int32_t c = std::min(x + thick2 - 2, right); c >= std::max(k - thick2 + 1, left) && !keep; --c) {
        const bool hit = (downRight && (markR(c) || markL(c))) || (markR(c) && c >= midR);
        hits = hit ? hits + 1 : 0;
        keep = hits >= thick2;
      }
      if (keep) continue;
      const int32_t j2 = x - (rb - y);
      bool downLeft = !(j2 < left || windowAboveImage);
      if (downLeft && rb <= q) {
        for (int32_t b = 0; rb + b <= q && j2 - b >= left; ++b) {
          if (!lowerInk(j2 - b, b)) {
            downLeft = false;
            break;
          }
        }
      }
      const int32_t k2 = x + (y - bt);
      const int32_t midL = std::min((x + k2 + 1) / 2, right);
      hits = 0;
      for (int32_t c = std::max(x - thick2 + 2, left); c <= std::min(k2 + thick2 - 1, right) && !keep; ++c) {
        const bool hit = (downLeft && (markR(c) || markL(c))) || (markL(c) && c <= midL);
        hits = hit ? hits + 1 : 0;
        keep = hits >= thick2;
      }
      if (keep) continue;
      const int32_t py = clampRow(y + sh);
      if (Inside(image, x, py)) image.SetPixel(py, x, view.background);
    }
  }
  return -1;
}

}  // namespace ocr
