// A fake OCR plug-in. Its document entry point does what the real one does
// at the boundary: it asks for every page image, loads the PNG, deletes the
// file, reports progress and writes the output, and appends what it saw to
// the log file that FAKE_OCR_LOG names (one line per event):
//   load                                         the library was loaded
//   run format=F pages=N grey=G images=I options=O rotation=R libDir=D source=S title=T author=A
//   page I WxH folderMode=M                      a page image loaded and deleted
//   page I empty answer=A                        the callback gave no path (the run ends, -2)
//   page I unloadable PATH                       the file did not load as a PNG (the run ends, -4)
//   progress V answer=A                          a refused progress stops the run (-5)
//   outside I answer=A empty=E                   with FAKE_OCR_ASK_OUTSIDE: positions outside the list
//   done R
// FAKE_OCR_FAIL makes the run fail (-3) after the pages; otherwise it writes
// "fake ocr output format F pages N" to the output path and returns 0.
// FAKE_OCR_SIGNAL_AT=I sends the process SIGTERM right after asking for
// page I, as a user's stop arriving while that page is read.
// FAKE_OCR_CONSOLE prints the real plug-in's start and finish lines on
// standard output. FAKE_OCR_DATA_UNUSABLE makes every entry point answer
// that its data cannot be used, as the real one does with a damaged pack.
//
// The glyph service reads a bitmap as the letter whose place in the
// alphabet is its number of ink pixels (1 = 'A'), logging
//   clear                                        ClearRecognitionCache
//   char WxH ink=N libDir=D rect=L,T,R,B         RecognizeChar
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ocr_api/ocr_abi.h"

namespace {

void Log(const char* format, ...) {
  const char* path = std::getenv("FAKE_OCR_LOG");
  if (!path || !*path) return;
  FILE* f = std::fopen(path, "a");
  if (!f) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputc('\n', f);
  std::fclose(f);
}

std::string Utf8(const char16_t* text, std::size_t limit = std::string::npos) {
  std::string out;
  if (!text) return "(null)";
  for (std::size_t i = 0; i < limit && text[i]; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < limit && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

__attribute__((constructor)) void OnLoad() { Log("load"); }

// Asks for one position with a buffer full of stale characters.
bool AskPage(DocumentParams* p, int index, char16_t (&buffer)[ocr_abi::kPagePathCapacity], std::string* path) {
  for (char16_t& c : buffer) c = u'x';
  const bool answer = p->pageImage(p->callbackContext, buffer, ocr_abi::kPagePathCapacity, index, p->renderFlag);
  std::size_t n = 0;
  while (n < ocr_abi::kPagePathCapacity && buffer[n]) ++n;
  *path = n == ocr_abi::kPagePathCapacity ? std::string("(unterminated)") : Utf8(buffer, n);
  return answer;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t ClearRecognitionCache() {
  Log("clear");
  return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t RecognizeChar(CharRecognitionParams* p) {
  if (!p || !p->image) return -1;
  if (std::getenv("FAKE_OCR_DATA_UNUSABLE")) {
    Log("char data unusable");
    return ocr_abi::kDataUnusable;
  }
  const int bpp = p->bitsPerPixel == 8 ? 8 : 1;
  const int line = p->lineSize > 0 ? p->lineSize : (p->width * bpp + 7) / 8;
  const auto* rows = static_cast<const uint8_t*>(p->image);
  int ink = 0;
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x)
      ink += bpp == 8 ? rows[y * line + x] != 0 : (rows[y * line + x / 8] >> (7 - x % 8)) & 1;
  Log("char %dx%d ink=%d libDir=%s rect=%d,%d,%d,%d", p->width, p->height, ink, Utf8(p->libDir).c_str(), p->rectLeft,
      p->rectTop, p->rectRight, p->rectBottom);
  auto* result = reinterpret_cast<CharRecognitionResult*>(reinterpret_cast<uint8_t*>(p) + sizeof *p);
  std::memset(result, 0, sizeof *result);
  if (ink < 1 || ink > 26) return 0;
  result->count = 1;
  result->candidates[0].character = static_cast<char16_t>(u'A' + ink - 1);
  result->candidates[0].distance = 0.5;
  return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t RunDocument(DocumentParams* p) {
  if (!p || !p->pageImage || !p->outputPath) return -1;
  Log("run format=%d pages=%d grey=%d images=%d options=%d rotation=%d libDir=%s source=%s title=%s author=%s",
      p->format, p->endPage - p->firstPage, p->renderFlag, p->images, p->writerOptions, p->rotationAllowed,
      Utf8(p->libDir).c_str(), Utf8(p->sourcePath).c_str(), Utf8(p->title).c_str(), Utf8(p->author).c_str());
  char16_t buffer[ocr_abi::kPagePathCapacity];
  std::string path;
  if (std::getenv("FAKE_OCR_ASK_OUTSIDE")) {
    for (int index : {p->endPage, -1}) {
      const bool answer = AskPage(p, index, buffer, &path);
      Log("outside %d answer=%d empty=%d", index, answer, path.empty());
    }
  }
  const bool console = std::getenv("FAKE_OCR_CONSOLE") != nullptr;
  if (console) std::printf("Process: STARTED\nProgress: 0.0%%\n");
  const int count = p->endPage - p->firstPage;
  const char* signalAt = std::getenv("FAKE_OCR_SIGNAL_AT");
  for (int i = p->firstPage; i < p->endPage; ++i) {
    const bool answer = AskPage(p, i, buffer, &path);
    if (signalAt && std::atoi(signalAt) == i) {
      Log("signal %d", i);
      raise(SIGTERM);
    }
    if (path.empty()) {
      Log("page %d empty answer=%d", i, answer);
      Log("done -2");
      return -2;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    struct stat folder {};
    stat(FolderOf(path).c_str(), &folder);
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
      Log("page %d unloadable %s", i, path.c_str());
      Log("done -4");
      return -4;
    }
    image.format = PNG_FORMAT_GRAY;
    std::string pixels(PNG_IMAGE_SIZE(image), '\0');
    const bool read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    png_image_free(&image);
    unlink(path.c_str());
    if (!read) {
      Log("page %d unloadable %s", i, path.c_str());
      Log("done -4");
      return -4;
    }
    Log("page %d %ux%u folderMode=%o", i, image.width, image.height, folder.st_mode & 0777);
    if (p->progress) {
      const int value = (i - p->firstPage + 1) * 1000 / count;
      const bool go = p->progress(value, p->callbackContext);
      Log("progress %d answer=%d", value, go);
      if (!go) {
        Log("done -5");
        return -5;
      }
    }
  }
  if (std::getenv("FAKE_OCR_FAIL")) {
    p->timedOut = 1;
    Log("done -3");
    return -3;
  }
  FILE* f = std::fopen(Utf8(p->outputPath).c_str(), "wb");
  if (!f) {
    Log("done -6");
    return -6;
  }
  std::fprintf(f, "fake ocr output format %d pages %d", p->format, count);
  std::fclose(f);
  p->suspicionRatio10 = 3;
  p->recognisedChars = 42;
  p->words = 7;
  if (console) std::printf("Process: FINISHED\n");
  std::fflush(stdout);
  Log("done 0");
  return 0;
}
