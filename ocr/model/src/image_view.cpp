#include "ocr/model/image_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "ocr/model/colour_greys.h"
#include "ocr/model/image.h"
#include "ocr/model/page.h"

#include "solid_fill_rings.h"

namespace ocr {
namespace {

bool Inside(const OImage& image, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

// The rectangle limited to the image's pixels.
ORect Clipped(const ORect& r, const OImage& image) {
  return ORect{std::max(r.top, 0), std::max(r.left, 0), std::min(r.right, image.width - 1),
               std::min(r.bottom, image.height - 1)};
}

int32_t PeakOf(int32_t format, const int64_t* h, uint8_t& peak, double& spread) {
  int64_t window = 0;
  for (int32_t i = 0; i < 30; ++i) window += h[i];
  int64_t best = window;
  int32_t a = 0;
  for (int32_t i = 1; i <= 226; ++i) {
    window += h[i + 29] - h[i - 1];
    if (window > best) {
      best = window;
      a = i;
    }
  }
  int32_t c = a;
  for (int32_t i = a + 1; i < a + 30; ++i)
    if (h[i] > h[c]) c = i;
  peak = static_cast<uint8_t>(format == kFormatColour ? c : 255 - c);
  int32_t e = 255;
  for (int32_t p = c + 2; p <= 254; ++p) {
    if (h[p - 1] - h[p] <= 1 && h[p] - h[p + 1] <= 1) {
      e = p;
      break;
    }
  }
  int32_t l = 0;
  if (c > 2) {
    for (int32_t q = c - 2; q >= 1; --q) {
      if (h[q + 1] - h[q] <= 1 && h[q] - h[q - 1] <= 1) {
        l = q;
        break;
      }
    }
  }
  spread = 1.5 * std::max(e - c, c - l);
  return 0;
}

// The darkest and the lightest level of a grey or one-bit image inside r
// (clipped, not empty).
void LevelRange(const OImage& image, const ORect& r, uint8_t& lo, uint8_t& hi) {
  lo = 255;
  hi = 0;
  if (image.format == kFormatGrey) {
    for (int32_t y = r.top; y <= r.bottom; ++y) {
      const uint8_t* row = image.Row(y);
      uint8_t a = lo, b = hi;
      for (int32_t x = r.left; x <= r.right; ++x) {
        a = std::min(a, row[x]);
        b = std::max(b, row[x]);
      }
      lo = a;
      hi = b;
      if (lo == 0 && hi == 255) return;
    }
    return;
  }
  bool set = false, clear = false;
  for (int32_t y = r.top; y <= r.bottom && !(set && clear); ++y) {
    const uint8_t* row = image.Row(y);
    for (int32_t x = r.left; x <= r.right; ++x) {
      if (row[x / 8] & (0x80 >> (x % 8))) {
        set = true;
      } else {
        clear = true;
      }
      if (set && clear) break;
    }
  }
  lo = clear ? 0 : 255;
  hi = set ? 255 : 0;
}

// The darkest and the lightest level of a 24- or 32-bit colour image inside
// r (clipped, not empty), read straight from its rows: weighted grey
// against a colour reference, the blue byte otherwise (as GrayDistance).
void ColourLevelRange(const OImage& image, const ORect& r, bool weighted, uint8_t& lo, uint8_t& hi) {
  const int32_t step = image.bitsPerPixel / 8;
  const int32_t n = r.right - r.left + 1;
  std::vector<uint8_t> greys(weighted ? static_cast<size_t>(n) : 0);
  uint8_t a = 255, b = 0;
  for (int32_t y = r.top; y <= r.bottom; ++y) {
    const uint8_t* p = image.Row(y) + static_cast<size_t>(step) * r.left;
    if (weighted) {
      WeightedGreys(p, n, step, greys.data());
      for (const uint8_t v : greys) {
        a = std::min(a, v);
        b = std::max(b, v);
      }
    } else {
      for (int32_t x = r.left; x <= r.right; ++x, p += step) {
        a = std::min(a, p[0]);
        b = std::max(b, p[0]);
      }
    }
    if (a == 0 && b == 255) break;
  }
  lo = a;
  hi = b;
}

// Counts the levels (255 - level) of a grey or one-bit image over the
// half-open ranges [x0, x1) x [y0, y1) into h.
void CountLevels(const OImage& image, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int64_t* h) {
  if (x1 <= x0) return;
  if (image.format == kFormatGrey) {
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* row = image.Row(y);
      for (int32_t x = x0; x < x1; ++x) ++h[255 - row[x]];
    }
    return;
  }
  // One bit a pixel: set bits are white (255), counted a byte at a time
  // between the partial bytes at either end.
  int64_t white = 0;
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* row = image.Row(y);
    int32_t x = x0;
    for (; x < x1 && x % 8 != 0; ++x) white += (row[x / 8] >> (7 - x % 8)) & 1;
    for (; x + 8 <= x1; x += 8) white += __builtin_popcount(row[x / 8]);
    for (; x < x1; ++x) white += (row[x / 8] >> (7 - x % 8)) & 1;
  }
  const int64_t all = static_cast<int64_t>(x1 - x0) * std::max(y1 - y0, 0);
  h[0] += white;
  h[255] += all - white;
}

// Calls visit(red, green, blue) for every pixel of the half-open ranges
// [x0, x1) x [y0, y1) inside the image; 24- and 32-bit rows are read straight, the general
// reader's call per pixel being most of a colour page's histogram.
template <class Visit>
void ForEachColour(const OImage& image, int32_t x0, int32_t x1, int32_t y0, int32_t y1, Visit visit) {
  if (image.format == kFormatColour && (image.bitsPerPixel == 24 || image.bitsPerPixel == 32) && image.HasPixels()) {
    const int32_t step = image.bitsPerPixel / 8;
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* p = image.Row(y) + static_cast<size_t>(step) * x0;
      for (int32_t x = x0; x < x1; ++x, p += step) visit(p[2], p[1], p[0]);
    }
    return;
  }
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      const OColor c = image.GetPixel(x, y);
      visit(c.red, c.green, c.blue);
    }
  }
}

}  // namespace

int32_t PeakOfHistogram(const OPage* page, const int64_t* histogram, uint8_t& peak, double& spread) {
  const int32_t format = page && page->image ? page->image->format : kFormatGrey;
  return PeakOf(format, histogram, peak, spread);
}

ImageView::ImageView(const ImageView& s)
    : rectangle(s.rectangle),
      image(s.image),
      background(s.background),
      threshold(s.threshold),
      maxContrast(s.maxContrast),
      pageOffsetX(s.pageOffsetX),
      pageOffsetY(s.pageOffsetY),
      scale(s.scale),
      lineHeight(s.lineHeight),
      topLine(s.topLine),
      sourceView(s.sourceView ? s.sourceView : &s),
      flag(s.flag) {
  OImage::AddRef(image);
}

ImageView& ImageView::operator=(const ImageView& s) {
  if (this == &s) return *this;
  OImage::AddRef(s.image);
  OImage* old = image;
  rectangle = s.rectangle;
  image = s.image;
  background = s.background;
  threshold = s.threshold;
  maxContrast = s.maxContrast;
  pageOffsetX = s.pageOffsetX;
  pageOffsetY = s.pageOffsetY;
  scale = s.scale;
  lineHeight = s.lineHeight;
  topLine = s.topLine;
  sourceView = s.sourceView;
  flag = s.flag;
  OImage::Release(old);
  return *this;
}

ImageView::~ImageView() { OImage::Release(image); }

ImageView& ImageView::InitFromRect(const ORect& rect, OImage* img, ImageView& out) {
  out = ImageView();
  SetImage(out, img);
  out.rectangle = rect;
  out.background = OColor{0, 0, 0, kColorUnset};
  out.threshold = -1.0;
  out.maxContrast = -1.0;
  return out;
}

OImage* ImageView::SetImage(ImageView& view, OImage* img) {
  OImage::AddRef(img);
  OImage* old = view.image;
  view.image = img;
  return OImage::Release(old) > 0 ? old : nullptr;
}

int32_t ImageView::MeasureContrast(ImageView& view) {
  view.maxContrast = -1.0;
  if (!view.image || !ORect::IsValid(view.rectangle)) return 0;
  const ORect r = Clipped(view.rectangle, *view.image);
  const OImage& image = *view.image;
  if ((image.format == kFormatGrey || image.format == kFormatBilevel) && image.HasPixels() && ORect::IsValid(r)) {
    // A one-channel pixel's contrast is its distance from the background's
    // grey, largest at the darkest or the lightest level: only those two
    // are looked for. Whole pages are measured this way.
    uint8_t lo = 255, hi = 0;
    LevelRange(image, r, lo, hi);
    const int ref = view.background.ToGray();
    view.maxContrast = std::max(std::abs(int{lo} - ref), std::abs(int{hi} - ref));
    return 0;
  }
  if (image.format == kFormatColour && (image.bitsPerPixel == 24 || image.bitsPerPixel == 32) && image.HasPixels() &&
      ORect::IsValid(r)) {
    // Colour pages (phone shots) too: only the extremes of the grey each
    // pixel is compared by can be farthest from the background's.
    uint8_t lo = 255, hi = 0;
    ColourLevelRange(image, r, view.background.kind == kColorRgb, lo, hi);
    const int ref = view.background.ToGray();
    view.maxContrast = std::max(std::abs(int{lo} - ref), std::abs(int{hi} - ref));
    return 0;
  }
  for (int32_t y = r.top; y <= r.bottom; ++y)
    for (int32_t x = r.left; x <= r.right; ++x)
      view.maxContrast = std::max<double>(view.maxContrast, GrayDistance(view.image->GetPixel(x, y), view.background));
  return 0;
}

float ImageView::FindInkBounds(const ImageView& view, ORect& ink, float& cx, float& cy) {
  const ORect& r = view.rectangle;
  ink = ORect{r.bottom + 1, r.right + 1, -1, -1};
  cx = cy = 0;
  double weight = 0;
  if (view.image && ORect::IsValid(r) && view.maxContrast > 0) {
    const ORect c = Clipped(r, *view.image);
    for (int32_t y = c.top; y <= c.bottom; ++y) {
      for (int32_t x = c.left; x <= c.right; ++x) {
        const int g = GrayDistance(view.image->GetPixel(x, y), view.background);
        if (g <= 0.5 * view.maxContrast) continue;
        ink = ORect{std::min(ink.top, y), std::min(ink.left, x), std::max(ink.right, x), std::max(ink.bottom, y)};
        const double w = g / view.maxContrast;
        weight += w;
        cx += static_cast<float>(w * x);
        cy += static_cast<float>(w * y);
      }
    }
  }
  if (weight <= 0) {
    // Nothing above half the contrast: no weighted centre to divide out.
    ink = ORect();
    cx = cy = 0.5f;
    return 0.0f;
  }
  cx = static_cast<float>(cx / weight - (ink.left - 0.5));
  cy = static_cast<float>(cy / weight - (ink.top - 0.5));
  return static_cast<float>(weight / (static_cast<double>(ink.bottom - ink.top + 1) * (ink.right - ink.left + 1)));
}

void ImageView::EstimateBackground(OPage* page, ImageView* view) {
  if (!page || !page->image) return;
  const int32_t format = page->image->format;
  const OImage* img = view && view->image ? view->image : page->image;
  int32_t x0, x1, y0, y1;  // half-open ranges
  if (view) {
    x0 = view->rectangle.left;
    x1 = view->rectangle.right;
    y0 = view->rectangle.top;
    y1 = view->rectangle.bottom;
  } else {
    x0 = 1;
    x1 = img->width - 1;
    y0 = 1;
    y1 = img->height - 1;
  }
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, img->width);
  y1 = std::min(y1, img->height);

  OColor colour;
  double spread = 0;
  if (format == kFormatBilevel || format == kFormatGrey) {
    std::vector<int64_t> h(256, 0);
    if ((img->format == kFormatGrey || img->format == kFormatBilevel) && img->HasPixels()) {
      CountLevels(*img, x0, x1, y0, y1, h.data());
    } else {
      for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
          const OColor p = img->GetPixel(x, y);
          const int v = p.kind == kColorRgb ? std::min({p.red, p.green, p.blue}) : p.blue;
          ++h[255 - v];
        }
      }
    }
    uint8_t m = 0;
    PeakOf(format, h.data(), m, spread);
    colour = OColor::Grey(m);
  } else if (format == kFormatColour) {
    std::vector<int64_t> hist[3] = {std::vector<int64_t>(256, 0), std::vector<int64_t>(256, 0),
                                    std::vector<int64_t>(256, 0)};  // red, green, blue
    ForEachColour(*img, x0, x1, y0, y1, [&](uint8_t r, uint8_t g, uint8_t b) {
      ++hist[0][r];
      ++hist[1][g];
      ++hist[2][b];
    });
    uint8_t peaks[3];
    double spreads[3];
    for (int i = 0; i < 3; ++i) PeakOf(kFormatColour, hist[i].data(), peaks[i], spreads[i]);
    if (!(peaks[0] == peaks[1] && peaks[1] == peaks[2])) {
      int top = 0;  // red before green before blue on ties
      for (int i = 1; i < 3; ++i)
        if (peaks[i] > peaks[top]) top = i;
      int second = -1;
      for (int i = 0; i < 3; ++i)
        if (i != top && (second < 0 || peaks[i] > peaks[second])) second = i;
      const double big = peaks[top];
      if (peaks[second] < big - 0.3 * big) {
        // The dominant channel picks the background pixels the other two are measured on.
        const int lo = static_cast<int>(peaks[top] - spreads[top]);
        const int hi = static_cast<int>(peaks[top] + spreads[top]);
        for (int i = 0; i < 3; ++i)
          if (i != top) std::fill(hist[i].begin(), hist[i].end(), 0);
        ForEachColour(*img, x0, x1, y0, y1, [&](uint8_t r, uint8_t g, uint8_t b) {
          const int v[3] = {r, g, b};
          if (v[top] < lo || v[top] > hi) return;
          for (int i = 0; i < 3; ++i)
            if (i != top) ++hist[i][v[i]];
        });
        for (int i = 0; i < 3; ++i)
          if (i != top) PeakOf(kFormatColour, hist[i].data(), peaks[i], spreads[i]);
      }
    }
    colour = OColor::Rgb(peaks[0], peaks[1], peaks[2]);
    spread = (spreads[0] + spreads[1] + spreads[2]) / 3;
  } else {
    return;
  }
  if (view) {
    view->background = colour;
    view->threshold = spread;
  } else {
    page->background = colour;
    page->contrastThreshold = spread;
  }
}

int32_t ImageView::CropWithMargin(ImageView& view, ODocument* owner) {
  if (!view.image) return 0;
  const ORect& r = view.rectangle;
  const OImage& src = *view.image;
  const ORect g{std::max(r.top - 1, 0), std::max(r.left - 1, 0), std::min(r.right + 1, src.width - 1),
                std::min(r.bottom + 1, src.height - 1)};
  auto* copy = new OImage(owner);
  copy->CopyRect(g, src);
  const int32_t w = g.right - g.left + 1;
  const int32_t h = g.bottom - g.top + 1;
  if (copy->HasPixels()) {
    if (g.left < r.left)
      for (int32_t y = 0; y < h; ++y) copy->SetPixel(y, 0, view.background);
    if (r.right < g.right)
      for (int32_t y = 0; y < h; ++y) copy->SetPixel(y, w - 1, view.background);
    if (g.top < r.top)
      for (int32_t x = 0; x < w; ++x) copy->SetPixel(0, x, view.background);
    if (r.bottom < g.bottom)
      for (int32_t x = 0; x < w; ++x) copy->SetPixel(h - 1, x, view.background);
  }
  SetImage(view, copy);
  view.pageOffsetX += g.left / view.scale;
  view.pageOffsetY += g.top / view.scale;
  view.rectangle = ORect{r.top - g.top, r.left - g.left, r.right - g.left, r.bottom - g.top};
  return 0;
}

int32_t ImageView::KeepOnlyAreas(ImageView& view, ODocument* owner, const OSimpleArea* areas, int32_t count, int32_t dx,
                                 int32_t dy) {
  if (!view.image || !ORect::IsValid(view.rectangle)) return 0;
  const ORect& r = view.rectangle;
  const ORect c = Clipped(r, *view.image);
  OImage keep(owner);
  keep.Create(kFormatGrey, nullptr, r.right - r.left + 1, r.bottom - r.top + 1, OColor::Grey(0));
  for (int32_t i = 0; i < count; ++i) areas[i].Draw(keep, OColor::Grey(255), dx - c.left, dy - c.top);
  for (int32_t y = c.top; y <= c.bottom; ++y)
    for (int32_t x = c.left; x <= c.right; ++x)
      if (keep.Row(y - c.top)[x - c.left] == 0) view.image->SetPixel(y, x, view.background);
  return 0;
}

int32_t ImageView::TraceToEdge(OPage* page, int32_t direction, OArea& area, ImageView& view, bool adaptive,
                               std::vector<OPoint>* contour, const OImage* mask, int32_t mdx, int32_t mdy, bool grey,
                               int32_t x, int32_t y, double factor) {
  static const int32_t kStep[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  const ORect& rect = view.rectangle;
  if (!ORect::ContainsPoint(rect, {x, y})) return -2;
  // A diagonal start does not always meet the closing test and could circle
  // a contour for ever.
  if (direction < 0 || direction > 6 || direction % 2 != 0) return -2;
  if (!view.image && page) SetImage(view, page->image);
  if (!view.image) return -2;
  if (view.background.kind == kColorUnset) EstimateBackground(page, &view);
  if (view.maxContrast == -1.0) MeasureContrast(view);
  const ImageView held(view);  // keeps the image alive until the trace returns
  const OImage& img = *held.image;
  const double t = adaptive ? std::max(kMinInkContrast * held.maxContrast, held.threshold) : factor * held.maxContrast;
  auto inside = [&](int32_t px, int32_t py) { return ORect::ContainsPoint(rect, {px, py}) && Inside(img, px, py); };
  auto contrast = [&](int32_t px, int32_t py) {
    const OColor p = img.GetPixel(px, py);
    return grey ? GrayDistance(p, held.background) : MaxChannelDistance(p, held.background);
  };
  if (!Inside(img, x, y)) return -4;

  const int32_t sx = kStep[direction][0];
  const int32_t sy = kStep[direction][1];
  OPoint e{x, y};
  if (contrast(e.x, e.y) > t) {
    while (inside(e.x + sx, e.y + sy) && contrast(e.x + sx, e.y + sy) > t) {
      e.x += sx;
      e.y += sy;
    }
  }
  while (contrast(e.x, e.y) <= t) {
    if (!inside(e.x - sx, e.y - sy)) return -4;
    e.x -= sx;
    e.y -= sy;
  }
  if (mask && Inside(*mask, e.x + mdx, e.y + mdy) && mask->GetPixel(e.x + mdx, e.y + mdy).ToGray() >= 129) return -4;

  area.AddPixel(e);
  OPoint p = e;
  int32_t k = (direction + 3) % 8;
  bool haveFirst = false;
  bool atStart = false;
  OPoint first;
  // A closing trace enters each pixel from at most eight directions; more
  // steps than that mean a contour the closing test cannot end.
  const int64_t limit = 16LL * (rect.right - rect.left + 1) * (rect.bottom - rect.top + 1) + 16;
  for (int64_t steps = 0; steps < limit; ++steps) {
    const int32_t s = (k + 5) % 8;
    int32_t taken = -1;
    for (int32_t i = 0; i < 8; ++i) {
      const int32_t d = (s + i) % 8;
      const int32_t nx = p.x + kStep[d][0];
      const int32_t ny = p.y + kStep[d][1];
      if (inside(nx, ny) && contrast(nx, ny) > t) {
        taken = i;
        k = (d + 1) % 8;
        break;
      }
    }
    if (taken < 0 || taken == 7) return 1;
    const OPoint n{p.x + kStep[(k + 7) % 8][0], p.y + kStep[(k + 7) % 8][1]};
    if (!haveFirst) {
      first = n;
      haveFirst = true;
    } else if (n.x == e.x && n.y == e.y) {
      atStart = true;
    } else if (n.x == first.x && n.y == first.y && atStart) {
      return 0;
    } else {
      atStart = false;
    }
    if (contour) contour->push_back(p);
    area.AddPixel(n);
    p = n;
  }
  return 1;
}

namespace {

// One probe: counts pixels from (x, y) by (dx, dy), the start itself first
// when `withStart`; ink (above half the largest contrast) scores 1, anything
// else 4 against. Succeeds once ink outweighs 25 x r and the penalty.
bool ProbeCounts(const ImageView& view, double r, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t n,
                 bool withStart) {
  const OImage& img = *view.image;
  int32_t ink = 0;
  int32_t penalty = 0;
  if (!withStart) {
    x += dx;
    y += dy;
  }
  for (int32_t i = 0; i < n; ++i, x += dx, y += dy) {
    if (!Inside(img, x, y)) return false;
    const double ratio =
        view.maxContrast > 0 ? GrayDistance(img.GetPixel(x, y), view.background) / view.maxContrast : 0;
    if (ratio > 0.5) {
      ++ink;
    } else {
      penalty += 4;
    }
    if (ink > 25 * r && penalty < ink) return true;
    if (ink + (n - i - 1) < penalty) return false;
  }
  return false;
}

// How far around its seed a solid blob's rings are worked out; a fill
// that reaches further is left to the plain way.
constexpr int32_t kSolidReach = 320;

double ResolutionFactor(int32_t resolution) { return resolution <= 300 ? 1.0 : resolution / 300.0; }

// FillComponent's fill from `seed` (already in the area), one ring of
// neighbours at a time: -1 as soon as it has grown past 50000 pixels that
// fill more than 0.15 of their box, 0 when no ink is left to take.
template <class Ink>
int32_t GrowFill(const OImage& img, OExactArea& area, OPoint seed, Ink ink) {
  const int32_t lastX = img.width - 1, lastY = img.height - 1;
  // Most neighbours asked about are taken already. The area's mask answers
  // alone: it covers the area's box, and only taken pixels are set in it.
  // Its place and rows are read again after every pixel taken (it grows).
  const uint8_t* mask = nullptr;
  int32_t maskLeft = 0, maskTop = 0;
  uint32_t maskWidth = 0, maskHeight = 0;
  size_t stride = 0;
  const auto readMask = [&]() {
    mask = area.mask.data();
    maskLeft = area.maskBox.left;
    maskTop = area.maskBox.top;
    maskWidth = static_cast<uint32_t>(area.maskBox.right - area.maskBox.left + 1);
    maskHeight = static_cast<uint32_t>(area.maskBox.bottom - area.maskBox.top + 1);
    stride = static_cast<size_t>(area.stride);
  };
  readMask();
  std::vector<OPoint> frontier{seed};
  std::vector<OPoint> next;
  while (!frontier.empty()) {
    next.clear();
    for (const OPoint& p : frontier) {
      const int32_t left = std::max(p.x - 1, 0), right = std::min(p.x + 1, lastX);
      const int32_t bottom = std::min(p.y + 1, lastY);
      for (int32_t ny = std::max(p.y - 1, 0); ny <= bottom; ++ny) {
        for (int32_t nx = left; nx <= right; ++nx) {
          const auto dx = static_cast<uint32_t>(nx - maskLeft);
          const auto dy = static_cast<uint32_t>(ny - maskTop);
          if (dx < maskWidth && dy < maskHeight && (mask[dy * stride + dx / 8] >> (dx % 8)) & 1) continue;
          if (!ink(nx, ny)) continue;
          area.AddPixel({nx, ny});
          readMask();
          next.push_back({nx, ny});
        }
      }
    }
    const ORect& b = area.box;
    const double count = area.GetPixelCount();
    if (count > model_internal::kSolidBlobPixels &&
        count / (b.bottom - b.top + 1) / (b.right - b.left + 1) > model_internal::kSolidBlobShare)
      return -1;
    frontier.swap(next);
  }
  return 0;
}

}  // namespace

bool ImageView::ProbeRunThrough(const OExactArea& blob, const ImageView& view, int32_t resolution, int32_t x, int32_t y,
                                int32_t dx, int32_t dy) {
  if (!view.image) return false;
  const ORect& b = blob.box;
  const int32_t n = dx != 0 ? b.right - b.left + 1 : b.bottom - b.top + 1;
  const double r = ResolutionFactor(resolution);
  const OPoint starts[5] = {
      {x, y}, {x + dy, y + dx}, {x - dy, y - dx}, {x + 2 * dy, y + 2 * dx}, {x - 2 * dy, y - 2 * dx}};
  for (int i = 0; i < 5; ++i) {
    if (i > 0 && !ORect::ContainsPoint(b, starts[i])) continue;
    if (ProbeCounts(view, r, starts[i].x, starts[i].y, dx, dy, n, true)) return true;
  }
  return false;
}

bool ImageView::ProbeLineContinuation(const OExactArea& blob, const ImageView& view, int32_t w, int32_t resolution,
                                      bool confirm, int32_t b, int32_t c, int32_t d, int32_t e) {
  if (!view.image || w < 0 || w > 3) return false;
  static const int32_t kProbe[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  const OImage& img = *view.image;
  const ORect& B = blob.box;
  const double r = ResolutionFactor(resolution);
  // A probe from (x, y) along (dx, dy) up to the image border.
  auto probe = [&](int32_t x, int32_t y, int32_t dx, int32_t dy) {
    const int32_t n = dx > 0 ? img.width - 1 - x : dx < 0 ? x : dy > 0 ? img.height - 1 - y : y;
    if (!ProbeCounts(view, r, x, y, dx, dy, n, false)) return false;
    return !confirm || ProbeRunThrough(blob, view, resolution, x, y, -dx, -dy);
  };
  // Probes along a column at x: from the bottom edge down and the top edge up, or the other way.
  auto vertical = [&](int32_t x, bool downFirst) {
    if (downFirst) return probe(x, B.bottom, 0, 1) || probe(x, B.top, 0, -1);
    return probe(x, B.top, 0, -1) || probe(x, B.bottom, 0, 1);
  };
  auto horizontal = [&](int32_t y, bool leftFirst) {
    if (leftFirst) return probe(B.left, y, -1, 0) || probe(B.right, y, 1, 0);
    return probe(B.right, y, 1, 0) || probe(B.left, y, -1, 0);
  };
  const bool vert = w == 0 || w == 2;
  if (vert) {
    for (int32_t x = std::max(b - 2, B.left - 1); x <= std::min({b + 2, B.right + 1, img.width - 1}); ++x)
      if (x >= 0 && vertical(x, kProbe[w][1] > 0)) return true;
  } else {
    for (int32_t y = std::max(c - 2, B.top - 1); y <= std::min({c + 2, B.bottom + 1, img.height - 1}); ++y)
      if (y >= 0 && horizontal(y, kProbe[w][0] < 0)) return true;
  }
  if (!ORect::ContainsPoint(B, {d, e})) return false;
  if (vert) {
    const bool leftFirst = d < (B.left + B.right) / 2;
    for (int32_t y = std::max(e - 2, B.top - 1); y <= std::min({e + 2, B.bottom + 1, img.height - 1}); ++y)
      if (y >= 0 && horizontal(y, leftFirst)) return true;
  } else {
    const bool downFirst = e > (B.top + B.bottom) / 2;
    for (int32_t x = std::max(d - 2, B.left - 1); x <= std::min({d + 2, B.right + 1, img.width - 1}); ++x)
      if (x >= 0 && vertical(x, downFirst)) return true;
  }
  return false;
}

int32_t ImageView::FillComponent(const ImageView& view, OExactArea& area, int32_t resolution, const OImage* mask,
                                 int32_t mdx, int32_t mdy, bool rule, int32_t x, int32_t y, bool solidLikely) {
  if (!view.image || !ORect::ContainsPoint(view.rectangle, {x, y})) return -2;
  const OImage& img = *view.image;
  if (!Inside(img, x, y)) return -2;
  const double t = std::max(view.threshold, kMinInkContrast * view.maxContrast);
  if (GrayDistance(img.GetPixel(x, y), view.background) < t) return -3;
  if (mask && Inside(*mask, x + mdx, y + mdy) && mask->GetPixel(x + mdx, y + mdy).ToGray() >= 129) return -3;
  // The fill asks for a pixel's contrast several times over: each grey's
  // answer is looked up, the grey being the weighted one only where both
  // the pixel and the background are coloured (as GrayDistance).
  const bool weighted = view.background.kind == kColorRgb;
  const int reference = view.background.ToGray();
  bool inkOf[256];
  for (int v = 0; v < 256; ++v) inkOf[v] = std::abs(v - reference) >= t;
  auto ink = [&](int32_t px, int32_t py) {
    const OColor p = img.GetPixel(px, py);
    return inkOf[weighted && p.kind == kColorRgb ? p.ToGray() : p.blue];
  };

  const bool fresh = area.points.empty();
  area.AddPixel({x, y});
  // A seed in a solid blob: the rings are worked out by words first, and
  // the blob's pixels taken as they stand when the fill gives up.
  const auto grow = [&](auto inkAt) {
    if (solidLikely && fresh && model_internal::SolidFillRings(img, {x, y}, inkAt, kSolidReach, area))
      return int32_t{-1};
    return GrowFill(img, area, {x, y}, inkAt);
  };
  // Most of the fill's time is its test of every neighbour: 24-bit colour
  // and grey rows are read straight.
  int32_t grown;
  if (img.format == kFormatColour && img.bitsPerPixel == 24 && img.HasPixels()) {
    grown = grow([&](int32_t px, int32_t py) {
      const uint8_t* q = img.Row(py) + 3 * static_cast<size_t>(px);
      return inkOf[weighted ? OColor{q[0], q[1], q[2], kColorRgb}.ToGray() : q[0]];
    });
  } else if (img.format == kFormatGrey && img.HasPixels()) {
    grown = grow([&](int32_t px, int32_t py) { return inkOf[img.Row(py)[px]]; });
  } else {
    grown = grow(ink);
  }
  if (grown != 0) return grown;
  const ORect& b = area.box;
  const double bw = b.right - b.left + 1;
  const double bh = b.bottom - b.top + 1;
  if (rule) return bw / bh <= 20 && bh / bw <= 20 ? 1 : 0;

  // Bridge gaps of up to 7 pixels to blobs that continue the rule.
  static const int32_t kWalk[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  OExactArea rejected;
  for (size_t i = 0; i < area.points.size(); ++i) {
    const OPoint p = area.points[i];
    for (int32_t w = 0; w < 4; ++w) {
      int32_t crossed = 0;
      OPoint q = p;
      for (;;) {
        q.x += kWalk[w][0];
        q.y += kWalk[w][1];
        if (!Inside(img, q.x, q.y) || area.ContainsPixel(q) || rejected.ContainsPixel(q)) break;
        if (!ink(q.x, q.y)) {
          if (++crossed > 7) break;
          continue;
        }
        OExactArea blob;
        const int32_t res = FillComponent(view, blob, resolution, mask, mdx, mdy, true, q.x, q.y);
        const int32_t h = blob.box.bottom - blob.box.top + 1;
        const int32_t wd = blob.box.right - blob.box.left + 1;
        const int32_t thick = std::min(h, wd);
        const bool merge =
            res == 0 || h < 4 || wd < 4 ||
            (thick >= 4 && thick <= 5 && ProbeLineContinuation(blob, view, w, resolution, false, q.x, q.y, p.x, p.y)) ||
            (thick > 5 && ProbeLineContinuation(blob, view, w, resolution, true, q.x, q.y, p.x, p.y));
        OExactArea& into = merge ? area : rejected;
        for (const OPoint& bp : blob.points)
          if (!into.ContainsPixel(bp)) into.AddPixel(bp);
        break;
      }
    }
  }
  return 0;
}

}  // namespace ocr
