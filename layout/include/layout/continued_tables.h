// Tables broken by a page break. A page whose last table closes its text
// hands the table's columns on to the next page in book order; there, lines
// at the top of the page whose words keep to those columns are the table's
// next part, even with fewer rules (or none) of their own.
#pragma once

#include <optional>
#include <vector>

#include "layout/ruling_tables.h"
#include "pagemodel/domain.h"

namespace layout {

// What a page tells the next one of its last table.
struct PageEndTable {
  std::vector<int> edges;  // the column edges, outer ones included, left to right
};

// The page's lowest table when it closes the page's text: below it there is
// at most one line (a running foot). Tables of two columns or more only.
std::optional<PageEndTable> SummariseLastTable(const pagemodel::PDFObjectDomain& page);

// The next part of the table before: the lines at the top of the page (at
// most one line, a running head, before them) whose words keep to its
// columns, one row per line that starts in the first column. A rule under
// the last line closes it; a column rule in a column's gap is its border.
// words are the boxes of the page's words, lines its rulings. At most one
// kind-1 candidate.
std::vector<TableCandidate> FindContinuedTable(const PageEndTable& before, const std::vector<RulingLine>& lines,
                                               const std::vector<pagemodel::RECT>& words);

}  // namespace layout
