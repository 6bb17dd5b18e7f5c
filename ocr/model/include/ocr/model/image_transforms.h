// Whole-image transforms, all in place on the caller's image: the result is
// built in a temporary image and its pixels (and, when the size changes, its
// width, height and stride) move into the caller's image, so every holder
// sees the transformed pixels.
#pragma once

#include <cstdint>

#include "ocr/model/geometry.h"

namespace ocr {

class ODocument;
class OImage;

// Rotates about the centre, keeping size, format and palette; uncovered
// area keeps `fill`. 180/-180, 90 and -90 go to the exact turns. The bands
// run as sub-tasks of the owner's threading service, one per processor.
int32_t RotateImage(OImage& image, OColor fill, ODocument* owner, double angle);
int32_t RotateImageBy180(OImage& image, OColor fill, ODocument* owner);
// Clockwise on screen: destination (x, y) takes source (y, height - 1 - x).
int32_t RotateImageBy90(OImage& image, OColor fill, ODocument* owner);
// Anticlockwise: destination (x, y) takes source (width - 1 - y, x).
int32_t RotateImageByMinus90(OImage& image, OColor fill, ODocument* owner);

// What the 2x enlargement measures contrast against: a view's background,
// its ink threshold and its largest contrast.
struct ContrastReference {
  OColor background = OColor::Grey(255);
  double threshold = 0.08 * 255;
  double maxContrast = 255;
};
// The image becomes 8-bit grey of twice the size: black ink on white,
// rendered from the contrast of its pixels.
int32_t UpscaleImageGray2x(OImage& image, const ContrastReference& view);
// Each pixel the rounded mean of a factor x factor block; -2 for an image
// without size.
int32_t ShrinkImage(OImage& image, int32_t factor);

// The cosine of an angle in degrees, exact at the multiples of 30.
long double CosDegrees(double angle);
// out = left (rows x 3) times right (3 x 3), row-major.
void MultiplyMatrix3x3(double* out, int32_t rows, const double* left, const double* right);

}  // namespace ocr
