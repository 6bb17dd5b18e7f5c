// Stand-ins for what a conversion talks to: a fake PDF document that follows
// the document's password and progress protocol through its context and writes a small output
// page by page, a prompter and message boxes with scripted answers.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/conversion_document.h"
#include "app/conversion_prompter.h"
#include "app/page_range_list.h"
#include "app/message_box.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace app::testing {

// How a fake PDF behaves.
struct FakeBook {
  enum class Failure { kNone, kFalse, kFalseAtOnce, kRuntimeError, kEmptyError, kOtherException };
  int pages = 3;
  std::optional<std::u16string> title;
  std::optional<std::u16string> author;
  std::u16string password;  // empty: not encrypted
  bool damaged = false;     // the open fails
  Failure failure = Failure::kNone;
  std::string error_text;   // of kRuntimeError
  // Why a conversion that answers false failed, as the document tells it.
  engine::Failure reason = engine::Failure::kNone;
  // What the conversion tells of its pages: (page, text).
  std::vector<std::pair<int, std::string>> notices;
  // A scan: after its pages it asks for the OCR plug-in, and without it
  // tells that the scan's text is not in the book.
  bool scanned = false;
};

// What one document was asked to do.
struct FakeConversion {
  std::u16string input;
  std::u16string output;
  const char* entry = "";  // "epub" or "mobi"
  std::vector<PageRange> ranges;
  engine::ConversionOptions options;
  std::optional<std::u16string> set_title;
  std::optional<std::u16string> set_author;
  bool crop = false;
  CropPoint crop_first, crop_second;
  std::vector<std::u16string> passwords_tried;
};

class FakeLibrary {
 public:
  void Add(const std::u16string& path, FakeBook book) {
    std::lock_guard<std::mutex> hold(lock_);
    books_[path] = std::move(book);
  }
  std::vector<FakeConversion> Conversions() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<FakeConversion> copies;
    for (const auto& c : conversions_) copies.push_back(*c);
    return copies;
  }
  ConversionDocumentFactory Factory();
  // Called on the thread that lets a document go, as it goes.
  std::function<void()> on_document_end;

 private:
  friend class FakeDocument;
  std::mutex lock_;
  std::map<std::u16string, FakeBook> books_;
  std::vector<std::shared_ptr<FakeConversion>> conversions_;
};

class FakeDocument : public engine::ConversionDocument {
 public:
  explicit FakeDocument(FakeLibrary* library) : library_(library), record_(std::make_shared<FakeConversion>()) {
    std::lock_guard<std::mutex> hold(library_->lock_);
    library_->conversions_.push_back(record_);
  }
  ~FakeDocument() override {
    if (library_->on_document_end) library_->on_document_end();
  }

  void SetContext(const engine::ConversionContext& context) override { context_ = context; }
  bool Open(const std::u16string& path) override {
    record_->input = path;
    {
      std::lock_guard<std::mutex> hold(library_->lock_);
      auto found = library_->books_.find(path);
      if (found == library_->books_.end()) return Fail(engine::Failure::kMissing);
      book_ = found->second;
    }
    if (book_.damaged) return Fail(engine::Failure::kDamaged);
    if (!book_.password.empty() && !RequestPassword(path)) return false;
    open_ = true;
    return true;
  }
  engine::Failure GetLastFailure() const override { return failure_; }
  int GetPageCount() const override { return open_ ? book_.pages : -1; }
  std::optional<std::u16string> GetTitle() const override { return book_.title; }
  std::optional<std::u16string> GetAuthor() const override { return book_.author; }
  void SetTitle(const std::u16string& title) override { record_->set_title = book_.title = title; }
  void SetAuthor(const std::u16string& author) override { record_->set_author = book_.author = author; }
  void SetCropArea(bool enable, const CropPoint& first, const CropPoint& second) override {
    record_->crop = enable;
    record_->crop_first = first;
    record_->crop_second = second;
  }
  void SetConversionOptions(const engine::ConversionOptions& options) override { record_->options = options; }
  bool Convert(sink::OutputFormat format, const std::u16string& output, int count,
               const PageRange* ranges) override {
    if (format != sink::kOutputEpub && format != sink::kOutputMobi) return false;
    return Write(format == sink::kOutputEpub ? "epub" : "mobi", output, count, ranges);
  }
  bool IsScannedDocument() override { return false; }

 private:
  // Three tries, then "ERROR" and a last call whose answer is ignored.
  bool RequestPassword(const std::u16string& path) {
    if (!context_.password) return Fail(engine::Failure::kPasswordNeeded);
    std::u16string text;
    for (int attempt = 0; attempt < 3; ++attempt) {
      text.clear();
      if (!context_.password(&text, path.c_str())) return Fail(engine::Failure::kPasswordNeeded);
      record_->passwords_tried.push_back(text);
      if (text == book_.password) return true;
    }
    text = u"ERROR";
    context_.password(&text, path.c_str());
    return Fail(engine::Failure::kWrongPassword);
  }
  bool Fail(engine::Failure failure) {
    failure_ = failure;
    return false;
  }

  bool Write(const char* entry, const std::u16string& output, int count, const PageRange* ranges) {
    record_->entry = entry;
    record_->output = output;
    record_->ranges.assign(ranges, ranges + count);
    switch (book_.failure) {
      case FakeBook::Failure::kRuntimeError: throw std::runtime_error(book_.error_text);
      case FakeBook::Failure::kEmptyError: throw std::runtime_error("");
      case FakeBook::Failure::kOtherException: throw 42;
      case FakeBook::Failure::kFalseAtOnce: return Fail(book_.reason);
      default: break;
    }
    for (const auto& [page, text] : book_.notices) {
      if (context_.notice) context_.notice(page, text);
    }
    // As the engine does: the book is written page by page under a
    // temporary name and put in place only when finished.
    platform::AtomicFileWriter book(platform::Utf16ToUtf8(output));
    for (int page = 1; page <= book_.pages; ++page) {
      if (!book.Write("page " + std::to_string(page) + "\n")) return false;
      if (!context_.ReportProgress(page, book_.pages, 0)) return Fail(engine::Failure::kStopped);
      if (book_.failure == FakeBook::Failure::kFalse) return Fail(book_.reason);
    }
    if (!book.Commit()) return Fail(engine::Failure::kWriteFailed);
    if (book_.scanned && !(context_.plugins && context_.plugins(engine::PluginUse::kDocument)) && context_.notice) {
      context_.notice(0, std::string("the scanned pages' text is not in the output: ") +
                             engine::OcrProblemText(engine::OcrProblem::kPluginMissing));
    }
    return true;
  }

  FakeLibrary* library_;
  std::shared_ptr<FakeConversion> record_;
  FakeBook book_;
  bool open_ = false;
  engine::Failure failure_ = engine::Failure::kNone;
  engine::ConversionContext context_;
};

inline ConversionDocumentFactory FakeLibrary::Factory() {
  return [this]() { return std::make_unique<FakeDocument>(this); };
}

// Answers from a script, in order; records every question.
class ScriptedPrompter : public ConversionPrompter {
 public:
  std::optional<std::u16string> AskPassword(const std::u16string& prompt) override {
    std::lock_guard<std::mutex> hold(lock_);
    password_prompts.push_back(prompt);
    if (passwords.empty()) return std::nullopt;
    std::optional<std::u16string> answer = passwords.front();
    passwords.pop_front();
    return answer;
  }
  bool EditBookDetails(BookDetails& details) override {
    std::lock_guard<std::mutex> hold(lock_);
    shown_details.push_back(details);
    return book_details ? book_details(details) : false;
  }
  bool EditFormatOptions(int output_format, FormatOptions& options) override {
    std::lock_guard<std::mutex> hold(lock_);
    options_pages.push_back(output_format);
    return format_options ? format_options(options) : false;
  }

  std::deque<std::optional<std::u16string>> passwords;  // nullopt: Cancel
  std::function<bool(BookDetails&)> book_details;
  std::function<bool(FormatOptions&)> format_options;
  std::vector<std::u16string> password_prompts;
  std::vector<BookDetails> shown_details;
  std::vector<int> options_pages;

 private:
  std::mutex lock_;
};

// Message boxes answered from a script (then the cautious answer); every
// message is recorded with its style.
class ScriptedMessages {
 public:
  struct Shown {
    std::u16string text;
    unsigned style;
  };
  ScriptedMessages() {
    SetMessageBoxHandler([this](const std::u16string& text, unsigned style) {
      std::function<void()> action;
      int answer;
      {
        std::lock_guard<std::mutex> hold(lock_);
        shown_.push_back({text, style});
        if (answers_.empty()) return (style & 0x0F) == kMbOk ? int(kIdOk) : int(kIdCancel);
        answer = answers_.front().first;
        action = answers_.front().second;
        answers_.pop_front();
      }
      if (action) action();
      return answer;
    });
  }
  ~ScriptedMessages() { SetMessageBoxHandler(nullptr); }

  // The next answer, and what the user does before giving it.
  void Answer(int answer, std::function<void()> action = nullptr) {
    std::lock_guard<std::mutex> hold(lock_);
    answers_.emplace_back(answer, std::move(action));
  }
  std::vector<Shown> shown() {
    std::lock_guard<std::mutex> hold(lock_);
    return shown_;
  }
  std::vector<std::u16string> texts() {
    std::vector<std::u16string> list;
    for (const Shown& s : shown()) list.push_back(s.text);
    return list;
  }

 private:
  std::mutex lock_;
  std::deque<std::pair<int, std::function<void()>>> answers_;
  std::vector<Shown> shown_;
};

}  // namespace app::testing
