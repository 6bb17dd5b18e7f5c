// UTF-16LE text files as the program writes them: a byte-order mark, then
// the text with every line feed written as CR LF (what a Windows text-mode
// stream does). Outputs go through a temporary name and are moved into place.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

// The UTF-16LE bytes of `text`; with `crlf`, a line feed becomes CR LF.
std::string EncodeUtf16Le(std::u16string_view text, bool crlf = true);

inline constexpr char kUtf16LeBom[] = "\xFF\xFE";

// Writes a UTF-16LE text output: the byte-order mark first, the text as it
// comes, the file in place on Commit (nothing left behind without it).
class Utf16TextWriter {
 public:
  explicit Utf16TextWriter(const std::string& path);
  bool ok() const { return file_.ok(); }
  bool Write(std::u16string_view text) { return file_.Write(EncodeUtf16Le(text)); }
  bool Commit() { return file_.Commit(); }
  int error() const { return file_.error(); }

 private:
  AtomicFileWriter file_;
};

}  // namespace platform
