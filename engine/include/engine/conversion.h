// What a caller needs to convert a PDF: open it (asking for a password
// through the conversion's context), read and set its title and author,
// give the conversion's options, and write it as EPUB or Mobi for some page
// ranges while progress goes to the context. CreateRealConversionDocument
// makes the real document; callers may put their own behind the interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/guid.h"
#include "sink/msword_writer.h"

namespace engine {

// 1-based, inclusive; first 0 or below means 1, last 0 or past the end means
// the last page.
struct PageRange {
  int first = 1;
  int last = 0;
};
inline bool operator==(const PageRange& a, const PageRange& b) { return a.first == b.first && a.last == b.last; }

// The options of a conversion. The defaults are those of the converter's
// own conversions, so a caller that sets only the OCR mode and the option
// bits makes the same book.
// Debug drawings over the written page, off unless a developer sets them:
// each text run's quad (and a square at its origin), its line quad, its
// line box; nested text-box domains, other nested domains; tables' border
// bounds; the outline of the page's content.
struct DebugFlags {
  bool runQuads = false;
  bool lineQuads = false;
  bool lineBoxes = false;
  bool textBoxes = false;
  bool otherDomains = false;
  bool tables = false;
  bool contentOutline = false;
  bool Any() const { return runQuads || lineQuads || lineBoxes || textBoxes || otherDomains || tables || contentOutline; }
};

struct ConversionOptions {
  DebugFlags debug;
  int layoutMode = 0;
  bool images = true;
  bool shapes = true;
  bool text = true;
  bool shadings = true;
  bool mergeImages = true;
  bool chainShapes = true;
  bool hiddenObjects = true;
  bool mediaBox = false;
  bool orientationVote = true;
  bool clipping = true;
  int ocrMode = 0;     // 0 automatic, 1 always, 2 never
  int optionBits = 0;  // MSWordWriterOption bits
};

// Why the last open or conversion failed.
enum class Failure {
  kNone,
  // Opening the input.
  kMissing,
  kUnreadable,
  kNotPdf,
  kDamaged,
  kPasswordNeeded,
  kWrongPassword,
  // Writing the output.
  kFolderMissing,
  kReadOnly,
  kDiskFull,
  kNameTooLong,
  kOutputIsFolder,
  kOutputIsInput,
  kWriteFailed,
  // Either.
  kOutOfMemory,
  kNoPages,
  kTextLost,
  kStopped,
};
// The reason in a few words ("the output folder is read-only"); empty for kNone.
const char* FailureText(Failure failure);

// A point of the page in 16.16 fixed-point PDF units.
struct CropPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// What one conversion brings with it from its caller. Everything is
// optional; what is left out takes the system's (clock, GUIDs) or nothing.
struct ConversionContext {
  // Raised by someone else (a Stop button) while the conversion runs; it is
  // read at every progress report, and a raised flag ends the conversion.
  // The flag outlives the conversion.
  const std::atomic<bool>* stop = nullptr;
  // Kind 0: `done` of `total` pages; kind 1: the OCR plug-in's progress,
  // `done` per mille of `total` 1000. False asks the conversion to stop.
  std::function<bool(int done, int total, int kind)> progress;
  // Fills `password` and answers true to try it; false gives up the open.
  // After the third refused password it is called once more with "ERROR" in
  // `password` and the answer is ignored.
  std::function<bool(std::u16string* password, const char16_t* path)> password;
  // The book's date and identifier; null or empty: the system's. The clock
  // outlives the conversion.
  const platform::Clock* clock = nullptr;
  std::function<platform::Guid()> newGuid;
  // The program named as the book's creator.
  std::u16string creator;
  // Told what a conversion left out and why: a page whose content is
  // damaged, text outside the page box, forms nested too deep. `page` is the
  // 1-based PDF page. Called on the converting thread.
  std::function<void(int page, const std::string& what)> notice;
  // Told of a step outside the page run, such as fetching and installing
  // the OCR plug-in: its status text and its progress in per cent, -1 while
  // that is not known. Called on the converting thread.
  std::function<void(const std::u16string& status, int percent)> step;

  bool StopRequested() const { return stop && stop->load(); }
  // The caller's progress, then the stop flag: false ends the conversion.
  bool ReportProgress(int done, int total, int kind) const;
  const platform::Clock& GetClock() const { return clock ? *clock : platform::GetClock(); }
  platform::Guid NewGuid() const { return newGuid ? newGuid() : platform::NewGuid(); }
};

class ConversionDocument {
 public:
  virtual ~ConversionDocument() = default;

  // The document keeps a copy; set it before Open.
  virtual void SetContext(const ConversionContext& context) = 0;
  // The PDF library session must have been started on this thread.
  virtual bool Open(const std::u16string& path) = 0;
  // -1 when no document is open.
  virtual int GetPageCount() const = 0;
  // Absent when the document has none.
  virtual std::optional<std::u16string> GetTitle() const = 0;
  virtual std::optional<std::u16string> GetAuthor() const = 0;
  virtual void SetTitle(const std::u16string& title) = 0;
  virtual void SetAuthor(const std::u16string& author) = 0;
  virtual void SetCropArea(bool enable, const CropPoint& first, const CropPoint& second) = 0;
  virtual void SetConversionOptions(const ConversionOptions& options) = 0;
  // The pages of `ranges` (`count` of them) into `outputPath`; false when the
  // conversion failed or was stopped, and then `outputPath` is as it was.
  virtual bool ConvertToEpub(const std::u16string& outputPath, int count, const PageRange* ranges) = 0;
  virtual bool ConvertToMobi(const std::u16string& outputPath, int count, const PageRange* ranges) = 0;
  // RTF, UTF-16LE plain text and positioned HTML (one file); the same
  // promise. Not every document offers them: false when it does not.
  virtual bool ConvertToRtf(const std::u16string&, int, const PageRange*) { return false; }
  virtual bool ConvertToText(const std::u16string&, int, const PageRange*) { return false; }
  virtual bool ConvertToHtml(const std::u16string&, int, const PageRange*) { return false; }
  // A Word 97 document; no command of the converter offers it, and a
  // document that cannot write one answers false.
  virtual bool ConvertToDoc(const std::u16string& /*outputPath*/, int /*count*/, const PageRange* /*ranges*/) {
    return false;
  }
  // An Excel 97 workbook; likewise offered by no command.
  virtual bool ConvertToXls(const std::u16string& /*outputPath*/, int /*count*/, const PageRange* /*ranges*/) {
    return false;
  }
  virtual bool IsScannedDocument() = 0;
  // Why the last Open or ConvertTo... returned false.
  virtual Failure GetLastFailure() const { return Failure::kNone; }
};

// A real PDF document, analysing analysisThreads pages at once (0: as many
// as the machine has processors, see DocumentConverter::SetAnalysisThreads).
std::unique_ptr<ConversionDocument> CreateRealConversionDocument(int analysisThreads = 0);

}  // namespace engine
