// Small helpers shared by the application-core tests.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "app/diagnostic_log.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "../../support/scoped_env.h"

namespace app::testing {

using test_support::ScopedEnv;

inline std::string ReadBytes(const std::string& path) {
  std::string bytes;
  platform::ReadFile(path, bytes);
  return bytes;
}

// The raw bytes of UTF-16LE text, for byte-for-byte comparisons.
inline std::string Utf16LeBytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// A UTF-16LE file's text after its byte-order mark; "<no BOM>" without one.
inline std::u16string ReadUtf16Le(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0) return u"<no BOM>";
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return text;
}

inline std::string Narrow(const std::u16string& text) { return platform::Utf16ToUtf8(text); }

// Captures the converter's log lines for the test's lifetime.
struct LogLines {
  LogLines() {
    platform::DiagnosticLog::SetCallback([this](const std::u16string& line) { lines.push_back(line); });
  }
  ~LogLines() { platform::DiagnosticLog::ClearCallback(); }
  std::vector<std::u16string> lines;
};

}  // namespace app::testing
