// The document's shared image records: every raster image of a page is held
// once, encoded, and page objects point at it with a counted reference.
// Also the factory that turns a DIB into a record and the kit encoding that
// every image maker uses.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imagekit/image.h"
#include "pagemodel/image.h"
#include "pagemodel/page_model_document.h"
#include "platform/win_types.h"

namespace engine {

// Encodings of record bytes; the numbers are shared with the writers.
enum ImageFormat : int { kImageRawDib = 0, kImageJpeg = 1, kImagePng = 2, kImageGif = 3 };

// Every picture the document makes, resamples or renders stays within this
// many pixels; sizes are worked out in 64 bits.
constexpr std::uint64_t kImagePixelCap = 25'000'000;
// The images read from one page hold at most this many pixels together:
// a scan of a hundred thousand pixels square cut into strips would
// otherwise cost gigabytes and minutes. Images past it are left out and
// counted.
constexpr std::uint64_t kPageImagePixelBudget = 100'000'000;
// One image read from the PDF may take the page's whole budget: a letter
// page scanned at 600 dpi is 34 million pixels, and leaving it out would
// leave a scanned book without its text.
constexpr std::uint64_t kReadImagePixelCap = kPageImagePixelBudget;
// Images past that cap are left out, not read: the conversion tells the
// user how many.
constexpr const char* kImageTooLargeCounter = "image.tooLarge";
constexpr const char* kImagePastPageBudgetCounter = "image.pastPageBudget";
// Record sides are at most this many pixels.
constexpr int kMaxImageSide = 65535;
constexpr platform::COLORREF kNoImageColour = static_cast<platform::COLORREF>(-1);
// E-books show no picture wider or taller than this many pixels.
constexpr int kEBookPictureSide = 800;

struct PDF_IMAGE_DATA final : pagemodel::PageImageRecord {
  int cosId = -1;
  int width = 0;
  int height = 0;
  platform::COLORREF transparentColor = kNoImageColour;
  platform::COLORREF uniformColor = kNoImageColour;
  std::uint8_t hasTransparency = 0;
  std::vector<std::uint8_t> data;
  int format = kImagePng;
  int imageId = 0;
  std::uint8_t fileWritten = 0;
  std::uint8_t grey = 0;
  // The bytes are a fast working encoding of a picture that is always
  // scaled before it is written; written as they are, they must be
  // encoded again with the default settings.
  std::uint8_t quick = 0;
  // With quick bytes: the picture they hold, kept by the thread that made
  // it so that the picture is scaled for the output without decoding the
  // bytes again. Dropped whenever the bytes change.
  std::shared_ptr<const imagekit::Image> pixels;
  int refCount = 0;

  void AddRef() override { ++refCount; }
  void Release() override { --refCount; }
  bool HasMask() const override { return hasTransparency != 0; }
  bool IsGreyscale() const override { return grey != 0; }
  // Same size, format, transparent colour and bytes.
  bool SameImage(const PDF_IMAGE_DATA& other) const;
};

inline void AddRefImageRecord(PDF_IMAGE_DATA* r) {
  if (r) r->AddRef();
}
inline void ReleaseImageRecord(PDF_IMAGE_DATA* r) {
  if (r) r->Release();
}

// Gives an image object another picture: the object lets go of its record,
// takes the placement (16.16, the content walk's space), is moved onto the
// page by the page matrix and scale, counts as made by the analysis and
// holds the new record.
void ReplaceObjectImage(PDF_IMAGE_DATA* record, pagemodel::PDFImage* image, const pagemodel::ASFixedMatrix& placement,
                        const pagemodel::ASFixedMatrix& pageMatrix, double scale);

// The records of the current page. Records are freed together by Clear, not
// when their count drops to 0, so objects may release and re-take them.
class ImageRecordStore {
 public:
  explicit ImageRecordStore(pagemodel::PageModelDocument* document = nullptr) : document_(document) {}
  ImageRecordStore(const ImageRecordStore&) = delete;
  ImageRecordStore& operator=(const ImageRecordStore&) = delete;

  void SetDocument(pagemodel::PageModelDocument* document) { document_ = document; }
  pagemodel::PageModelDocument* GetDocument() const { return document_; }

  // Null for -1 and unknown ids.
  PDF_IMAGE_DATA* FindImageRecord(int cosId) const;
  // Takes the record into the store. A record without Cos id that equals
  // one already held is dropped and the held one returned.
  PDF_IMAGE_DATA* AddImageRecord(std::unique_ptr<PDF_IMAGE_DATA> record);
  // A PNG record made from encoded bytes (Cos id -1, next image id).
  PDF_IMAGE_DATA* CreateEncodedImageRecord(std::vector<std::uint8_t> png, int width, int height,
                                           platform::COLORREF transparent, bool grey);
  void ClearImageRecords() {
    records_.clear();
    pixelsRead_ = 0;
  }
  int GetCount() const { return static_cast<int>(records_.size()); }
  // The pixels of the images read from the page so far, whatever became
  // of them (a one-colour image keeps no record but was decoded).
  std::uint64_t GetPixelsRead() const { return pixelsRead_; }
  void AddPixelsRead(std::uint64_t pixels) { pixelsRead_ += pixels; }
  PDF_IMAGE_DATA* GetAt(int i) const { return records_[static_cast<std::size_t>(i)].get(); }
  // The document's running image number; the counter is not reset per page.
  int NextImageId() { return nextImageId_++; }

 private:
  pagemodel::PageModelDocument* document_;
  std::vector<std::unique_ptr<PDF_IMAGE_DATA>> records_;
  int nextImageId_ = 0;
  std::uint64_t pixelsRead_ = 0;
};

// The kit's type for a record format; 0 for an unknown format.
int FormatToKitType(int format);
// The image's bytes in format (raw DIB: header, palette and rows as one
// block). Empty on failure, counted when a document is given.
std::vector<std::uint8_t> EncodeImage(const imagekit::Image& image, int format, bool count,
                                      pagemodel::PageModelDocument* document);
// Loads a record's bytes into the kit; false when they do not decode.
bool DecodeImageRecord(const PDF_IMAGE_DATA& record, imagekit::Image* out);

// 1 or 2 for one or two colours (within 1 per channel counts as one), -1
// for more, 0 for an empty image. The image must be 24 bits.
int CountDistinctColours(const imagekit::Image& image);

struct ImageRecordRequest {
  int cosId = -1;
  std::vector<std::uint8_t> dib;  // BITMAPINFOHEADER, palette, rows bottom first
  int width = 0;
  int height = 0;
  int bitsPerPixel = 24;  // 1, 8 or 24
  platform::COLORREF transparent = kNoImageColour;
  // One byte a pixel, rows bottom first; empty for none.
  std::vector<std::uint8_t> alpha;
  int alphaWidth = 0;
  int alphaHeight = 0;
  bool forcePng = false;
  int dpi = 72;
  // The DIB holds a 24-bit picture whose every colour is grey in 8 bits
  // with the grey ramp: the record is the one the 24-bit DIB would give.
  bool greyDib = false;
};

// The record for a DIB, or null when it cannot be decoded or encoded. With
// a store the record joins it (an equal record may come back instead);
// without one the caller owns the result (image id 0).
PDF_IMAGE_DATA* CreateImageRecord(ImageRecordRequest request, ImageRecordStore* store,
                                  std::unique_ptr<PDF_IMAGE_DATA>* unowned = nullptr);

// The record the conversion keeps for a picture of the page model.
inline PDF_IMAGE_DATA* RecordOf(const pagemodel::PDFImage* image) {
  return static_cast<PDF_IMAGE_DATA*>(image->GetRecord());
}

// 0x00BBGGRR to 0x00RRGGBB, the byte order of DIB pixels.
inline platform::COLORREF ColorRefToRgb(platform::COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline imagekit::Rgb ColourToRgb(platform::COLORREF c) {
  return imagekit::Rgb::Of(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
inline platform::COLORREF RgbToColour(imagekit::Rgb c) {
  return static_cast<platform::COLORREF>(c.red | (c.green << 8) | (c.blue << 16));
}

}  // namespace engine
