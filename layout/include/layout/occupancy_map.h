// A coarse raster of the page, one byte per 20 x 20 twips cell, into which
// the region split marks text and thin rules, and from which it takes
// rectangular regions of text separated by empty strips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pagemodel/geometry.h"

namespace pagemodel {
class PDFObject;
class PageModelDocument;
}  // namespace pagemodel

namespace layout {

using pagemodel::PageModelDocument;
using pagemodel::PDFObject;
using pagemodel::RECT;

enum MapCell : std::uint8_t {
  kCellEmpty = 0,
  kCellText = 1,
  kCellRule = 2,
  kCellMargin = 3,
  kCellRegion = 4,
  kCellFrame = 9,
};

class PDFMap {
 public:
  PDFMap() = default;
  virtual ~PDFMap() = default;

  // False for an empty page or when memory runs out; the map then has no
  // cells and every marking and search does nothing.
  bool Init(int widthTwips, int heightTwips);
  void MarkObject(const PDFObject* obj);
  void MarkRule(int x, int y, int width, int height);
  void FindRegions(PageModelDocument* statistics);
  int GetRegionCount() const { return static_cast<int>(regions_.size()); }
  bool GetRegionRect(int index, RECT* out) const;
  // Cells, inclusive, clipped to the grid.
  void Fill(int left, int top, int right, int bottom, int value);
  void DebugDump(bool) const {}
  void SetImageMode() { imageMode_ = 1; }
  void SetRegionMarkMode(int a, int b) {
    regionMarkMode_ = 1;
    regionMarkParams_[0] = a;
    regionMarkParams_[1] = b;
  }
  void LinkRuleBelow(int column, int row);

  int GetColumns() const { return columns_; }
  int GetRows() const { return rows_; }
  int GetCell(int column, int row) const;
  int GetGapThreshold() const { return threshold_; }
  int GetCrossingCount() const { return crossings_; }

 private:
  struct Region {
    int left, top, right, bottom;  // cell indexes, inclusive
    bool empty;
  };
  std::uint8_t& At(int column, int row) { return cells_[static_cast<std::size_t>(row) * columns_ + column]; }
  void GrowRegion(int column, int row);
  // Widens the rectangle of cells written since Init (cell indexes, inclusive).
  void NoteMarked(int left, int top, int right, int bottom);

  std::vector<std::uint8_t> cells_;
  int columns_ = 0, rows_ = 0;
  int firstColumn_ = 0, firstRow_ = 0, lastColumn_ = -1, lastRow_ = -1;
  // Every cell outside this rectangle is still empty.
  int markedLeft_ = 0, markedTop_ = 0, markedRight_ = -1, markedBottom_ = -1;
  std::vector<Region> regions_;
  int imageMode_ = 0, regionMarkMode_ = 0;
  int regionMarkParams_[2] = {0, 0};
  int threshold_ = 6;
  int crossings_ = 0;
  int characters_ = 0;
  int sizeSum_ = 0;
};

}  // namespace layout
