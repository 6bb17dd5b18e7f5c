// A rectangle of a shared image with what the analysis has learnt about its
// contrast (background, ink threshold, largest contrast) and where its
// pixels lie on the page. Every pixel decision of the page analysis and of
// the recognition is taken through a view.
#pragma once

#include <cstdint>
#include <vector>

#include "ocr/model/area.h"
#include "ocr/model/geometry.h"

namespace ocr {

class ODocument;
class OImage;
class OPage;

// The lowest usable ink threshold as a fraction of a view's largest contrast.
constexpr double kMinInkContrast = 0.08;

class ImageView {
 public:
  ImageView() = default;
  // Every field is copied and the image gets one more reference; the copy's
  // source is the source's own source, or the source itself.
  ImageView(const ImageView& source);
  // Takes every field, the source pointer unchanged; the new image is
  // referenced before the old one is released.
  ImageView& operator=(const ImageView& source);
  ~ImageView();

  // A view of `image` limited to `rect`, holding a reference: background,
  // threshold and largest contrast still to be measured.
  static ImageView& InitFromRect(const ORect& rect, OImage* image, ImageView& out);
  // The view refers to `image`; returns the old image when it still has
  // holders after the release, else null.
  static OImage* SetImage(ImageView& view, OImage* image);

  // The largest contrast against the background over the rectangle; -1.0
  // for an empty rectangle.
  static int32_t MeasureContrast(ImageView& view);
  // The box of the pixels above half the largest contrast, the weighted ink
  // centre relative to that box (cx, cy) and the ink density. Without ink
  // the box is empty, the centre 0.5, 0.5 and the density 0.
  static float FindInkBounds(const ImageView& view, ORect& inkBox, float& cx, float& cy);
  // Background colour and spread from histogram peaks: into the view's
  // background and threshold, or, without a view, the page's background and
  // contrast threshold from the whole page image.
  static void EstimateBackground(OPage* page, ImageView* view);

  // The view's image becomes a copy of its rectangle grown by one pixel a
  // side (within the image), the new border painted with the background.
  static int32_t CropWithMargin(ImageView& view, ODocument* owner);
  // Paints every pixel of the view that no area covers with the background.
  static int32_t KeepOnlyAreas(ImageView& view, ODocument* owner, const OSimpleArea* areas, int32_t count, int32_t dx,
                               int32_t dy);

  // Traces the contour of the ink met from (x, y) in `direction` (0 north,
  // 2 east, 4 south, 6 west) into `area`: 0 closed, 1 dead end, -2 the start
  // lies outside the rectangle or the direction is not one of the four, -4
  // no edge inside the rectangle or a marked mask pixel.
  static int32_t TraceToEdge(OPage* page, int32_t direction, OArea& area, ImageView& view, bool adaptive,
                             std::vector<OPoint>* contour, const OImage* mask, int32_t mdx, int32_t mdy, bool grey,
                             int32_t x, int32_t y, double factor);
  // Flood-fills the ink component at (x, y); without `rule` it also bridges
  // gaps of up to 7 pixels to blobs that continue a rule. 0 done; with
  // `rule` 1 for a component that is not elongated; -1 stopped as a solid
  // blob; -2 seed outside the rectangle; -3 seed not ink or masked.
  // `solidLikely` (for an empty area, where the seed is likely to lie in a
  // solid blob) finds such a blob faster; the result is the same, the
  // blob's pixels listed in another order.
  static int32_t FillComponent(const ImageView& view, OExactArea& area, int32_t resolution, const OImage* mask,
                               int32_t mdx, int32_t mdy, bool rule, int32_t x, int32_t y, bool solidLikely = false);
  static bool ProbeLineContinuation(const OExactArea& blob, const ImageView& view, int32_t walk, int32_t resolution,
                                    bool confirm, int32_t b, int32_t c, int32_t d, int32_t e);
  static bool ProbeRunThrough(const OExactArea& blob, const ImageView& view, int32_t resolution, int32_t x, int32_t y,
                              int32_t dx, int32_t dy);

  ORect rectangle;
  OImage* image = nullptr;
  OColor background = OColor::Grey(255);
  double threshold = kMinInkContrast * 255;
  double maxContrast = 255.0;
  double pageOffsetX = 0.0;
  double pageOffsetY = 0.0;
  float scale = 1.0f;
  double lineHeight = -1.0;
  int32_t topLine = -1;
  const ImageView* sourceView = nullptr;
  uint8_t flag = 0;
};

// The peak of a 256-bin histogram and the spread of the background around
// it. Grey and bi-level histograms count darkness, so their peak byte is
// turned back into a grey level.
int32_t PeakOfHistogram(const OPage* page, const int64_t* histogram, uint8_t& peak, double& spread);

}  // namespace ocr
