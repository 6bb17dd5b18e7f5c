// The page preview's arithmetic, apart from any window: the zoom table with
// its fit-width and fit-height levels, the scrollable extent around the page
// image and the scroll positions.
#pragma once

#include <cstdint>
#include <vector>

namespace app::ui {

struct ZOOM_DESC {
  double zoom = 0;             // pixels per PDF point
  std::uint8_t fits_width = 0;  // the whole page width is visible
  std::uint8_t fits_height = 0;
  std::uint8_t reserved[6] = {};
};
static_assert(sizeof(ZOOM_DESC) == 16, "one zoom level is 16 bytes");

// Pixels left free on each side of the visible area when fitting the page.
inline constexpr int kPreviewInset = 17;
// Added to the page image when it is larger than the visible area.
inline constexpr int kPreviewMargin = 2 * kPreviewInset;
inline constexpr int kPreviewScrollLine = 20;

// Inserts `level` before the first larger zoom; an equal zoom already there
// keeps its place and flags.
void AddZoomLevel(std::vector<ZOOM_DESC>& table, const ZOOM_DESC& level);

// The fixed levels plus, when the page size is known, the fit-width and
// fit-height levels for a visible area of `client_width` x `client_height`
// pixels and a page of `page_width` x `page_height` points. Returns the index
// of the fit-page level, the smaller of the two fits. A fit that is not a
// finite positive zoom (a visible area smaller than the insets, a page
// without width) is left out; without a usable fit-page level the index is
// that of 100 %, or 0 when the page size is unknown.
int BuildZoomTable(std::vector<ZOOM_DESC>& table, int client_width, int client_height, double page_width,
                   double page_height);

// The scrollable area along one axis and where the page image starts in it.
struct PreviewAxis {
  int extent = 0;
  int image_offset = 0;
};
// `fits`: the zoom level fits the page along this axis.
PreviewAxis ComputePreviewAxis(int client, int image, bool fits);

// Scroll-bar request codes, as the scroll bars send them.
enum ScrollCode : int { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbTrack = 5 };

// The new scroll position for `code` from `position`; never below 0 nor
// beyond extent - client. Codes not in the table keep the position.
int ScrollPosition(int code, int position, int thumb, int client, int extent);

}  // namespace app::ui
