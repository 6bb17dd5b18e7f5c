#include "ocr/output/text_creator.h"

#include "ocr/model/document.h"
#include "ocr/model/page.h"
#include "ocr/model/reading_order.h"
#include "ocr/model/region_table.h"
#include "ocr/output/output_files.h"

namespace ocr {
namespace {

void AppendElementText(const CharRecord& c, std::u16string& out) {
  switch (c.kind) {
    case kCharUnrecognised:
    case kCharRecognised:
      if (c.code != 0) out += c.code;  // a record without a code has no text yet
      break;
    case kCharSpace:
      out += u' ';
      break;
    case kCharTab:
      out += u'\t';
      break;
    case kCharLineBreak:
      out += u"\r\n";
      break;
    default:
      break;
  }
}

// The line's element texts; a bullet read as a dot is written as the bullet
// it is, as the other writers show it.
void AppendLineText(const TextLine& line, std::u16string& out) {
  bool bulletPending = line.numbering.IsDotBullet();
  for (const CharRecord& c : line.characters) {
    if (bulletPending && c.kind == kCharRecognised && c.code == u'.') {
      out += u'\u2022';
      bulletPending = false;
      continue;
    }
    AppendElementText(c, out);
  }
}

bool HasLineBreak(const TextLine& line) {
  for (const CharRecord& c : line.characters)
    if (c.kind == kCharLineBreak) return true;
  return false;
}

bool HoldsRegionText(const PageRegion& region) {
  return !region.styles.empty() && !region.paragraphs.empty() && region.kind == kRegionText;
}

// Lines [first, end) of the region, each ending with CR LF unless it holds
// a line break of its own or belongs to no paragraph.
std::u16string LinesText(const PageRegion& region, size_t first, size_t end) {
  std::u16string own;
  for (size_t i = first; i < end; ++i) {
    const TextLine& line = region.lines[i];
    AppendLineText(line, own);
    if (HasLineBreak(line)) continue;
    if (line.paragraphIndex >= 0 && static_cast<size_t>(line.paragraphIndex) < region.paragraphs.size()) own += u"\r\n";
  }
  return own;
}

}  // namespace

int32_t OTXTCreator::Build(ODocument* document) {
  text.clear();
  if (!document) return -1;
  const size_t count = document->pages.size();
  for (size_t i = 0; i < count; ++i) {
    OPage* page = document->pages[i];
    if (!page) return -1;
    if (page->status == kPageNew && page->image && page->image->width > 0) page->status = kPageImagePresent;
    // A page that was not recognised is written empty but keeps its
    // separator: the pages after it stay where they belong.
    if (page->status >= kPageRecognized) AppendPageText(page, text);
    if (i + 1 < count) text += u"\n\n";
  }
  return 0;
}

void OTXTCreator::AppendPageText(OPage* page, std::u16string& out) {
  for (PageRegion* region : page->regions) {
    if (!region) continue;
    if (region->kind == kRegionText) RegionTextOf(region, out, true);
    if (region->kind == kRegionTable) TableTextOf(region, out);
  }
}

void OTXTCreator::RegionTextOf(PageRegion* region, std::u16string& out, bool endWithLineBreak) {
  if (!HoldsRegionText(*region)) return;
  region->text.clear();
  for (const TextLine& line : region->lines) AppendLineText(line, region->text);
  std::u16string own = settings.lineBreaks ? LinesText(*region, 0, region->lines.size()) : region->text;
  // A region that gives no text adds no empty line either.
  if (endWithLineBreak && !own.empty()) own += u"\r\n";
  out += own;
}

void OTXTCreator::TableTextOf(PageRegion* region, std::u16string& out) {
  if (region->kind != kRegionTable || !region->table) return;
  std::u16string own;
  for (RegionTableRow& row : region->table->rows) {
    // Lines of several cells side by side, with no ruling between them, are
    // rows of their own, as the book writes them: written cell by cell, one
    // cell's column would read before the next cell's.
    const std::vector<std::vector<int32_t>> lineRows = LineRowsOf(row);
    if (lineRows.empty()) {
      AppendRowText(row, {}, own);
      continue;
    }
    for (const std::vector<int32_t>& lines : lineRows) AppendRowText(row, lines, own);
  }
  if (!own.empty()) own += u"\r\n";
  out += own;
}

void OTXTCreator::AppendRowText(RegionTableRow& row, const std::vector<int32_t>& lines, std::u16string& out) {
  bool marked = false;
  for (size_t c = 0; c < row.cells.size(); ++c) {
    RegionTableCell& cell = row.cells[c];
    if (cell.hasText != 255) continue;
    marked = true;
    std::u16string cellText;
    if (cell.skipRecognition == 0 && cell.region) {
      if (lines.empty()) {
        RegionTextOf(cell.region, cellText, false);
      } else if (lines[c] >= 0 && HoldsRegionText(*cell.region)) {
        const size_t line = static_cast<size_t>(lines[c]);
        cellText = LinesText(*cell.region, line, line + 1);
      }
    }
    // The cell's last line ends the cell, not the row: cells of a row stay
    // on one line, separated by a space.
    if (cellText.size() >= 2 && cellText.compare(cellText.size() - 2, 2, u"\r\n") == 0)
      cellText.resize(cellText.size() - 2);
    if (cellText.empty()) continue;
    out += cellText;
    const char16_t last = cellText.back();
    if (last != u'\t' && last != u'\n' && last != u'\r' && last != u' ') out += u' ';
  }
  if (marked) out += u"\r\n";
}

int32_t OTXTCreator::Save(const std::u16string& path) const {
  if (settings.encoding == 1) return WriteWideTextToFile(path, text);
  return WriteBytesToFile(path, NarrowText(text));
}

}  // namespace ocr
