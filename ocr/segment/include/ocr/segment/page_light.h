// Evens out the light over a page image before its skew and regions are
// looked for. A book pressed on the glass darkens towards its gutter, and a
// page photographed in room light falls off away from the lamp: the paper
// there is darker than the page's one background colour by more than half
// the ink contrast, so the page's ink test takes whole strips of paper for
// ink and loses the lines printed on them. The paper's brightness is
// estimated over the page and every pixel is lifted by the factor that
// brings its paper back to the brightest paper of the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ocr {

class OImage;

// The paper's luminance over a page, sampled on square cells.
struct PaperLight {
  int32_t cell = 0;  // side of a cell in pixels
  int32_t columns = 0;
  int32_t rows = 0;
  std::vector<double> level;  // rows x columns, row by row

  double& At(int32_t column, int32_t row) { return level[static_cast<size_t>(row) * columns + column]; }
  double At(int32_t column, int32_t row) const { return level[static_cast<size_t>(row) * columns + column]; }
};

// The paper's light of an 8-bit grey or 24/32-bit colour image; empty (no
// cells) for other images.
PaperLight EstimatePaperLight(const OImage& image, int32_t dpi);

// Lifts the dark parts of an unevenly lit page to the brightest paper's
// level; true when the image changed. Evenly lit pages, bi-level and
// palette images are left alone.
bool EvenOutPageLight(OImage& image, int32_t dpi);

}  // namespace ocr
