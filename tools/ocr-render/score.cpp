/*
 * Rates found regions by intersection over union with the truth boxes. ScoreRegions gives a found
 * text region to one truth block or counts it as stray, merges the boxes gathered for a block, and
 * only then compares the merged box with the truth. Pictures are not merged: the best single
 * overlap counts.
 */
#include "score.h"

#include <algorithm>

namespace ocr_render {
namespace {

// Edges are inclusive, so {0, 0, 9, 9} has area 100; an inverted box, such as a default Box, has
// 0.
double Area(const Box& b) {
  return b.right < b.left || b.bottom < b.top ? 0.0 : (b.right - b.left + 1.0) * (b.bottom - b.top + 1.0);
}

// Boxes that do not meet give an inverted result, which Area counts as 0.
Box Common(const Box& a, const Box& b) {
  return Box{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
}

}  // namespace

double IoU(const Box& a, const Box& b) {
  const double common = Area(Common(a, b));
  const double all = Area(a) + Area(b) - common;
  return all > 0 ? common / all : 0.0;
}

double RegionScore::MinTextIoU() const {
  return textIoU.empty() ? 0.0 : *std::min_element(textIoU.begin(), textIoU.end());
}

double RegionScore::MinTextBoxIoU() const {
  return textBoxIoU.empty() ? 0.0 : *std::min_element(textBoxIoU.begin(), textBoxIoU.end());
}

double RegionScore::MinPictureIoU() const {
  return pictureIoU.empty() ? 1.0 : *std::min_element(pictureIoU.begin(), pictureIoU.end());
}

RegionScore ScoreRegions(const std::vector<TruthRegion>& truth, const std::vector<FoundRegion>& found) {
  RegionScore score;
  std::vector<const TruthRegion*> blocks;
  for (const TruthRegion& t : truth)
    if (t.kind == Kind::kText) blocks.push_back(&t);
  // These start as default boxes, which grow replaces instead of extending; a block that gets no
  // region scores 0.
  std::vector<Box> cover(blocks.size()), coverBoxes(blocks.size());
  auto grow = [](Box& c, const Box& b) {
    c = c.right < c.left ? b
                         : Box{std::min(c.top, b.top), std::min(c.left, b.left), std::max(c.right, b.right),
                               std::max(c.bottom, b.bottom)};
  };
  int lastOrder = -1;
  for (const FoundRegion& f : found) {
    if (f.kind != Kind::kText) continue;
    const Box& box = f.inkBox;
    int owner = -1;
    // The share must exceed half, so a region split evenly between two blocks is stray, as is one
    // with empty ink.
    for (size_t i = 0; i < blocks.size(); ++i)
      if (Area(Common(box, blocks[i]->box)) > 0.5 * Area(box)) owner = static_cast<int>(i);
    if (owner < 0) {
      ++score.strayText;
      continue;
    }
    grow(cover[owner], box);
    grow(coverBoxes[owner], f.box);
    if (blocks[owner]->order < lastOrder) score.readingOrder = false;
    lastOrder = std::max(lastOrder, blocks[owner]->order);
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    score.textIoU.push_back(IoU(cover[i], blocks[i]->box));
    score.textBoxIoU.push_back(IoU(coverBoxes[i], blocks[i]->box));
  }
  for (const TruthRegion& t : truth) {
    if (t.kind != Kind::kPicture) continue;
    double best = 0;
    for (const FoundRegion& f : found)
      if (f.kind == Kind::kPicture) best = std::max(best, IoU(f.inkBox, t.box));
    score.pictureIoU.push_back(best);
  }
  return score;
}

}  // namespace ocr_render
