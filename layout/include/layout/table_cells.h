// Filling a table's cells with the page objects inside them and laying out
// each cell's content as a small page of its own.
#pragma once

#include "pagemodel/table.h"

namespace layout {

// Moves the table's objects into the cells they lie in: first every object
// wholly inside a cell (merged cells count whole), then the text runs lying
// mostly inside one.
void DistributeContentToCells(pagemodel::PDFTable& table);

// Gives each row the background of a fill covering it, then runs the text
// passes on every cell; what is not text goes back to the table.
void LayoutCells(pagemodel::PDFTable& table, bool chainShapes);

}  // namespace layout
