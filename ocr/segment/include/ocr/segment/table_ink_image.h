// The drawn ruling ink of one table (black on white, the page's size) and
// the text boxes found inside its cells. Pixels that are ink in the drawn
// image belong to the rulings and are never taken as text.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/geometry.h"

namespace ocr {

class OImage;
class OPage;

class TableInkImage {
 public:
  TableInkImage() = default;
  ~TableInkImage();
  TableInkImage(const TableInkImage&) = delete;
  TableInkImage& operator=(const TableInkImage&) = delete;

  // Draws the table's ink points into a fresh grey image of the page's size.
  // -1, and the previous drawing kept, without a page, a page image or points.
  int32_t DrawPoints(const std::vector<OPoint>& points);
  void ClearResults();
  // Looks for text inside a cell rectangle: line boxes of ink components of
  // similar height, merged into blocks and cut at white gaps, land in
  // `textBoxes`; components far larger than text in `largeComponents`. -1,
  // and the lists untouched, without a page image or for a rectangle that is
  // empty before or after shrinking it by a pixel and clipping it.
  int32_t FindTextBoxes(const ORect& rect);
  // Whether (x, y) is ruling ink: differs from the drawn image's background.
  bool IsRulingPixel(int32_t x, int32_t y) const;
  // Adds `boxes` to `list` keeping only boxes that no other box contains.
  static void AddMaximalBoxes(std::vector<ORect>& list, const std::vector<ORect>& boxes);

  OPage* page = nullptr;     // set by the table analysis before each use
  OImage* image = nullptr;   // owned
  uint8_t greyDistance = 0;  // nonzero: GrayDistance, else MaxChannelDistance
  uint8_t mergeLines = 255;
  uint8_t cutGaps = 255;
  uint8_t largeComponents = 255;
  OColor background = OColor::Grey(255);
  OColor ink = OColor::Grey(0);
  std::vector<ORect> textBoxes;
  std::vector<ORect> largeComponentBoxes;
};

}  // namespace ocr
