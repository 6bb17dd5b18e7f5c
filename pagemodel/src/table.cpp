/*
 * Models a ruled table as a flat list of cells, each holding its border rules, its spans and its
 * own content domain. A builder adds or selects a cell, which makes it current, and the SetCell
 * and GetCell calls then work on that one. Cells are looked up by row and column, while merged
 * areas are worked out from separate grid coordinates. Once the cells are in place, the table can
 * check its spans, fill in missing bottom borders from the row below and spread row spans over the
 * cells they cover.
 */
#include "pagemodel/table.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

namespace pagemodel {

namespace {

RECT RuleRect(const RuleSegment& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }

// Grows acc to take in r, so acc must start as a real rectangle or as the inverted one GetBounds
// uses.
void Unite(RECT* acc, const RECT& r) {
  acc->left = std::min(acc->left, r.left);
  acc->top = std::min(acc->top, r.top);
  acc->right = std::max(acc->right, r.right);
  acc->bottom = std::max(acc->bottom, r.bottom);
}

}  // namespace

CTableCell::CTableCell(int row, int column) : row_(row), column_(column) {}

// The content domain has to point at the same document as its cell, so both are set together.
void CTableCell::SetDocument(PageModelDocument* doc) {
  document_ = doc;
  content_.SetDocument(doc);
}

// Copies the rules, flags and spans one by one and the content through CopyFrom. If that fails the
// half-made cell is deleted and null returned; otherwise the caller owns the copy.
CTableCell* CTableCell::Clone() const {
  auto* c = new (std::nothrow) CTableCell(row_, column_);
  if (!c) return nullptr;
  c->leadingVertical_ = leadingVertical_;
  c->leadingHorizontal_ = leadingHorizontal_;
  c->left_ = left_;
  c->top_ = top_;
  c->right_ = right_;
  c->bottom_ = bottom_;
  c->leadingPresent_ = leadingPresent_;
  c->topPresent_ = topPresent_;
  c->leftPresent_ = leftPresent_;
  c->rightPresent_ = rightPresent_;
  c->bottomPresent_ = bottomPresent_;
  c->document_ = document_;
  c->colSpan_ = colSpan_;
  c->rowSpan_ = rowSpan_;
  c->gridColumn_ = gridColumn_;
  c->gridRow_ = gridRow_;
  c->covered_ = covered_;
  if (!c->content_.CopyFrom(&content_)) {
    delete c;
    return nullptr;
  }
  return c;
}

// The two rules are taken only as a pair, because one flag covers both.
void CTableCell::SetLeadingRules(const RuleSegment* vertical, const RuleSegment* horizontal) {
  if (!vertical || !horizontal) return;
  leadingVertical_ = *vertical;
  leadingHorizontal_ = *horizontal;
  leadingPresent_ = 1;
}

void CTableCell::SetTopBorder(const RuleSegment* r) {
  if (!r) return;
  top_ = *r;
  topPresent_ = 1;
}

void CTableCell::SetLeftBorder(const RuleSegment* r) {
  if (!r) return;
  left_ = *r;
  leftPresent_ = 1;
}

void CTableCell::SetRightBorder(const RuleSegment* r) {
  if (!r) return;
  right_ = *r;
  rightPresent_ = 1;
}

void CTableCell::SetBottomBorder(const RuleSegment* r) {
  if (!r) return;
  bottom_ = *r;
  bottomPresent_ = 1;
  // A top rule that reaches down to the bottom one is shortened to end 30 units above it: with
  // tops at 100 and 150 and a height of 80, the height becomes 20. If nothing positive would
  // remain, it is left alone. The top border must be set first for this to happen.
  if (topPresent_ && top_.y + top_.height >= bottom_.y) {
    const int trimmed = bottom_.y - top_.y - 30;
    if (trimmed > 0) top_.height = trimmed;
  }
}

// Makes up a bottom border from the left and top ones, with width as its thickness. For a left
// rule at x 100, y 200 and height 300, a width of 10 puts it at x 110, y 500. An existing bottom
// border is kept.
void CTableCell::CompleteBottomBorder(int width, COLORREF colour) {
  if (bottomPresent_ || !leftPresent_ || !topPresent_) return;
  bottom_ = RuleSegment{};
  bottom_.x = left_.x + width;
  bottom_.y = left_.y + left_.height;
  bottom_.width = top_.width;
  bottom_.height = width;
  bottom_.colour = colour;
  bottomPresent_ = 1;
}

// The leading rules must run on into the cell's own borders: the horizontal one into the top, the
// vertical one into the left. Position across the line and colour must match exactly, but the ends
// may miss by one unit, so a rule ending at 110 joins a border starting at 111.
bool CTableCell::CheckBorders() const {
  if (!leadingPresent_ || !leftPresent_ || !topPresent_) return false;
  const RuleSegment& h = leadingHorizontal_;
  const RuleSegment& v = leadingVertical_;
  const bool horizontalJoins = h.y == top_.y && h.colour == top_.colour && std::abs(h.x + h.width - top_.x) <= 1;
  const bool verticalJoins =
      v.x == left_.x && v.width == left_.width && v.colour == left_.colour && std::abs(v.y + v.height - left_.y) <= 1;
  return horizontalJoins && verticalJoins;
}

bool CTableCell::GetBounds(RECT* out) const {
  // Starts inside out so that the first rule united replaces all four sides.
  RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  bool any = false;
  if (leadingPresent_) {
    Unite(&r, RuleRect(leadingVertical_));
    Unite(&r, RuleRect(leadingHorizontal_));
    any = true;
  }
  const std::pair<const RuleSegment*, std::uint8_t> borders[] = {
      {&left_, leftPresent_}, {&top_, topPresent_}, {&right_, rightPresent_}, {&bottom_, bottomPresent_}};
  for (const auto& b : borders)
    if (b.second) {
      Unite(&r, RuleRect(*b.first));
      any = true;
    }
  // With no rules out stays untouched, which GetHeight relies on.
  if (any && out) *out = r;
  return any;
}

// Measures to the middle of the border rules; a side without a border keeps the outer bound. A
// left rule at 100 with width 15 gives 107, as the half is cut.
bool CTableCell::GetCentreRect(RECT* out) const {
  RECT r;
  if (!GetBounds(&r)) return false;
  if (leftPresent_) r.left = left_.x + left_.width / 2;
  if (topPresent_) r.top = top_.y + top_.height / 2;
  if (rightPresent_) r.right = right_.x + right_.width / 2;
  if (bottomPresent_) r.bottom = bottom_.y + bottom_.height / 2;
  if (out) *out = r;
  return true;
}

// The space between the borders: a left rule at 100 with width 10 and a right rule at 300 give 110
// to 300.
bool CTableCell::GetInnerRect(RECT* out) const {
  RECT r;
  if (!GetBounds(&r)) return false;
  if (leftPresent_) r.left = left_.x + left_.width;
  if (topPresent_) r.top = top_.y + top_.height;
  if (rightPresent_) r.right = right_.x;
  if (bottomPresent_) r.bottom = bottom_.y;
  if (out) *out = r;
  return true;
}

// Runs from the upper edge of the top border to the upper edge of the bottom one, so the bottom
// rule's thickness is left out. A missing border falls back to the bounds, and a cell without
// rules has height 0.
int CTableCell::GetHeight() const {
  RECT r{0, 0, 0, 0};
  GetBounds(&r);
  const int bottom = bottomPresent_ ? bottom_.y : r.bottom;
  const int top = topPresent_ ? top_.y : r.top;
  return bottom - top;
}

bool CTableCell::GetOrigin(int* x, int* y) const {
  if (!leftPresent_ || !topPresent_) return false;
  if (x) *x = left_.x;
  if (y) *y = top_.y;
  return true;
}

bool CTableCell::IsBoxed() const { return leftPresent_ && topPresent_ && rightPresent_ && bottomPresent_; }

PDFTable::PDFTable() : PDFObjectDomain(kTypeTable) { synthetic = 1; }

PDFTable::~PDFTable() = default;

// The cells are cloned in order, so the copied current_ still points at the matching cell. If a
// copy step reports failure, the partial table is deleted and null returned.
PDFObject* PDFTable::Clone() const {
  auto* t = new (std::nothrow) PDFTable;
  if (!t) return nullptr;
  t->CopyDomainPart(this);
  t->current_ = current_;
  t->rowCount_ = rowCount_;
  bool ok = t->CloneEntriesFrom(this);
  try {
    for (size_t i = 0; ok && i < cells_.size(); ++i) {
      CTableCell* c = cells_[i]->Clone();
      if (!c) ok = false;
      t->cells_.emplace_back(c);
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) {
    delete t;
    return nullptr;
  }
  t->SetLayoutFlags(pageRoot != 0, chainShapes != 0);
  return t;
}

// The range check also turns the -1 of a failed FindCell into null, which CellAt depends on.
CTableCell* PDFTable::GetCell(int index) const {
  if (index < 0 || index >= static_cast<int>(cells_.size())) return nullptr;
  return cells_[index].get();
}

int PDFTable::FindCell(int row, int column) const {
  for (size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i]->GetRow() == row && cells_[i]->GetColumn() == column) return static_cast<int>(i);
  return -1;
}

CTableCell* PDFTable::CellAt(int row, int column) const { return GetCell(FindCell(row, column)); }

// Selecting a cell that does not exist leaves no current cell, so later setters do nothing.
int PDFTable::SelectCell(int row, int column) {
  current_ = FindCell(row, column);
  return current_;
}

// False can mean two things: the cell already existed and is now current, or memory ran out and
// current_ is -1. In the first case the setters that follow change the existing cell.
bool PDFTable::AddCell(int row, int column) {
  const int existing = FindCell(row, column);
  if (existing >= 0) {
    current_ = existing;
    return false;
  }
  auto* c = new (std::nothrow) CTableCell(row, column);
  if (!c) {
    current_ = -1;
    return false;
  }
  c->SetDocument(document);
  try {
    cells_.emplace_back(c);
  } catch (const std::bad_alloc&) {
    // The list did not take ownership when it failed to grow, so the cell must be freed here.
    delete c;
    current_ = -1;
    return false;
  }
  current_ = static_cast<int>(cells_.size()) - 1;
  // Rows are counted by the highest index: adding row 4 to a two-row table makes five rows, even
  // if rows 2 and 3 are empty.
  rowCount_ = std::max(rowCount_, row + 1);
  return true;
}

// Gives the highest column plus one, not the number of cells: columns 0 and 3 alone give 4.
// ValidateSpans looks for such gaps.
int PDFTable::GetCellCountInRow(int row) const {
  int highest = -1;
  for (const auto& c : cells_)
    if (c->GetRow() == row) highest = std::max(highest, c->GetColumn());
  return highest + 1;
}

// Like the setters below, this has no effect when there is no current cell.
void PDFTable::SetCellLeadingRules(const RuleSegment* v, const RuleSegment* h) {
  if (CTableCell* c = GetCurrentCell()) c->SetLeadingRules(v, h);
}
void PDFTable::SetCellTopBorder(const RuleSegment* r) {
  if (CTableCell* c = GetCurrentCell()) c->SetTopBorder(r);
}
void PDFTable::SetCellLeftBorder(const RuleSegment* r) {
  if (CTableCell* c = GetCurrentCell()) c->SetLeftBorder(r);
}
void PDFTable::SetCellRightBorder(const RuleSegment* r) {
  if (CTableCell* c = GetCurrentCell()) c->SetRightBorder(r);
}
void PDFTable::SetCellBottomBorder(const RuleSegment* r) {
  if (CTableCell* c = GetCurrentCell()) c->SetBottomBorder(r);
}
void PDFTable::SetCellRowSpan(int n) {
  if (CTableCell* c = GetCurrentCell()) c->SetRowSpan(n);
}
void PDFTable::SetCellColSpan(int n) {
  if (CTableCell* c = GetCurrentCell()) c->SetColSpan(n);
}
void PDFTable::SetCellGridRow(int n) {
  if (CTableCell* c = GetCurrentCell()) c->SetGridRow(n);
}
void PDFTable::SetCellGridColumn(int n) {
  if (CTableCell* c = GetCurrentCell()) c->SetGridColumn(n);
}
// This and the three getters below return -1 when there is no current cell.
int PDFTable::GetCellRowSpan() const {
  const CTableCell* c = GetCurrentCell();
  return c ? c->GetRowSpan() : -1;
}
int PDFTable::GetCellColSpan() const {
  const CTableCell* c = GetCurrentCell();
  return c ? c->GetColSpan() : -1;
}
int PDFTable::GetCellGridRow() const {
  const CTableCell* c = GetCurrentCell();
  return c ? c->GetGridRow() : -1;
}
int PDFTable::GetCellGridColumn() const {
  const CTableCell* c = GetCurrentCell();
  return c ? c->GetGridColumn() : -1;
}

bool PDFTable::GetCellBounds(RECT* out) const {
  const CTableCell* c = GetCurrentCell();
  return c && c->GetBounds(out);
}
bool PDFTable::GetCellRect(RECT* out) const {
  const CTableCell* c = GetCurrentCell();
  return c && c->GetInnerRect(out);
}
bool PDFTable::GetCellCentreRect(RECT* out) const {
  const CTableCell* c = GetCurrentCell();
  return c && c->GetCentreRect(out);
}

// Finds the cell in the bottom right corner of the current cell's merged area. Grid row 2 and
// column 1 with spans of 3 and 2 lead to grid row 4, column 2. An unmerged cell gives null, as
// does a corner where no cell sits.
CTableCell* PDFTable::FindMergeEndCell() const {
  const CTableCell* c = GetCurrentCell();
  if (!c || (c->GetRowSpan() <= 1 && c->GetColSpan() <= 1)) return nullptr;
  const int row = c->GetGridRow() + c->GetRowSpan() - 1;
  const int column = c->GetGridColumn() + c->GetColSpan() - 1;
  for (const auto& cell : cells_)
    if (cell->GetGridRow() == row && cell->GetGridColumn() == column) return cell.get();
  return nullptr;
}

namespace {

// Keeps the left and top of c and takes the right and bottom from end. Without an end cell, or
// when that cell has no rules, the result is the rectangle of c alone. The three callers differ
// only in how a cell is measured.
template <typename Getter>
bool Merged(const CTableCell* c, const CTableCell* end, RECT* out, Getter get) {
  RECT r;
  if (!c || !get(c, &r)) return false;
  RECT e;
  if (end && get(end, &e)) {
    r.right = e.right;
    r.bottom = e.bottom;
  }
  if (out) *out = r;
  return true;
}

}  // namespace

bool PDFTable::GetCellBoundsMerged(RECT* out) const {
  return Merged(GetCurrentCell(), FindMergeEndCell(), out,
                [](const CTableCell* c, RECT* r) { return c->GetBounds(r); });
}
bool PDFTable::GetCellContentRect(RECT* out) const {
  return Merged(GetCurrentCell(), FindMergeEndCell(), out,
                [](const CTableCell* c, RECT* r) { return c->GetInnerRect(r); });
}
bool PDFTable::GetCellCentreRectMerged(RECT* out) const {
  return Merged(GetCurrentCell(), FindMergeEndCell(), out,
                [](const CTableCell* c, RECT* r) { return c->GetCentreRect(r); });
}

PDFObjectDomain* PDFTable::GetCurrentCellDomain() const {
  CTableCell* c = GetCurrentCell();
  return c ? c->GetContentDomain() : nullptr;
}

// Widens the values the caller passes in instead of starting afresh, so they must be initialised
// first; one set can gather several tables.
bool PDFTable::GetBorderBounds(int* left, int* top, int* right, int* bottom) const {
  bool any = false;
  for (const auto& c : cells_) {
    RECT r;
    if (!c->GetBounds(&r)) continue;
    any = true;
    if (left) *left = std::min(*left, r.left);
    if (top) *top = std::min(*top, r.top);
    if (right) *right = std::max(*right, r.right);
    if (bottom) *bottom = std::max(*bottom, r.bottom);
  }
  return any;
}

bool PDFTable::GetOrigin(int* x, int* y) const {
  if (rowCount_ == 0) return false;
  const CTableCell* c = CellAt(0, 0);
  return c && c->GetOrigin(x, y);
}

int PDFTable::GetRowHeight(int row) const {
  int h = 0;
  for (const auto& c : cells_)
    if (c->GetRow() == row) h = std::max(h, c->GetHeight());
  return h;
}

// Thickness is the width of a vertical rule but the height of a horizontal one. Leading rules are
// not counted.
int PDFTable::GetMaxBorderWidth() const {
  int w = 0;
  for (const auto& c : cells_) {
    if (c->HasLeftBorder()) w = std::max(w, c->LeftBorder().width);
    if (c->HasTopBorder()) w = std::max(w, c->TopBorder().height);
    if (c->HasRightBorder()) w = std::max(w, c->RightBorder().width);
    if (c->HasBottomBorder()) w = std::max(w, c->BottomBorder().height);
  }
  return w;
}

bool PDFTable::IsCurrentCellBoxed() const {
  const CTableCell* c = GetCurrentCell();
  return c && c->IsBoxed();
}

// Returns 0 unless the rows all have the same column count, below 64, and there are 1 to 65536
// rows. Callers use 0 to mean that the table is not regular.
int PDFTable::GetColumnCount() const {
  if (rowCount_ < 1 || rowCount_ > 65536) return 0;
  const int first = GetCellCountInRow(0);
  if (first >= 64) return 0;
  for (int r = 1; r < rowCount_; ++r)
    if (GetCellCountInRow(r) != first) return 0;
  return first;
}

// Every cell owns its content domain, so an empty cell is a domain with no
// lines, which is single-line: a table of empty cells is still a grid.
bool PDFTable::IsSimpleGrid() const {
  // This also rejects a table without cells, for which the loop below would answer true.
  if (GetColumnCount() == 0) return false;
  for (const auto& c : cells_)
    if (!c->GetContentDomain()->IsSingleLine(nullptr)) return false;
  return true;
}

bool PDFTable::ValidateSpans() const {
  if (GetColumnCount() == 0) return false;
  for (int r = 0; r < rowCount_; ++r) {
    const int n = GetCellCountInRow(r);
    // The row count comes from the highest column, so each position below it must be looked up to
    // find gaps.
    for (int c = 0; c < n; ++c)
      if (FindCell(r, c) < 0) return false;
  }
  for (const auto& c : cells_) {
    // A span may touch the row's end but not pass it: in a row of four, column 2 with span 2 fits
    // and column 3 does not.
    if (c->GetColumn() + c->GetColSpan() > GetCellCountInRow(c->GetRow())) return false;
    if (c->GetRow() + c->GetRowSpan() > rowCount_) return false;
  }
  return true;
}

// Gives upper cells a bottom border copied from the top border beneath them, then checks that the
// leading rules join up in each cell. The last row has nothing below it and is not filled in.
// Borders added before a false result stay in place.
bool PDFTable::CompleteBorders() {
  if (!ValidateSpans()) return false;
  for (int r = 1; r < rowCount_; ++r) {
    const int n = GetCellCountInRow(r);
    for (int c = 0; c < n; ++c) {
      CTableCell* upper = CellAt(r - 1, c);
      CTableCell* lower = CellAt(r, c);
      if (!upper || !lower) return false;
      RECT ur, lr;
      // Borders are copied only between cells whose right edges line up, which keeps out cells of
      // different widths.
      const bool sameRight = upper->GetCentreRect(&ur) && lower->GetCentreRect(&lr) && ur.right == lr.right;
      if (sameRight && !upper->HasBottomBorder() && lower->HasTopBorder())
        upper->CompleteBottomBorder(lower->TopBorder().height, lower->TopBorder().colour);
    }
  }
  for (const auto& c : cells_)
    if (!c->CheckBorders()) return false;
  return true;
}

// Applies to cells that span more than one row; a span across columns alone is skipped. With grid
// row 1, column 0 and spans of 3 rows and 2 columns, the cells at rows 2 and 3 in column 0 take
// the column span, and those in both columns of these rows are marked covered. The cell at row 1,
// column 1 is left as it is.
void PDFTable::PropagateRowSpans() {
  for (const auto& m : cells_) {
    if (m->GetRowSpan() <= 1) continue;
    const int r = m->GetGridRow(), c = m->GetGridColumn();
    for (const auto& o : cells_) {
      if (o.get() == m.get()) continue;
      const int gr = o->GetGridRow(), gc = o->GetGridColumn();
      // Both limits are inclusive, hence the minus one on each span.
      if (gr < r || gr > r + m->GetRowSpan() - 1 || gc < c || gc > c + m->GetColSpan() - 1) continue;
      if (gc == c) o->SetColSpan(m->GetColSpan());
      if (gr > r) o->MarkCovered();
    }
  }
}

}  // namespace pagemodel
