/*
 * Adapts the table analysis to the probe interface used by page localisation. Each probe copies
 * the task's state into a fresh context, runs the analysis on entries holding only the known
 * boxes, then moves new tables and the updated probe record back. Nothing is kept in the probe
 * object itself, so one static instance can serve all tasks.
 */
#include "ocr/segment/table_probe_analyzer.h"

#include <utility>

#include "ocr/model/page.h"
#include "ocr/model/region_table.h"
#include "ocr/segment/localization.h"
#include "ocr/segment/table_analyzer.h"

namespace ocr {
namespace {

// The analysis keeps what it has probed in a context of its own; the
// localisation task is where it lives between calls.
TableProbeContext ContextOf(const OLocalizePageTask& task) {
  TableProbeContext context;
  context.page = task.page;
  context.tableProbing = task.tableProbing;
  context.probeOnce = task.probeOnce;
  context.tableContainment = task.tableContainment;
  context.inkContrast = task.probeInkContrast;
  context.probedRects.insert(task.probedRects.begin(), task.probedRects.end());
  context.probedTables = task.probedTables;
  return context;
}

// Only the probed rectangles and probed tables return to the task; changes to other context fields
// are lost. The tables are moved out, so the context is spent afterwards.
void StoreBack(TableProbeContext& context, OLocalizePageTask& task) {
  task.probedRects.clear();
  task.probedRects.insert(context.probedRects.begin(), context.probedRects.end());
  task.probedTables = std::move(context.probedTables);
}

// The analysis only reads the boxes of the tables found so far.
std::vector<TableListEntry> EntriesOf(const TableList& tables) {
  std::vector<TableListEntry> entries(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i) entries[i].box = tables[i].box;
  return entries;
}

// Entries below known are the copies EntriesOf made and carry no table of their own, so only those
// appended after them are taken. With 3 known tables and 5 entries, indices 3 and 4 move over. The
// release passes ownership to the list as a raw pointer.
void TakeNewTables(std::vector<TableListEntry>& entries, std::size_t known, TableList& tables) {
  for (std::size_t i = known; i < entries.size(); ++i) tables.push_back({entries[i].box, entries[i].table.release()});
}

class AnalyzerProbe : public TableProbe {
 public:
  int32_t ProbeComponent(OLocalizePageTask& task, RectList& others, TableList& tables, const ORect& r, ORect& inner,
                         uint8_t atEnd) override {
    TableProbeContext context = ContextOf(task);
    std::vector<TableListEntry> entries = EntriesOf(tables);
    const int32_t code = OTableAnalyzer::ProbeComponent(context, others, entries, r, inner, atEnd);
    TakeNewTables(entries, tables.size(), tables);
    StoreBack(context, task);
    return code;
  }

  int32_t ProbeFramedComponent(OLocalizePageTask& task, TableList& tables, const ORect& r, ORect& inner) override {
    TableProbeContext context = ContextOf(task);
    std::vector<TableListEntry> entries = EntriesOf(tables);
    const int32_t code = OTableAnalyzer::ProbeFramedComponent(context, entries, r, inner);
    TakeNewTables(entries, tables.size(), tables);
    StoreBack(context, task);
    return code;
  }

  // Ownership of the table ends here either way: the region takes it, replacing the table it held,
  // or it is deleted.
  void HandOver(RegionTable* table, PageRegion* region) override {
    if (region)
      region->table.reset(table);
    else
      delete table;
  }
};

}  // namespace

TableProbe& AnalyzerTableProbe() {
  static AnalyzerProbe probe;
  return probe;
}

}  // namespace ocr
