// Axial and radial shadings into strip images and average-colour fills.
#include "content/shadings.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "common/document_support.h"
#include "content/clip_paths.h"
#include "content/image_extraction.h"
#include "document/pdf_document.h"
#include "pagemodel/image.h"
#include "pagemodel/shape.h"
#include "pdfl/atoms.h"
#include "pdfl/cos.h"
#include "pdfl/errors.h"

namespace engine {

using pagemodel::PDFShape;
using platform::COLORREF;

namespace {

// Turns one shading element into a single page object, either a filled shape or a one-pixel-high
// image strip. AddShadingObjects first settles the region to paint from the page box or the clip,
// then reads colour space, type, domain and function from the shading's dictionary. Type 3, and
// type 2 without a usable axis-parallel direction, are painted with AverageColour; other type 2
// shadings are sampled through ColourAt into a 24-bit strip that a matrix stretches over the
// region. Both paths end in AddToPage, which settles ownership. Boxes and strip positions are raw
// 16.16 values throughout, so 1.0 is 65536.
constexpr int kSamples = 256;
// Limit on the padding pixels for one extended end. A very short axis in a large region would need
// an enormous strip, so from this value on the average fill is used instead.
constexpr int kMaxStrip = 16384;

// Edges in 16.16 units, held as doubles so that subtracting far-apart edges cannot overflow 32
// bits. A page 612 wide spans 40108032.
struct Box {
  double minX, minY, maxX, maxY;
};

// The caller owns the result. Null means a failed allocation or a refused segment. The casts do
// not clamp, so the edges must already fit a 32-bit ASFixed.
PDFShape* RectShape(const Box& b) {
  auto* s = new (std::nothrow) PDFShape;
  if (!s) return nullptr;
  s->paintOp = pagemodel::kPaintFill;
  pagemodel::PathSegment seg;
  seg.kind = pagemodel::kRectSegment;
  seg.pointCount = 4;
  seg.hasPageCoords = 1;
  seg.pts[0] = {ASFixed(b.minX), ASFixed(b.minY)};
  seg.pts[1] = {ASFixed(b.maxX), ASFixed(b.minY)};
  seg.pts[2] = {ASFixed(b.maxX), ASFixed(b.maxY)};
  seg.pts[3] = {ASFixed(b.minX), ASFixed(b.maxY)};
  if (!s->AddSegment(seg, true)) {
    delete s;
    return nullptr;
  }
  return s;
}

// The shading's colour at t: the function (or one function per component)
// through the collector; false when the colour cannot be converted.
bool ColourAt(CosObj function, const PDFColorCollector& collector, float t, COLORREF* out) {
  // Keeps the count between 1 and the array size, so that neither local array is overrun whatever
  // the colour space reports.
  const int n = std::max(1, std::min(collector.GetComponentCount(), kMaxColorComponents));
  float values[kMaxColorComponents] = {};
  bool ok = true;
  try {
    if (CosObjGetType(function) == CosArray) {
      // The call stands before "&& ok", so the remaining functions still run after one has failed.
      // An array shorter than the component count leaves the rest at zero.
      for (int i = 0; i < n && i < CosArrayLength(function); ++i)
        ok = EvaluatePDFFunction(CosArrayGet(function, i), &t, &values[i], 1, false) && ok;
    } else {
      ok = EvaluatePDFFunction(function, &t, values, n, false);
    }
  } catch (...) {
    ok = false;
  }
  // A function that fails gives black, and the work goes on.
  if (!ok) std::fill(values, values + kMaxColorComponents, 0.0f);
  ASFixed fixed[kMaxColorComponents] = {};
  // Converts to 16.16: a component of 0.5 becomes 32768.
  for (int i = 0; i < n; ++i) fixed[i] = static_cast<ASFixed>(values[i] * 65536);
  return collector.Convert(fixed, out);
}

// Mean of 256 evenly spaced samples, taken per channel and packed back with red in the low byte. A
// channel sums to at most 256 x 255 = 65280, so unsigned is ample.
COLORREF AverageColour(CosObj function, const PDFColorCollector& collector, float d0, float d1) {
  unsigned red = 0, green = 0, blue = 0;
  for (int i = 0; i < kSamples; ++i) {
    COLORREF c = 0xFFFFFF;
    // The factor is 1/255, so sample 0 falls on d0 and sample 255 on d1. A colour that cannot be
    // converted counts as white here, whereas the strip loop repeats the preceding sample.
    if (!ColourAt(function, collector, d0 + (d1 - d0) * i * 0.003921569f, &c)) c = 0xFFFFFF;
    red += c & 0xFF;
    green += (c >> 8) & 0xFF;
    blue += (c >> 16) & 0xFF;
  }
  return (red / kSamples) | ((green / kSamples) << 8) | ((blue / kSamples) << 16);
}

// Takes ownership in both outcomes: the page domain keeps the object, or it is deleted here.
// Callers must not touch it after the call.
bool AddToPage(PDFDocument* doc, pagemodel::PDFObject* o) {
  if (doc->GetPageDomain().Add(o)) return true;
  delete o;
  return false;
}

// Leaves d0 and d1 untouched when no Domain is read, so the caller must preset them to the default
// 0 and 1.
void ReadDomain(PDFDocument* doc, CosObj dict, float* d0, float* d1) {
  float d[2] = {0, 1};
  if (ReadFloatArray(dict, "Domain", d, 2)) {
    if (d[0] != 0 || d[1] != 1) doc->CountStatistic("shading.domain");
    *d0 = d[0];
    *d1 = d[1];
  }
}

}  // namespace

// False means that nothing was added. Once the dictionary is read, most obstacles to a strip lead
// to the average fill rather than to failure, so that the region still gets some colour.
bool AddShadingObjects(PDFDocument* doc, PDEShading shading, const ASFixedMatrix* matrix,
                       const pagemodel::PDFGraphicState* state, ASFixed fillAlpha, ASFixed strokeAlpha,
                       pagemodel::PDFClipContainer* clip, bool opaqueAllowed) {
  if (!doc->GetConversionOptions().shadings || !shading) return false;
  doc->CountStatistic("walk.shading");

  // The shaded region: the clip's one shape, or the page.
  const ASFixedRect& page = doc->GetPageBox();
  // The page box may have its edges in either order; min and max sort them, since the overshoot
  // sums below need lo under hi.
  Box box{double(std::min(page.left, page.right)), double(std::min(page.bottom, page.top)),
          double(std::max(page.left, page.right)), double(std::max(page.bottom, page.top))};
  std::unique_ptr<PDFShape> region(RectShape(box));
  if (!region) return false;
  bool regionIsPage = true;
  if (auto* c = dynamic_cast<ClipPathContainer*>(clip)) {
    // Reduces the clip against the page before its members are counted. This works on the caller's
    // container itself, which is later attached to the strip image.
    c->Simplify(pagemodel::RECT{int(box.minX), int(box.maxY), int(box.maxX), int(box.minY)}, false);
    // An empty container has two meanings: everything clipped away, where there is nothing to
    // paint, or no restriction, where the region stays the page. Two or more members cannot be
    // expressed as one region and are refused.
    if (c->GetCount() == 0 && c->IsClippedAway()) return false;
    if (c->GetCount() >= 2) return false;
    if (c->GetCount() == 1) {
      pagemodel::PDFObject* m = c->GetAt(0);
      if (m->GetType() != pagemodel::kTypeShape) return false;
      pagemodel::RECT r;
      if (!static_cast<PDFShape*>(m)->GetPathBounds(&r, false)) return false;
      // Works on a copy, because the shape belongs to the clip while region deletes what it holds.
      PDFShape* copy = pagemodel::CopyShape(static_cast<PDFShape*>(m), false);
      if (!copy) return false;
      region.reset(copy);
      box = Box{double(r.left), double(std::min(r.top, r.bottom)), double(r.right), double(std::max(r.top, r.bottom))};
      regionIsPage = false;
    }
  }

  CosObj dict;
  int type = 0;
  PDFColorCollector collector(&doc->GetColorTransforms());
  DURING
  CosObj obj = PDEShadingGetCosObj(shading);
  // The shading may be a stream or a plain dictionary; the keys are read from the dictionary in
  // either case.
  dict = CosObjGetType(obj) == CosStream ? CosStreamDict(obj) : obj;
  if (CosObjGetType(dict) != CosDict) return false;
  CosObj spaceObj = CosDictGetKeyString(dict, "ColorSpace");
  if (CosObjGetType(spaceObj) == CosNull) return false;
  PDEColorSpace space = PDEColorSpaceCreateFromCosObj(&spaceObj);
  const bool loaded = space && collector.SetColorSpace(space, ASAtomFromString("RelativeColorimetric"));
  // Released whether or not the collector accepted it, since this function created the reference.
  if (space) PDERelease(reinterpret_cast<PDEObject>(space));
  if (!loaded) return false;
  CosObj typeObj = CosDictGetKeyString(dict, "ShadingType");
  if (CosObjGetType(typeObj) != CosInteger) return false;
  type = CosIntegerValue(typeObj);
  HANDLER
  doc->CountStatistic("shading.readError");
  return false;
  END_HANDLER

  if (type != 2 && type != 3) {
    doc->CountStatistic("shading.unsupportedType");
    return false;
  }
  float d0 = 0, d1 = 1;
  CosObj function;
  DURING
  ReadDomain(doc, dict, &d0, &d1);
  function = CosDictGetKeyString(dict, "Function");
  HANDLER
  return false;
  END_HANDLER

  // The region in the shading's average colour, the fallback of every case.
  auto fillAverage = [&]() -> bool {
    // Copies the region, because AddToPage gives the object away while region stays owned here.
    PDFShape* copy = pagemodel::CopyShape(region.get(), false);
    if (!copy) return false;
    copy->paintOp = pagemodel::kPaintFill;
    copy->fillColor = AverageColour(function, collector, d0, d1);
    copy->strokeColor = kNoImageColour;
    copy->SetGraphicState(state, fillAlpha, strokeAlpha);
    return AddToPage(doc, copy);
  };

  if (type == 3) {
    ASFixed c[6];
    if (!ReadFixedArray(dict, "Coords", c, 6)) return false;
    // A clip shape already bounds the paint, so the circles matter only when the region is still
    // the whole page.
    if (regionIsPage) {
      // Without a clip the region is the box around both circles.
      Box b{1e18, 1e18, -1e18, -1e18};
      for (int k = 0; k < 2; ++k) {
        // Coords holds x, y, r for each circle, so circle k starts at index 3k. The four corners
        // of its bounding square are transformed one by one, which keeps the box right under
        // rotation.
        const double x = c[3 * k], y = c[3 * k + 1], r = std::fabs(double(c[3 * k + 2]));
        for (double dx : {-r, r})
          for (double dy : {-r, r}) {
            // Centre plus radius can leave the 32-bit range; the clamp comes before the cast,
            // which would otherwise be undefined.
            ASFixedPoint p{ASFixed(std::clamp(x + dx, -2147483647.0, 2147483647.0)),
                           ASFixed(std::clamp(y + dy, -2147483647.0, 2147483647.0))};
            ASFixedPoint q;
            ASFixedMatrixTransform(&q, matrix, &p);
            b = Box{std::min(b.minX, double(q.h)), std::min(b.minY, double(q.v)), std::max(b.maxX, double(q.h)),
                    std::max(b.maxY, double(q.v))};
          }
      }
      region.reset(RectShape(b));
      if (!region) return false;
    }
    doc->CountStatistic("shading.radial");
    return fillAverage();
  }

  // Axial.
  ASFixed coords[4];
  if (!ReadFixedArray(dict, "Coords", coords, 4)) return false;
  bool extendStart = false, extendEnd = false;
  DURING
  CosObj extend = CosDictGetKeyString(dict, "Extend");
  if (CosObjGetType(extend) == CosArray && CosArrayLength(extend) == 2 &&
      CosObjGetType(CosArrayGet(extend, 0)) == CosBoolean && CosObjGetType(CosArrayGet(extend, 1)) == CosBoolean) {
    extendStart = CosBooleanValue(CosArrayGet(extend, 0)) != 0;
    extendEnd = CosBooleanValue(CosArrayGet(extend, 1)) != 0;
  }
  HANDLER
  extendStart = extendEnd = false;
  END_HANDLER
  ASFixedPoint p0{coords[0], coords[1]}, p1{coords[2], coords[3]}, q0, q1;
  ASFixedMatrixTransform(&q0, matrix, &p0);
  ASFixedMatrixTransform(&q1, matrix, &p1);

  // An axis whose ends coincide has no direction: fill with the average.
  if (q0.h == q1.h && q0.v == q1.v) {
    // Stopping here also keeps the divisions by |e - s| below away from zero.
    doc->CountStatistic("shading.emptyAxis");
    return fillAverage();
  }
  bool vertical;
  if (q0.h == q1.h) {
    vertical = true;
  } else if (q0.v == q1.v) {
    vertical = false;
  } else {
    // Differences are taken in 64 bits, as two 32-bit coordinates can lie further apart than 32
    // bits hold. A slope of at most about 1 in 1000 counts as parallel: dx = 6553600 with dy =
    // 6553 gives 1000 and is horizontal.
    const std::int64_t dx = std::llabs(std::int64_t(q0.h) - q1.h), dy = std::llabs(std::int64_t(q0.v) - q1.v);
    if (dx > dy && dx / dy >= 1000) {
      vertical = false;
    } else if (dy > dx && dy / dx >= 1000) {
      vertical = true;
    } else {
      doc->CountStatistic("shading.oblique");
      return fillAverage();
    }
  }
  const double s = vertical ? q0.v : q0.h, e = vertical ? q1.v : q1.h;
  const double lo = vertical ? box.minY : box.minX, hi = vertical ? box.maxY : box.maxX;
  // The axis may run against the page direction. Here dir carries the sign, so that overshoot is
  // measured outwards from either end.
  const double dir = e > s ? 1 : -1;
  double start = s, end = e;
  int length = kSamples, pad = 0;
  if (extendStart) {
    const double overshoot = dir > 0 ? s - lo : hi - s;
    if (overshoot > 0) {
      // Pixels needed to reach the region's edge at the density of 256 per axis length. With s =
      // 100, e = 200 and lo = 50 (in units of 1.0), this is 2.56 x 50 + 1 = 129, rounded up to a
      // pad of 136.
      const double extra = std::trunc(kSamples / std::fabs(e - s) * overshoot + 1);
      if (extra >= kMaxStrip || extra < 0) return fillAverage();
      pad = (static_cast<int>(extra) + 7) / 8 * 8;
      length += pad;
      // Moves the start back by the padded length at the same density, so the real samples stay on
      // the axis. In the example, 200 - 392 / 2.56 is about 46.9, just outside the edge at 50.
      start = std::trunc(e - dir * (kSamples + pad) / (kSamples / std::fabs(e - s)));
    }
  }
  if (extendEnd) {
    const double overshoot = dir > 0 ? hi - e : e - lo;
    if (overshoot > 0) {
      // Measured from the moved start with the padded length, so the density stays that of the
      // samples. Continuing with hi = 300: 257 pixels round up to 264, the length becomes 656 and
      // the end about 303.1.
      const double resolution = length / std::fabs(e - start);
      const double extra = std::trunc(resolution * overshoot + 1);
      if (extra >= kMaxStrip || extra < 0) return fillAverage();
      length += (static_cast<int>(extra) + 7) / 8 * 8;
      end = std::trunc(start + dir * length / resolution);
    }
  }

  int stride = 0;
  std::vector<std::uint8_t> dib = CreateDib(length, 1, 24, &stride);
  if (dib.empty()) return fillAverage();
  // Pixels follow the 40-byte bitmap header directly, as 24-bit images have no palette.
  std::uint8_t* row = dib.data() + 40;
  COLORREF previous = 0, first = 0;
  bool oneColour = true;
  for (int j = 0; j < kSamples; ++j) {
    COLORREF c;
    if (!ColourAt(function, collector, d0 + (d1 - d0) * j / 255.0f, &c)) c = previous;
    if (j == 0) first = c;
    oneColour = oneColour && c == first;
    previous = c;
    std::uint8_t* px = row + 3 * (pad + j);
    // The bitmap stores blue, green, red, while COLORREF keeps red in its low byte.
    px[0] = static_cast<std::uint8_t>(c >> 16);
    px[1] = static_cast<std::uint8_t>(c >> 8);
    px[2] = static_cast<std::uint8_t>(c);
  }
  // A constant colour needs no image; a plain filled shape does.
  if (oneColour) {
    PDFShape* copy = pagemodel::CopyShape(region.get(), false);
    if (!copy) return false;
    copy->paintOp = pagemodel::kPaintFill;
    copy->fillColor = first;
    copy->strokeColor = kNoImageColour;
    copy->SetGraphicState(state, fillAlpha, strokeAlpha);
    return AddToPage(doc, copy);
  }
  // Extended ends repeat the outermost sample: pixel pad goes leftwards, the last sample
  // rightwards. This has to follow the sampling loop, which writes those two pixels.
  for (int j = 0; j < pad; ++j) std::copy_n(row + 3 * pad, 3, row + 3 * j);
  for (int j = pad + kSamples; j < length; ++j) std::copy_n(row + 3 * (pad + kSamples - 1), 3, row + 3 * j);

  ImageRecordRequest req;
  req.dib = std::move(dib);
  req.width = length;
  req.height = 1;
  req.bitsPerPixel = 24;
  PDF_IMAGE_DATA* record = CreateImageRecord(std::move(req), &doc->GetImageRecords());
  if (!record) return fillAverage();
  // Negative when the axis runs backwards; the matrix then mirrors the strip and sample 0 still
  // lands at the start.
  const ASFixed along = static_cast<ASFixed>(end - start);
  ASFixedMatrix place;
  // Maps the unit square of the image to the page. For a vertical axis the image's x direction
  // goes to page y through the b entry, and the single row is stretched across the box's width.
  if (vertical)
    place = ASFixedMatrix{0, along, ASFixed(box.maxX - box.minX), 0, ASFixed(box.minX), ASFixed(start)};
  else
    place = ASFixedMatrix{along, 0, 0, ASFixed(box.maxY - box.minY), ASFixed(start), ASFixed(box.minY)};
  auto image = std::unique_ptr<pagemodel::PDFImage>(new (std::nothrow) pagemodel::PDFImage);
  if (!image) return fillAverage();
  image->SetGraphicState(state, fillAlpha, strokeAlpha);
  image->interpolate = 1;
  image->SetRecord(record);
  image->SetOpaqueAllowed(opaqueAllowed);
  // The strip covers the region's bounding box, so the clip is what cuts it to the real outline.
  image->SetClip(clip);
  const pagemodel::ASFixedMatrix pm = ToPageMatrix(place);
  image->SetImageMatrix(&pm);
  doc->CountStatistic("shading.stripImage");
  return AddToPage(doc, image.release());
}

}  // namespace engine
