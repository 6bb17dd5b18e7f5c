/*
 * Computes zoom levels, image placement and scroll positions for a preview, as plain functions
 * without widgets or shared state.
 */
#include "app/ui/preview_geometry.h"

#include <algorithm>
#include <cmath>

namespace app::ui {
namespace {

constexpr double kFixedLevels[] = {0.01, 0.05, 0.125, 0.25, 1.0 / 3, 0.5, 2.0 / 3, 1.0,
                                   1.25, 1.5,  2.0,   3.0,  4.0,  6.0, 8.0};

// A client area smaller than its insets gives a zero or negative fit, which must not enter the
// table.
bool Usable(double zoom) { return std::isfinite(zoom) && zoom > 0; }

int IndexOf(const std::vector<ZOOM_DESC>& table, double zoom) {
  for (size_t i = 0; i < table.size(); ++i) {
    // Exact comparison works because the value sought is the same double that was inserted.
    if (table[i].zoom == zoom) return static_cast<int>(i);
  }
  return 0;
}

}  // namespace

// Keeps the table ascending and free of duplicates. On a tie the entry already there stays, with
// its flags.
void AddZoomLevel(std::vector<ZOOM_DESC>& table, const ZOOM_DESC& level) {
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->zoom == level.zoom) return;
    if (it->zoom > level.zoom) {
      table.insert(it, level);
      return;
    }
  }
  table.push_back(level);
}

int BuildZoomTable(std::vector<ZOOM_DESC>& table, int client_width, int client_height, double page_width,
                   double page_height) {
  table.clear();
  for (double zoom : kFixedLevels) AddZoomLevel(table, ZOOM_DESC{zoom});
  if (page_width == 0 || page_height == 0) return 0;

  const double fit_width = (client_width - 2.0 * kPreviewInset) / page_width;
  const double fit_height = (client_height - 2.0 * kPreviewInset) / page_height;
  ZOOM_DESC width_level{fit_width};
  ZOOM_DESC height_level{fit_height};
  double fit_page;
  // The smaller fit shows the whole page, so it gets both flags. With fits of 1.3 for width and
  // 0.6 for height, 0.6 is the page fit and lands at index 6, after 0.5.
  if (fit_width > fit_height) {
    width_level.fits_width = 1;
    height_level.fits_width = height_level.fits_height = 1;
    fit_page = fit_height;
  } else {
    width_level.fits_width = width_level.fits_height = 1;
    height_level.fits_height = 1;
    fit_page = fit_width;
  }
  if (Usable(fit_width)) AddZoomLevel(table, width_level);
  if (Usable(fit_height)) AddZoomLevel(table, height_level);
  // Looked up after both insertions, since either can shift the indexes.
  return Usable(fit_page) ? IndexOf(table, fit_page) : IndexOf(table, 1.0);
}

PreviewAxis ComputePreviewAxis(int client, int image, bool fits) {
  PreviewAxis axis;
  axis.extent = client;
  // An oversized image gets the margin added, half on each side; with fits set, the extent stays
  // at the client size and nothing scrolls.
  if (!fits && client < image + kPreviewMargin) axis.extent = image + kPreviewMargin;
  axis.image_offset = (axis.extent - image) / 2;
  return axis;
}

int ScrollPosition(int code, int position, int thumb, int client, int extent) {
  // Never below 0, because std::clamp needs ordered bounds. With extent 1000 and client 800 the
  // limit is 200, so a thumb at 250 ends at 200.
  const int limit = std::max(extent - client, 0);
  int next = position;
  switch (code) {
    case kLineUp: next = position - kPreviewScrollLine; break;
    case kLineDown: next = position + kPreviewScrollLine; break;
    // A page step is one line short of the client size, so a strip of the previous view stays
    // visible.
    case kPageUp: next = position - (client - kPreviewScrollLine); break;
    case kPageDown: next = position + (client - kPreviewScrollLine); break;
    case kThumbTrack: next = thumb; break;
    default: return position;
  }
  return std::clamp(next, 0, limit);
}

}  // namespace app::ui
