// convert: the output format of the output's extension on the pages asked for,
// with page progress on standard error, as the converter drives it: the
// engine's real conversion document, opened with a password from the
// context, given the options of a default conversion, then converted.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "app/ocr_plugin_paths.h"
#include "app/product.h"
#include "commands.h"
#include "engine/conversion.h"
#include "pdfl/session.h"
#include "platform/text_codec.h"

namespace {

// The output was written without the text of its scanned pages.
constexpr int kExitWithoutScanText = 6;

// SIGTERM and SIGINT stop the conversion as the window's Stop does: the
// book is given up, its unfinished copy removed, the old output kept.
std::atomic<bool> g_stop{false};
std::atomic<int> g_signal{0};

extern "C" void OnStopSignal(int signal) {
  g_signal.store(signal);
  g_stop.store(true);
}

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool EndsWith(const std::string& s, const char* end) {
  const std::string e(end);
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

}  // namespace

static bool ParsePageRanges(const std::string& text, std::vector<engine::PageRange>* out) {
  out->clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t dash = item.find('-');
    auto number = [](const std::string& s, int* v) {
      if (s.empty() || s.size() > 7 || s.find_first_not_of("0123456789") != std::string::npos) return false;
      *v = std::atoi(s.c_str());
      return *v >= 1;
    };
    engine::PageRange range;
    if (dash == std::string::npos) {
      if (!number(item, &range.first)) return false;
      range.last = range.first;
    } else if (!number(item.substr(0, dash), &range.first) || !number(item.substr(dash + 1), &range.last)) {
      return false;
    }
    out->push_back(range);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !out->empty();
}

int RunConvert(const std::string& input, const std::string& output, const std::string& pages,
               const std::string& password, int threads, int ocrMode) {
  // The output's extension chooses the output format.
  static const std::pair<const char*, sink::OutputFormat> kFormats[] = {
      {".epub", sink::kOutputEpub}, {".mobi", sink::kOutputMobi}, {".rtf", sink::kOutputRtf},
      {".html", sink::kOutputHtml}, {".txt", sink::kOutputText},  {".doc", sink::kOutputWord},
      {".xls", sink::kOutputSpreadsheet},
  };
  sink::OutputFormat format = sink::kOutputNone;
  for (const auto& [extension, named] : kFormats)
    if (EndsWith(output, extension)) format = named;
  if (format == sink::kOutputNone) {
    std::fprintf(stderr, "pdfmodel-tool: %s: the output must end in .epub, .mobi, .rtf, .html, .txt, .doc or .xls\n",
                 output.c_str());
    return 2;
  }
  std::vector<engine::PageRange> ranges{{1, 0}};
  if (!pages.empty() && !ParsePageRanges(pages, &ranges)) {
    std::fprintf(stderr, "pdfmodel-tool: bad page ranges \"%s\"\n", pages.c_str());
    return 2;
  }
  // The converter starts a library session on the thread that converts.
  PDFLInit(nullptr);
  struct SessionEnd {
    ~SessionEnd() { PDFLTerm(); }
  } sessionEnd;
  const std::unique_ptr<engine::ConversionDocument> document = engine::CreateRealConversionDocument(threads);
  engine::ConversionContext context;
  // The OCR plug-in where the converter installs it; the tool never offers
  // to download it.
  context.plugins = app::InstalledOcrPluginLocator();
  std::string pending = password;
  context.password = [&pending](std::u16string* text, const char16_t*) {
    if (pending.empty()) return false;
    *text = platform::Utf8ToUtf16(pending);
    pending.clear();
    return true;
  };
  context.progress = [](int done, int total, int kind) {
    if (kind == 0) std::fprintf(stderr, "page %d of %d\n", done, total);
    if (kind == 1) std::fprintf(stderr, "ocr %d of %d\n", done, total);
    return true;
  };
  context.creator = app::ProductNameAndVersion();
  CatchStopSignals();
  context.stop = &g_stop;
  // What a page lost, and why.
  context.notice = [&input](int page, const std::string& what) {
    if (page > 0) std::fprintf(stderr, "pdfmodel-tool: %s: page %d: %s\n", input.c_str(), page, what.c_str());
    else std::fprintf(stderr, "pdfmodel-tool: %s: %s\n", input.c_str(), what.c_str());
  };
  document->SetContext(context);
  if (!document->Open(platform::Utf8ToUtf16(input))) {
    std::fprintf(stderr, "pdfmodel-tool: %s: cannot open: %s\n", input.c_str(),
                 engine::FailureText(document->GetLastFailure()));
    return 1;
  }
  // The engine's defaults are those of the converter's default conversion.
  engine::ConversionOptions options;
  options.ocrMode = ocrMode;
  document->SetConversionOptions(options);
  const std::u16string out = platform::Utf8ToUtf16(output);
  const int count = static_cast<int>(ranges.size());
  const bool ok = document->Convert(format, out, count, ranges.data());
  if (!ok) {
    const engine::Failure failure = document->GetLastFailure();
    // A failed OCR says which of its steps failed.
    const char* reason = failure == engine::Failure::kOcrFailed && document->GetOcrProblem() != engine::OcrProblem::kNone
                             ? engine::OcrProblemText(document->GetOcrProblem())
                             : engine::FailureText(failure);
    std::fprintf(stderr, "pdfmodel-tool: %s: conversion failed: %s\n", input.c_str(), reason);
    // Stopped by a signal: the usual status of a program ended by it.
    return g_signal.load() != 0 ? 128 + g_signal.load() : 1;
  }
  // Written, but without the text of its scanned pages (the notice said
  // why): a status of its own for scripts.
  return document->GetOcrProblem() != engine::OcrProblem::kNone ? kExitWithoutScanText : 0;
}
