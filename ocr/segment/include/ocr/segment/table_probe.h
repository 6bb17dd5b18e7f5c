// The table probe that region localisation asks about large, outsized and
// lone components: is this a ruled table, a frame around other content, or
// neither? The table analysis answers through this interface; until it is
// there the probe that finds nothing keeps every component ordinary.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/geometry.h"
#include "ocr/segment/rect_lists.h"

namespace ocr {

class OLocalizePageTask;
class PageRegion;
struct RegionTable;

// A table found on the page: its box in pixels and its structure, which the
// table region made from it takes over.
struct LocalizedTable {
  ORect box;
  RegionTable* table = nullptr;
};
using TableList = std::vector<LocalizedTable>;

class TableProbe {
 public:
  virtual ~TableProbe() = default;
  // -1 refused, 0 nothing found (`r` was appended to `others`), 1 a table
  // (appended to `tables`), 2 a frame (`inner` holds its inside). `atEnd` is
  // 0 during the page scan and 255 for the calls after it.
  virtual int32_t ProbeComponent(OLocalizePageTask& task, RectList& others, TableList& tables, const ORect& r,
                                 ORect& inner, uint8_t atEnd) = 0;
  // -1 refused or nothing found, 1 a table, 2 a frame.
  virtual int32_t ProbeFramedComponent(OLocalizePageTask& task, TableList& tables, const ORect& r, ORect& inner) = 0;
  // A table the probe made goes to its table region, or, with no region
  // (the run was cancelled), is freed.
  virtual void HandOver(RegionTable* table, PageRegion* region) = 0;
};

// Finds no table and no frame: a probed component is an ordinary component.
TableProbe& NoTableProbe();

}  // namespace ocr
