#include "layout/occupancy_map.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "pagemodel/domain.h"
#include "pagemodel/page_model_document.h"
#include "pagemodel/text_run.h"

namespace layout {

using namespace pagemodel;

namespace {

// Most of a page's cells are empty, so rows are searched eight cells at a
// time; the cell itself is then found within the word that holds it.
int FirstOccupied(const std::uint8_t* row, int from, int to) {
  int c = from;
  for (; c + 8 <= to + 1; c += 8) {
    std::uint64_t word;
    std::memcpy(&word, row + c, sizeof word);
    if (word == 0) continue;
    while (row[c] == kCellEmpty) ++c;
    return c;
  }
  for (; c <= to; ++c)
    if (row[c] != kCellEmpty) return c;
  return -1;
}

int LastOccupied(const std::uint8_t* row, int from, int to) {
  int c = to;
  for (; c - 8 >= from - 1; c -= 8) {
    std::uint64_t word;
    std::memcpy(&word, row + c - 7, sizeof word);
    if (word == 0) continue;
    while (row[c] == kCellEmpty) --c;
    return c;
  }
  for (; c >= from; --c)
    if (row[c] != kCellEmpty) return c;
  return -1;
}

// A glyph whose ink reaches far above or below its line box (a display sum or
// a big bracket hangs most of a line below its font's descent) marks that ink
// too: the rows of its formula, set above and below it, then join one block
// with it rather than parting into small blocks that a Word document holds
// in text boxes beside the flow. The ink of ordinary letters is left out,
// sideways too: a parenthesis dipping a little below the descent would close
// the gap between a formula and the heading under it, and take the heading
// into the formula's block.
void TakeInFarInk(const RECT& ink, RECT* line) {
  const int slack = (line->bottom - line->top) / 4;
  if (ink.top < line->top - slack) line->top = ink.top;
  if (ink.bottom > line->bottom + slack) line->bottom = ink.bottom;
}

}  // namespace

bool PDFMap::Init(int widthTwips, int heightTwips) {
  cells_.clear();
  cells_.shrink_to_fit();
  regions_.clear();
  columns_ = rows_ = 0;
  firstColumn_ = firstRow_ = 0;
  lastColumn_ = lastRow_ = -1;
  crossings_ = characters_ = sizeSum_ = 0;
  threshold_ = 6;
  markedLeft_ = markedTop_ = INT_MAX;
  markedRight_ = markedBottom_ = -1;
  if (widthTwips <= 0 || heightTwips <= 0) return false;
  const int columns = (widthTwips + 19) / 20, rows = (heightTwips + 19) / 20;
  try {
    cells_.assign(static_cast<size_t>(columns) * rows, kCellEmpty);
  } catch (const std::bad_alloc&) {
    return false;
  }
  columns_ = columns;
  rows_ = rows;
  return true;
}

void PDFMap::NoteMarked(int left, int top, int right, int bottom) {
  markedLeft_ = std::min(markedLeft_, left);
  markedTop_ = std::min(markedTop_, top);
  markedRight_ = std::max(markedRight_, right);
  markedBottom_ = std::max(markedBottom_, bottom);
}

int PDFMap::GetCell(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return -1;
  return cells_[static_cast<size_t>(row) * columns_ + column];
}

void PDFMap::Fill(int left, int top, int right, int bottom, int value) {
  if (cells_.empty()) return;
  const int l = std::max(left, 0), t = std::max(top, 0);
  const int r = std::min(right, columns_ - 1), b = std::min(bottom, rows_ - 1);
  if (l > r || t > b) return;
  NoteMarked(l, t, r, b);
  if (value != 0 && (value < 5 || value > 8)) {
    // A plain value: each row's span at once.
    for (int y = t; y <= b; ++y)
      std::memset(&At(l, y), static_cast<std::uint8_t>(value), static_cast<size_t>(r - l + 1));
    return;
  }
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) {
      std::uint8_t& c = At(x, y);
      if (value == 0) {
        if (c < 255) ++c;
      } else if (value >= 5 && value <= 8) {
        if (c != kCellFrame && c != 6) c = static_cast<std::uint8_t>(value);
      } else {
        c = static_cast<std::uint8_t>(value);
      }
    }
  if (value >= 5 && value <= 8) {
    for (int y = t; y <= b; ++y)
      if (y % 2 == 1) {
        if (left >= 0) At(l, y) = kCellFrame;
        if (right < columns_) At(r, y) = kCellFrame;
      }
    for (int x = l; x <= r; ++x)
      if (x % 2 == 1) {
        if (top >= 0) At(x, t) = kCellFrame;
        if (bottom < rows_) At(x, b) = kCellFrame;
      }
  }
}

void PDFMap::MarkObject(const PDFObject* obj) {
  if (cells_.empty() || !obj) return;
  if (imageMode_) {
    if (obj->GetType() != kTypeImage) return;
    for (const POINT& p : obj->quad.p) {
      const int c = p.x / 20, r = p.y / 20;
      if (c >= 0 && r >= 0 && c < columns_ && r < rows_) {
        At(c, r) = kCellText;
        NoteMarked(c, r, c, r);
      }
    }
    return;
  }
  if (regionMarkMode_) {
    if (obj->GetType() != kTypeDomain) return;
    const auto* d = static_cast<const PDFObjectDomain*>(obj);
    const RECT b = QuadBounds(d->quad);
    const int kind = d->IsMainFlow() ? 8 : d->IsSingleLine(nullptr) ? 5 : 6;
    Fill(b.left / 20, b.top / 20, (b.right + 19) / 20, (b.bottom + 19) / 20, kind);
    return;
  }
  if (obj->GetType() != kTypeTextRun) return;
  const auto* run = static_cast<const PDFTextRun*>(obj);
  if (run->IsGraphicText() || run->IsWhiteSpace(false)) return;
  RECT b = QuadBounds(run->fontBoxValid ? run->fontBoxTwips : run->quad);
  if (run->inkBoxValid) TakeInFarInk(QuadBounds(run->inkBoxTwips), &b);
  Fill(b.left / 20, b.top / 20, (b.right + 19) / 20, (b.bottom + 19) / 20, kCellText);
  const int length = static_cast<int>(run->text.size());
  sizeSum_ += run->sizeTwips * length;
  characters_ += length;
}

void PDFMap::MarkRule(int x, int y, int w, int h) {
  if (cells_.empty() || imageMode_) return;
  if ((w < 2 * h && h < 2 * w) || (w > 40 && h > 40)) return;
  const int l = std::max(x / 20, 0), t = std::max(y / 20, 0);
  const int r = std::min((x + w - 1) / 20, columns_ - 1), b = std::min((y + h - 1) / 20, rows_ - 1);
  for (int row = t; row <= b; ++row)
    for (int c = l; c <= r; ++c) {
      const std::uint8_t v = At(c, row);
      if (v != kCellEmpty && v != kCellRule) {
        ++crossings_;
        return;
      }
    }
  NoteMarked(l, t, r, b);
  for (int row = t; row <= b; ++row)
    for (int c = l; c <= r; ++c) At(c, row) = kCellRule;
}

void PDFMap::FindRegions(PageModelDocument* stats) {
  if (cells_.empty()) return;
  CountStatistic(stats, "map.ruleCrossings", crossings_);
  if (characters_ > 0) {
    int t = (sizeSum_ * 6 / characters_ + 120) / 240;
    if (t < 2) {
      t = 2;
      CountStatistic(stats, "map.thresholdAtMinimum");
    } else if (t > 12) {
      t = 12;
      CountStatistic(stats, "map.thresholdAtMaximum");
    }
    if (t != 6) CountStatistic(stats, "map.thresholdNotDefault");
    threshold_ = t;
  }
  // The occupied columns and rows, found row by row: the cells lie row after
  // row, and walking them column by column missed the cache on every cell.
  // Every occupied cell lies within the occupied columns, so a row is
  // occupied there exactly when it is occupied at all. No cell outside the
  // marked rectangle was ever written, so the search stays inside it.
  int firstColumn = columns_, lastColumn = -1, firstRow = -1, lastRow = -1;
  for (int r = markedTop_; r <= markedBottom_; ++r) {
    const std::uint8_t* row = &cells_[static_cast<size_t>(r) * columns_];
    const int c0 = FirstOccupied(row, markedLeft_, markedRight_);
    if (c0 < 0) continue;
    const int c1 = LastOccupied(row, c0, markedRight_);
    firstColumn = std::min(firstColumn, c0);
    lastColumn = std::max(lastColumn, c1);
    if (firstRow < 0) firstRow = r;
    lastRow = r;
  }
  firstColumn_ = firstColumn;
  if (firstColumn_ == columns_) {
    lastColumn_ = lastRow_ = -1;
    return;
  }
  lastColumn_ = lastColumn;
  firstRow_ = firstRow;
  lastRow_ = lastRow;
  for (int r = 0; r < rows_; ++r) {
    std::uint8_t* row = &cells_[static_cast<size_t>(r) * columns_];
    if (r < firstRow_ || r > lastRow_) {
      std::fill(row, row + columns_, static_cast<std::uint8_t>(kCellMargin));
      continue;
    }
    std::fill(row, row + firstColumn_, static_cast<std::uint8_t>(kCellMargin));
    std::fill(row + lastColumn_ + 1, row + columns_, static_cast<std::uint8_t>(kCellMargin));
  }
  DebugDump(false);
  if (!(firstColumn_ < lastColumn_ && firstRow_ < lastRow_)) return;
  // Each text cell still unclaimed starts a region, row by row; the next one
  // in a row is found with memchr (a region grown claims cells on the way).
  for (int r = firstRow_; r <= lastRow_; ++r)
    for (int c = firstColumn_; c <= lastColumn_; ++c) {
      const std::uint8_t* row = &cells_[static_cast<size_t>(r) * columns_];
      const void* hit = std::memchr(row + c, kCellText, static_cast<size_t>(lastColumn_ + 1 - c));
      if (!hit) break;
      c = static_cast<int>(static_cast<const std::uint8_t*>(hit) - row);
      GrowRegion(c, r);
    }
  auto overlap = [](const Region& a, const Region& b) {
    const RECT ra{a.left, a.top, a.right, a.bottom}, rb{b.left, b.top, b.right, b.bottom};
    return RectsOverlap(ra, rb);
  };
  auto inside = [](const Region& a, const Region& b) {
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
  };
  for (size_t i = 0; i < regions_.size(); ++i)
    for (size_t j = 0; j < regions_.size(); ++j) {
      Region& a = regions_[i];
      Region& b = regions_[j];
      if (i == j || a.empty || b.empty || !overlap(a, b)) continue;
      if (inside(a, b)) {
        a.empty = true;
      } else if (inside(b, a)) {
        b.empty = true;
      } else {
        a.left = std::min(a.left, b.left);
        a.top = std::min(a.top, b.top);
        a.right = std::max(a.right, b.right);
        a.bottom = std::max(a.bottom, b.bottom);
        b.empty = true;
      }
    }
  regions_.erase(std::remove_if(regions_.begin(), regions_.end(), [](const Region& r) { return r.empty; }),
                 regions_.end());
}

void PDFMap::GrowRegion(int column, int row) {
  const int T = threshold_;
  int l = column, r = column, t = row, b = row;
  auto runStart = [this](int c, int y) {
    while (c > 0 && At(c - 1, y) == kCellText) --c;
    return c;
  };
  auto runEnd = [this](int c, int y) {
    while (c + 1 < columns_ && At(c + 1, y) == kCellText) ++c;
    return c;
  };
  auto runTop = [this](int c, int y) {
    while (y > 0 && At(c, y - 1) == kCellText) --y;
    return y;
  };
  auto runBottom = [this](int c, int y) {
    while (y + 1 < rows_ && At(c, y + 1) == kCellText) ++y;
    return y;
  };
  // Cells do not change while a region grows, so a side looked at before
  // with the same edge and span would give the same answer: it is skipped.
  int seen[4][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
  auto unchanged = [&seen](int side, int edge, int from, int to) {
    int* s = seen[side];
    if (s[0] == edge && s[1] == from && s[2] == to) return true;
    s[0] = edge;
    s[1] = from;
    s[2] = to;
    return false;
  };
  for (;;) {
    bool extended = true;
    while (extended) {
      extended = false;
      if (!unchanged(0, l, t, b)) {
        for (int c = l - 1; c >= 0 && c >= l - T; --c) {
          int decided = -1;
          for (int y = t; y <= b && decided < 0; ++y)
            if (At(c, y) != kCellEmpty) decided = y;
          if (decided < 0) continue;
          if (At(c, decided) == kCellText) {
            l = runStart(c, decided);
            extended = true;
          }
          break;
        }
      }
      if (!unchanged(1, r, t, b)) {
        for (int c = r + 1; c < columns_ && c <= r + T; ++c) {
          int decided = -1;
          for (int y = t; y <= b && decided < 0; ++y)
            if (At(c, y) != kCellEmpty) decided = y;
          if (decided < 0) continue;
          if (At(c, decided) == kCellText) {
            r = runEnd(c, decided);
            extended = true;
          }
          break;
        }
      }
      if (!unchanged(2, t, l, r)) {
        for (int y = t - 1; y >= 0 && y >= t - 2; --y) {
          const int decided = FirstOccupied(&At(0, y), l, r);
          if (decided < 0) continue;
          if (At(decided, y) == kCellText) {
            t = runTop(decided, y);
            extended = true;
          }
          break;
        }
      }
      if (!unchanged(3, b, l, r)) {
        for (int y = b + 1; y < rows_ && y <= b + 2; ++y) {
          const int decided = FirstOccupied(&At(0, y), l, r);
          if (decided < 0) continue;
          if (At(decided, y) == kCellText) {
            b = runBottom(decided, y);
            extended = true;
          }
          break;
        }
      }
    }
    // A side that meets another region before any other content moves out
    // by one cell, so that touching regions end up merged.
    auto columnRegionFirst = [this](int c, int r0, int r1) {
      for (int y = r0; y <= r1; ++y) {
        const std::uint8_t v = At(c, y);
        if (v != kCellEmpty) return v == kCellRegion;
      }
      return false;
    };
    auto rowRegionFirst = [this](int y, int c0, int c1) {
      const int c = FirstOccupied(&At(0, y), c0, c1);
      return c >= 0 && At(c, y) == kCellRegion;
    };
    bool moved = false;
    if (l > 0 && columnRegionFirst(l - 1, t, b)) --l, moved = true;
    if (r + 1 < columns_ && columnRegionFirst(r + 1, t, b)) ++r, moved = true;
    if (t > 0 && rowRegionFirst(t - 1, l, r)) --t, moved = true;
    if (b + 1 < rows_ && rowRegionFirst(b + 1, l, r)) ++b, moved = true;
    if (!moved) break;
  }
  Fill(l, t, r, b, kCellRegion);
  try {
    regions_.push_back(Region{l, t, r, b, false});
  } catch (const std::bad_alloc&) {
  }
}

bool PDFMap::GetRegionRect(int index, RECT* out) const {
  if (index < 0 || index >= GetRegionCount()) return false;
  const Region& g = regions_[index];
  if (out) *out = RECT{g.left * 20, g.top * 20, g.right * 20 + 20, g.bottom * 20 + 20};
  return true;
}

void PDFMap::LinkRuleBelow(int column, int row) {
  if (GetCell(column, row + 1) != kCellEmpty) return;
  const int lastRow = lastRow_ >= 0 ? lastRow_ : rows_ - 1;
  for (int y = row + 1; y <= lastRow && y < rows_; ++y) {
    const std::uint8_t v = At(column, y);
    if (v == kCellEmpty) continue;
    if (v == kCellRule) {
      // A link from above the grid (row -1) has no cell there to mark.
      const int from = std::max(row, 0);
      if (from >= y) return;
      for (int k = from; k < y; ++k) At(column, k) = kCellFrame;
      NoteMarked(column, from, column, y - 1);
    }
    return;
  }
}

}  // namespace layout
