// Image records: the factory that chooses a record's encoding, and the
// store that shares equal images within a page.
#include "common/image_records.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "common/image_support.h"

namespace engine {

using imagekit::Image;
using imagekit::ImageType;
using imagekit::Rgb;
using pagemodel::CountStatistic;

// The cheap fields are compared first and the bytes last. Cos id, image id, uniformColor and grey
// take no part, so when two records match, the values of the held one stand for both.
bool PDF_IMAGE_DATA::SameImage(const PDF_IMAGE_DATA& o) const {
  return width == o.width && height == o.height && format == o.format && transparentColor == o.transparentColor &&
         data == o.data;
}

PDF_IMAGE_DATA* ImageRecordStore::FindImageRecord(int cosId) const {
  // -1 marks a record without a Cos id, and several records may carry it, so a search for it would
  // return an unrelated picture.
  if (cosId == -1) return nullptr;
  for (const auto& r : records_)
    if (r->cosId == cosId) return r.get();
  return nullptr;
}

PDF_IMAGE_DATA* ImageRecordStore::AddImageRecord(std::unique_ptr<PDF_IMAGE_DATA> record) {
  if (!record) return nullptr;
  // A record with a Cos id skips the comparison and is stored even if its bytes equal another's,
  // so that FindImageRecord can find it by that id. A record without one is compared with all held
  // records, including those that have an id.
  if (record->cosId == -1) {
    for (const auto& r : records_)
      if (r->SameImage(*record)) {
        CountStatistic(document_, "image.sharedRecord");
        return r.get();
      }
  }
  // The vector holds pointers, so its growth does not move the records: the raw pointers handed
  // out stay valid until ClearImageRecords.
  records_.push_back(std::move(record));
  return records_.back().get();
}

PDF_IMAGE_DATA* ImageRecordStore::CreateEncodedImageRecord(std::vector<std::uint8_t> png, int width, int height,
                                                           platform::COLORREF transparent, bool grey) {
  auto r = std::unique_ptr<PDF_IMAGE_DATA>(new (std::nothrow) PDF_IMAGE_DATA);
  if (!r) return nullptr;
  r->width = width;
  r->height = height;
  r->transparentColor = transparent;
  r->hasTransparency = transparent != kNoImageColour;
  r->data = std::move(png);
  r->format = kImagePng;
  r->grey = grey;
  // The number is drawn before the search for an equal record, so a shared result leaves a gap in
  // the numbering.
  r->imageId = NextImageId();
  return AddImageRecord(std::move(r));
}

// 0 doubles as the failure value that EncodeImage and DecodeImageRecord test for. Both handle raw
// DIB before they ask, so the Bmp mapping is not used by either.
int FormatToKitType(int format) {
  switch (format) {
    case kImageRawDib:
      return static_cast<int>(ImageType::Bmp);
    case kImageJpeg:
      return static_cast<int>(ImageType::Jpeg);
    case kImagePng:
      return static_cast<int>(ImageType::Png);
    case kImageGif:
      return static_cast<int>(ImageType::Gif);
    default:
      return 0;
  }
}

// An empty result is the one sign of failure, whether the image is invalid, the format unknown or
// the encoder refuses. Partial output is cleared for that reason.
std::vector<std::uint8_t> EncodeImage(const Image& image, int format, bool count,
                                      pagemodel::PageModelDocument* document) {
  std::vector<std::uint8_t> out;
  if (image.IsValid()) {
    if (format == kImageRawDib) {
      out = image.DibBlock();
    } else if (const int type = FormatToKitType(format); type != 0) {
      if (!image.Encode(static_cast<ImageType>(type), out)) out.clear();
    }
  }
  // A failure is counted whatever count says; the flag governs successes alone.
  if (out.empty()) {
    CountStatistic(document, "image.encodeFailed");
  } else if (count) {
    CountStatistic(document, "image.encoded");
  }
  return out;
}

bool DecodeImageRecord(const PDF_IMAGE_DATA& record, Image* out) {
  if (record.data.empty()) return false;
  if (record.format == kImageRawDib) return out->CreateFromDib(record.data.data(), record.data.size());
  const int type = FormatToKitType(record.format);
  if (type == 0) return false;
  return out->Decode(record.data.data(), record.data.size(), static_cast<ImageType>(type));
}

namespace {

// The tolerance is per channel: 254 and 255 are near, 253 and 255 are not. Nearness does not carry
// over from pixel to pixel, so CountDistinctColours compares with fixed reference colours and not
// with the previous pixel.
bool Near(const Rgb& a, const Rgb& b) {
  return std::abs(a.red - b.red) <= 1 && std::abs(a.green - b.green) <= 1 && std::abs(a.blue - b.blue) <= 1;
}

// The palette index every pixel of a 1-bit image has, or -1.
int SingleIndex(const Image& image) {
  // Indexes are compared, not colours: an image that uses two palette entries of the same colour
  // still gives -1.
  const int first = image.GetPixelIndex(0, 0);
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (image.GetPixelIndex(x, y) != first) return -1;
  return first;
}

using internal::OnlyBlackAndWhite;

// A one-colour image: that colour, and a transparent colour that no pixel
// has is dropped unless a plane masks it anyway.
void SetUniform(PDF_IMAGE_DATA* r, platform::COLORREF colour, bool hasPlane) {
  r->uniformColor = colour;
  // A transparent colour equal to the uniform colour stays, because then the whole picture is
  // see-through.
  if (!hasPlane && r->hasTransparency && r->transparentColor != colour) {
    r->transparentColor = kNoImageColour;
    r->hasTransparency = 0;
  }
}

}  // namespace

int CountDistinctColours(const Image& image) {
  if (!image.IsValid()) return 0;
  Rgb first = image.GetPixelColor(0, 0);
  Rgb second{};
  bool haveSecond = false;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb c = image.GetPixelColor(x, y);
      if (Near(c, first)) continue;
      if (!haveSecond) {
        second = c;
        haveSecond = true;
      } else if (!Near(c, second)) {
        // The third distinct colour ends the scan, so only images of one or two colours are read
        // to the end.
        return -1;
      }
    }
  return haveSecond ? 2 : 1;
}

// The steps depend on their order: look up the Cos id, load the DIB, match picture and plane
// sizes, choose the format, cap the sides, analyse the colours, apply transparency, encode, then
// store. The colour analysis may drop the transparent colour, which the later steps read again.
PDF_IMAGE_DATA* CreateImageRecord(ImageRecordRequest req, ImageRecordStore* store,
                                  std::unique_ptr<PDF_IMAGE_DATA>* unowned) {
  pagemodel::PageModelDocument* doc = store ? store->GetDocument() : nullptr;
  if (store) {
    if (PDF_IMAGE_DATA* held = store->FindImageRecord(req.cosId)) return held;
  }
  auto r = std::unique_ptr<PDF_IMAGE_DATA>(new (std::nothrow) PDF_IMAGE_DATA);
  if (!r) return nullptr;
  r->cosId = req.cosId;
  r->transparentColor = req.transparent;
  bool hasPlane = !req.alpha.empty();
  r->hasTransparency = hasPlane || req.transparent != kNoImageColour;

  Image image;
  if (!image.CreateFromDib(req.dib.data(), req.dib.size())) {
    CountStatistic(doc, "image.dibRefused");
    return nullptr;
  }
  // The request was taken by value, so its buffer can be given back before resampling and encoding
  // need memory; clear alone would keep the capacity.
  req.dib.clear();
  req.dib.shrink_to_fit();

  if (hasPlane && (req.alphaWidth != image.Width() || req.alphaHeight != image.Height())) {
    // A plane of another size: the picture follows the larger of the two,
    // but never beyond the pixel cap (the plane is dropped then).
    const int w = std::max(req.alphaWidth, image.Width());
    const int h = std::max(req.alphaHeight, image.Height());
    // The plane itself is never resampled, so it survives the check further down only if the
    // picture takes exactly its size. A 100 x 100 picture with a 200 x 200 plane grows to 200 x
    // 200 and keeps it; with a 50 x 50 plane the picture stays as it is and the plane is dropped.
    if (std::uint64_t(w) * std::uint64_t(h) > kImagePixelCap ||
        static_cast<std::size_t>(req.alpha.size()) < std::size_t(req.alphaWidth) * std::size_t(req.alphaHeight)) {
      CountStatistic(doc, "image.planeTooLarge");
    } else if (!image.Resample(w, h, imagekit::ResampleFilter::Bilinear)) {
      CountStatistic(doc, "image.resampleFailed");
    }
  }
  image.SetXDpi(req.dpi);
  image.SetYDpi(req.dpi);

  int format = kImagePng;
  // A 32 x 500 picture starts as raw DIB, a 33 x 33 one with 8 or 24 bits as PNG. Transparency
  // overrides this, since the alpha and key colour steps below run for PNG alone.
  if (image.Width() <= 32 || image.Height() <= 32 || req.bitsPerPixel < 8) format = kImageRawDib;
  if (req.forcePng || r->hasTransparency) format = kImagePng;

  // Each side is capped by itself, without keeping the proportions: 70000 x 1000 becomes 65535 x
  // 1000.
  if (image.Width() > kMaxImageSide) image.Resample(kMaxImageSide, image.Height(), imagekit::ResampleFilter::Bilinear);
  if (image.Height() > kMaxImageSide) image.Resample(image.Width(), kMaxImageSide, imagekit::ResampleFilter::Bilinear);
  // Checked after the last resampling, which may have changed the size again. The alpha loop below
  // indexes width x height bytes without a bounds test and relies on this.
  if (hasPlane && (req.alphaWidth != image.Width() || req.alphaHeight != image.Height() ||
                   req.alpha.size() < std::size_t(image.Width()) * std::size_t(image.Height()))) {
    req.alpha.clear();
    hasPlane = false;
  }
  r->width = image.Width();
  r->height = image.Height();

  if (image.Bpp() == 1) {
    const int index = SingleIndex(image);
    if (index >= 0 && index < static_cast<int>(image.Palette().size()))
      SetUniform(r.get(), RgbToColour(image.Palette()[static_cast<std::size_t>(index)]), hasPlane);
  } else if (image.Bpp() == 24 || (req.greyDib && image.Bpp() == 8)) {
    // 8-bit images get here only with greyDib, so that they yield the same uniform colour and grey
    // flag as their 24-bit form.
    if (CountDistinctColours(image) == 1) SetUniform(r.get(), RgbToColour(image.GetPixelColor(0, 0)), hasPlane);
    if (image.IsGrey()) {
      r->grey = 1;
      // OnlyBlackAndWhite reads just the red channel, which is enough once IsGrey has passed. With
      // a plane the picture is not reduced to two levels.
      if (!hasPlane && OnlyBlackAndWhite(image))
        image.Threshold(128);
      else if (image.Bpp() == 24)
        image.GrayScale();  // a grey ramp already holds the luminance of its pixels
    }
  }
  if (image.Bpp() <= 8) {
    // The palette is judged, not the pixels: one coloured entry keeps the flag off even if no
    // pixel uses it.
    const auto& palette = image.Palette();
    if (!palette.empty() && palette.size() < 256 &&
        std::all_of(palette.begin(), palette.end(), [](const Rgb& c) { return c.red == c.green && c.green == c.blue; }))
      r->grey = 1;
  }

  // E-books carry pictures as PNG or JPEG only: no raw DIB, no GIF.
  const int output = doc ? doc->GetOutputType() : pagemodel::kOutputEpub;
  const bool ebook = output == pagemodel::kOutputEpub || output == pagemodel::kOutputMobi;
  if (ebook && format == kImageRawDib) format = kImagePng;

  if (format == kImagePng) {
    if (hasPlane) {
      image.IncreaseBpp(24);
      if (image.AlphaCreate()) {
        const int w = image.Width(), h = image.Height();
        // The plane's rows run bottom first, so they are flipped: with a height of 3, row 0 goes
        // to y = 2.
        for (int row = 0; row < h; ++row)
          for (int x = 0; x < w; ++x)
            image.AlphaSet(x, h - 1 - row, req.alpha[std::size_t(row) * std::size_t(w) + std::size_t(x)]);
      }
    } else if (r->transparentColor != kNoImageColour) {
      const Rgb key = ColourToRgb(r->transparentColor);
      // HTML output gets a real alpha channel, 0 for pixels of the key colour and 255 for the
      // rest; other outputs keep the pixels and mark the key colour.
      if (output == pagemodel::kOutputHtml) {
        image.IncreaseBpp(24);
        if (image.AlphaCreate()) {
          for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
              image.AlphaSet(x, y, image.GetPixelColor(x, y).SameColour(key) ? 0 : 255);
        }
      } else {
        image.SetTransColor(key);
      }
    }
  }
  req.alpha.clear();

  // A large opaque picture of an e-book is decoded and scaled down before
  // it is written, so its record's bytes never reach the book: stored,
  // unfiltered rows do for them. They are written in a twentieth of the
  // default's time on a scanned page and read back at the cost of a copy,
  // on the thread that writes the book, for about twice the bytes.
  if (ebook && format == kImagePng && !r->hasTransparency &&
      (image.Width() > kEBookPictureSide || image.Height() > kEBookPictureSide)) {
    image.SetPngCompressionLevel(0);
    image.SetPngRowFilters(false);
    r->quick = 1;
  }
  r->format = format;
  // With count false a success is not counted here, but a failure still is.
  r->data = EncodeImage(image, format, false, doc);
  if (r->data.empty()) return nullptr;
  // The picture is moved into the record, so image must not be used after this block. The settings
  // are restored first because the kept picture is const from then on.
  if (r->quick) {
    // As the quick bytes decode: the default encoder settings.
    image.SetPngCompressionLevel(-1);
    image.SetPngRowFilters(true);
    r->pixels = std::make_shared<const Image>(std::move(image));
  }
  // Without a store the record goes to unowned, and the raw pointer is read before the move
  // empties r. With neither, the record is freed on return and the result is null.
  if (!store) {
    PDF_IMAGE_DATA* raw = r.get();
    if (unowned) *unowned = std::move(r);
    return unowned ? raw : nullptr;
  }
  // The number is drawn only after encoding succeeded, so refused pictures use none up.
  r->imageId = store->NextImageId();
  return store->AddImageRecord(std::move(r));
}

void ReplaceObjectImage(PDF_IMAGE_DATA* record, pagemodel::PDFImage* image, const pagemodel::ASFixedMatrix& placement,
                        const pagemodel::ASFixedMatrix& pageMatrix, double scale) {
  if (!image) return;
  // Release merely lowers the count and frees nothing, so the new record may be the one the object
  // already held. The pointer is cleared so that the old reference cannot be given back twice.
  if (image->record) image->record->Release();
  image->record = nullptr;
  image->SetImageMatrix(&placement);
  image->Transform(&pageMatrix, scale);
  image->synthetic = 1;
  image->SetRecord(record);
}

}  // namespace engine
