/*
 * Holds the pixels of a shape on an image in two ways, with matching calls for adding, reading,
 * shifting and drawing them. OSimpleArea stores just the first and last pixel of its rows and
 * columns and rebuilds the shape by crossing the two, so enclosed gaps count as filled. OExactArea
 * keeps a bit mask next to a list of the points. In both, AddPixel first grows a storage rectangle
 * in blocks of 16 and then indexes relative to its top left corner, so rectangle and storage have
 * to change together.
 */
#include "ocr/model/area.h"

#include <algorithm>

#include "ocr/model/image.h"

namespace ocr {
namespace {

// How far a side must grow to reach a pixel `distance` beyond it: whole
// blocks of 16, so that a pixel far outside is covered too.
int32_t GrowthFor(int32_t distance) { return distance > 0 ? ((distance - 1) / 16 + 1) * 16 : 0; }

void GrowFront(std::vector<int32_t>& a, int32_t n, int32_t fill) { a.insert(a.begin(), static_cast<size_t>(n), fill); }
void GrowBack(std::vector<int32_t>& a, int32_t n, int32_t fill) { a.insert(a.end(), static_cast<size_t>(n), fill); }

bool InsideImage(const OImage& image, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

}  // namespace

// Right is measured along the slant at the box's top edge and left at its bottom edge, so a point
// is slid to those heights before it is compared. When the point moves an edge, the side tied to
// that edge is slid along with it. With top 10, a point at x 30, y 6 gives d1 = -4: it competes as
// 30 - 4 * kSlantFactor, and if it wins, the correction brings right back to 30.
void AddSlantedPoint(ORectD& b, double x, double y) {
  if (!ORectD::IsValid(b)) {
    b = ORectD{y, x, x, y};
    return;
  }
  const double d1 = y - b.top;
  const double d2 = y - b.bottom;
  b.right = std::max(b.right, x + kSlantFactor * d1);
  b.left = std::min(b.left, x + kSlantFactor * d2);
  if (d1 < 0) {
    b.right -= kSlantFactor * d1;
    b.top = y;
  }
  if (d2 > 0) {
    b.left -= kSlantFactor * d2;
    b.bottom = y;
  }
}

// ---- OSimpleArea ----

int32_t OSimpleArea::Clear() {
  box = ORect();
  slantedBox = ORectD();
  extentBox = ORect();
  columnTops.clear();
  rowLefts.clear();
  rowRights.clear();
  columnBottoms.clear();
  return 0;
}

bool OSimpleArea::AddPixel(const OPoint& p) {
  ORect::AddPoint(box, p);
  AddSlantedPoint(slantedBox, p.x, p.y);
  if (!ORect::IsValid(extentBox)) {
    // Eight pixels on either side plus the pixel itself make the 17 entries. The fill values have
    // to lose against real coordinates in the min and max below.
    extentBox = ORect{p.y - 8, p.x - 8, p.x + 8, p.y + 8};
    columnTops.assign(17, kNoExtentFirst);
    rowLefts.assign(17, kNoExtentFirst);
    rowRights.assign(17, kNoExtentLast);
    columnBottoms.assign(17, kNoExtentLast);
  }
  // After a first pixel at x 100 the left edge is 92; a pixel at x 90 lies 2 beyond it, so 16
  // columns go in front and the edge becomes 76. Both column vectors and the edge must move alike,
  // or later lookups would hit the wrong column.
  if (const int32_t g = GrowthFor(extentBox.left - p.x)) {
    GrowFront(columnTops, g, kNoExtentFirst);
    GrowFront(columnBottoms, g, kNoExtentLast);
    extentBox.left -= g;
  }
  if (const int32_t g = GrowthFor(p.x - extentBox.right)) {
    GrowBack(columnTops, g, kNoExtentFirst);
    GrowBack(columnBottoms, g, kNoExtentLast);
    extentBox.right += g;
  }
  if (const int32_t g = GrowthFor(extentBox.top - p.y)) {
    GrowFront(rowLefts, g, kNoExtentFirst);
    GrowFront(rowRights, g, kNoExtentLast);
    extentBox.top -= g;
  }
  if (const int32_t g = GrowthFor(p.y - extentBox.bottom)) {
    GrowBack(rowLefts, g, kNoExtentFirst);
    GrowBack(rowRights, g, kNoExtentLast);
    extentBox.bottom += g;
  }
  const size_t row = static_cast<size_t>(p.y - extentBox.top);
  const size_t column = static_cast<size_t>(p.x - extentBox.left);
  rowRights[row] = std::max(rowRights[row], p.x);
  rowLefts[row] = std::min(rowLefts[row], p.x);
  columnTops[column] = std::min(columnTops[column], p.y);
  columnBottoms[column] = std::max(columnBottoms[column], p.y);
  return true;
}

// The box test comes first because it keeps both indexes inside the vectors. The centre of a 3 by
// 3 ring passes the extent tests although it was never added.
bool OSimpleArea::ContainsPixel(const OPoint& p) const {
  if (!ORect::ContainsPoint(box, p)) return false;
  const size_t row = static_cast<size_t>(p.y - extentBox.top);
  const size_t column = static_cast<size_t>(p.x - extentBox.left);
  if (p.x < rowLefts[row] || p.x > rowRights[row]) return false;
  return columnTops[column] <= p.y && p.y <= columnBottoms[column];
}

// Goes column by column, top to bottom, until visit returns false. A column without pixels has its
// first after its last, so the inner loop does not run for it.
template <typename Visit>
void OSimpleArea::Walk(Visit visit) const {
  if (!ORect::IsValid(box)) return;
  for (int32_t x = box.left; x <= box.right; ++x) {
    const size_t column = static_cast<size_t>(x - extentBox.left);
    for (int32_t y = columnTops[column]; y <= columnBottoms[column]; ++y) {
      const size_t row = static_cast<size_t>(y - extentBox.top);
      if (rowLefts[row] <= x && x <= rowRights[row] && !visit(x, y)) return;
    }
  }
}

// Walks the whole area on each call, so the cost grows with the area.
int32_t OSimpleArea::GetPixelCount() const {
  int32_t count = 0;
  Walk([&count](int32_t, int32_t) {
    ++count;
    return true;
  });
  return count;
}

int32_t OSimpleArea::GetPixelAt(int32_t n, OPoint& out) const {
  if (n < 0) return -4;
  int32_t seen = 0;
  bool found = false;
  Walk([&](int32_t x, int32_t y) {
    // For n = 2 the first two visits are skipped and the third is taken; out stays untouched when
    // the walk ends sooner.
    if (seen++ < n) return true;
    out = OPoint{x, y};
    found = true;
    return false;
  });
  return found ? 0 : -4;
}

// Row by row, each row's pixels clipped to the image at once, and a grey
// image's bytes written straight: masks and cleared components are drawn
// pixel by pixel on every page.
void OSimpleArea::Draw(OImage& image, OColor colour, int32_t dx, int32_t dy) const {
  if (!ORect::IsValid(box)) return;
  const bool grey = image.format == kFormatGrey;
  const uint8_t level = colour.ToGray();
  // Keeps y + dy within the image: with dy = -5 and a height of 100, y runs from 5 to 104 at most.
  for (int32_t y = std::max(box.top, -dy); y <= std::min(box.bottom, image.height - 1 - dy); ++y) {
    const size_t row = static_cast<size_t>(y - extentBox.top);
    const int32_t first = std::max({rowLefts[row], box.left, -dx});
    const int32_t last = std::min({rowRights[row], box.right, image.width - 1 - dx});
    uint8_t* const pixels = image.Row(y + dy);
    for (int32_t x = first; x <= last; ++x) {
      const size_t column = static_cast<size_t>(x - extentBox.left);
      if (y < columnTops[column] || y > columnBottoms[column]) continue;
      if (grey) {
        pixels[x + dx] = level;
        // The direct write bypasses SetPixel, so the image is marked as changed here, and only
        // when a pixel really lands in it.
        image.modified = 255;
      } else {
        image.SetPixel(y + dy, x + dx, colour);
      }
    }
  }
}

// A row inside the box but without pixels still returns 0, with the fill values in first and last;
// -2 means outside the box.
int32_t OSimpleArea::GetRowExtent(int32_t y, int32_t& first, int32_t& last) const {
  if (!ORect::IsValid(box) || y < box.top || y > box.bottom) return -2;
  first = rowLefts[static_cast<size_t>(y - extentBox.top)];
  last = rowRights[static_cast<size_t>(y - extentBox.top)];
  return 0;
}

int32_t OSimpleArea::GetColumnExtent(int32_t x, int32_t& first, int32_t& last) const {
  if (!ORect::IsValid(box) || x < box.left || x > box.right) return -2;
  first = columnTops[static_cast<size_t>(x - extentBox.left)];
  last = columnBottoms[static_cast<size_t>(x - extentBox.left)];
  return 0;
}

int32_t OSimpleArea::Offset(int32_t dx, int32_t dy) {
  if (!ORect::IsValid(box)) return -3;
  auto move = [](ORect& r, int32_t x, int32_t y) {
    r.left += x;
    r.right += x;
    r.top += y;
    r.bottom += y;
  };
  move(box, dx, dy);
  move(extentBox, dx, dy);
  slantedBox.left += dx;
  slantedBox.right += dx;
  slantedBox.top += dy;
  slantedBox.bottom += dy;
  for (size_t i = 0; i < columnTops.size(); ++i) {
    // Empty entries keep their fill values unshifted. The indexes stay right because extentBox has
    // moved by the same step.
    if (columnTops[i] > columnBottoms[i]) continue;
    columnTops[i] += dy;
    columnBottoms[i] += dy;
  }
  for (size_t i = 0; i < rowLefts.size(); ++i) {
    if (rowLefts[i] > rowRights[i]) continue;
    rowLefts[i] += dx;
    rowRights[i] += dx;
  }
  return 0;
}

// ---- OExactArea ----

int32_t OExactArea::Clear() {
  box = ORect();
  maskBox = ORect();
  // Swapping with a new vector gives the mask's memory back, which clear() need not do.
  std::vector<uint8_t>().swap(mask);
  stride = 0;
  points.clear();
  return 0;
}

// A pixel added twice sets the same bit again but gets a second entry in points.
bool OExactArea::AddPixel(const OPoint& p) {
  if (!ORect::IsValid(maskBox) || mask.empty() || points.empty()) {
    mask.assign(128, 0);
    stride = 4;
    // Integer division truncating toward zero, as the mask's placement has always been.
    maskBox.left = ((p.x - 12) / 8) * 8;
    maskBox.top = ((p.y - 12) / 8) * 8;
    // The mask starts as 32 rows of 4 bytes, one bit per pixel. For x 100 it spans 88 to 119; the
    // rounding leaves the pixel 5 to 19 columns from the left edge, so it fits at once.
    maskBox.right = maskBox.left + 31;
    maskBox.bottom = maskBox.top + 31;
    box = ORect{p.y, p.x, p.x, p.y};
    points.clear();
  } else {
    // ORect::AddPoint worked out here: a call per pixel was a tenth of a
    // fill's time.
    if (box.right < box.left) {
      box = ORect{p.y, p.x, p.x, p.y};
    } else {
      box.right = std::max(box.right, p.x);
      box.left = std::min(box.left, p.x);
      box.bottom = std::max(box.bottom, p.y);
      box.top = std::min(box.top, p.y);
    }
    if (!ORect::ContainsPoint(maskBox, p)) {
      const int32_t top = GrowthFor(maskBox.top - p.y);
      const int32_t bottom = GrowthFor(p.y - maskBox.bottom);
      const int32_t left = GrowthFor(maskBox.left - p.x);
      const int32_t right = GrowthFor(p.x - maskBox.right);
      const int32_t rows = maskBox.bottom - maskBox.top + 1;
      // Growth comes in multiples of 16 pixels, so old rows are copied as whole bytes without
      // shifting bits. From 88 to 119, a pixel at x 130 adds 16 columns on the right and the
      // stride goes from 4 to 6.
      const int32_t newStride = stride + (left + right) / 8;
      std::vector<uint8_t> grown(static_cast<size_t>(newStride) * static_cast<size_t>(rows + top + bottom), 0);
      for (int32_t r = 0; r < rows; ++r) {
        std::copy_n(mask.begin() + static_cast<ptrdiff_t>(r) * stride, stride,
                    grown.begin() + static_cast<ptrdiff_t>(r + top) * newStride + left / 8);
      }
      mask.swap(grown);
      stride = newStride;
      maskBox.top -= top;
      maskBox.bottom += bottom;
      maskBox.left -= left;
      maskBox.right += right;
    }
  }
  points.push_back(p);
  const int32_t dx = p.x - maskBox.left;
  // The lowest bit is the leftmost pixel: x 100 in a mask starting at 88 gives dx 12, which is
  // byte 1, bit 4.
  mask[static_cast<size_t>(p.y - maskBox.top) * static_cast<size_t>(stride) + static_cast<size_t>(dx / 8)] |=
      static_cast<uint8_t>(1u << (dx % 8));
  return true;
}

// Counts in the order of adding, not by columns as OSimpleArea does.
int32_t OExactArea::GetPixelAt(int32_t n, OPoint& out) const {
  if (n < 0 || n >= GetPixelCount()) return -4;
  out = points[static_cast<size_t>(n)];
  return 0;
}

// The mask bits need no change, as they are relative to maskBox.
int32_t OExactArea::Offset(int32_t dx, int32_t dy) {
  for (ORect* r : {&box, &maskBox}) {
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
  }
  for (OPoint& p : points) {
    p.x += dx;
    p.y += dy;
  }
  return 0;
}

void OExactArea::Draw(OImage& image, OColor colour, int32_t dx, int32_t dy) const {
  for (const OPoint& p : points) {
    if (InsideImage(image, p.x + dx, p.y + dy)) image.SetPixel(p.y + dy, p.x + dx, colour);
  }
}

// Searches inwards from both ends, so gaps between do not show: pixels at 12, 13 and 17 give 12
// and 17. The second search ends at the first pixel at the latest.
int32_t OExactArea::GetRowExtent(int32_t y, int32_t& first, int32_t& last) const {
  if (!ORect::IsValid(box) || y < box.top || y > box.bottom) return -2;
  first = kNoExtentFirst;
  last = kNoExtentLast;
  for (int32_t x = box.left; x <= box.right; ++x) {
    if (!ContainsPixel({x, y})) continue;
    first = x;
    for (int32_t z = box.right; z >= box.left; --z) {
      if (ContainsPixel({z, y})) {
        last = z;
        break;
      }
    }
    break;
  }
  return 0;
}

int32_t OExactArea::GetColumnExtent(int32_t x, int32_t& first, int32_t& last) const {
  if (!ORect::IsValid(box) || x < box.left || x > box.right) return -2;
  first = kNoExtentFirst;
  last = kNoExtentLast;
  for (int32_t y = box.top; y <= box.bottom; ++y) {
    if (!ContainsPixel({x, y})) continue;
    first = y;
    for (int32_t z = box.bottom; z >= box.top; --z) {
      if (ContainsPixel({x, z})) {
        last = z;
        break;
      }
    }
    break;
  }
  return 0;
}

}  // namespace ocr
