// ocr-host --plugin LIB --format N --pages P1.png [P2.png ...] [--output FILE]
//          [--libdir DIR] [--first N] [--rotate] [--stop-at N]
// ocr-host --plugin LIB --glyphs TEXT --font FILE [--pixels N] [--libdir DIR]
//
// Loads the OCR plug-in with dlopen, as the converter does, and runs one
// document: the page-image callback hands over a private copy of each given
// file in turn (the plug-in deletes each page file it loads; the files named
// on the command line stay as they are). Prints every progress value, the
// result and the statistics of the record. --stop-at N answers "stop" to the
// first progress value of N or more. Exits with the plug-in's result
// (its absolute value, as exit codes cannot be negative).
//
// --glyphs renders each character of TEXT with FreeType at N pixels (40 by
// default) and sends it through RecognizeChar as the converter sends Type 3
// glyphs: one bit per pixel, ink as 1, rows of two bytes' alignment, the
// cells one after another, the recognition cache cleared right after the
// load. Prints each reading with up to four runners-up and "read K of N";
// exits 0 when every request was answered.
#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ocr_api/ocr_abi.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace {

struct Host {
  std::vector<std::string> pages;
  platform::TempFolder copies{"ocr-host-"};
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
  std::string bytes;
  const std::string copy = host->copies.path() + "/page-" + std::to_string(n);
  if (!host->copies.ok() || !platform::ReadFile(host->pages[n], bytes) || !platform::WriteFileAtomic(copy, bytes))
    return 0;
  const std::u16string path = platform::Utf8ToUtf16(copy);
  if (path.size() + 1 > static_cast<size_t>(length)) return 0;
  std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  std::printf("host-page %d %s\n", pageIndex, host->pages[n].c_str());
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: ocr-host --plugin LIB --format N --pages P1.png [P2.png ...] [--output FILE]\n"
               "                [--libdir DIR] [--first N] [--rotate] [--stop-at N]\n"
               "       ocr-host --plugin LIB --glyphs TEXT --font FILE [--pixels N] [--libdir DIR]\n");
  return 2;
}

constexpr int32_t kRunnersUp = 4;

int RunGlyphs(void* library, const std::string& text, const std::string& font, int32_t pixels,
              const std::u16string& libdir) {
  auto recognise = reinterpret_cast<RecognizeCharFn>(dlsym(library, ocr_abi::kRecognizeChar));
  auto clear = reinterpret_cast<ClearRecognitionCacheFn>(dlsym(library, ocr_abi::kClearRecognitionCache));
  if (!recognise || !clear) {
    std::fprintf(stderr, "ocr-host: the library has no glyph entry points\n");
    return 2;
  }
  FT_Library ft = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, font.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "ocr-host: cannot open %s\n", font.c_str());
    if (ft) FT_Done_FreeType(ft);
    return 2;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  clear();
  int32_t answered = 0, read = 0, total = 0;
  for (char16_t c : platform::Utf8ToUtf16(text)) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    if (bm.width == 0 || bm.rows == 0) continue;
    const int32_t margin = 2;
    const int32_t w = static_cast<int32_t>(bm.width) + 2 * margin, h = static_cast<int32_t>(bm.rows) + 2 * margin;
    const int32_t stride = ((w + 7) / 8 + 1) / 2 * 2;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * h, 0);
    for (int32_t y = 0; y < static_cast<int32_t>(bm.rows); ++y)
      for (int32_t x = 0; x < static_cast<int32_t>(bm.width); ++x)
        if (bm.buffer[y * bm.pitch + x] >= 128) {
          const int32_t px = x + margin, py = y + margin;
          rows[static_cast<size_t>(py) * stride + px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
        }
    CharRecognitionRequest request;
    std::memset(&request, 0, sizeof request);
    request.params.libDir = libdir.c_str();
    request.params.image = rows.data();
    request.params.width = w;
    request.params.height = h;
    request.params.lineSize = stride;
    request.params.alignment = 2;
    request.params.bitsPerPixel = 1;
    request.params.rectRight = w - 1;
    request.params.rectBottom = h - 1;
    request.params.baseLineY = margin + face->glyph->bitmap_top;
    request.params.cellStartX = 0;  // each bitmap is its glyph's cell
    request.params.cellEndX = w - 1;
    const int32_t result = recognise(&request.params);
    ++total;
    const std::string want = platform::Utf16ToUtf8(std::u16string(1, c));
    if (result != 0) {
      std::printf("glyph %s -> none (%d)\n", want.c_str(), result);
      continue;
    }
    ++answered;
    const CharCandidate& best = request.result.candidates[0];
    const std::string got = platform::Utf16ToUtf8(std::u16string(1, best.character));
    std::printf("glyph %s -> %s (%d candidates, distance %.4f)", want.c_str(), got.c_str(), request.result.count,
                best.distance);
    // The runners-up show how near a confusable reading came.
    for (int32_t k = 1; k < request.result.count && k < kRunnersUp + 1; ++k) {
      const CharCandidate& other = request.result.candidates[k];
      std::printf(" %s=%.4f", platform::Utf16ToUtf8(std::u16string(1, other.character)).c_str(), other.distance);
    }
    std::printf("\n");
    if (best.character == c) ++read;
  }
  std::printf("read %d of %d\n", read, total);
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
  return answered == total ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Host host;
  std::string plugin, output = "ocr-host-output", libdir, glyphs, font;
  int32_t format = 0, pixels = 40;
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
    } else if (arg == "--glyphs" || arg == "--font" || arg == "--pixels") {
      const char* v = value();
      if (!v) return Usage();
      if (arg == "--glyphs")
        glyphs = v;
      else if (arg == "--font")
        font = v;
      else
        pixels = std::atoi(v);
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
  if (!glyphs.empty()) {
    if (font.empty() || pixels < 4) return Usage();
    return RunGlyphs(library, glyphs, font, pixels, platform::Utf8ToUtf16(libdir));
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
