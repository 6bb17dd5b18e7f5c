// What the converter needs of a PDF document: open it (asking for a password
// through a callback), read and set its title and author, take the
// conversion's options, and write it as EPUB or Mobi for some page ranges
// while it reports progress through a callback. The PDF model supplies the
// real document through SetConversionDocumentFactory; tests supply fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/page_range_list.h"

namespace app {

// Fills `password` and answers true to try it; false gives up the open. After
// the third refused password the document calls once more with "ERROR" in
// `password` and ignores the answer.
using PasswordCallback = bool (*)(std::u16string* password, const char16_t* path, void* user_data);
// Kind 0: `done` of `total` pages; kind 1: the OCR plug-in's progress, `done`
// per mille of `total` 1000. False asks the conversion to stop.
using ProgressCallback = bool (*)(void* user_data, int done, int total, int kind);

// A point of the page in 16.16 fixed-point PDF units.
struct CropPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// Option bits of a conversion.
enum ConversionOptionBits : int {
  kOptionNoImages = 2,
  kOptionDropHyperlinks = 4,
  kOptionDropFormatting = 8,
  kOptionGreyImages = 16,
};

// The thirteen values of ConversionDocument::SetConversionOptions, in order.
struct DocumentConversionOptions {
  int layout_mode = 0;
  bool images = true;
  bool shapes = true;
  bool text = true;
  bool shadings = true;
  bool merge_images = true;
  bool chain_shapes = true;
  bool hidden_objects = true;
  bool media_box = false;
  bool orientation_vote = true;
  bool clipping = true;
  int ocr_mode = 0;  // 0 automatic, 1 always, 2 never
  int option_bits = 0;
};

class ConversionDocument {
 public:
  virtual ~ConversionDocument() = default;

  virtual void SetPasswordCallback(PasswordCallback callback, void* user_data) = 0;
  virtual void SetProgressCallback(ProgressCallback callback, void* user_data) = 0;
  virtual bool Open(const std::u16string& path) = 0;
  // -1 when no document is open.
  virtual int GetPageCount() const = 0;
  // Absent when the document has none.
  virtual std::optional<std::u16string> GetTitle() const = 0;
  virtual std::optional<std::u16string> GetAuthor() const = 0;
  virtual void SetTitle(const std::u16string& title) = 0;
  virtual void SetAuthor(const std::u16string& author) = 0;
  virtual void SetCropArea(bool enable, const CropPoint& first, const CropPoint& second) = 0;
  virtual void SetConversionOptions(const DocumentConversionOptions& options) = 0;
  // The pages of `ranges` (`count` of them) into `output_path`; false when the
  // conversion failed or was stopped.
  virtual bool ConvertToEpub(const std::u16string& output_path, int count, const PageRange* ranges) = 0;
  virtual bool ConvertToMobi(const std::u16string& output_path, int count, const PageRange* ranges) = 0;
  virtual bool IsScannedDocument() = 0;
};

using ConversionDocumentFactory = std::function<std::unique_ptr<ConversionDocument>()>;

// Sets how converters make their document (an empty factory: none, so every
// open fails).
void SetConversionDocumentFactory(ConversionDocumentFactory factory);
std::unique_ptr<ConversionDocument> CreateConversionDocument();

}  // namespace app
