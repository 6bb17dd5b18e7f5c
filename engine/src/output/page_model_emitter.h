// Writes an analysed page domain through the writer interface: nested
// domains as text boxes and groups, text chains as paragraphs (or as one
// rotated text shape for graphic text), shapes as paths, images as
// pictures and tables as rows of cells.
#pragma once

#include <cstddef>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "pagemodel/domain.h"
#include "pagemodel/image.h"
#include "pagemodel/shape.h"
#include "pagemodel/table.h"
#include "pagemodel/text_run.h"
#include "sink/msword_writer.h"
#include "sink/output_format.h"

namespace imagekit {
class Image;
}

namespace engine {

// The encoded pixels of an image as the document's image records hold them.
struct EncodedImage {
  int pixelWidth = 0;
  int pixelHeight = 0;
  COLORREF transparentColour = kNoColor;
  const std::uint8_t* data = nullptr;
  int length = 0;
  int format = kPictureDib;  // MSWordPictureFormat
  bool imageFlag = false;    // already reduced to what the output needs
  bool hasMask = false;
  bool quick = false;  // a fast working encoding: encoded again before it is written
  // The quick bytes' picture, decoded already (null: decode data).
  const imagekit::Image* pixels = nullptr;
};

// Gives the encoded image of a placed image; false when it has none (an
// image without a record is not written).
using ImageDataSource = std::function<bool(const pagemodel::PDFImage&, EncodedImage*)>;
// The conversion's source: the encoded pixels of the image's record.
bool GetEncodedImage(const pagemodel::PDFImage& image, EncodedImage* out);

// A picture as the writer gets it: placed, scaled, turned and encoded for
// the output. `encoded` holds the bytes when they were made anew; otherwise
// the picture's data are the record's own.
struct PreparedPicture {
  bool write = false;  // false: the picture is dropped
  MSWordPicture picture;
  std::vector<std::uint8_t> encoded;
  const void* Data() const { return encoded.empty() ? picture.data : encoded.data(); }
};
// Pictures made ahead of the emitter, by the placed image they stand for.
using PreparedPictures = std::unordered_map<const pagemodel::PDFImage*, PreparedPicture>;

struct EmitterSettings {
  int outputType = sink::kOutputEpub;  // sink::OutputFormat
  int optionBits = 0;  // MSWordWriterOption
  double pageScale = 1.0;
  ImageDataSource imageData;
  // Pictures of the page made already; the others are made when written.
  std::shared_ptr<const PreparedPictures> prepared;
};

// What EmitImage writes for image: decoded, resampled, flipped or turned,
// made grey and encoded again as the output needs.
PreparedPicture PreparePicture(const pagemodel::PDFImage& image, const EmitterSettings& settings);
// The pictures of the images the emitter may write from domain (its own,
// nested and attached ones and those of table cells), made ahead.
PreparedPictures PreparePictures(const pagemodel::PDFObjectDomain& domain, const EmitterSettings& settings);

class PageModelEmitter {
 public:
  PageModelEmitter(MSWordWriter* writer, EmitterSettings settings);

  // Nothing when the domain or box is null.
  void EmitDomain(pagemodel::PDFObjectDomain* domain, bool asTextBox, bool asGroup, const pagemodel::RECT* box,
                  bool cellContent);
  void EmitShape(pagemodel::PDFShape* shape);
  void EmitImage(pagemodel::PDFImage* image);
  void EmitAttachedObject(pagemodel::PDFObject* object);
  void ApplyObjectStyle(pagemodel::PDFObject* object, double widthScale);

  // The letters (characters other than blanks) of the text chains written
  // so far, and those the domain holds: its own chains, nested and attached
  // domains and table cells.
  std::size_t LettersWritten() const { return lettersWritten_; }
  static std::size_t CountLetters(const pagemodel::PDFObjectDomain& domain);

 private:
  bool EBook() const;
  // Word and RTF output, laid out again by a word processor.
  bool WordLike() const;
  void EmitNested(pagemodel::PDFObjectDomain* domain, const pagemodel::RECT* box);
  void PlaceAttachedBlocks(pagemodel::PDFTextRun* head, int nextLineTop, const pagemodel::RECT* box,
                           std::vector<pagemodel::PDFObjectDomain*>* pending, std::set<const pagemodel::PDFObject*>* placed);
  void EmitTextShape(pagemodel::PDFTextRun* head);
  void EmitTextLine(pagemodel::PDFObjectDomain* domain, pagemodel::PDFTextRun* head, bool cellContent);
  void EmitTable(pagemodel::PDFTable* table, const pagemodel::PDFObjectDomain* enclosing);

  MSWordWriter* writer_;
  EmitterSettings settings_;
  std::size_t lettersWritten_ = 0;
};

// The angle, placement and pixel size of a picture once the output's
// resolution cap and size limits are applied: what EmitImage does to an
// image before the image kit re-encodes it.
struct PicturePlan {
  int angle = 0;  // 0, 90, 180 or 270; other angles as 16.16 degrees
  bool mirrored = false;
  pagemodel::RECT box{};
  double scale = 1.0;
  bool grey = false;
  bool reencode = false;
  bool write = false;  // false: the picture is dropped
};
PicturePlan PlanPicture(const pagemodel::PDFImage& image, const EncodedImage& data, int outputType, int optionBits);

}  // namespace engine
