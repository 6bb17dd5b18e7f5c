// ocr-host --plugin LIB --format N --pages P1.png [P2.png ...] [--output FILE]
//          [--libdir DIR] [--first N] [--rotate] [--stop-at N]
//
// Loads the OCR plug-in with dlopen, as the converter does, and runs one
// document: the page-image callback hands over the given files in turn (the
// plug-in deletes each one it loads). Prints every progress value, the
// result and the statistics of the record. --stop-at N answers "stop" to the
// first progress value of N or more. Exits with the plug-in's result
// (its absolute value, as exit codes cannot be negative).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ocr_api/ocr_abi.h"
#include "platform/text_codec.h"

namespace {

struct Host {
  std::vector<std::string> pages;
  int32_t firstPage = 0;
  int32_t stopAt = -1;
  int32_t lastProgress = -1;
};

uint8_t OnProgress(int32_t value, void* context) {
  auto* host = static_cast<Host*>(context);
  std::printf("host-progress %d\n", value);
  std::fflush(stdout);
  host->lastProgress = value;
  return host->stopAt >= 0 && value >= host->stopAt ? 0 : 1;
}

uint8_t OnPageImage(void* context, char16_t* buffer, int32_t length, int32_t pageIndex, uint8_t) {
  auto* host = static_cast<Host*>(context);
  const int32_t n = pageIndex - host->firstPage;
  if (n < 0 || n >= static_cast<int32_t>(host->pages.size()) || length < 1) return 0;
  const std::u16string path = platform::Utf8ToUtf16(host->pages[n]);
  if (path.size() + 1 > static_cast<size_t>(length)) return 0;
  std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  std::printf("host-page %d %s\n", pageIndex, host->pages[n].c_str());
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: ocr-host --plugin LIB --format N --pages P1.png [P2.png ...] [--output FILE]\n"
               "                [--libdir DIR] [--first N] [--rotate] [--stop-at N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Host host;
  std::string plugin, output = "ocr-host-output", libdir;
  int32_t format = 0;
  bool rotate = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--plugin") {
      const char* v = value();
      if (!v) return Usage();
      plugin = v;
    } else if (arg == "--format") {
      const char* v = value();
      if (!v) return Usage();
      format = std::atoi(v);
    } else if (arg == "--output") {
      const char* v = value();
      if (!v) return Usage();
      output = v;
    } else if (arg == "--libdir") {
      const char* v = value();
      if (!v) return Usage();
      libdir = v;
    } else if (arg == "--first") {
      const char* v = value();
      if (!v) return Usage();
      host.firstPage = std::atoi(v);
    } else if (arg == "--stop-at") {
      const char* v = value();
      if (!v) return Usage();
      host.stopAt = std::atoi(v);
    } else if (arg == "--rotate") {
      rotate = true;
    } else if (arg == "--pages") {
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) host.pages.push_back(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (plugin.empty()) return Usage();
  if (!libdir.empty() && libdir.back() != '/') libdir.push_back('/');

  // As the converter: bound at once, kept for the rest of the process.
  void* library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) {
    std::fprintf(stderr, "ocr-host: %s\n", dlerror());
    return 2;
  }
  auto run = reinterpret_cast<RunDocumentFn>(dlsym(library, ocr_abi::kRunDocument));
  if (!run) {
    std::fprintf(stderr, "ocr-host: the library has no %s\n", ocr_abi::kRunDocument);
    return 2;
  }

  const std::u16string output16 = platform::Utf8ToUtf16(output);
  const std::u16string libdir16 = platform::Utf8ToUtf16(libdir);
  DocumentParams params;
  std::memset(&params, 0, sizeof params);
  params.outputPath = output16.c_str();
  params.firstPage = host.firstPage;
  params.endPage = host.firstPage + static_cast<int32_t>(host.pages.size());
  params.format = format;
  params.callbackContext = &host;
  params.progress = &OnProgress;
  params.pageImage = &OnPageImage;
  params.libDir = libdir16.c_str();
  params.rotationAllowed = rotate ? 1 : 0;
  params.images = 1;

  const int32_t result = run(&params);
  std::printf("result %d\n", result);
  std::printf("timed-out %d poor-page %d\n", params.timedOut, params.poorPage);
  std::printf("text-regions %d picture-regions %d\n", params.textRegions, params.pictureRegions);
  std::printf("recognised %d validated %d records %d words %d\n", params.recognisedChars, params.validatedChars,
              params.characterRecords, params.words);
  std::printf("word-length10 %d suspicion10 %d skew10 %d\n", params.averageWordLength10, params.suspicionRatio10,
              params.skew10);
  std::printf("text-area1000 %d picture-area1000 %d retries %d quarter-turns %d\n", params.textArea1000,
              params.pictureArea1000, params.retriesRun, params.retryQuarterTurns);
  return result < 0 ? -result : result;
}
