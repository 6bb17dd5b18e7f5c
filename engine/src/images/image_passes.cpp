// Image passes: upright pictures of sufficient resolution, and crops to a
// clip rectangle with the smallest resampling that keeps the crop edges
// within 10 twips of the clip.
#include "images/image_passes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/document_support.h"
#include "common/image_support.h"
#include "pdfl/fixed.h"

namespace engine {

using pagemodel::CountStatistic;
using pagemodel::PDFImage;
using pagemodel::PDFObject;
using pagemodel::RECT;

namespace {

// Angles are degrees in 16.16 fixed point, so the quarter turns can be compared exactly.
constexpr ASFixed kDeg90 = 90 << 16, kDeg180 = 180 << 16, kDeg270 = 270 << 16;

bool Decompose(const pagemodel::ASFixedMatrix& pm, ASFixed* angle, int* w, int* h, int* mirrored) {
  const ::ASFixedMatrix m{pm.a, pm.b, pm.c, pm.d, pm.h, pm.v};
  return DecomposeMatrix(m, angle, w, h, mirrored);
}


// The whole factor that brings the pixels up to the displayed size: 200 points at scale 1 over 150
// pixels give 1.33, rounded up to 2. Anything above the limit comes back as kMaxUpscale + 1, which
// lets the caller count the case before it caps the factor.
int UpscaleFactor(int displayed16, double scale, int pixels) {
  if (pixels < 2) return 1;
  const double f = std::ceil(displayed16 * scale / 65536.0 / pixels);
  // Written as a negation so that a result that is not a number also gives 1.
  if (!(f > 1)) return 1;
  return f > kMaxUpscale ? kMaxUpscale + 1 : static_cast<int>(f);
}

}  // namespace

void ReplaceImagePixels(PDFImage* image, const imagekit::Image& pixels, std::vector<std::uint8_t> bytes,
                        ImageRecordStore& store) {
  PDF_IMAGE_DATA* old = RecordOf(image);
  // A record used by this image alone is changed in place. A shared one must keep its pixels for
  // its other users, so the image moves to a changed copy.
  if (old->refCount <= 1) {
    old->data = std::move(bytes);
    old->width = pixels.Width();
    old->height = pixels.Height();
    old->cosId = -1;
    old->quick = 0;
    // The decoded pixels kept with the record belong to the old data and have to go with it.
    old->pixels.reset();
    return;
  }
  auto copy = std::make_unique<PDF_IMAGE_DATA>(*old);
  copy->data = std::move(bytes);
  copy->width = pixels.Width();
  copy->height = pixels.Height();
  copy->cosId = -1;
  copy->quick = 0;
  copy->pixels.reset();
  // The copied count belongs to the users of the old record, so the new one starts at zero.
  copy->refCount = 0;
  PDF_IMAGE_DATA* joined = store.AddImageRecord(std::move(copy));
  old->Release();
  image->record = nullptr;
  image->SetRecord(joined);
}

// Works out what an image needs, a larger pixel grid, a flip or a turn by a multiple of 90
// degrees, then applies all of it to one decoded picture and encodes it once. Images at other
// angles, and those that need nothing, keep their record and matrix.
void NormalizePageImages(pagemodel::PDFObjectDomain& domain, ImageRecordStore& store, double pageScale) {
  pagemodel::PageModelDocument* doc = store.GetDocument();
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted || o->GetType() != pagemodel::kTypeImage) continue;
    auto* image = static_cast<PDFImage*>(o);
    PDF_IMAGE_DATA* r = RecordOf(image);
    if (!r || r->data.empty()) continue;
    ASFixed angle = 0;
    int dw = 0, dh = 0, mirrored = 0;
    if (!Decompose(image->matrix, &angle, &dw, &dh, &mirrored)) continue;
    if (angle != 0 && angle != kDeg90 && angle != kDeg180 && angle != kDeg270) continue;
    const bool turned = angle != 0;
    bool work = turned || mirrored;
    int fx = 1, fy = 1;
    // Images marked for interpolation are not enlarged here, but they are still turned and
    // flipped.
    if (!image->interpolate) {
      fx = UpscaleFactor(dw, pageScale, r->width);
      fy = UpscaleFactor(dh, pageScale, r->height);
      if (fx > kMaxUpscale || fy > kMaxUpscale) CountStatistic(doc, "imagePass.upscaleCapped");
      fx = std::min(fx, kMaxUpscale);
      fy = std::min(fy, kMaxUpscale);
      // The products are formed in 64 bits, so the comparison with the limits is not spoilt by
      // overflow.
      const std::uint64_t w = std::uint64_t(fx) * std::uint64_t(r->width);
      const std::uint64_t h = std::uint64_t(fy) * std::uint64_t(r->height);
      if ((fx > 1 || fy > 1) && w <= kMaxUpscaledSide && h <= kMaxUpscaledSide && w * h <= kImagePixelCap) {
        CountStatistic(doc, "imagePass.upscale");
        work = true;
      } else if (fx > 1 || fy > 1) {
        // Too large to upscale: keep the pixels as they are.
        CountStatistic(doc, "imagePass.upscaleTooLarge");
        fx = fy = 1;
      }
    }
    if (!work || (!turned && !mirrored && fx <= 1 && fy <= 1)) continue;

    imagekit::Image pixels;
    if (!DecodeImageRecord(*r, &pixels)) continue;
    bool changed = false;
    // Scaling comes before the turn, because fx and fy were worked out for the width and height of
    // the stored picture, which a quarter turn swaps.
    if ((fx > 1 || fy > 1) &&
        pixels.Resample(fx * pixels.Width(), fy * pixels.Height(), imagekit::ResampleFilter::Bilinear))
      changed = true;
    if (mirrored && pixels.Flip()) {
      changed = true;
      CountStatistic(doc, "imagePass.flip");
    }
    if (angle == kDeg90 && pixels.RotateLeft()) changed = true;
    if (angle == kDeg270 && pixels.RotateRight()) changed = true;
    if (angle == kDeg180 && pixels.Rotate180()) changed = true;
    if (turned) CountStatistic(doc, "imagePass.turn");
    if (changed) {
      std::vector<std::uint8_t> bytes = EncodeImage(pixels, r->format, true, doc);
      // Leaving before the matrix is touched keeps the old pixels and the old matrix together.
      if (bytes.empty()) continue;
      ReplaceImagePixels(image, pixels, std::move(bytes), store);
    }
    // The turn and the flip are now in the pixels, so the matrix keeps only the scale, and the
    // corners are laid out afresh from the quad's bounds.
    image->matrix = pagemodel::ASFixedMatrix{dw, 0, 0, dh, 0, 0};
    int left, top, right, bottom;
    pagemodel::GetQuadBounds(image->quad, &left, &top, &right, &bottom);
    image->quad.p[0] = {left, bottom};
    image->quad.p[1] = {right, bottom};
    image->quad.p[2] = {right, top};
    image->quad.p[3] = {left, top};
    image->UpdateBBoxFromQuad();
  }
}

namespace {

// The smallest multiplier (within the pixel cap) whose crop edges, mapped
// back to twips, lie within 10 twips of the exact clip edges.
int CropMultiplier(int pixels, int otherPixels, double f0, double f1, int displayed) {
  const int exact0 = static_cast<int>(f0 * displayed), exact1 = static_cast<int>(f1 * displayed);
  // Tries 1, 2, 3 and so on. With 10 pixels shown over 1000 twips and a clip from 0.25 to 0.75, k
  // = 1 gives pixels 2 to 8, or 200 to 800 twips, 50 off the exact 250 and 750. With k = 2, pixels
  // 5 to 15 of 20 hit both edges. The growing size reaches the limit in the end, and the answer is
  // then 1.
  for (int k = 1;; ++k) {
    const std::uint64_t size = std::uint64_t(k) * std::uint64_t(pixels);
    if (size > std::uint64_t(kMaxImageSide) || size * std::uint64_t(otherPixels) > kImagePixelCap) return 1;
    // The edges are rounded outwards, so a pixel that the clip only partly covers stays in the
    // crop.
    const std::int64_t lo = static_cast<std::int64_t>(std::floor(double(size) * f0));
    const std::int64_t hi = static_cast<std::int64_t>(std::ceil(double(size) * f1));
    const std::int64_t back0 = std::int64_t(displayed) * lo / std::int64_t(size);
    const std::int64_t back1 = std::int64_t(displayed) * hi / std::int64_t(size);
    if (std::llabs(back0 - exact0) < 10 && std::llabs(back1 - exact1) < 10) return k;
  }
}

}  // namespace

// Cuts the pixels to the part of box that clip covers, then pulls the quad in to the clip. The
// image is changed in place and is also what the call returns.
PDFImage* CropImageToRect(PDFImage* image, const RECT& box, const RECT& clip, ImageRecordStore& store) {
  const pagemodel::Quad& q = image->quad;
  // The first side has to be level and the last one upright; a slanted picture is returned
  // untouched.
  if (q.p[0].y != q.p[1].y || q.p[0].x != q.p[3].x) return image;
  pagemodel::PageModelDocument* doc = store.GetDocument();
  CountStatistic(doc, "crop.images");
  PDF_IMAGE_DATA* r = RecordOf(image);
  const double bw = std::abs(box.right - box.left), bh = std::abs(box.bottom - box.top);
  if (r && !r->data.empty() && bw > 0 && bh > 0 && r->width > 0 && r->height > 0) {
    // The clip edges as fractions of the box: a box from 200 to 1200 and a clip from 450 to 950
    // give 0.25 and 0.75.
    const double fx0 = (clip.left - box.left) / bw, fx1 = (clip.right - box.left) / bw;
    const double fy0 = (clip.top - box.top) / bh, fy1 = (clip.bottom - box.top) / bh;
    ASFixed angle = 0;
    int dw = 0, dh = 0, mirrored = 0;
    Decompose(image->matrix, &angle, &dw, &dh, &mirrored);
    int t = pagemodel::PointDistance(q.p[0].x, q.p[0].y, q.p[1].x, q.p[1].y);
    int o = pagemodel::PointDistance(q.p[0].x, q.p[0].y, q.p[3].x, q.p[3].y);
    const double deg = angle / 65536.0;
    // Around a quarter turn the two measured sides trade places.
    if ((deg > 45 && deg < 135) || (deg > 225 && deg < 315)) std::swap(t, o);
    const int W = r->width, H = r->height;
    int kx = 1, ky = 1;
    // A crop that falls within a single pixel column keeps the factor 1.
    if (std::ceil(W * fx1) - std::floor(W * fx0) != 1) kx = CropMultiplier(W, H, fx0, fx1, t);
    // The width enters already multiplied, so the pixel limit holds for both factors together.
    if (std::ceil(H * fy1) - std::floor(H * fy0) != 1) ky = CropMultiplier(H, W * kx, fy0, fy1, o);
    const int w = kx * W, h = ky * H;
    int left = std::max(0, static_cast<int>(std::floor(w * fx0)));
    int right = std::min(w, static_cast<int>(std::ceil(w * fx1)));
    int top = std::max(0, static_cast<int>(std::floor(h * fy0)));
    int bottom = std::min(h, static_cast<int>(std::ceil(h * fy1)));
    if ((left != 0 || top != 0 || right != w || bottom != h) && left < right && top < bottom) {
      CountStatistic(doc, "crop.cut");
      imagekit::Image pixels;
      bool ok = DecodeImageRecord(*r, &pixels);
      // The crop edges are counted on the enlarged grid, so the resampling must come before the
      // crop.
      if (ok && (kx > 1 || ky > 1)) ok = pixels.Resample(w, h, imagekit::ResampleFilter::Bilinear);
      // Rows and columns run against the page when the picture is turned
      // half way round or mirrored.
      const bool flipX = angle == kDeg180;
      // A half turn and a mirroring each reverse the rows, so together they cancel out.
      const bool flipY = (angle == kDeg180) != (mirrored != 0);
      if (flipX) {
        // Counting from the other side swaps the edges: in a width of 100, columns 10 to 40 become
        // 60 to 90.
        const int l = w - right, rr = w - left;
        left = l;
        right = rr;
      }
      if (flipY) {
        const int tt = h - bottom, b = h - top;
        top = tt;
        bottom = b;
      }
      if (ok && pixels.Crop(left, top, right, bottom)) {
        std::vector<std::uint8_t> bytes = EncodeImage(pixels, r->format, true, doc);
        if (!bytes.empty()) {
          // The crop goes into a new record even when this image is the only user, so the old
          // record keeps its full picture.
          auto copy = std::make_unique<PDF_IMAGE_DATA>(*r);
          copy->data = std::move(bytes);
          copy->width = pixels.Width();
          copy->height = pixels.Height();
          copy->quick = 0;
          copy->pixels.reset();
          copy->refCount = 0;
          if (pixels.IsGrey()) copy->grey = 1;
          // When the crop leaves a single colour, that colour is recorded. A transparent colour
          // that differs from it can no longer occur in the picture, so the transparency is
          // dropped.
          if (CountDistinctColours(pixels) == 1 && pixels.Bpp() == 24 && copy->uniformColor == kNoImageColour) {
            copy->uniformColor = RgbToColour(pixels.GetPixelColor(0, 0));
            if (copy->transparentColor != copy->uniformColor) {
              copy->transparentColor = kNoImageColour;
              copy->hasTransparency = 0;
            }
          }
          PDF_IMAGE_DATA* joined = store.AddImageRecord(std::move(copy));
          r->Release();
          image->record = nullptr;
          image->SetRecord(joined);
        }
      }
    }
  }
  // Runs even when no pixels were cut, so the quad ends within the clip in any case. Each corner
  // is clamped by itself, which keeps their order: with a clip from 450 to 950, a corner at x 200
  // moves to 450.
  for (auto& p : image->quad.p) {
    p.x = std::clamp(p.x, std::min(clip.left, clip.right), std::max(clip.left, clip.right));
    p.y = std::clamp(p.y, std::min(clip.top, clip.bottom), std::max(clip.top, clip.bottom));
  }
  image->UpdateBBoxFromQuad();
  return image;
}

}  // namespace engine
