// Scores found regions against the truth of a rendered page: each text
// region belongs to the truth text block that holds most of it, and a
// block is covered by the bounding box of the regions that belong to it.
// Regions are compared by the ink they hold, as the truth boxes are: the
// white margin a region keeps around its ink is no error.
#pragma once

#include <vector>

#include "render.h"

namespace ocr_render {

struct FoundRegion {
  Kind kind = Kind::kText;
  Box box;
  Box inkBox;  // the ink the region holds; the truth boxes are ink boxes too
  std::vector<TruthCell> cells;  // a table's cells
};

struct RegionScore {
  std::vector<double> textIoU;     // per truth text block, in truth order
  std::vector<double> textBoxIoU;  // the same with the regions' boxes, margins and all
  std::vector<double> pictureIoU;  // per truth picture: the best picture region
  int strayText = 0;               // text regions mostly outside every truth text block
  bool readingOrder = true;        // `found` visits the truth blocks in their order
  double MinTextIoU() const;
  double MinTextBoxIoU() const;
  double MinPictureIoU() const;  // 1 without pictures
};

double IoU(const Box& a, const Box& b);

// `found` in reading order.
RegionScore ScoreRegions(const std::vector<TruthRegion>& truth, const std::vector<FoundRegion>& found);

}  // namespace ocr_render
