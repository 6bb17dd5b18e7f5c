/*
 * Carries one document run from its settings to Execute and cleans up after it. The settings come
 * from a DocumentParams record through Run, or one argument at a time through ParseArgument, and
 * both fill the same members. Run also adds the pages, since the page loop takes its count from
 * them. The run's temporary folder, once set, stays until the job is destroyed.
 */
#include "ocr/api/document_job.h"

#include <unistd.h>

#include <cstring>

#include "ocr/model/page.h"
#include "ocr/model/text_metrics.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace ocr {

bool WideStringEquals(const std::u16string& text, const char16_t* literal) { return text == literal; }

// Skips leading blanks, takes one optional sign, then digits up to the first other character: "
// -12x" gives -12, and text without digits gives 0.
int32_t ParseDecimal(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // Held in 64 bits, so that one more digit on a value already capped at INT32_MAX cannot overflow
  // before the cap is applied again.
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > INT32_MAX) value = INT32_MAX;  // saturates as the C library does
  }
  return static_cast<int32_t>(negative ? -value : value);
}

namespace {

// The caller's format numbers (OcrFormatNumber, 0..7) as the run's formats.
bool FormatFromNumber(int32_t number, int32_t* id) {
  static const int32_t kFormats[] = {kOutRtf2, kOutPdf, kOutRtf3, kOutText, kOutExcel, kOutEpub, kOutMobi, kOutWord};
  // A refused number leaves *id as it was.
  if (number < 0 || number >= static_cast<int32_t>(sizeof kFormats / sizeof kFormats[0])) return false;
  *id = kFormats[number];
  return true;
}

// The same numbers written as arguments: "0".."7".
bool FormatFromText(const std::u16string& text, int32_t* id) {
  return text.size() == 1 && text[0] >= u'0' && FormatFromNumber(text[0] - u'0', id);
}

}  // namespace

DocumentJob::DocumentJob(RecognitionStages* stages, std::unique_ptr<OSystemAnalyzer> analyzer)
    : document(std::move(analyzer)) {
  document.stages = stages;
}

DocumentJob::~DocumentJob() { RemoveTemporaryFolder(); }

void DocumentJob::RemoveTemporaryFolder() {
  if (temporaryFolder.empty()) return;
  std::u16string folder = temporaryFolder;
  // With the final slash gone, the last one left stands before the run's own folder, so the
  // substring below names the parent.
  if (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
  platform::RemoveTree(platform::Utf16ToPath(folder));
  // The shared parent goes with the last run folder in it; while another
  // run still has its folder there, rmdir leaves it.
  const size_t slash = folder.find_last_of(u'/');
  if (slash != std::u16string::npos && slash > 0) ::rmdir(platform::Utf16ToPath(folder.substr(0, slash)).c_str());
}

// Without a pending option, an argument fills the first setting still unset, in the order input,
// format, output folder, zip, layout. One refused as a format leaves formatId at 0, so the next
// argument is tried as the format again.
void DocumentJob::ParseArgument(const std::u16string& argument) {
  auto set_output_dir = [this](const std::u16string& value) {
    outputFolder = value;
    const size_t slash = value.find_last_of(u"\\/");
    outputPath = slash == std::u16string::npos ? value : value.substr(slash + 1);
    outputFolder.push_back(u'\\');
  };
  if (!pendingOption.empty()) {
    static const char16_t* const kInputKinds[] = {u"-mac", u"-arr", u"-pdf", u"-pdfdll"};
    for (int32_t kind = 0; kind < 4; ++kind) {
      if (WideStringEquals(pendingOption, kInputKinds[kind])) {
        inputKind = kind;
        inputPath = argument;
        return;
      }
    }
    if (WideStringEquals(pendingOption, u"-format")) {
      FormatFromText(argument, &formatId);
    } else if (WideStringEquals(pendingOption, u"-outputdir")) {
      set_output_dir(argument);
    } else if (WideStringEquals(pendingOption, u"-zip")) {
      zip = static_cast<int16_t>(ParseDecimal(argument));
    } else if (WideStringEquals(pendingOption, u"-layout")) {
      layout = static_cast<int16_t>(ParseDecimal(argument));
    }
    return;
  }
  if (inputPath.empty()) {
    inputPath = argument;
  } else if (formatId == 0) {
    FormatFromText(argument, &formatId);
  } else if (outputFolder.empty()) {
    set_output_dir(argument);
  } else if (zip == -1) {
    zip = static_cast<int16_t>(ParseDecimal(argument));
  } else if (layout == -1) {
    layout = static_cast<int16_t>(ParseDecimal(argument));
  }
}

int32_t DocumentJob::Run(DocumentParams* record) {
  if (!record) return -1;
  // A run without an output or a data folder cannot write anything.
  if (!record->outputPath || !record->libDir) return -1;
  params = record;
  // Cleared first, since the page loop reads a set flag as the current page's timeout or poor
  // result.
  StoreFlag(&record->timedOut, 0);
  StoreFlag(&record->poorPage, 0);
  progressCallback = record->progress;
  pageImageCallback = record->pageImage;
  callbackContext = record->callbackContext;
  FormatFromNumber(record->format, &formatId);
  outputPath = record->outputPath;
  libraryFolder = record->libDir;
  // endPage is exclusive: 2 and 5 add three pages, which AskForPage later requests as 2, 3 and 4.
  for (int32_t i = record->firstPage; i < record->endPage; ++i) document.AddPage();
  return Execute();
}

}  // namespace ocr
