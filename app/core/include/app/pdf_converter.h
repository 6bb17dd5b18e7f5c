// The conversion of one PDF into one e-book: open the document (with the
// password and progress callbacks), show the book details when the options
// ask for it, set the document's options and call its EPUB or Mobi entry
// point with the page ranges. Failures are thrown: std::runtime_error with a
// UTF-8 text, or user_cancel_error when the user pressed Stop. What pages
// lost on the way is kept for the end of the run.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/conversion_document.h"
#include "app/conversion_settings.h"
#include "app/page_range_list.h"
#include "app/sender_receiver.h"
#include "app/user_cancel.h"
#include "engine/conversion.h"

namespace app {

class OcrPluginProvider;

class PdfConverter : public Sender {
 public:
  PdfConverter(std::u16string input_path, std::u16string output_path, const ConversionSettings& settings,
               Receiver* receiver)
      : Sender(receiver),
        input_path_(std::move(input_path)),
        output_path_(std::move(output_path)),
        settings_(settings) {}

  const std::u16string& GetInputPath() const { return input_path_; }
  const std::u16string& GetOutputPath() const { return output_path_; }
  const ConversionSettings& settings() const { return settings_; }

 protected:
  std::u16string input_path_;
  std::u16string output_path_;
  ConversionSettings settings_;
};

// The writer's option bits (MSWordWriterOption) for a format's options.
int ConversionOptionBits(const FormatOptions& options);

class DatalogicsPdfConverter : public PdfConverter {
 public:
  // `page_ranges`: a page-range text; null or empty for the whole document.
  // `stop`: the flag whose raising stops this conversion; it outlives the
  // converter.
  DatalogicsPdfConverter(std::u16string input_path, std::u16string output_path, const ConversionSettings& settings,
                         Receiver* receiver, const std::u16string* page_ranges = nullptr,
                         const std::atomic<bool>* stop = &IsStopRequested());

  // The whole conversion; returns normally on success, else throws. The
  // message of a failure names the file and gives the reason on its own line.
  void Convert();
  // The OCR plug-in's locator that this conversion shares with the other
  // books of its batch; without one it makes its own.
  void SetOcrPlugins(std::shared_ptr<OcrPluginProvider> plugins) { plugins_ = std::move(plugins); }
  // What the pages lost ("Page 3: ..."), in the order told; empties the list.
  std::vector<std::u16string> TakeNotices();

  // The ranges handed to the entry point: the whole document {1, 0} without a
  // page-range text, else the parsed ranges (none when the text is invalid).
  int PageRangeCount();
  const PageRange* PageRanges();

  bool IsScannedDocument();
  // The document's page count without a page-range text, else the number of
  // selected pages; and the n-th of them (1-based).
  int SelectedPageCount();
  int SelectedPageNumber(int n);

 private:
  void ConvertToEbook(int format);
  [[noreturn]] void ThrowConversionFailure();
  void EnsurePageRanges();
  void BuildSelectedPages();

  const std::atomic<bool>* stop_;
  std::shared_ptr<OcrPluginProvider> plugins_;
  std::unique_ptr<engine::ConversionDocument> document_;
  std::unique_ptr<PageRangeList> page_range_list_;
  std::u16string page_range_text_;
  std::vector<int> selected_pages_;
  std::mutex notices_lock_;
  std::vector<std::u16string> notices_;
};

// Forwards the document's progress to the receiver, with the status text.
class PageProgressCallbackClass : public Sender {
 public:
  PageProgressCallbackClass(Receiver* receiver, std::u16string file_path)
      : Sender(receiver), file_path_(std::move(file_path)) {}
  const std::u16string& file_path() const { return file_path_; }

 private:
  std::u16string file_path_;
};

// `context` is a PageProgressCallbackClass; kind 1 is the OCR plug-in's per
// mille.
void PageProgressCallback(void* context, int page, int total, int kind);

}  // namespace app
