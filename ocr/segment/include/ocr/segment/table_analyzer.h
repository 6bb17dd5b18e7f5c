// Table and frame analysis of one component of a page: the ink of its
// ruling is collected, straightened into ruling lines and either crossed
// into the cells of a table (a RegionTable) or, for a plain box, read as a
// frame whose inside localisation scans again.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "ocr/model/area.h"
#include "ocr/model/geometry.h"
#include "ocr/model/region_table.h"
#include "ocr/segment/table_grid.h"
#include "ocr/segment/table_ink_image.h"
#include "ocr/segment/table_rulings.h"

namespace ocr {

class ImageView;
class OPage;

enum TableResultKind : int32_t {
  kTableNoSeed = 0,
  kTableFound = 1,
  kTableFrame = 2,
  kTableNoPixels = 3,
  kTableTooMuchOfPage = 4,
  kTableTooManyPixels = 5,
  kTableTooFewPixels = 6,
  kTableTooFewCells = 7,
  kTableInconsistent = 8,
  kTableNotRuled = 9,
  kTableInconsistentWithCells = 10,
};

struct RectLess {
  bool operator()(const ORect& a, const ORect& b) const {
    return std::tie(a.top, a.left, a.right, a.bottom) < std::tie(b.top, b.left, b.right, b.bottom);
  }
};

// A table the probe found: its box in pixels and its cells.
struct TableListEntry {
  ORect box;
  std::unique_ptr<RegionTable> table;
};

// What the probe keeps across the calls of one localisation run.
struct TableProbeContext {
  OPage* page = nullptr;
  uint8_t tableProbing = 255;      // 0: the probe answers "nothing" at once
  uint8_t probeOnce = 255;         // refuse rectangles already probed
  uint8_t tableContainment = 255;  // refuse rectangles inside known tables
  // Above 0: ink is what stands out from the paper by this much, for rulings
  // drawn fainter than the page's ink threshold; 0: the page's threshold.
  double inkContrast = 0;
  std::set<ORect, RectLess> probedRects;
  std::vector<ORect> probedTables;
};

struct TableAnalysisResult {
  std::unique_ptr<RegionTable> table;
  ORect inner;
  int32_t kind = kTableNoSeed;
  std::vector<OPoint> points;
  std::vector<std::pair<double, double>> contentCorners;
};

class OTableAnalyzer {
 public:
  OTableAnalyzer() = default;
  OTableAnalyzer(const OTableAnalyzer&) = delete;
  OTableAnalyzer& operator=(const OTableAnalyzer&) = delete;

  // Probes a component met during the page scan (`endFlag` 0) or after it
  // (255): -1 refused, 0 nothing found (r joins `others`), 1 a table (it
  // joins `tables`), 2 a frame (`inner` is its inside).
  static int32_t ProbeComponent(TableProbeContext& task, std::vector<ORect>& others,
                                std::vector<TableListEntry>& tables, const ORect& r, ORect& inner, uint8_t endFlag);
  // The same for a component that may frame others: -1 refused or nothing
  // found, 1 a table, 2 a frame.
  static int32_t ProbeFramedComponent(TableProbeContext& task, std::vector<TableListEntry>& tables, const ORect& r,
                                      ORect& inner);

  // False when it stopped before looking for rulings; the kind tells more.
  bool Analyze(OPage* page, ImageView* view);
  void TakeResult(TableAnalysisResult& out);

  // The steps of the analysis, open for tests.
  void JoinCollinearRulings();
  bool IsRuledTable() const;
  bool CloseTableBottom();
  void PruneRulings();
  int32_t BuildCells(std::vector<ORect>& outCells, std::vector<ORect>& h, std::vector<ORect>& v);
  void SeparateNestedCells(std::vector<ORect>& cellList);
  int32_t BuildTable(const ORect& r, std::vector<ORect>& cellList);
  void FillRegionTable(RegionTable& t, const OTableGrid& g, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax);
  void FillRegionTableCell(TableGridCell& n, RegionTableCell& out);
  ORectD PixelRectToInches(const ORect& r) const;
  int32_t DetectFrame();
  void ReplaceRulingsWithFrame(const ORect& interior);
  void FindEmptyInterior(ORect& interior);
  void MergeDuplicateRulings(std::vector<ORect>& h, std::vector<ORect>& v) const;
  void CollapseEdgeRulings(std::vector<ORect>& v) const;

  std::vector<ORect>& HorizontalRulings() { return horizontal.rulings; }
  std::vector<ORect>& VerticalRulings() { return vertical.rulings; }

  std::unique_ptr<RegionTable> table;
  ORect inner;
  OPage* page = nullptr;
  ImageView* view = nullptr;
  bool ruled = false;
  std::vector<ORect> nestedCells;
  TableInkImage inkImage;
  OTableGridBuilder gridBuilder;
  OHorizontalRulingFinder horizontal;
  OVerticalRulingFinder vertical;
  std::unique_ptr<OTableGrid> grid;
  std::vector<ORect> cells;
  OExactArea tableInk;
  int32_t kind = kTableNoSeed;
  int32_t thicknessH = 0;
  int32_t thicknessV = 0;
};

}  // namespace ocr
