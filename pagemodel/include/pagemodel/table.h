// A table found on the page: a domain that owns one cell per cell of a ruled
// grid. Each cell keeps its ruling lines and a content domain. The passes that
// fill the cells and lay out their content belong to the table work of the
// layout passes.
#pragma once

#include <memory>
#include <vector>

#include "pagemodel/domain.h"
#include "pagemodel/rule_segment.h"
#include "sink/msword_records.h"

namespace pagemodel {

class CTableCell {
 public:
  CTableCell(int row, int column);
  virtual ~CTableCell() = default;
  CTableCell(const CTableCell&) = delete;
  CTableCell& operator=(const CTableCell&) = delete;

  // Null when the content cannot be copied.
  CTableCell* Clone() const;
  void SetDocument(PageModelDocument* doc);

  int GetRow() const { return row_; }
  int GetColumn() const { return column_; }
  int GetRowSpan() const { return rowSpan_; }
  int GetColSpan() const { return colSpan_; }
  int GetGridRow() const { return gridRow_; }
  int GetGridColumn() const { return gridColumn_; }
  bool IsCovered() const { return covered_ != 0; }
  void SetRowSpan(int n) { rowSpan_ = n; }
  void SetColSpan(int n) { colSpan_ = n; }
  void SetGridRow(int n) { gridRow_ = n; }
  void SetGridColumn(int n) { gridColumn_ = n; }
  void MarkCovered() { covered_ = 1; }

  void SetLeadingRules(const RuleSegment* vertical, const RuleSegment* horizontal);
  void SetTopBorder(const RuleSegment* r);
  void SetLeftBorder(const RuleSegment* r);
  void SetRightBorder(const RuleSegment* r);
  // Also trims a top border that reaches into the bottom one.
  void SetBottomBorder(const RuleSegment* r);
  void CompleteBottomBorder(int width, COLORREF colour);
  bool CheckBorders() const;

  bool HasLeftBorder() const { return leftPresent_ != 0; }
  bool HasTopBorder() const { return topPresent_ != 0; }
  bool HasRightBorder() const { return rightPresent_ != 0; }
  bool HasBottomBorder() const { return bottomPresent_ != 0; }
  const RuleSegment& LeftBorder() const { return left_; }
  const RuleSegment& TopBorder() const { return top_; }
  const RuleSegment& RightBorder() const { return right_; }
  const RuleSegment& BottomBorder() const { return bottom_; }

  // False when the cell has no rule at all.
  bool GetBounds(RECT* out) const;
  bool GetCentreRect(RECT* out) const;
  bool GetInnerRect(RECT* out) const;
  int GetHeight() const;
  bool GetOrigin(int* x, int* y) const;
  bool IsBoxed() const;
  // The writer's record of the cell: centre-line left and right, the
  // content's background, borders (0 and no colour where absent) and spans.
  void GetCellInfo(MSWordTableCell* out) const;
  PDFObjectDomain* GetContentDomain() { return &content_; }
  const PDFObjectDomain* GetContentDomain() const { return &content_; }

 private:
  int row_, column_;
  RuleSegment leadingVertical_, leadingHorizontal_, left_, top_, right_, bottom_;
  std::uint8_t leadingPresent_ = 0, topPresent_ = 0, leftPresent_ = 0, rightPresent_ = 0, bottomPresent_ = 0;
  PDFObjectDomain content_;
  PageModelDocument* document_ = nullptr;
  int colSpan_ = 1, rowSpan_ = 1;
  int gridColumn_ = 0, gridRow_ = 0;
  std::uint8_t covered_ = 0;
};

class PDFTable : public PDFObjectDomain {
 public:
  PDFTable();
  ~PDFTable() override;

  PDFObject* Clone() const override;

  // True when a new cell was made; false when it existed (it is selected
  // then) or could not be made (no cell is current then).
  bool AddCell(int row, int column);
  int SelectCell(int row, int column);
  int FindCell(int row, int column) const;
  int GetCellCountInRow(int row) const;
  int GetRowCount() const { return rowCount_; }
  int GetCellCount() const { return static_cast<int>(cells_.size()); }
  CTableCell* GetCell(int index) const;
  CTableCell* GetCurrentCell() const { return GetCell(current_); }

  void SetCellLeadingRules(const RuleSegment* vertical, const RuleSegment* horizontal);
  void SetCellTopBorder(const RuleSegment* r);
  void SetCellLeftBorder(const RuleSegment* r);
  void SetCellRightBorder(const RuleSegment* r);
  void SetCellBottomBorder(const RuleSegment* r);
  void SetCellRowSpan(int n);
  void SetCellColSpan(int n);
  void SetCellGridRow(int n);
  void SetCellGridColumn(int n);
  int GetCellRowSpan() const;
  int GetCellColSpan() const;
  int GetCellGridRow() const;
  int GetCellGridColumn() const;
  // The current cell's record; false when no cell is current.
  bool GetCellInfo(MSWordTableCell* out) const;

  bool GetCellBounds(RECT* out) const;
  bool GetCellRect(RECT* out) const;
  bool GetCellCentreRect(RECT* out) const;
  CTableCell* FindMergeEndCell() const;
  bool GetCellBoundsMerged(RECT* out) const;
  bool GetCellContentRect(RECT* out) const;
  bool GetCellCentreRectMerged(RECT* out) const;
  PDFObjectDomain* GetCurrentCellDomain() const;

  // Widens the values passed in by every cell's bounds.
  bool GetBorderBounds(int* left, int* top, int* right, int* bottom) const;
  bool GetOrigin(int* x, int* y) const;
  int GetRowHeight(int row) const;
  int GetMaxBorderWidth() const;
  bool IsCurrentCellBoxed() const;
  int GetColumnCount() const;
  bool IsSimpleGrid() const;
  bool ValidateSpans() const;
  bool CompleteBorders();
  void PropagateRowSpans();

 private:
  CTableCell* CellAt(int row, int column) const;
  std::vector<std::unique_ptr<CTableCell>> cells_;
  int current_ = -1;
  int rowCount_ = 0;
};

}  // namespace pagemodel
