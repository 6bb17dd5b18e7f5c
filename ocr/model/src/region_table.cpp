/*
 * Gives table cells and table holders value semantics over raw pointers that they own. Copying a
 * cell or a holder clones what it points to, while moving hands the pointer over and leaves the
 * source null. In each assignment the old object is deleted last, after the new pointer is in
 * place.
 */
#include "ocr/model/region_table.h"

#include <utility>

#include "ocr/model/page.h"

namespace ocr {

// The assignment deletes the region it replaces, so region has to be null before this body runs.
RegionTableCell::RegionTableCell(const RegionTableCell& source) { *this = source; }

RegionTableCell& RegionTableCell::operator=(const RegionTableCell& source) {
  if (this == &source) return *this;
  // Cloned before any field changes, so an exception from the copy leaves this cell intact. A
  // field added to the class must be added to the list below, which the move assignment uses too.
  PageRegion* copy = source.region ? new PageRegion(*source.region) : nullptr;
  PageRegion* old = region;
  firstBox = source.firstBox;
  secondBox = source.secondBox;
  thirdBox = source.thirdBox;
  fourthBox = source.fourthBox;
  columnSpan = source.columnSpan;
  rowSpan = source.rowSpan;
  verticalPlacement = source.verticalPlacement;
  alignmentCode = source.alignmentCode;
  leftInset = source.leftInset;
  rightInset = source.rightInset;
  topInset = source.topInset;
  bottomInset = source.bottomInset;
  matchesColumn = source.matchesColumn;
  matchesRow = source.matchesRow;
  region = copy;
  gridRow = source.gridRow;
  gridColumn = source.gridColumn;
  firstColumn = source.firstColumn;
  firstRow = source.firstRow;
  lastColumn = source.lastColumn;
  lastRow = source.lastRow;
  skipRecognition = source.skipRecognition;
  hasText = source.hasText;
  interior = source.interior;
  delete old;
  return *this;
}

RegionTableCell::RegionTableCell(RegionTableCell&& source) noexcept { *this = std::move(source); }

RegionTableCell& RegionTableCell::operator=(RegionTableCell&& source) noexcept {
  if (this == &source) return *this;
  PageRegion* taken = source.region;
  // With the source's region null, the copy assignment below clones nothing, so it has no
  // allocation that could throw out of this noexcept function.
  source.region = nullptr;
  PageRegion* old = region;
  // Cleared so that the copy assignment does not delete the old region, which is deleted here at
  // the end.
  region = nullptr;
  *this = static_cast<const RegionTableCell&>(source);  // plain fields; the region is null there
  region = taken;
  delete old;
  return *this;
}

RegionTableCell::~RegionTableCell() { delete region; }

void RegionTableCell::ReleaseRegion() {
  delete region;
  region = nullptr;
}

OwnedRegionTable::OwnedRegionTable(const OwnedRegionTable& source)
    : table_(source.table_ ? new RegionTable(*source.table_) : nullptr) {}

OwnedRegionTable& OwnedRegionTable::operator=(const OwnedRegionTable& source) {
  // The new table is built before reset deletes the old one; an empty source leaves this holder
  // empty.
  if (this != &source) reset(source.table_ ? new RegionTable(*source.table_) : nullptr);
  return *this;
}

OwnedRegionTable& OwnedRegionTable::operator=(OwnedRegionTable&& source) noexcept {
  if (this != &source) reset(source.release());
  return *this;
}

OwnedRegionTable::~OwnedRegionTable() { delete table_; }

void OwnedRegionTable::reset(RegionTable* table) {
  // Without this check, resetting to the table already held would delete it and keep a dangling
  // pointer.
  if (table == table_) return;
  RegionTable* old = table_;
  table_ = table;
  delete old;
}

// The caller takes over ownership and must delete the table or hand it to another holder.
RegionTable* OwnedRegionTable::release() {
  RegionTable* t = table_;
  table_ = nullptr;
  return t;
}

}  // namespace ocr
