#include "app/text_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "app/message_box.h"
#include "platform/files.h"
#include "platform/shell_path.h"
#include "platform/system_info.h"
#include "platform/text_codec.h"

namespace app {
namespace {

std::atomic<NullStringHandler> g_null_handler{nullptr};

void ReportNull(const char16_t* what) {
  if (NullStringHandler handler = g_null_handler.load()) handler(what);
}

// Opens for reading and insists on a regular file: on Linux a folder opens
// like a file but has nothing to convert, and a FIFO would hold the program
// until someone writes into it. 0 on success, else an errno.
int TryOpenForReading(const std::string& path) {
  const int fd = platform::OpenRegularFile(path, UINT64_MAX);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

}  // namespace

void SetNullStringHandler(NullStringHandler handler) { g_null_handler.store(handler); }

std::string Utf16ToUtf8(const char16_t* text) {
  if (!text) {
    ReportNull(u"NULL string detected (utf16to8)");
    return std::string();
  }
  return platform::Utf16ToUtf8(text);
}

std::u16string Utf8ToUtf16(const char* text) {
  if (!text) {
    ReportNull(u"NULL string detected (utf8to16)");
    return std::u16string();
  }
  return platform::Utf8ToUtf16(text);
}

std::u16string Cp1252ToUtf16(const char* text) {
  if (!text) {
    ReportNull(u"NULL string detected (cp1252to16)");
    return std::u16string();
  }
  return platform::Cp1252ToUtf16(text);
}

std::string Utf16ToUtf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }
std::u16string Utf8ToUtf16(std::string_view text) { return platform::Utf8ToUtf16(text); }

std::u16string SystemErrorText(int error) { return platform::Utf8ToUtf16(platform::SystemErrorMessage(error)); }

namespace {

std::u16string CannotOpen(std::u16string_view path, const char16_t* purpose, int error) {
  return u"Could not open file " + std::u16string(path) + purpose + SystemErrorText(error);
}

}  // namespace

bool CheckFileReadable(std::u16string_view path) {
  const std::string native = platform::Utf16ToUtf8(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) {
    // The system's text alone ("No such file or directory") would not say
    // which of several files is missing.
    ShowMessageBox(CannotOpen(path, u" for reading. ", errno), kMbOk);
    return false;
  }
  for (;;) {
    const int error = TryOpenForReading(native);
    if (error == 0) return true;
    if (ShowMessageBox(CannotOpen(path, u" for reading. ", error), kMbRetryCancel | kMbIconExclamation) != kIdRetry) {
      return false;
    }
  }
}

bool CheckFileWritable(std::u16string_view path) {
  const std::string native = platform::Utf16ToUtf8(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) {
    ShowMessageBox(CannotOpen(path, u" for writing. ", errno), kMbOk);
    return false;
  }
  // Opened for appending without creating, so the check leaves no trace.
  const int fd = open(native.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  ShowMessageBox(CannotOpen(path, u" for writing. ", errno), kMbOk);
  return false;
}

bool IsExistingPdfFile(std::u16string_view path) {
  if (!platform::IsRegularFile(platform::Utf16ToUtf8(path))) return false;
  std::u16string extension(path.substr(platform::PathFindExtension(path)));
  for (auto& c : extension) c = (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c;
  return extension == u".pdf";
}

std::u16string ToForwardSlashes(std::u16string_view path) {
  std::u16string result(path);
  for (auto& c : result) {
    if (c == u'\\') c = u'/';
  }
  if (result.empty() || result.back() != u'/') result += u'/';
  return result;
}

}  // namespace app
