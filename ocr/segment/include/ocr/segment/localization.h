// Divides a straightened page into regions: text blocks, pictures and
// tables. The page image is scanned top to bottom for ink components; lines
// of characters grow sideways from each character met, large components
// are filed as picture candidates or rules, and frames are scanned from
// inside. The lists then become text blocks and pictures, which are
// appended to the page as regions (text, then pictures, then tables; boxes
// in inches).
#pragma once

#include <cstdint>
#include <set>
#include <tuple>

#include "ocr/model/tasks.h"
#include "ocr/segment/rect_lists.h"
#include "ocr/segment/table_probe.h"

namespace ocr {

class OPage;

struct RectOrder {
  bool operator()(const ORect& a, const ORect& b) const {
    return std::tie(a.top, a.left, a.right, a.bottom) < std::tie(b.top, b.left, b.right, b.bottom);
  }
};

class OLocalizePageTask : public OSingleThreadedTask {
 public:
  explicit OLocalizePageTask(TableProbe& probe = NoTableProbe()) : probe(&probe) {}
  ~OLocalizePageTask() override = default;

  static int32_t ThreadEntry(OSingleThreadedTask* task);

  OPage* page = nullptr;
  uint8_t blockGrouping = 255;     // large components grouped into pictures
  uint8_t blockSplitting = 255;    // text blocks split at rules and blank gaps
  uint8_t tableProbing = 255;      // 0: the probe answers "nothing" at once
  uint8_t probeOnce = 255;         // the probe refuses a rectangle it has seen
  uint8_t rowSkipping = 255;       // rows without ink advance the scan faster
  uint8_t tableContainment = 255;  // the probe refuses rectangles inside tables
  uint8_t textBlockFilter = 255;   // text blocks mostly picture or table are dropped
  uint8_t distanceKind = 0;        // 0 MaxChannelDistance, else GrayDistance
  double probeInkContrast = 0;     // above 0: the next probe's ink contrast
  std::set<ORect, RectOrder> probedRects;
  RectList probedTables;
  TableProbe* probe;
};

// A task for `page`, ready for OPage::StartLocalization to start.
OLocalizePageTask* NewLocalizePageTask(OPage& page, TableProbe& probe = NoTableProbe());

// 0 when the page's regions were appended, -5 when the task was cancelled
// (the page keeps its regions and status).
int32_t LocalizeRegions(OLocalizePageTask& task);

}  // namespace ocr
