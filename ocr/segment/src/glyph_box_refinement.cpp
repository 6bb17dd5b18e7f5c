#include "ocr/segment/glyph_box_refinement.h"

#include <algorithm>
#include <vector>

#include "ocr/model/image.h"

namespace ocr {
namespace {

uint8_t Clamp255(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The ink of b added to a: on a light background darker pixels add their
// darkness, and a pixel equal to the background adds nothing.
OColor InkSum(const OColor& a, const OColor& b, const OColor& background) {
  if (a.kind == background.kind) {
    return OColor{Clamp255(int{a.blue} + b.blue - background.blue), Clamp255(int{a.green} + b.green - background.green),
                  Clamp255(int{a.red} + b.red - background.red), a.kind};
  }
  const uint8_t v = Clamp255(int{a.ToGray()} + b.ToGray() - background.ToGray());
  return OColor{v, v, v, a.kind};
}

struct Pixels {
  ImageView& view;
  OImage& image;
  bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < image.width && y < image.height; }
  OColor Get(int32_t x, int32_t y) const { return image.GetPixel(x, y); }
  int Contrast(int32_t x, int32_t y) const { return Inside(x, y) ? GrayDistance(Get(x, y), view.background) : 0; }
  void Set(int32_t x, int32_t y, OColor c) {
    if (Inside(x, y)) image.SetPixel(y, x, c);
  }
  // p gets the ink of q, q becomes background.
  void Fold(int32_t px, int32_t py, int32_t qx, int32_t qy) {
    if (!Inside(px, py) || !Inside(qx, qy)) return;
    Set(px, py, InkSum(Get(px, py), Get(qx, qy), view.background));
    Set(qx, qy, view.background);
  }
};

// One side of the gathering phase: along the side, the two pixels beyond it
// (at distance 1 and 2 along `out`) are folded together; true when their
// contrasts together exceed half the largest contrast somewhere.
bool Gather(Pixels& px, int32_t first, int32_t last, bool vertical, int32_t edge, int32_t out, double half) {
  bool grow = false;
  for (int32_t i = first; i <= last; ++i) {
    const int32_t x1 = vertical ? edge + out : i, y1 = vertical ? i : edge + out;
    const int32_t x2 = vertical ? edge + 2 * out : i, y2 = vertical ? i : edge + 2 * out;
    if (half < px.Contrast(x1, y1) + px.Contrast(x2, y2)) grow = true;
    px.Fold(x1, y1, x2, y2);
  }
  return grow;
}

// One side of the trimming phase: ink on the border whose inner neighbour
// and that neighbour's two side neighbours are clear is moved inwards. The
// decisions are taken before any move. True when the side is free (no
// border ink touches the inside).
bool Trim(Pixels& px, int32_t first, int32_t last, bool vertical, int32_t edge, int32_t in, int32_t limit, double half,
          bool moveOnlyWhenFree) {
  bool free = true;
  std::vector<int32_t> moves;
  for (int32_t i = first; i <= last; ++i) {
    const int32_t ex = vertical ? edge : i, ey = vertical ? i : edge;
    if (!(px.Contrast(ex, ey) > half)) continue;
    const int32_t ix = vertical ? edge + in : i, iy = vertical ? i : edge + in;
    const int32_t before = std::max(i - 1, 0), after = std::min(i + 1, limit);
    const int32_t ax = vertical ? ix : before, ay = vertical ? before : iy;
    const int32_t bx = vertical ? ix : after, by = vertical ? after : iy;
    if (px.Contrast(ix, iy) < half && px.Contrast(ax, ay) < half && px.Contrast(bx, by) < half)
      moves.push_back(i);
    else
      free = false;
  }
  if (free || !moveOnlyWhenFree) {
    for (int32_t i : moves) {
      if (vertical)
        px.Fold(edge + in, i, edge, i);
      else
        px.Fold(i, edge + in, i, edge);
    }
  }
  return free;
}

}  // namespace

int32_t RefineGlyphBox(ImageView& view, ORect& box, float& dx, float& dy) {
  if (!view.image || !view.image->HasPixels() || !ORect::IsValid(box)) return 0;
  Pixels px{view, *view.image};
  const ORect& v = view.rectangle;
  const double half = view.maxContrast / 2;

  // Gathering: every side decided on the box as it came in.
  const int32_t rowFirst = std::max(box.top - 1, 0), rowLast = std::min(box.bottom + 1, v.bottom);
  const int32_t colFirst = std::max(box.left - 1, 0), colLast = std::min(box.right + 1, v.right);
  const bool right = box.right < v.right - 1 && Gather(px, rowFirst, rowLast, true, box.right, 1, half);
  const bool left = box.left > 1 && Gather(px, rowFirst, rowLast, true, box.left, -1, half);
  const bool bottom = box.bottom < v.bottom - 1 && Gather(px, colFirst, colLast, false, box.bottom, 1, half);
  const bool top = box.top > 1 && Gather(px, colFirst, colLast, false, box.top, -1, half);
  if (right) box.right += 1;
  if (left) {
    box.left -= 1;
    dx += 1;
  }
  if (bottom) box.bottom += 1;
  if (top) {
    box.top -= 1;
    dy += 1;
  }

  // Trimming: each side on the box as the previous side left it.
  if (box.right >= box.left + 3 && Trim(px, box.top, box.bottom, true, box.right, -1, v.bottom, half, false))
    box.right -= 1;
  if (box.right >= box.left + 3 && Trim(px, box.top, box.bottom, true, box.left, 1, v.bottom, half, false)) {
    box.left += 1;
    dx -= 1;
  }
  if (box.bottom >= box.top + 3 && Trim(px, box.left, box.right, false, box.bottom, -1, v.right, half, false))
    box.bottom -= 1;
  if (box.bottom >= box.top + 3 && Trim(px, box.left, box.right, false, box.top, 1, v.right, half, true)) {
    box.top += 1;
    dy -= 1;
  }
  return 0;
}

}  // namespace ocr
