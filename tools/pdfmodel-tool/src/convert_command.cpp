// convert: one PDF into the output's format on the pages asked for, with
// page progress and what pages lost on standard error, as the converter
// drives it: the engine's real conversion document, opened with a password
// from the context, given the options of a default conversion, then
// converted.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ocr_plugin_paths.h"
#include "app/product.h"
#include "convert_command.h"
#include "engine/conversion.h"
#include "exit_status.h"
#include "password_source.h"
#include "pdfl/session.h"
#include "platform/text_codec.h"

namespace {

// SIGTERM and SIGINT stop the conversion as the window's Stop does: the
// book is given up, its unfinished copy removed, the old output kept.
std::atomic<bool> g_stop{false};
std::atomic<int> g_signal{0};

extern "C" void OnStopSignal(int signal) {
  g_signal.store(signal);
  g_stop.store(true);
}

// Without SA_RESTART, so that a password prompt waiting on the terminal
// gives up at once.
void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

sink::OutputFormat FormatNamed(const std::string& format) {
  static const std::pair<const char*, sink::OutputFormat> kFormats[] = {
      {"epub", sink::kOutputEpub}, {"mobi", sink::kOutputMobi}, {"rtf", sink::kOutputRtf},
      {"html", sink::kOutputHtml}, {"txt", sink::kOutputText},  {"doc", sink::kOutputWord},
      {"xls", sink::kOutputSpreadsheet},
  };
  for (const auto& [name, named] : kFormats)
    if (format == name) return named;
  return sink::kOutputNone;
}

// Answers the document's password questions: a given password once, or
// else what the user types on the terminal, as often as the document asks.
class PasswordAnswer {
 public:
  PasswordAnswer(const std::optional<std::string>& given, const std::string& input)
      : given_(given), prompt_("Password for " + input + ": ") {}
  bool operator()(std::u16string* text) {
    // After the last refused password the document calls once more with
    // "ERROR" to say so; there is nothing to answer.
    if (*text == u"ERROR") return false;
    std::string password;
    if (given_) {
      if (used_) return false;
      used_ = true;
      password = *given_;
    } else if (!AskPasswordOnTerminal(prompt_, &password)) {
      return false;
    }
    *text = platform::Utf8ToUtf16(password);
    return true;
  }

 private:
  std::optional<std::string> given_;
  std::string prompt_;
  bool used_ = false;
};

}  // namespace

int StopSignal() { return g_signal.load(); }

FileReport ConvertFile(const ConvertOptions& options, const std::string& input, const std::string& output,
                       const std::string& program) {
  const auto started = std::chrono::steady_clock::now();
  FileReport report;
  report.input = input;
  report.output = output;
  const std::string format = options.format.empty() ? FormatOfOutput(output) : options.format;
  const sink::OutputFormat outputFormat = FormatNamed(format);

  // The converter starts a library session on the thread that converts.
  PDFLInit(nullptr);
  struct SessionEnd {
    ~SessionEnd() { PDFLTerm(); }
  } sessionEnd;
  const std::unique_ptr<engine::ConversionDocument> document = engine::CreateRealConversionDocument(options.threads);
  engine::ConversionContext context;
  // The OCR plug-in where the converter installs it; never downloaded here.
  context.plugins = app::InstalledOcrPluginLocator();
  auto password = std::make_shared<PasswordAnswer>(options.password, input);
  context.password = [password](std::u16string* text, const char16_t*) { return (*password)(text); };
  if (!options.quiet) {
    context.progress = [](int done, int total, int kind) {
      if (kind == 0) std::fprintf(stderr, "page %d of %d\n", done, total);
      if (kind == 1) std::fprintf(stderr, "ocr %d of %d\n", done, total);
      return true;
    };
  }
  context.creator = app::ProductNameAndVersion();
  CatchStopSignals();
  context.stop = &g_stop;
  // What a page lost, and why.
  context.notice = [&](int page, const std::string& what) {
    report.notices.emplace_back(page, what);
    if (options.quiet) return;
    // Page 0 is the whole document.
    if (page > 0) std::fprintf(stderr, "%s: %s: page %d: %s\n", program.c_str(), input.c_str(), page, what.c_str());
    else std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), input.c_str(), what.c_str());
  };
  document->SetContext(context);

  const auto finish = [&](int status, const std::string& error) {
    // Stopped by a signal: the usual status of a program ended by it.
    report.status = g_signal.load() != 0 ? kStoppedBySignal + g_signal.load() : status;
    report.error = error;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
  };
  if (!document->Open(platform::PathToUtf16(input))) {
    const engine::Failure failure = document->GetLastFailure();
    return finish(OpenFailureStatus(failure), std::string("cannot open: ") + engine::FailureText(failure));
  }
  // The engine's defaults are those of the converter's default conversion.
  engine::ConversionOptions conversion;
  conversion.ocrMode = options.ocrMode;
  document->SetConversionOptions(conversion);
  const int count = static_cast<int>(options.ranges.size());
  const bool ok = document->Convert(outputFormat, platform::PathToUtf16(output), count, options.ranges.data());
  const engine::OcrProblem ocrProblem = document->GetOcrProblem();
  if (!ok) {
    const engine::Failure failure = document->GetLastFailure();
    // A failed OCR (mode always) says which of its steps failed.
    const char* reason = failure == engine::Failure::kOcrFailed && ocrProblem != engine::OcrProblem::kNone
                             ? engine::OcrProblemText(ocrProblem)
                             : engine::FailureText(failure);
    return finish(ConversionFailureStatus(failure), std::string("conversion failed: ") + reason);
  }
  report.pages = static_cast<int>(engine::BuildPageList(document->GetPageCount(), count, options.ranges.data()).size());
  // A whole-document OCR run replaces the book with its reading of every
  // page.
  if (document->WasReadByOcr()) report.ocrPages = report.pages;
  // The OCR was needed and could not be had: the notice said why.
  if (ocrProblem != engine::OcrProblem::kNone)
    return finish(kOcrUnavailable, std::string("the output lacks the text of its scanned pages: ") +
                                       engine::OcrProblemText(ocrProblem));
  return finish(kConverted, std::string());
}
