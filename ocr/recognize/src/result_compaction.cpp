// Slimming a recognised page: later steps only read each character's chosen
// reading, so the samples and the rejected readings are released.
#include <utility>
#include <vector>

#include "ocr/model/page.h"
#include "ocr/recognize/page_results.h"
#include "ocr/recognize/recognition_task.h"

namespace ocr {
namespace {

// Fields not named here keep their defaults, so a field added to CharRecord is lost on compaction
// unless it is copied here too.
CharRecord SlimCopy(const CharRecord& old) {
  CharRecord slim;
  slim.chosen = old.chosen;
  slim.styleIndex = old.styleIndex;
  slim.kind = old.kind;
  slim.source = old.source;
  slim.box = old.box;
  slim.code = old.code;
  slim.flagA = old.flagA;
  slim.counter = old.counter;
  slim.flagB = old.flagB;
  slim.validated = old.validated;
  slim.lastInteger = old.lastInteger;
  const int32_t c = old.chosen;
  // With chosen 2 of 5 readings, reading 2 becomes the only one and chosen turns to 0. A chosen of
  // -1 or past the end keeps its value, and the list stays empty.
  if (c >= 0 && static_cast<size_t>(c) < old.hypotheses.size()) {
    slim.chosen = 0;
    slim.hypotheses.push_back(old.hypotheses[static_cast<size_t>(c)]);
  }
  return slim;
}

void CompactRegion(PageRegion& region) {
  for (TextLine& line : region.lines) {
    if (line.characters.empty()) continue;
    // Built aside so that a failed allocation leaves the line as it was.
    std::vector<CharRecord> slim;
    slim.reserve(line.characters.size());
    for (const CharRecord& record : line.characters) slim.push_back(SlimCopy(record));
    // The old records now sit in the local vector and are freed at the end of this turn, so only
    // one line at a time is held twice.
    line.characters.swap(slim);
  }
}

}  // namespace

// Returns -1 without a page. A second call finds reading 0 of one already chosen and changes
// nothing.
int32_t CompactPageResults(OPage* page) {
  if (!page) return -1;
  for (PageRegion* region : page->regions) {
    if (!region) continue;
    if (region->kind == kRegionText) {
      CompactRegion(*region);
    } else if (region->kind == kRegionTable) {
      if (!region->table) continue;
      for (RegionTableRow& row : region->table->rows) {
        for (RegionTableCell& cell : row.cells) {
          if (cell.region && cell.region->kind == kRegionText) CompactRegion(*cell.region);
        }
      }
    } else if (region->kind == kRegionPicture) {
      region->lines.clear();
      region->styles.clear();
      region->paragraphs.clear();
    }
  }
  return 0;
}

int32_t CompactPageResults(ORecognitionTask* task) { return CompactPageResults(task ? task->page : nullptr); }

}  // namespace ocr
