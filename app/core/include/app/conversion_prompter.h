// The questions of a conversion that are more than a message box: the
// password dialog, the book-details dialog and a format's options page. The
// user interface installs a prompter that shows them on its own thread and
// waits for the answer; tests install one with scripted answers. Message-box
// questions (replace, retry, errors) go through app/message_box.h.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/conversion_document.h"

namespace app {

struct FormatOptions;

// What the book-details dialog shows and gives back.
struct BookDetails {
  std::u16string file_path;  // the PDF, for its name and preview
  std::u16string author;
  std::u16string title;
  int show_again = 0;        // "Show this window before conversion"
  bool has_crop = false;     // a crop rectangle was drawn
  CropPoint crop_first;
  CropPoint crop_second;
};

class ConversionPrompter {
 public:
  virtual ~ConversionPrompter() = default;
  // The password dialog with `prompt` above the field; the typed password
  // (never empty) on OK, nothing on Cancel.
  virtual std::optional<std::u16string> AskPassword(const std::u16string& prompt) = 0;
  // The book-details dialog; true on OK with `details` updated.
  virtual bool EditBookDetails(BookDetails& details) = 0;
  // The options page of output format `output_format` as a dialog of its own;
  // true on OK with `options` updated.
  virtual bool EditFormatOptions(int output_format, FormatOptions& options) = 0;
};

// Installs the process-wide prompter (null removes it). Without one every
// question is cancelled.
void SetConversionPrompter(std::shared_ptr<ConversionPrompter> prompter);
std::shared_ptr<ConversionPrompter> GetConversionPrompter();

}  // namespace app
