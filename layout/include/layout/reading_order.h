// The order in which a page's blocks are read: a column whole, top to
// bottom, before the column to its right.
#pragma once

#include <vector>

#include "pagemodel/domain.h"

namespace layout {

// A column is several lines deep on both sides of its gutter: a label, a
// formula or a margin note beside a few lines of text is not one; and both
// sides are as wide as a line of prose, wider than a table's column or a
// contents page's column of page numbers.
constexpr int kColumnLines = 3;
constexpr int kColumnEms = 12;

// Whether the page's text is mostly right to left (Arabic, Hebrew): more of
// its letters run right to left than left to right. Such a page reads the
// blocks of a row from the right.
bool ReadsRightToLeft(const pagemodel::PDFObjectDomain& page);

// Reorders the page root's blocks (nested domains and tables) among the
// places they hold in its list so that every writer reads them column by
// column: a block comes before the blocks under it that share some of its
// width, and before a block wholly to its right (left, on a page that reads
// right to left) unless something that spans both stands between them (a
// heading across the columns ends them). A single line well apart under
// all the other blocks (a page number) is read last, one over them all (a
// running head) first. Blocks that no such rule orders keep their order.
// Returns whether anything moved.
bool OrderBlocksForReading(pagemodel::PDFObjectDomain& page);

// For an output that anchors nothing in the text flow (plain text,
// positioned HTML): each
// table or block of the page that stands under the main flow's text, below
// one of its lines, moves into the flow after the last line whose top is
// not below its own, so that it is read there, as a book reads what it
// anchors; a block level before that line and the lines beside it (a name
// beside its description) goes after the line before. A block in another
// column, or with several of the flow's lines of a column's width beside
// it, stays where the page order put it. Returns how many moved.
int ReadBlocksInFlow(pagemodel::PDFObjectDomain& page);

// The white gutters, as x positions, that run down the whole page between
// its text blocks and tables, each at least two ems of the page's text wide
// with text on both sides level with each other: the page is set in
// columns there. Empty when there is none.
std::vector<int> ColumnGutters(const pagemodel::PDFObjectDomain& page);

// Where a block's text stands: a domain's runs (the page fitting widens a
// flow's box to the margins), a table's box.
pagemodel::RECT TextBox(const pagemodel::PDFObject& block);

// Which column of ColumnGutters a block's text stands in; -1 when it
// crosses a gutter.
int ColumnOf(const std::vector<int>& gutters, const pagemodel::PDFObject& block);
int ColumnOf(const std::vector<int>& gutters, const pagemodel::RECT& box);

// The boxes of the page's tables, for TableBetween.
std::vector<pagemodel::RECT> TableBoxes(const pagemodel::PDFObjectDomain& page);

// Whether one of the tables stands between two blocks, apart from both:
// lines above and below a table (the headings of a card's sections, each
// over its table) are read with their tables, not as one block around
// them. The object form weighs a block where its text stands.
bool TableBetween(const std::vector<pagemodel::RECT>& tables, const pagemodel::RECT& a, const pagemodel::RECT& b);
bool TableBetween(const std::vector<pagemodel::RECT>& tables, const pagemodel::PDFObject& a,
                  const pagemodel::PDFObject& b);

}  // namespace layout
