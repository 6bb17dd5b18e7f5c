// What a caller needs to convert a PDF: open it (asking for a password
// through the conversion's context), read and set its title and author,
// give the conversion's options, and write it in an output format for some
// page ranges while progress goes to the context. CreateRealConversionDocument
// makes the real document; callers may put their own behind the interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/plugin_locator.h"
#include "platform/clock.h"
#include "platform/guid.h"
#include "sink/msword_writer.h"
#include "sink/output_format.h"

namespace engine {

// 1-based, inclusive; first 0 or below means 1, last 0 or past the end means
// the last page.
struct PageRange {
  int first = 1;
  int last = 0;
};
inline bool operator==(const PageRange& a, const PageRange& b) { return a.first == b.first && a.last == b.last; }
// The 0-based indexes of the pages the ranges select, in page order and
// each once; empty when none.
std::vector<int> BuildPageList(int pageCount, int rangeCount, const PageRange* ranges);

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
  kTooManyPages,  // more than the output format holds
  kTooManySheets,  // a workbook's pages past its worksheets
  kTooManyRows,  // a worksheet's text past its rows
  kTextLost,
  kStopped,
  // The input file was rewritten or cut while it was read.
  kInputChanged,
  // The OCR the conversion needed (mode always) could not read the pages;
  // GetOcrProblem says why.
  kOcrFailed,
};
// The reason in a few words ("the output folder is read-only"); empty for kNone.
const char* FailureText(Failure failure);

// Why a conversion's scanned pages lack their text: the OCR plug-in or its
// data could not be used, or its reading failed at one of its steps.
enum class OcrProblem {
  kNone,
  kPluginMissing,
  kPluginUnreadable,
  kPluginDamaged,       // the library does not load
  kPluginWrongVersion,  // the library lacks the entry point
  kDataMissing,
  kDataUnreadable,
  kDataDamaged,  // the plug-in could not load its language pack
  kPageImage,    // a page could not be drawn for it
  kRecognition,
  kExport,    // its output could not be written
  kDiskFull,  // no room for the page images or the output
  kNoOcrForFormat,
};
// The reason in a few words ("the OCR plug-in is not installed"); empty for
// kNone.
const char* OcrProblemText(OcrProblem problem);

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
  // damaged, text outside the page box, forms nested too deep, the scanned
  // pages' text the OCR could not give. `page` is the 1-based PDF page, 0
  // for the whole document. Called on the converting thread.
  std::function<void(int page, const std::string& what)> notice;
  // Told of a step outside the page run, such as fetching and installing
  // the OCR plug-in: its status text and its progress in per cent, -1 while
  // that is not known. Called on the converting thread.
  std::function<void(const std::u16string& status, int percent)> step;
  // Where the OCR plug-in lies, for scanned documents and glyphs to
  // identify; none: the conversion goes without it.
  PluginLocator plugins;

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
  // The pages of `ranges` (`count` of them) into `outputPath` as `format`:
  // EPUB, Mobi, RTF, UTF-16LE plain text, positioned HTML (one file), a Word
  // 97 document or an Excel 97 workbook (no command of the window program
  // offers the last two). False when the conversion failed or was stopped,
  // and then `outputPath` is as it was; false too for a format the document
  // does not offer.
  virtual bool Convert(sink::OutputFormat format, const std::u16string& outputPath, int count,
                       const PageRange* ranges) = 0;
  virtual bool IsScannedDocument() = 0;
  // Why the last Open or Convert returned false.
  virtual Failure GetLastFailure() const { return Failure::kNone; }
  // Why the last conversion's scanned pages lack their text: it needed the
  // OCR (mode always, or mode automatic and pages without text) and could
  // not use it, or the OCR failed; kNone when it needed none or read them.
  // A book written without them says so through the context's notice too.
  virtual OcrProblem GetOcrProblem() const { return OcrProblem::kNone; }
  // Why characters of the last conversion's fonts that the fonts do not
  // name (Type 3 and embedded glyphs) went unidentified: the OCR plug-in or
  // its data could not be used; kNone when none needed it or it read them.
  // The context's notice said so once.
  virtual OcrProblem GetGlyphOcrProblem() const { return OcrProblem::kNone; }
  // Whether the last conversion's output is the OCR's reading of its pages.
  virtual bool WasReadByOcr() const { return false; }
};

// A real PDF document, analysing analysisThreads pages at once (0: as many
// as the machine has processors, see DocumentConverter::SetAnalysisThreads).
std::unique_ptr<ConversionDocument> CreateRealConversionDocument(int analysisThreads = 0);

}  // namespace engine
