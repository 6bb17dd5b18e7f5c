// Tables drawn with ruling lines: grids of thin horizontal and vertical rules
// that bound cells. The recogniser is pure geometry over a list of rulings
// (twips, y down); the domain's bridge collects the rulings from the page's
// rule segments and turns every accepted grid into a PDFTable.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pagemodel/domain.h"

namespace layout {

// One ruling, or a merged run of rulings. sources are the indexes of the
// rule segments it was made from.
struct RulingLine {
  int top = 0, left = 0, right = -1, bottom = -1;
  int red = -1, green = -1, blue = -1;
  std::uint8_t flag = 0;
  std::vector<int> sources;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool SameColour(const RulingLine& o) const { return red == o.red && green == o.green && blue == o.blue; }
};

struct ColourGroup {
  int red = -1, green = -1, blue = -1;
  int count = 0;
  std::vector<RulingLine> lines;
  std::vector<int> positions;
};

// A cell frame: a rectangle bounded by four rulings.
struct RulingCell {
  int top = 0, left = 0, right = -1, bottom = -1;
  RulingLine leftBorder, topBorder, rightBorder, bottomBorder;
};

struct GridBand {
  int position = 0;
  int size = 0;
};

struct TableRegion {
  int top = 0, left = 0, right = -1, bottom = -1;
  std::vector<RulingLine> horizontals, verticals;
};

struct TableGridCell {
  int left = 0, top = 0, right = -1, bottom = -1;
  int column = -1, row = -1;
  RulingCell frame;
  RulingLine leftBorder, topBorder, rightBorder, bottomBorder;
  int columnSpan = 1, rowSpan = 1;
  std::uint8_t fitsColumn = 0, fitsRow = 0;
};

struct TableGridRow {
  std::vector<TableGridCell> cells;  // by left
  int left = -1, top = -1, right = -1, bottom = -1;
};

struct TableGrid {
  int left = -1, top = -1, right = -1, bottom = -1;
  std::vector<RulingCell> frames;
  std::vector<TableGridRow> rows;
  std::vector<GridBand> rowBands, columnBands;
  int borderColourCount = 0;
};

// A filled rectangle of a colour other than the page's white.
struct ShadedBox {
  pagemodel::RECT box{0, 0, 0, 0};
  pagemodel::COLORREF colour = 0;
};

// Appends the four edges of every shaded box that sits beside or above
// another one of the same height or width: cells shaded as a grid bound
// each other without any drawn rule.
void AddShadedCellEdges(const std::vector<ShadedBox>& boxes, std::vector<RulingLine>* lines);

// Appends a left and a right side to a table ruled under every row and
// between its columns but left open at both sides: three or more rules of
// one extent, each joined to the next by a column rule inside.
void CloseOpenSides(std::vector<RulingLine>* lines);

// Appends a bottom rule to a table whose last row is bounded only by its
// column rules: a column rule that comes down from one rule of the table
// and runs on past the last one ends where the row does.
void CloseOpenBottom(std::vector<RulingLine>* lines);

// Kinds of a candidate (and the recogniser's status).
enum RulingTableKind : int {
  kRulingUndecided = 0,
  kRulingAccepted = 1,
  kRulingRejectedGrid = 2,
  kRulingGaveUp = 3,
  kRulingRejectedRegion = 4,
};

// One result. The candidate owns its grids: they leave the recogniser with
// it, so nothing else frees them.
struct TableCandidate {
  std::unique_ptr<TableGrid> grid;  // null for kind 4
  int kind = 0;
  std::vector<int> usedSegments, droppedSegments;
  int top = 0, left = 0, right = -1, bottom = -1;
  std::vector<RulingLine> horizontals, verticals;
  bool useAlternative = false;
  std::unique_ptr<TableGrid> alternativeGrid;  // the span grid, when cells merge
  std::vector<int> outsideSegments;
};

// Widens each accepted grid by a column beside it that has no rules of its
// own: words (the page's, as boxes) standing in the table's rows, filling
// every row, close to its side and not going on above or below it.
void AddUnruledColumns(std::vector<TableCandidate>* candidates, const std::vector<pagemodel::RECT>& words);

// Parts each column of an accepted plain grid (every row's cells under the
// first row's) at a white gap wider than a few spaces that runs down all its
// rows, with a row's words on both sides of it on one baseline and, in any
// cell, one line at most on one side of it, standing on the first line of
// the other side: two columns the producer drew no side between. The new
// sides are borders of no thickness.
void SplitColumnsAtWhiteGaps(std::vector<TableCandidate>* candidates, const std::vector<pagemodel::RECT>& words);

// Parts a row of each accepted grid (without merged cells) where a drawn
// side of one of its cells (one of the page's rulings) starts or ends inside
// it, between its lines of text, with no other piece of that side carrying
// on: producers that border each cell on its own draw a side only as tall
// as its cell. The new edges are borders of no thickness.
void SplitRowsAtSideEnds(std::vector<TableCandidate>* candidates, const std::vector<RulingLine>& lines,
                         const std::vector<pagemodel::RECT>& words);

// Joins the rows of lattice tables that no drawn rule parts where one of
// them fills only some of its columns: it carries on the row above, or the
// row below when a rule is drawn above it.
void JoinContinuationRows(std::vector<TableCandidate>* candidates, const std::vector<pagemodel::RECT>& words);

// Turns the cell frames of one table into rows, bands and spans, and judges
// the result: kind 1 (a well-formed table) or 2.
class TableCellGrid {
 public:
  bool Build(const std::vector<RulingCell>& frames, double scale);
  int kind() const { return kind_; }
  std::unique_ptr<TableGrid> TakeGrid() { return std::move(grid_); }

 private:
  void PlaceCells();
  void ComputeColumns();
  void ComputeRows();
  void ComputeColumnSpans();
  void ComputeRowSpans();
  bool ValidateGrid();

  std::vector<RulingCell> frames_, working_;
  std::vector<GridBand> columnBands_, rowBands_;
  std::vector<int> irregularRows_;
  double scale_ = 1.0;
  int rowTolerance_ = 105;
  int kind_ = 0;
  std::unique_ptr<TableGrid> grid_;
};

// Places a cell made from frame into the grid's rows: into the first row
// whose top lies within tolerance of its own, else a new row in top order;
// inside the row by left. The row's and the grid's rectangles grow.
void PlaceGridCell(TableGrid* grid, const RulingCell& frame, int tolerance);

// One recogniser serves one page: construct, Run once, TakeTables.
class RulingTableRecognizer {
 public:
  bool Run(const std::vector<RulingLine>& lines, int pageWidth, int pageHeight, double scale);
  // Hands the candidates over; the recogniser keeps none.
  std::vector<TableCandidate> TakeTables() { return std::move(candidates_); }
  int status() const { return status_; }

  // The passes, public so that each can be tried on a literal list.
  void ScaleThresholds(double scale);
  void Reset();
  void SelectRulingColours(std::vector<RulingLine>& lines);
  static void GroupByColour(std::vector<ColourGroup>* out, const std::vector<RulingLine>& lines);
  // Most rulings first; equal counts keep their first appearance's order.
  static void SortColourGroups(std::vector<ColourGroup>& groups);
  static double GetRulingPitch(const std::vector<RulingLine>& lines, bool horizontal);
  void ClassifyRulings(const std::vector<RulingLine>& lines);
  static void DropThickRulings(std::vector<RulingLine>& horizontals, std::vector<RulingLine>& verticals);
  void AttachSquarePieces();
  void DropHeavyHorizontals(const std::vector<int>& horizontalThicknesses, const std::vector<int>& verticalThicknesses);
  void DropHeavyVerticals(const std::vector<int>& verticalThicknesses, const std::vector<int>& horizontalThicknesses);
  void MergeTwinStrokes();
  void MergeOverlappingRulings();
  void DropSmallPieces(std::vector<RulingLine>& lines);

  void ChainHorizontalPieces();
  void ChainVerticalPieces();

  static void AlignHorizontalRulings(std::vector<RulingLine>& horizontals);
  static void AlignVerticalRulings(std::vector<RulingLine>& verticals);
  static void FilterRulingsByColour(std::vector<RulingLine>& lines, bool horizontal);
  static void CollectThicknesses(const std::vector<RulingLine>& lines, std::vector<int>* out, bool horizontal);
  static int MeanValue(const std::vector<int>& values);
  static void RemoveOuterFrame(std::vector<RulingLine>& horizontals, std::vector<RulingLine>& verticals);

  void SplitRegionsColumnsFirst(const std::vector<TableRegion>& rects);
  void SplitRegionsRowsFirst(const std::vector<TableRegion>& rects);
  void FindColumnCuts(int top, int left, int right, int bottom);
  void FindRowCuts(int top, int left, int right, int bottom);
  static void SplitRegionAtCuts(std::vector<TableRegion>* out, const TableRegion& rect,
                                const std::vector<RulingLine>& cuts);
  int CollectHorizontalsInside(std::vector<RulingLine>* out, const TableRegion& rect) const;
  int CollectVerticalsInside(std::vector<RulingLine>* out, const TableRegion& rect) const;

  void BuildRegionTables(std::vector<TableRegion>& regions);
  static void DropHorizontalsAboveVerticals(std::vector<RulingLine>& h, const std::vector<RulingLine>& v);
  static void DropVerticalsAboveHorizontals(const std::vector<RulingLine>& h, std::vector<RulingLine>& v);
  static void DropShortHorizontals(std::vector<RulingLine>& h, const std::vector<RulingLine>& v);
  static void JoinCollinearPieces(std::vector<RulingLine>& h, std::vector<RulingLine>& v);

  void BuildRegionTable(TableRegion& region);
  static void MergeCoincidentRulings(std::vector<RulingLine>& h, std::vector<RulingLine>& v);
  static void MergeSecondColourVerticals(const std::vector<ColourGroup>& groups, std::vector<RulingLine>& v);
  static void MergeDoubleHorizontals(std::vector<RulingLine>& h);
  void BuildRulingCells(std::vector<RulingCell>* frames, std::vector<RulingLine>& h, std::vector<RulingLine>& v);
  static TableRegion GetRulingExtent(const std::vector<RulingLine>& lines);
  static void CompleteOuterBorder(std::vector<RulingLine>& h, std::vector<RulingLine>& v, int tH, int tV);
  static void AlignOuterRulingEnds(std::vector<RulingLine>& h, std::vector<RulingLine>& v);
  static void MergeEdgeVerticals(std::vector<RulingLine>& h, std::vector<RulingLine>& v);
  void DropNarrowCells(std::vector<RulingCell>& frames) const;
  void SeparateNestedCells(std::vector<RulingCell>& frames);

  static void GroupNestedCells(std::vector<std::vector<RulingCell>>* out, std::vector<RulingCell>& split);
  void BuildCellGrid();
  void CollectGridRulings(TableGrid& grid, std::vector<RulingLine>* out) const;
  void CollectOutsideSegments(const TableGrid& grid, const std::vector<RulingLine>& rulings);
  void CollectUsedSegments();
  static bool HasSpannedCells(const TableGrid& grid);
  void SplitDroppedSegments(TableCandidate& candidate) const;

  static void BuildSpanGrid(TableGrid* out, const TableGrid& grid);
  static int GetCellSpan(const TableGrid& grid, int row, int column, bool rowSpan);

  // Working lists, open to the tests of single passes.
  std::vector<RulingLine> lines_, squares_, horizontals_, verticals_;
  std::vector<TableRegion> regions_;
  std::vector<RulingLine> columnCuts_, rowCuts_;
  std::vector<RulingCell> frames_, splitFrames_;
  std::vector<int> usedSegments_, droppedSegments_, outsideSegments_;
  std::vector<TableCandidate> candidates_;
  std::unique_ptr<TableGrid> currentGrid_;

 private:
  void SplitRegions(const std::vector<TableRegion>& rects, bool columnsFirst);
  void AddRejectedRegion(const TableRegion& region);

  int status_ = 0;
  int acceptedCount_ = 0;
  int pageWidth_ = 0, pageHeight_ = 0;
  double scale_ = 1.0;
  int frameLength1_ = 80, frameLength2_ = 13, frameLength3_ = 26, frameLength4_ = 26;
};

// Tables bordered only in part, found among the rulings the recogniser left:
// drawn sides, of any colour, that meet one another and all lie on and end
// at a lattice of shared rows and columns (three or more of each) become a
// table with a cell for every box of the lattice; a side left undrawn
// becomes a border of no thickness. One row will do when its column edges,
// three or more, start and end together and one of them is drawn twice (by
// both cells beside it). Kind-1 candidates, listing the other
// rulings' sources as outside segments.
std::vector<TableCandidate> FindPartialBorderTables(const std::vector<RulingLine>& lines);

// Tables ruled only under their header: a thin rule with a heading line just
// above it and two or more rows below it whose words leave the same gaps
// (two or more columns) in every line; distances are judged in the text's
// height. words are the boxes of the page's words. Kind-1 candidates whose
// borders are of no thickness but the header's rule, a rule above the
// header, one under the last row and column rules in the gaps.
std::vector<TableCandidate> FindHeaderRuleTables(const std::vector<RulingLine>& lines,
                                                 const std::vector<pagemodel::RECT>& words);

struct PageEndTable;

// The domain's bridge to the recogniser: its rule segments as rulings, every
// accepted grid a table finished into the domain. continued, when given, is
// the table that closed the page before, whose next part may open this one.
// The number of tables made.
int CollectHVLinesFromPathsForNewTable(pagemodel::PDFObjectDomain& domain, const PageEndTable* continued = nullptr);

}  // namespace layout
