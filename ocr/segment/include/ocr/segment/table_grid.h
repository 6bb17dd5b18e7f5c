// The grid of a ruled table: cell rectangles (crossed from the rulings)
// aligned to common edges, grouped into rows, numbered by column and row,
// given spans, interiors between the rulings and placement codes. The
// builder checks that the spans tile the grid and then looks for the text
// of every cell.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ocr/model/area.h"
#include "ocr/model/geometry.h"

namespace ocr {

class OPage;
class TableInkImage;

// A box as {left, top, right, bottom}; -1 when unset.
struct CellBox {
  int32_t left = -1;
  int32_t top = -1;
  int32_t right = -1;
  int32_t bottom = -1;
};

struct CellPlacement {
  int32_t horizontal = 3;  // 1 near the left, 2 near the right, 3 centred
  int32_t vertical = 3;    // 1 near the top, 2 near the bottom, 3 centred
  int32_t topMargin = 0;
  int32_t leftMargin = 0;
  int32_t interiorWidth = 0;
  int32_t interiorHeight = 0;
};

// A column {x, width} or a row {y, height} boundary.
struct GridLine {
  int32_t position = 0;
  int32_t extent = 0;
};

struct TableGridCell {
  CellBox box;  // the snapped rectangle
  int32_t column = -1;
  int32_t row = -1;
  int32_t leftMargin = 0;
  int32_t topMargin = 0;
  int32_t interiorWidth = 0;
  int32_t interiorHeight = 0;
  ORect interior;    // between the rulings
  ORect contentBox;  // the text found inside
  int32_t horizontalPlacement = 3;
  int32_t verticalPlacement = 3;
  ORect interiorCopy;
  int32_t columnSpan = 1;
  int32_t rowSpan = 1;
  uint8_t matchesColumn = 0;
  uint8_t matchesRow = 0;
};

struct TableGridRow {
  std::vector<TableGridCell> cells;  // by left
  CellBox box;
  int32_t full = 0;
};

struct OTableGrid {
  CellBox box;
  std::vector<CellPlacement> placements;
  std::vector<GridLine> columns;
  std::vector<GridLine> rows;
  std::vector<ORect> snapped;
  std::vector<ORect> interiors;
  std::vector<ORect> inputs;
  std::vector<TableGridRow> gridRows;  // by top
  int32_t widestRow = -1;
};

class OTableGridBuilder {
 public:
  // Builds a new grid from `rects` (thin ones removed and edges snapped in
  // place); 1 when its spans tile the grid (and the cells' text was looked
  // for), else 0. The grid is in `grid` either way and belongs to the caller.
  uint8_t Build(std::vector<ORect>& rects, const OExactArea& ink, TableInkImage& inkImage);
  // The interior of `r` between its rulings (ink columns or rows heavier
  // than 70 % of its height or width, looked for no further out than a
  // ruling on its edge can lie; an edge without one is the cell's edge less
  // half a ruling).
  ORect FindCellInterior(const ORect& r) const;
  CellPlacement PlaceCell(const ORect& interior, const ORect& snapped);
  int32_t AnalyseCellContents(TableInkImage& inkImage);

  std::vector<ORect> interiorRects;
  std::vector<ORect> inputRects;
  std::vector<CellPlacement> placements;
  std::vector<GridLine> columns;
  std::vector<GridLine> rows;
  std::vector<int32_t> partialRows;
  OExactArea inkArea;
  std::vector<ORect> snapped;
  OTableGrid* grid = nullptr;  // not owned
  int32_t thicknessH = -1;
  int32_t thicknessV = -1;
  float centreX = 0;
  float centreY = 0;
  float skewAngle = 0;
  OPage* page = nullptr;
  std::vector<ORect> rectCopy;
  // Edges closer than this snap together, and cells whose tops are closer
  // share a grid row: the page's resolution / 17, set by every build.
  int32_t snapTolerance = 4;
  int32_t rowTolerance = 4;
  // The left margin of the first left-aligned cell of the current grid.
  int32_t firstLeftMargin = -1;

 private:
  void Reset();
  void SnapEdges(std::vector<ORect>& rects) const;
  void ConstructGrid(const std::vector<ORect>& rects);
  void NumberColumns();
  void NumberRows();
  void SpanColumns();
  void SpanRows();
};

}  // namespace ocr
