// The cell structure of a table region: its rows, and in each row the cells,
// each owning the text region that recognition fills. Boxes are in inches
// ({top, left, right, bottom}); pixel rectangles are ORect.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/geometry.h"

namespace ocr {

class PageRegion;

struct RegionTableCell {
  RegionTableCell() = default;
  // The copy owns a copy of the source's region (null stays null).
  RegionTableCell(const RegionTableCell& source);
  RegionTableCell& operator=(const RegionTableCell& source);
  RegionTableCell(RegionTableCell&& source) noexcept;
  RegionTableCell& operator=(RegionTableCell&& source) noexcept;
  ~RegionTableCell();

  // Deletes the cell's region; used when the building of a row is abandoned.
  void ReleaseRegion();

  // The first and third boxes hold the cell box, the second and fourth the
  // box of its content; the writers place the cell by the third.
  ORectD firstBox;
  ORectD secondBox;
  ORectD thirdBox;
  ORectD fourthBox;
  int32_t columnSpan = 1;
  int32_t rowSpan = 1;
  int32_t verticalPlacement = 3;  // 1 near the top, 2 near the bottom, 3 centred
  int32_t alignmentCode = 3;      // 1 left, 2 right, 3 centre, 4 justified
  // Ruling widths around the cell, pixels.
  int32_t leftInset = 0;
  int32_t rightInset = 0;
  int32_t topInset = 0;
  int32_t bottomInset = 0;
  uint8_t matchesColumn = 0;  // 255 when the cell has exactly a column's x and width
  uint8_t matchesRow = 0;
  PageRegion* region = nullptr;  // owned
  int32_t gridRow = 0;
  int32_t gridColumn = 0;
  int32_t firstColumn = 0;
  int32_t firstRow = 0;
  int32_t lastColumn = 0;       // column + column span
  int32_t lastRow = 0;          // row + row span
  uint8_t skipRecognition = 0;  // 255 when the interior has no width or height
  uint8_t hasText = 255;
  ORect interior;  // pixels
};

struct RegionTableRow {
  ORectD box;
  uint8_t flags[4] = {0, 0, 0, 0};
  std::vector<RegionTableCell> cells;
  uint8_t fullRow = 0;  // 255 when the row holds one cell per column
};

struct RegionTable {
  ORectD firstBox;   // the analysed rectangle
  ORectD secondBox;  // the grid with its outer rulings; where the writers place the table
  OColor background;
  std::vector<RegionTableRow> rows;
  int32_t widestRow = 0;
  int32_t gridHeight = 0;
  float skewAngle = 0;  // degrees
  // The thickness of the horizontal rulings (the cells' top and bottom
  // insets) and of the vertical ones (left and right insets), pixels.
  int32_t defaultVerticalInset = 0;
  int32_t defaultHorizontalInset = 0;
  std::vector<int32_t> columnPositions;
  std::vector<int32_t> rowPositions;
  std::vector<ORect> cellRects;  // pixels
};

// The table of a region: owned, and copied deeply with the region so that
// two regions never share (and twice delete) one table.
class OwnedRegionTable {
 public:
  OwnedRegionTable() = default;
  explicit OwnedRegionTable(RegionTable* table) : table_(table) {}
  OwnedRegionTable(const OwnedRegionTable& source);
  OwnedRegionTable& operator=(const OwnedRegionTable& source);
  OwnedRegionTable(OwnedRegionTable&& source) noexcept : table_(source.table_) { source.table_ = nullptr; }
  OwnedRegionTable& operator=(OwnedRegionTable&& source) noexcept;
  ~OwnedRegionTable();

  RegionTable* get() const { return table_; }
  RegionTable* operator->() const { return table_; }
  RegionTable& operator*() const { return *table_; }
  explicit operator bool() const { return table_ != nullptr; }
  // Takes `table` and deletes the one held before.
  void reset(RegionTable* table = nullptr);
  // Gives the table up without deleting it.
  RegionTable* release();

 private:
  RegionTable* table_ = nullptr;
};

}  // namespace ocr
