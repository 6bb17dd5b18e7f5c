// Image elements of the page content: samples, stencil masks, soft masks,
// mask images, colour keys and opacity become a DIB and an alpha plane, and
// the record's page object.
#include "content/image_extraction.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "document/pdf_document.h"
#include "pagemodel/image.h"
#include "pagemodel/shape.h"
#include "pdfl/atoms.h"
#include "pdfl/cos.h"
#include "pdfl/errors.h"

namespace engine {

using pagemodel::CountStatistic;
using pagemodel::PageModelDocument;
using pagemodel::PDFGraphicState;
using platform::COLORREF;

namespace {

// Marks the masked pixels in the 24-bit DIB and is named to the record as its transparent colour,
// so both uses must stay the same.
constexpr COLORREF kMaskColour = 0xFF00FF;
constexpr ASFixed kFixedOneValue = 0x10000;

bool ReadAttrs(PDEImage image, PDEImageAttrs* attrs) {
  std::memset(attrs, 0, sizeof *attrs);
  DURING
  PDEImageGetAttrs(image, attrs, sizeof *attrs);
  HANDLER
  return false;
  END_HANDLER
  return true;
}

// Looks at the first pair only and wants exactly 1 and 0; a Decode such as 0.9 to 0.1 does not
// count as inverted.
bool IsInvertedDecode(const PDEImageAttrs& a) {
  return (a.flags & kPDEImageHaveDecode) && a.decode[0] == kFixedOneValue && a.decode[1] == 0;
}

PDEColorSpace ImageColorSpace(PDEImage image) {
  PDEColorSpace space = nullptr;
  DURING
  space = PDEImageGetColorSpace(image);
  HANDLER
  space = nullptr;
  END_HANDLER
  return space;
}

// An error counts as no known family, which ReadImage refuses on its general route.
int SpaceFamily(PDEColorSpace space) {
  ASAtom name = ASAtomNull;
  DURING
  name = PDEColorSpaceGetName(space);
  HANDLER
  return kFamilyNone;
  END_HANDLER
  return FindColorSpaceFamily(name);
}

// An error gives 0, and DecodeImageSamples refuses that as out of range.
int SpaceComponents(PDEColorSpace space) {
  ASInt32 n = 0;
  DURING
  n = PDEColorSpaceGetNumComps(space);
  HANDLER
  n = 0;
  END_HANDLER
  return n;
}

// A 1-bit DIB with a two-entry palette: header, palette, rows bottom first.
std::vector<std::uint8_t> MakeOneBitDib(int width, int height, int* stride) {
  *stride = DibStride(width, 1);
  const std::uint64_t rows = std::uint64_t(*stride) * std::uint64_t(height);
  // 40 bytes of header, then two palette entries of 4 bytes each, so the pixels start at byte 48.
  std::vector<std::uint8_t> dib(40 + 8 + static_cast<std::size_t>(rows), 0);
  // DIB fields are little-endian: 2835 (0x0B13) is stored as 13 0B 00 00.
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + std::size_t(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(width));
  // A positive height tells readers of the DIB that the bottom row comes first.
  put32(8, static_cast<std::uint32_t>(height));
  dib[12] = 1;  // planes
  dib[14] = 1;  // bit count
  put32(20, static_cast<std::uint32_t>(rows));
  // The resolution is in pixels per metre; 2835 is about 72 per inch.
  put32(24, 2835);
  put32(28, 2835);
  put32(32, 2);
  return dib;
}

// A COLORREF holds red in its lowest byte, while a palette entry begins with blue. Red, 0x0000FF,
// is written as 00 00 FF 00.
void SetPaletteEntry(std::vector<std::uint8_t>* dib, int index, COLORREF c) {
  std::uint8_t* p = dib->data() + 40 + 4 * index;
  p[0] = static_cast<std::uint8_t>((c >> 16) & 0xFF);
  p[1] = static_cast<std::uint8_t>((c >> 8) & 0xFF);
  p[2] = static_cast<std::uint8_t>(c & 0xFF);
  p[3] = 0;
}

// White behind a stencil, black when the stencil itself paints white.
COLORREF StencilBackground(COLORREF fill) { return fill == 0xFFFFFF ? 0 : 0xFFFFFF; }

// Keeps a one-bit picture at one bit and puts its two colours into the palette. It makes no alpha
// plane, so the caller sends it only pictures without a soft mask and at full opacity.
pagemodel::PDFObject* ReadOneBitImage(PDEImage image, const PDEImageAttrs& attrs, PDEColorSpace space, int family,
                                      int cosId, const ASFixedMatrix* matrix, const PDFGraphicState* state,
                                      ASFixed fillAlpha, ASFixed strokeAlpha, bool interpolate,
                                      pagemodel::PDFClipContainer* clip, bool opaqueAllowed,
                                      const ImageReadContext& ctx) {
  PageModelDocument* doc = ctx.store->GetDocument();
  const int width = attrs.width, height = attrs.height;
  // A few kilobytes of fax code declare a bitmap of gigabytes: the size is
  // checked before either buffer is made, as for every other image.
  if (width <= 0 || height <= 0) return nullptr;
  if (std::uint64_t(width) * std::uint64_t(height) > kReadImagePixelCap) {
    CountStatistic(doc, kImageTooLargeCounter);
    return nullptr;
  }
  int stride = 0;
  std::vector<std::uint8_t> dib = MakeOneBitDib(width, height, &stride);
  // Source rows are padded to whole bytes and DIB rows to four: a width of 9 takes 2 bytes against
  // 4. The rows are therefore copied singly, and in reverse, so that of three source rows the
  // first lands last.
  const std::size_t packed = (std::size_t(width) + 7) / 8;
  // Zeroed beforehand, so rows that the data do not reach read as 0.
  std::vector<std::uint8_t> data(packed * std::size_t(height), 0);
  DURING
  PDEImageGetData(image, 0, data.data(), static_cast<ASInt32>(data.size()));
  HANDLER
  CountStatistic(doc, "image.dataError");
  return nullptr;
  END_HANDLER
  for (int y = 0; y < height; ++y)
    std::memcpy(dib.data() + 48 + std::size_t(height - 1 - y) * std::size_t(stride),
                data.data() + std::size_t(y) * packed, packed);

  COLORREF zero = 0, one = 0xFFFFFF;
  COLORREF transparent = kNoImageColour;
  // In an indexed space the two samples are palette indices, so index 0 and index 1 (0x10000 as a
  // fixed number) are converted. A failure falls back to black or white.
  if (family == kFamilyIndexed) {
    PDFColorCollector collector(ctx.transforms);
    ASFixed v[kMaxColorComponents] = {};
    if (!collector.SetColorSpace(space, ASAtomFromString("RelativeColorimetric")) || !collector.Convert(v, &zero))
      zero = 0;
    v[0] = kFixedOneValue;
    if (!collector.Convert(v, &one)) one = 0xFFFFFF;
  }
  // In a stencil, 0 paints and 1 leaves the page showing. With a red fill, entry 0 becomes red and
  // entry 1 a transparent white. Without a known fill colour there is nothing to paint with.
  if (attrs.flags & kPDEImageIsMask) {
    if (!state || state->fillColour == kNoImageColour) return nullptr;
    zero = state->fillColour;
    one = transparent = StencilBackground(zero);
  }
  // Must come after the stencil's colours are set. The transparent value is a colour and not an
  // index, so it stays right when the entries trade places.
  if (IsInvertedDecode(attrs)) std::swap(zero, one);
  SetPaletteEntry(&dib, 0, zero);
  SetPaletteEntry(&dib, 1, one);

  ImageRecordRequest req;
  req.cosId = cosId;
  req.dib = std::move(dib);
  req.width = width;
  req.height = height;
  req.bitsPerPixel = 1;
  req.transparent = transparent;
  PDF_IMAGE_DATA* record = CreateImageRecord(std::move(req), ctx.store);
  return MakeImageObject(record, matrix, state, fillAlpha, strokeAlpha, interpolate, clip, opaqueAllowed);
}

// One byte a pixel: 1 where every sample lies in its key range.
std::vector<std::uint8_t> ColourKeyPlane(CosObj keys, const std::vector<std::uint8_t>& samples, int components,
                                         int width, int height, int bits) {
  // The ranges are pairs of lowest and highest value, both inclusive. For RGB with 250 to 255
  // three times, (252, 255, 250) is masked and (252, 200, 250) is not.
  std::vector<int> range(std::size_t(2 * components));
  for (int i = 0; i < 2 * components; ++i) {
    CosObj v = CosArrayGet(keys, i);
    // A single entry that is no integer drops the whole key, and the picture is drawn unmasked.
    if (CosObjGetType(v) != CosInteger) return {};
    range[std::size_t(i)] = CosIntegerValue(v);
  }
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  std::vector<std::uint8_t> plane(pixels, 0);
  const int bytes = bits == 16 ? 2 : 1;
  for (std::size_t p = 0; p < pixels; ++p) {
    bool inside = true;
    for (int c = 0; c < components && inside; ++c) {
      const std::uint8_t* s = samples.data() + (p * std::size_t(components) + std::size_t(c)) * std::size_t(bytes);
      int value = s[0];
      // 16-bit samples arrive in the machine's own byte order, as DecodeImageSamples stores them;
      // the copy avoids a misaligned read.
      if (bytes == 2) {
        std::uint16_t wide;
        std::memcpy(&wide, s, 2);
        value = wide;
      }
      inside = value >= range[std::size_t(2 * c)] && value <= range[std::size_t(2 * c + 1)];
    }
    plane[p] = inside ? 1 : 0;
  }
  return plane;
}

}  // namespace

// Unpacks the picture to one byte a sample, or two for 16 bits, bottom row first. Values are not
// scaled: a 4-bit sample stays within 0 to 15. An empty result means failure, and the three output
// values are then not set.
std::vector<std::uint8_t> DecodeImageSamples(PDEImage image, int* components, int* width, int* height,
                                             PageModelDocument* document) {
  PDEImageAttrs attrs;
  if (!image || !ReadAttrs(image, &attrs)) return {};
  const bool stencil = (attrs.flags & kPDEImageIsMask) != 0;
  const int bits = stencil ? 1 : attrs.bitsPerComponent;
  int comps = 1;
  if (!stencil) {
    // A picture without a readable colour space is taken as having one component.
    if (PDEColorSpace space = ImageColorSpace(image)) comps = SpaceComponents(space);
  }
  if (comps < 1 || comps > kMaxColorComponents) return {};
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return {};
  if (attrs.width <= 0 || attrs.height <= 0) return {};
  // Tested before any buffer is made, since the size is only what the file declares.
  if (std::uint64_t(attrs.width) * std::uint64_t(attrs.height) > kReadImagePixelCap) {
    CountStatistic(document, kImageTooLargeCounter);
    return {};
  }
  const std::size_t w = std::size_t(attrs.width), h = std::size_t(attrs.height);
  const std::size_t rowSamples = w * std::size_t(comps);
  // Rows are padded to whole bytes: five pixels of three 4-bit components are 60 bits and take 8
  // bytes.
  const std::size_t rowBytes = (rowSamples * std::size_t(bits) + 7) / 8;
  // Only the rows the size gives are read: the data's own length would
  // cost a second decode of the whole stream.
  // A page's scan is megabytes: neither buffer is cleared ahead of the
  // copies that fill it, only the part the data leave short.
  const std::size_t rawSize = rowBytes * h;
  // The array is uninitialised, so nothing may read it before the tail has been zeroed below.
  std::unique_ptr<std::uint8_t[]> raw(new std::uint8_t[rawSize]);
  ASInt32 got = 0;
  DURING
  got = PDEImageGetData(image, 0, raw.get(), static_cast<ASInt32>(rawSize));
  HANDLER
  CountStatistic(document, "image.dataError");
  return {};
  END_HANDLER
  const std::size_t filled = std::min(rawSize, static_cast<std::size_t>(std::max<ASInt32>(got, 0)));
  std::memset(raw.get() + filled, 0, rawSize - filled);
  const int bytesOut = bits == 16 ? 2 : 1;
  const std::size_t rowOut = rowSamples * std::size_t(bytesOut);
  std::vector<std::uint8_t> out;
  out.reserve(rowOut * h);
  // Only a stencil's Decode is applied here. For other pictures the caller deals with it, in the
  // colour conversion or while building the alpha plane.
  const bool invert = stencil && IsInvertedDecode(attrs);
  // Bottom row first; each row is added as it is made.
  for (std::size_t y = h; y-- > 0;) {
    const std::uint8_t* in = raw.get() + y * rowBytes;
    // 8-bit samples already have the output's form, so the row is copied in one go.
    if (bits == 8) {
      out.insert(out.end(), in, in + rowSamples);
      continue;
    }
    out.resize(out.size() + rowOut);
    std::uint8_t* dst = out.data() + out.size() - rowOut;
    for (std::size_t i = 0; i < rowSamples; ++i) {
      if (bits == 16) {
        // PDF stores 16-bit samples high byte first; they are kept in machine order from here on.
        const std::uint16_t v = static_cast<std::uint16_t>((in[2 * i] << 8) | in[2 * i + 1]);
        std::memcpy(dst + 2 * i, &v, 2);
      } else {
        const std::size_t bit = i * std::size_t(bits);
        // Samples are packed from the high bit down. With 2 bits, sample 5 starts at bit 10: byte
        // 1, shifted right by 4 and masked with 3.
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        std::uint8_t v = static_cast<std::uint8_t>((in[bit / 8] >> shift) & ((1 << bits) - 1));
        if (invert) v ^= 1;
        dst[i] = v;
      }
    }
  }
  *components = comps;
  *width = attrs.width;
  *height = attrs.height;
  return out;
}

// Turns a record into a page object. A picture of one colour becomes a filled rectangle, or
// nothing if that colour is the transparent one; others become an image that refers to the record.
// The caller owns the result.
pagemodel::PDFObject* MakeImageObject(PDF_IMAGE_DATA* record, const ASFixedMatrix* matrix, const PDFGraphicState* state,
                                      ASFixed fillAlpha, ASFixed strokeAlpha, bool interpolate,
                                      pagemodel::PDFClipContainer* clip, bool opaqueAllowed) {
  // Lets callers pass on the result of CreateImageRecord without testing it.
  if (!record) return nullptr;
  const pagemodel::ASFixedMatrix m = ToPageMatrix(*matrix);
  if (record->uniformColor != kNoImageColour) {
    if (record->transparentColor == record->uniformColor) return nullptr;
    // With transparency the single colour does not cover the whole area, so such a picture stays
    // an image.
    if (!record->hasTransparency) {
      auto shape = std::unique_ptr<pagemodel::PDFShape>(new (std::nothrow) pagemodel::PDFShape);
      if (!shape) return nullptr;
      shape->paintOp = pagemodel::kPaintFill;
      shape->strokeColor = kNoImageColour;
      shape->fillColor = record->uniformColor;
      // The element's state is left out because the colour comes from the picture and not from the
      // current fill; only the opacities are passed.
      shape->SetGraphicState(nullptr, fillAlpha, strokeAlpha);
      shape->matrix = m;
      shape->UpdateLineWidth();
      pagemodel::PathSegment seg;
      seg.kind = pagemodel::kRectSegment;
      seg.pointCount = 4;
      seg.hasPageCoords = 1;
      // A PDF image fills the unit square of its own space. The rectangle is that square, and the
      // shape's matrix carries it to the picture's place on the page.
      seg.pts[0] = {0, 0};
      seg.pts[1] = {kFixedOneValue, 0};
      seg.pts[2] = {kFixedOneValue, kFixedOneValue};
      seg.pts[3] = {0, kFixedOneValue};
      if (!shape->AddSegment(seg, false)) return nullptr;
      shape->SetClip(clip);
      shape->SetOpaqueAllowed(opaqueAllowed);
      return shape.release();
    }
  }
  auto image = std::unique_ptr<pagemodel::PDFImage>(new (std::nothrow) pagemodel::PDFImage);
  if (!image) return nullptr;
  image->SetGraphicState(state, fillAlpha, strokeAlpha);
  image->SetImageMatrix(&m);
  image->interpolate = interpolate ? 1 : 0;
  image->SetRecord(record);
  image->SetClip(clip);
  image->SetOpaqueAllowed(opaqueAllowed);
  return image.release();
}

// Looks for a record already held, then charges the page's pixel budget, then decodes and builds a
// new record. One-bit pictures may take the short route through ReadOneBitImage. Null means that
// there is nothing to place.
pagemodel::PDFObject* ReadImage(PDEImage image, const ASFixedMatrix* matrix, const PDFGraphicState* state,
                                ASFixed fillAlpha, ASFixed strokeAlpha, pagemodel::PDFClipContainer* clip,
                                bool opaqueAllowed, const ImageReadContext& ctx) {
  if (!image || !ctx.store) return nullptr;
  PageModelDocument* doc = ctx.store->GetDocument();
  CosObj stream;
  bool interpolate = false;
  // Read before the record lookup because interpolation is set on the page object, so a picture
  // that reuses a record gets it as well.
  DURING
  stream = PDEImageGetCosObj(image);
  CosObj dict = CosObjGetType(stream) == CosStream ? CosStreamDict(stream) : stream;
  CosObj flag = CosDictGetKeyString(dict, "Interpolate");
  if (CosObjGetType(flag) == CosBoolean) {
    CountStatistic(doc, "image.interpolateEntry");
    interpolate = CosBooleanValue(flag) != 0;
  }
  HANDLER
  CountStatistic(doc, "image.readError");
  return nullptr;
  END_HANDLER

  PDEImageAttrs attrs;
  if (!ReadAttrs(image, &attrs)) {
    CountStatistic(doc, "image.readError");
    return nullptr;
  }
  const bool stencil = (attrs.flags & kPDEImageIsMask) != 0;
  // -1 stands for no identity. A stencil's pixels take on the current fill colour, so its object
  // number does not settle how it looks; an inline picture has no object of its own.
  int cosId = -1;
  if (!stencil && !(attrs.flags & kPDEImageInline)) {
    const ASInt32 id = CosObjGetID(stream);
    if (id > 0) cosId = id;
  }
  // A picture found here is placed again without decoding and without a charge to the budget.
  if (PDF_IMAGE_DATA* held = ctx.store->FindImageRecord(cosId))
    return MakeImageObject(held, matrix, state, fillAlpha, strokeAlpha, interpolate, clip, opaqueAllowed);
  // An image past the cap is refused below with its own notice.
  const std::uint64_t declared = std::uint64_t(std::max(attrs.width, 0)) * std::uint64_t(std::max(attrs.height, 0));
  if (declared <= kReadImagePixelCap) {
    // The budget adds up over the pictures read into this store. The charge is made before
    // decoding, so a picture that fails later still counts.
    if (ctx.store->GetPixelsRead() + declared > kPageImagePixelBudget) {
      CountStatistic(doc, kImagePastPageBudgetCounter);
      return nullptr;
    }
    ctx.store->AddPixelsRead(declared);
  }

  PDEColorSpace space = stencil ? nullptr : ImageColorSpace(image);
  const int family = space ? SpaceFamily(space) : kFamilyNone;
  const int components = space ? SpaceComponents(space) : 1;
  // One bit a pixel means a stencil or a single 1-bit component. Such a picture leaves by the
  // short route below unless a soft mask or reduced opacity calls for the general one.
  const int bpp = stencil ? 1 : components * attrs.bitsPerComponent;
  PDEImage sMask = nullptr;
  bool hasSMask = false;
  DURING
  hasSMask = PDEImageHasSMask(image, &sMask) != 0;
  HANDLER
  hasSMask = false;
  END_HANDLER

  if (bpp == 1 && !hasSMask && fillAlpha == kFixedOneValue)
    return ReadOneBitImage(image, attrs, space, family, cosId, matrix, state, fillAlpha, strokeAlpha, interpolate, clip,
                           opaqueAllowed, ctx);

  // Without a colour space the picture goes on; only a space that is a pattern or of no known
  // family is refused.
  if (space && (family == kFamilyNone || family == kFamilyPattern)) {
    CountStatistic(doc, "image.unsupportedSpace");
    return nullptr;
  }
  int comps = 0, width = 0, height = 0;
  std::vector<std::uint8_t> samples = DecodeImageSamples(image, &comps, &width, &height, doc);
  if (samples.empty()) return nullptr;
  const std::size_t pixels = std::size_t(width) * std::size_t(height);

  ImageRecordRequest req;
  req.cosId = cosId;
  req.width = width;
  req.height = height;
  if (stencil) {
    if (!state) return nullptr;
    const COLORREF fill = state->fillColour;
    const COLORREF background = StencilBackground(fill);
    int stride = 0;
    req.dib = CreateDib(width, height, 24, &stride);
    if (req.dib.empty()) return nullptr;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // An inverted Decode was already applied to the samples, so 0 paints here in either case.
        // Samples and DIB both run bottom row first, so y needs no turning.
        const COLORREF c = samples[std::size_t(y) * std::size_t(width) + std::size_t(x)] == 0 ? fill : background;
        std::uint8_t* p = req.dib.data() + 40 + std::size_t(y) * std::size_t(stride) + 3 * std::size_t(x);
        // A 24-bit DIB has no palette, so pixels follow the 40-byte header, each as blue, green,
        // red.
        p[0] = static_cast<std::uint8_t>(c >> 16);
        p[1] = static_cast<std::uint8_t>(c >> 8);
        p[2] = static_cast<std::uint8_t>(c);
      }
    req.transparent = background;
  } else {
    std::vector<std::uint8_t> maskPlane;
    // One kind of mask is used at most: a soft mask comes before a mask image, and that before a
    // colour key.
    if (hasSMask && sMask) {
      PDEImageAttrs maskAttrs;
      int mc = 0, mw = 0, mh = 0;
      std::vector<std::uint8_t> alpha = DecodeImageSamples(sMask, &mc, &mw, &mh, doc);
      if (!alpha.empty() && ReadAttrs(sMask, &maskAttrs)) {
        const int maskBits = maskAttrs.bitsPerComponent;
        // Smaller depths are stretched to 0 to 255. In a 4-bit mask the largest value is 15, and a
        // sample of 8 becomes 8 * 255 / 15 = 136.
        const int maxValue = (1 << (maskBits > 8 ? 8 : maskBits)) - 1;
        const bool invert = IsInvertedDecode(maskAttrs);
        const std::size_t count = std::size_t(mw) * std::size_t(mh);
        req.alpha.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
          int v;
          if (maskBits == 16) {
            std::uint16_t wide;
            std::memcpy(&wide, alpha.data() + 2 * i * std::size_t(mc), 2);
            // The high byte is enough for an 8-bit alpha: 0x8000 gives 128.
            v = wide >> 8;
          } else {
            v = alpha[i * std::size_t(mc)] * 255 / (maxValue > 0 ? maxValue : 1);
          }
          req.alpha[i] = static_cast<std::uint8_t>(invert ? 255 - v : v);
        }
        // The alpha plane keeps the mask's own size, which may differ from the picture's.
        req.alphaWidth = mw;
        req.alphaHeight = mh;
      }
    } else if (attrs.flags & kPDEImageMaskedByImage) {
      PDEImage maskImage = nullptr;
      DURING
      maskImage = PDEImageGetMaskImage(image);
      HANDLER
      maskImage = nullptr;
      END_HANDLER
      int mc = 0, mw = 0, mh = 0;
      std::vector<std::uint8_t> m =
          maskImage ? DecodeImageSamples(maskImage, &mc, &mw, &mh, doc) : std::vector<std::uint8_t>();
      // The mask is applied pixel for pixel, so its size has to match. Otherwise it is counted as
      // dropped and the picture is drawn whole. A 1 in the plane hides the pixel, as with a colour
      // key.
      if (!m.empty() && mw == width && mh == height && mc == 1) {
        maskPlane = std::move(m);
      } else {
        CountStatistic(doc, "image.maskDropped");
      }
    } else if (attrs.flags & kPDEImageMaskedByColor) {
      DURING
      CosObj dict = CosObjGetType(stream) == CosStream ? CosStreamDict(stream) : stream;
      CosObj keys = CosDictGetKeyString(dict, "Mask");
      // The key needs a lowest and a highest value for each component, so six numbers for RGB.
      if (CosObjGetType(keys) == CosArray && CosArrayLength(keys) == 2 * comps)
        maskPlane = ColourKeyPlane(keys, samples, comps, width, height, attrs.bitsPerComponent);
      HANDLER
      maskPlane.clear();
      END_HANDLER
    }
    // Opacity is worked into the alpha plane. At half opacity (0x8000) a mask value of 200 becomes
    // 100, and a picture without a soft mask gets a plane filled with 127.
    if (fillAlpha < kFixedOneValue) {
      if (!req.alpha.empty()) {
        for (auto& a : req.alpha) a = static_cast<std::uint8_t>(std::int64_t(a) * fillAlpha / 65536);
      } else {
        req.alpha.assign(pixels, static_cast<std::uint8_t>(std::int64_t(fillAlpha) * 255 / 65536));
        req.alphaWidth = width;
        req.alphaHeight = height;
      }
    }
    // A mask that hides nothing is dropped, which also opens the grey route below. An alpha plane
    // that is opaque throughout goes the same way, and this has to wait until the opacity is
    // worked in.
    if (!maskPlane.empty() && std::none_of(maskPlane.begin(), maskPlane.end(), [](std::uint8_t v) { return v != 0; }))
      maskPlane.clear();
    if (!req.alpha.empty() && std::all_of(req.alpha.begin(), req.alpha.end(), [](std::uint8_t v) { return v == 255; }))
      req.alpha.clear();

    PDFColorCollector collector(ctx.transforms);
    // The picture's own rendering intent is used if it has one.
    if (!collector.SetColorSpace(space, attrs.intent ? attrs.intent : ASAtomFromString("RelativeColorimetric"))) {
      CountStatistic(doc, "image.colourSpaceFailed");
      return nullptr;
    }
    const ASFixed* decode = (attrs.flags & kPDEImageHaveDecode) ? attrs.decode : nullptr;
    // A grey picture (most scanned pages) is carried in 8 bits, a third of
    // the 24-bit DIB its record would turn back into grey anyway.
    if (maskPlane.empty()) {
      // An empty result means the picture cannot be carried as grey, and the colour conversion
      // takes over. Masked pictures skip this attempt, since the mask colour is not a grey.
      req.dib = collector.DecodeGreyImage(samples.data(), width, height, attrs.bitsPerComponent, decode);
      req.greyDib = !req.dib.empty();
    }
    if (req.dib.empty())
      req.dib = collector.DecodeImage(samples.data(), maskPlane.empty() ? nullptr : maskPlane.data(), kMaskColour,
                                      width, height, attrs.bitsPerComponent, decode);
    if (req.dib.empty()) {
      CountStatistic(doc, "image.colourConversionFailed");
      return nullptr;
    }
    // The mask colour is declared transparent only when a mask was painted with it; otherwise
    // pixels of that very colour would vanish from an ordinary picture.
    req.transparent = maskPlane.empty() ? kNoImageColour : kMaskColour;
  }
  samples.clear();
  // Set to 24 for a grey DIB as well; greyDib is what tells the two apart.
  req.bitsPerPixel = 24;
  PDF_IMAGE_DATA* record = CreateImageRecord(std::move(req), ctx.store);
  return MakeImageObject(record, matrix, state, fillAlpha, strokeAlpha, interpolate, clip, opaqueAllowed);
}

}  // namespace engine
