#include "ocr/recognize/ink_levels.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/segment/window_extremes.h"

namespace ocr {
namespace {

// A stroke is judged by the darkest ink within a fiftieth of an inch: about
// a stroke's width of print beside it, so grey letters next to black ones
// are lifted almost up to their neighbours.
constexpr int32_t kReachPerInch = 50;
// Ink this far below the largest contrast is no print but paper noise, a
// scanner's speck or the blur beside a stroke: it is not lifted.
constexpr double kFaintestInk = 0.3;
// Nor is any stroke lifted by more than this: the faintest print that is
// lifted reaches a little above the ink test.
constexpr double kLargestGain = 2.0;

uint8_t Lifted(uint8_t value, uint8_t paper, double gain) {
  const double v = paper + (static_cast<double>(value) - paper) * gain;
  return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

}  // namespace

bool EvenOutInkLevels(ImageView& view, int32_t dpi) {
  OImage* image = view.image;
  const double top = view.maxContrast;
  if (!image || !image->HasPixels() || image->format == kFormatBilevel || top <= 0) return false;
  const ORect r{std::max(view.rectangle.top, 0), std::max(view.rectangle.left, 0),
                std::min(view.rectangle.right, image->width - 1), std::min(view.rectangle.bottom, image->height - 1)};
  if (!ORect::IsValid(r)) return false;
  const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
  // Grey images are read and written as bytes: the lift runs over every
  // pixel of every region, and a grey pixel's contrast and lift depend on
  // its level and the paper's grey alone.
  const bool grey = image->format == kFormatGrey;
  const int32_t paperGrey = view.background.ToGray();
  std::vector<double> contrast(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y) {
    double* out = contrast.data() + static_cast<size_t>(y) * w;
    if (grey) {
      const uint8_t* row = image->Row(r.top + y) + r.left;
      for (int32_t x = 0; x < w; ++x) out[x] = std::abs(int32_t{row[x]} - paperGrey);
    } else {
      for (int32_t x = 0; x < w; ++x) out[x] = GrayDistance(image->GetPixel(r.left + x, r.top + y), view.background);
    }
  }
  const int32_t reach = std::max(2, (dpi > 0 ? dpi : 72) / kReachPerInch);
  const std::vector<double> nearest = SquareExtreme(contrast, w, h, reach, true);
  const OColor paper = view.background;
  bool changed = false;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const double darkest = nearest[i];
      if (contrast[i] == 0 || darkest < kFaintestInk * top || darkest >= top) continue;
      const double gain = std::min(top / darkest, kLargestGain);
      if (grey) {
        uint8_t& level = image->Row(r.top + y)[r.left + x];
        level = Lifted(level, static_cast<uint8_t>(paperGrey), gain);
        image->modified = 255;
        changed = true;
        continue;
      }
      OColor p = image->GetPixel(r.left + x, r.top + y);
      if (p.kind == kColorRgb) {
        const OColor ref = paper.kind == kColorRgb ? paper : OColor::Rgb(paper.blue, paper.blue, paper.blue);
        p = OColor::Rgb(Lifted(p.red, ref.red, gain), Lifted(p.green, ref.green, gain), Lifted(p.blue, ref.blue, gain));
      } else {
        p = OColor::Grey(Lifted(p.blue, paper.ToGray(), gain));
      }
      image->SetPixel(r.top + y, r.left + x, p);
      changed = true;
    }
  }
  return changed;
}

}  // namespace ocr
