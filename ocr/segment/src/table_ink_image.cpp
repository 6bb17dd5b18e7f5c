/*
 * Paints a point set into a grey image the size of the page, which can then be asked pixel by
 * pixel whether something was drawn there. Until an image exists, IsRulingPixel answers false. A
 * separate helper keeps box lists free of boxes lying inside others.
 */
#include "ocr/segment/table_ink_image.h"

#include "ocr/model/image.h"
#include "ocr/model/page.h"

namespace ocr {

TableInkImage::~TableInkImage() { delete image; }

int32_t TableInkImage::DrawPoints(const std::vector<OPoint>& points) {
  // These checks come before the delete, so a failed call leaves the image drawn earlier in place.
  if (!page || !page->image || !page->image->HasPixels() || points.empty()) return -1;
  delete image;
  image = new OWinImage(page->document);
  image->Create(kFormatGrey, nullptr, page->image->width, page->image->height, background);
  for (const OPoint& p : points)
    if (p.x >= 0 && p.y >= 0 && p.x < image->width && p.y < image->height) image->SetPixel(p.y, p.x, ink);
  return 0;
}

void TableInkImage::ClearResults() {
  textBoxes.clear();
  largeComponentBoxes.clear();
}

bool TableInkImage::IsRulingPixel(int32_t x, int32_t y) const {
  if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height) return false;
  return !image->GetPixel(x, y).SameChannels(background);
}

void TableInkImage::AddMaximalBoxes(std::vector<ORect>& list, const std::vector<ORect>& boxes) {
  auto inside = [](const ORect& a, const ORect& b) {
    return a.top >= b.top && a.left >= b.left && a.right <= b.right && a.bottom <= b.bottom;
  };
  for (const ORect& box : boxes) {
    bool contained = false;
    // Edges count as inside, so a duplicate of a listed box is dropped here and the first one
    // stays.
    for (const ORect& have : list)
      if (inside(box, have)) contained = true;
    if (contained) continue;
    std::vector<ORect> kept;
    for (const ORect& have : list)
      if (!inside(have, box)) kept.push_back(have);
    kept.push_back(box);
    list.swap(kept);
  }
}

}  // namespace ocr
