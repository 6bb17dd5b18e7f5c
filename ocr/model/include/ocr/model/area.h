// Sets of page pixels: the ink of a glyph or component, the pixels a trace
// or a flood fill collects, the ruling lines of a table. OSimpleArea keeps
// only the extents of each row and column (the row-and-column-convex hull of
// its pixels), OExactArea every pixel. Both grow in blocks of 16 so that
// pixels added one by one next to each other rarely reallocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ocr/model/geometry.h"

namespace ocr {

class OImage;

// The empty markers of a row or column extent: first > last.
constexpr int32_t kNoExtentFirst = 2147483647;
constexpr int32_t kNoExtentLast = -2147483647;

class OArea {
 public:
  virtual ~OArea() = default;
  virtual int32_t Clear() = 0;
  // The bounding box of the pixels added ({0, 0, -1, -1} when empty).
  virtual ORect GetRect() const = 0;
  virtual int32_t GetPixelCount() const = 0;
  // 0, or -4 when there is no n-th pixel.
  virtual int32_t GetPixelAt(int32_t n, OPoint& out) const = 0;
  virtual bool AddPixel(const OPoint& p) = 0;
  virtual bool ContainsPixel(const OPoint& p) const = 0;
  virtual int32_t Offset(int32_t dx, int32_t dy) = 0;
  // Writes every pixel (x, y) with (x + dx, y + dy) inside the image.
  virtual void Draw(OImage& image, OColor colour, int32_t dx, int32_t dy) const = 0;
  // 0, or -2 when y (x) lies outside the box; a row (column) without pixels
  // gives first > last.
  virtual int32_t GetRowExtent(int32_t y, int32_t& first, int32_t& last) const = 0;
  virtual int32_t GetColumnExtent(int32_t x, int32_t& first, int32_t& last) const = 0;
};

// Grows a slanted box: its right edge is the rightmost ink along lines of
// slope kSlantFactor through the top row, its left edge the leftmost along
// such lines through the bottom row.
void AddSlantedPoint(ORectD& box, double x, double y);

class OSimpleArea : public OArea {
 public:
  int32_t Clear() override;
  ORect GetRect() const override { return box; }
  int32_t GetPixelCount() const override;
  int32_t GetPixelAt(int32_t n, OPoint& out) const override;
  bool AddPixel(const OPoint& p) override;
  bool ContainsPixel(const OPoint& p) const override;
  // -3 for an empty area.
  int32_t Offset(int32_t dx, int32_t dy) override;
  void Draw(OImage& image, OColor colour, int32_t dx, int32_t dy) const override;
  int32_t GetRowExtent(int32_t y, int32_t& first, int32_t& last) const override;
  int32_t GetColumnExtent(int32_t x, int32_t& first, int32_t& last) const override;

  ORect box;
  ORectD slantedBox;
  // The rows and columns the four arrays have entries for.
  ORect extentBox;
  std::vector<int32_t> columnTops;
  std::vector<int32_t> rowLefts;
  std::vector<int32_t> rowRights;
  std::vector<int32_t> columnBottoms;

 private:
  // Calls `visit(x, y)` for every pixel, column by column; stops when it returns false.
  template <typename Visit>
  void Walk(Visit visit) const;
};

class OExactArea : public OArea {
 public:
  int32_t Clear() override;
  ORect GetRect() const override { return box; }
  int32_t GetPixelCount() const override { return static_cast<int32_t>(points.size()); }
  int32_t GetPixelAt(int32_t n, OPoint& out) const override;
  // A pixel added twice is listed twice; callers that need a set test
  // ContainsPixel first.
  bool AddPixel(const OPoint& p) override;
  // Inline: fills ask it for every neighbour of every pixel they add.
  bool ContainsPixel(const OPoint& p) const override {
    return ORect::ContainsPoint(box, p) && !mask.empty() && MaskBit(p);
  }
  int32_t Offset(int32_t dx, int32_t dy) override;
  void Draw(OImage& image, OColor colour, int32_t dx, int32_t dy) const override;
  int32_t GetRowExtent(int32_t y, int32_t& first, int32_t& last) const override;
  int32_t GetColumnExtent(int32_t x, int32_t& first, int32_t& last) const override;

  ORect box;
  ORect maskBox;
  // One bit per pixel of the mask box, least significant bit first.
  std::vector<uint8_t> mask;
  int32_t stride = 0;
  std::vector<OPoint> points;

 private:
  bool MaskBit(OPoint p) const {
    const int32_t dx = p.x - maskBox.left;
    const size_t at = static_cast<size_t>(p.y - maskBox.top) * static_cast<size_t>(stride) + static_cast<size_t>(dx / 8);
    return (mask[at] >> (dx % 8)) & 1;
  }
};

}  // namespace ocr
