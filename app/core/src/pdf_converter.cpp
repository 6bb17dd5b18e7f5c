#include "app/pdf_converter.h"

#include <stdexcept>

#include "app/conversion_prompter.h"
#include "app/diagnostic_log.h"
#include "app/failure_reason.h"
#include "app/ocr_plugin_provisioning.h"
#include "app/password_cache.h"
#include "app/product.h"
#include "app/resource_strings.h"
#include "app/text_helpers.h"
#include "app/user_cancel.h"
#include "file_name.h"
#include "platform/format.h"
#include "platform/shell_path.h"
#include "platform/text_codec.h"

namespace app {
namespace {

constexpr PageRange kWholeDocument{1, 0};

using internal::FileName;

// The message of a failed task: the numbered text with the file, and why.
[[noreturn]] void ThrowWithReason(int message_id, const std::u16string& path, engine::Failure failure) {
  const std::u16string message = WithReason(FormatResourceString(message_id, path), failure);
  throw std::runtime_error(Utf16ToUtf8(std::u16string_view(message)));
}

}  // namespace

int ConversionOptionBits(const FormatOptions& options) {
  int bits = 0;
  if (!options.keep_hyperlinks) bits |= kOptionNoHyperlinks;
  if (!options.keep_formatting) bits |= kOptionNoFormatting;
  if (options.color_mode == kGreyImages) bits |= kOptionGreyscale;
  if (options.color_mode == kNoImages) bits |= kOptionNoPictures;
  return bits;
}

DatalogicsPdfConverter::DatalogicsPdfConverter(std::u16string input_path, std::u16string output_path,
                                               const ConversionSettings& settings, Receiver* receiver,
                                               const std::u16string* page_ranges, const std::atomic<bool>* stop)
    : PdfConverter(std::move(input_path), std::move(output_path), settings, receiver),
      stop_(stop),
      document_(CreateConversionDocument()) {
  if (page_ranges) page_range_text_ = *page_ranges;
}

void DatalogicsPdfConverter::Convert() {
  DiagnosticLog::Write(u"Converting with Datalogics");
  PageProgressCallbackClass progress(receiver(), input_path_);
  if (document_) {
    engine::ConversionContext context;
    context.stop = stop_;
    context.progress = [&progress](int done, int total, int kind) {
      PageProgressCallback(&progress, done, total, kind);
      return true;
    };
    context.password = [receiver = receiver()](std::u16string* password, const char16_t* path) {
      return ConversionPasswordCallback(password, path, receiver);
    };
    // The OCR plug-in's download and installation show in the window like
    // a page run: its status text, and its per cent or the moving bar.
    context.step = [receiver = receiver()](const std::u16string& status, int percent) {
      if (!receiver) return;
      receiver->StatusText(status);
      if (percent < 0) receiver->StartIndeterminate();
      else receiver->PageProgress(percent, 100, false);
    };
    context.creator = ProductNameAndVersion();
    // What a page lost goes to the log and to the end of the run, where
    // the user reads it beside the book.
    context.notice = [this](int page, const std::string& what) {
      const std::u16string text = platform::Utf8ToUtf16(what);
      // Page 0 is the whole document.
      const std::u16string line = page > 0 ? platform::Format(u"Page %d: %s", page, text) : text;
      DiagnosticLog::Write(u"%s", line);
      std::lock_guard<std::mutex> hold(notices_lock_);
      notices_.push_back(line);
    };
    // The OCR plug-in, installed on its first need once the user agrees;
    // its download shows as the step above, its failure beside the book
    // that went without it. A user who refused it before is asked again
    // only when this format's OCR is set to always.
    if (!plugins_) plugins_ = std::make_shared<OcrPluginProvider>();
    plugins_->SetStep(context.step);
    plugins_->SetNotice([notice = context.notice](const std::string& why) { notice(0, why); });
    const FormatOptions& format = settings_.output_format == kOutputMobi ? settings_.mobi : settings_.epub;
    plugins_->SetAskAgain(format.ocr_mode == kOcrAlways);
    context.plugins = LocatorOf(plugins_);
    document_->SetContext(context);
  }
  if (!document_ || !document_->Open(input_path_)) {
    ThrowWithReason(18, input_path_, document_ ? document_->GetLastFailure() : engine::Failure::kNone);
  }
  PasswordCache::Instance().Commit(input_path_);
  if (settings_.output_format == kOutputEpub || settings_.output_format == kOutputMobi) {
    ConvertToEbook(settings_.output_format);
  }
}

void DatalogicsPdfConverter::ConvertToEbook(int format) {
  FormatOptions& options = format == kOutputMobi ? settings_.mobi : settings_.epub;
  if (options.show_book_details && options.show_book_details->load() != 0) {
    if (const auto author = document_->GetAuthor()) options.author = *author;
    if (const auto title = document_->GetTitle()) options.title = *title;
    BookDetails details;
    details.file_path = input_path_;
    details.author = options.author;
    details.title = options.title;
    details.show_again = options.show_book_details->load();
    const std::shared_ptr<ConversionPrompter> prompter = GetConversionPrompter();
    if (prompter && prompter->EditBookDetails(details)) {
      options.author = details.author;
      options.title = details.title;
      options.show_book_details->store(details.show_again);
      document_->SetAuthor(options.author);
      document_->SetTitle(options.title);
      if (details.has_crop) document_->SetCropArea(true, details.crop_first, details.crop_second);
    }
  }

  engine::ConversionOptions values;
  values.ocrMode = options.ocr_mode;
  values.optionBits = ConversionOptionBits(options);
  document_->SetConversionOptions(values);

  // The document puts the book in place only when the whole conversion
  // succeeded: a failed or stopped one leaves the output as it was.
  const sink::OutputFormat output = format == kOutputEpub ? sink::kOutputEpub : sink::kOutputMobi;
  const bool converted = document_->Convert(output, output_path_, PageRangeCount(), PageRanges());
  if (!converted) ThrowConversionFailure();
}

void DatalogicsPdfConverter::ThrowConversionFailure() {
  if (stop_ && stop_->load()) throw user_cancel_error();
  ThrowWithReason(19, input_path_, document_->GetLastFailure());
}

std::vector<std::u16string> DatalogicsPdfConverter::TakeNotices() {
  std::lock_guard<std::mutex> hold(notices_lock_);
  return std::move(notices_);
}

void DatalogicsPdfConverter::EnsurePageRanges() {
  if (page_range_text_.empty() || page_range_list_) return;
  page_range_list_ = std::make_unique<PageRangeList>();
  page_range_list_->Parse(page_range_text_);  // an invalid text leaves no ranges
}

int DatalogicsPdfConverter::PageRangeCount() {
  EnsurePageRanges();
  return page_range_list_ ? page_range_list_->Count() : 1;
}

const PageRange* DatalogicsPdfConverter::PageRanges() {
  EnsurePageRanges();
  return page_range_list_ ? page_range_list_->Data() : &kWholeDocument;
}

bool DatalogicsPdfConverter::IsScannedDocument() { return document_ && document_->IsScannedDocument(); }

void DatalogicsPdfConverter::BuildSelectedPages() {
  if (page_range_text_.empty() || !selected_pages_.empty() || !document_) return;
  EnsurePageRanges();
  const int count = document_->GetPageCount();
  for (int page = 1; page <= count; ++page) {
    if (page_range_list_->Contains(page)) selected_pages_.push_back(page);
  }
}

int DatalogicsPdfConverter::SelectedPageCount() {
  if (page_range_text_.empty()) return document_ ? document_->GetPageCount() : -1;
  BuildSelectedPages();
  return static_cast<int>(selected_pages_.size());
}

int DatalogicsPdfConverter::SelectedPageNumber(int n) {
  if (page_range_text_.empty()) return n;
  BuildSelectedPages();
  if (n < 1 || n > static_cast<int>(selected_pages_.size())) return 0;
  return selected_pages_[n - 1];
}

void PageProgressCallback(void* context, int page, int total, int kind) {
  auto* progress = static_cast<PageProgressCallbackClass*>(context);
  const bool is_ocr = kind == 1;
  if (Receiver* receiver = progress->receiver()) {
    receiver->PageProgress(page, total, is_ocr);
    const std::u16string name = FileName(progress->file_path());
    receiver->StatusText(is_ocr ? FormatResourceString(53, total != 0 ? page * 100 / total : 0, name)
                                : FormatResourceString(52, page, total, name));
  }
}

}  // namespace app
