// Puts a recognised page's regions into reading order and joins text
// regions that belong together: pieces of one line side by side, and
// paragraphs of one column found as separate blocks. The order of the list
// is the order in which every export writes the page.
#pragma once

#include <cstdint>
#include <vector>

namespace ocr {

class OPage;
class PageRegion;
struct TextLine;
struct RegionTableRow;

struct ReadingOrderParams {
  double leftTolerance = 0.0;   // inches
  double rightTolerance = 0.0;  // inches
  double lineTolerance = 0.0;   // inches
  double gapTolerance = 0.0;    // inches
  double meanFontSize = 0.0;    // points
  double blockingHeight = 0.0;  // inches
  uint8_t repeat = 255;
  uint8_t joined = 0;
  uint8_t gapCheck = 255;
  uint8_t edgeCheck = 255;
};

// Moves the content of `from` into `into`; 0 when joined, -1 when refused.
// The block analysis supplies them; without it every join is declined.
struct RegionJoiner {
  int32_t (*onSameLine)(PageRegion& into, PageRegion& from) = nullptr;
  int32_t (*stacked)(PageRegion& into, PageRegion& from) = nullptr;
  int32_t (*beside)(PageRegion& into, PageRegion& from) = nullptr;
};

// -1 for a null page or one without regions, else 0.
int32_t SortRegionsReadingOrder(OPage* page, ReadingOrderParams& params, const RegionJoiner& joiner = {});
void ComputeSortTolerances(ReadingOrderParams& params, const OPage& page);
void SortRegionList(OPage& page);
bool RegionPrecedes(const PageRegion& a, const PageRegion& b);
int32_t MergeNeighbourRegions(ReadingOrderParams& params, OPage& page, PageRegion& region, const RegionJoiner& joiner);
int32_t CanJoinOnSameLine(const ReadingOrderParams& params, PageRegion& candidate, PageRegion& region,
                          const RegionJoiner& joiner);
int32_t CanJoinStacked(const ReadingOrderParams& params, PageRegion& candidate, PageRegion& region,
                       const RegionJoiner& joiner);
// A narrow column of text beside a wider block whose every line continues a
// line of that block (line numbers beside a listing, labels beside their
// values): read across, not as a column of its own.
int32_t CanJoinBeside(const ReadingOrderParams& params, PageRegion& candidate, PageRegion& region,
                      const RegionJoiner& joiner);
// The line of `region` that `line` stands beside: on the same row (sharing
// half the lower line's height at least) and clear of it horizontally. The
// one sharing the most rows, or null.
TextLine* LineBeside(PageRegion& region, const TextLine& line);
// A table row without rulings between its lines: when every cell with text
// holds two lines or more and each of them stands beside its own line of
// the cell holding the most, the row reads line by line. Per line of that
// cell, in order, the index of each cell's line on it (-1: none); empty when
// the row reads cell by cell.
std::vector<std::vector<int32_t>> LineRowsOf(const RegionTableRow& row);
bool IsGapFree(const ReadingOrderParams& params, const PageRegion& region, const PageRegion& candidate);
bool SameEdgeRole(const PageRegion& region, const ReadingOrderParams& params, const PageRegion& candidate);
bool IsHeaderLine(const PageRegion& region, const ReadingOrderParams& params);
bool IsFooterLine(const PageRegion& region, const ReadingOrderParams& params);
PageRegion* TopmostRegion(const OPage& page);
PageRegion* BottommostRegion(const OPage& page);

}  // namespace ocr
