// A property set stream (one section), as the SummaryInformation and
// DocumentSummaryInformation streams of a compound file hold it. Strings are
// written as ANSI (Windows-1252) text, which the section announces with its
// code page property.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Format identifiers and stream names of the two summary property sets.
extern const std::uint8_t kFmtidSummaryInformation[16];
extern const std::uint8_t kFmtidDocSummaryInformation[16];
extern const char16_t kSummaryInformationName[];     // "\x05SummaryInformation"
extern const char16_t kDocSummaryInformationName[];  // "\x05DocumentSummaryInformation"

// Identifiers used by the writers.
enum : std::uint32_t {
  kPidsiTitle = 2,
  kPidsiSubject = 3,
  kPidsiAuthor = 4,
  kPidsiKeywords = 5,
  kPidsiComments = 6,
  kPidsiTemplate = 7,
  kPidsiLastAuthor = 8,
  kPidsiRevNumber = 9,
  kPidsiEditTime = 10,
  kPidsiCreateDtm = 12,
  kPidsiLastSaveDtm = 13,
  kPidsiPageCount = 14,
  kPidsiWordCount = 15,
  kPidsiCharCount = 16,
  kPidsiAppName = 18,
  kPidsiDocSecurity = 19,
  kPiddsiLineCount = 5,
  kPiddsiParCount = 6,
  kPiddsiCompany = 15,
};

class PropertySetBuilder {
 public:
  // A property set of that format; it starts with the code page (1252).
  explicit PropertySetBuilder(const std::uint8_t fmtid[16]);
  // Each replaces an earlier property of the same identifier.
  void SetString(std::uint32_t id, const std::string& cp1252);  // VT_LPSTR
  // The text in Windows-1252, cut to the 1023 bytes readers of the summary
  // information take.
  void SetText(std::uint32_t id, const std::u16string& text);
  void SetInt(std::uint32_t id, std::int32_t value);            // VT_I4
  void SetFileTime(std::uint32_t id, std::uint64_t fileTime);   // VT_FILETIME
  // The stream's bytes.
  std::vector<std::uint8_t> Build() const;

 private:
  struct Property {
    std::uint32_t id;
    std::vector<std::uint8_t> value;  // type word, padding and value, 4-aligned
  };
  void Set(std::uint32_t id, std::vector<std::uint8_t> value);
  std::uint8_t fmtid_[16];
  std::vector<Property> properties_;
};

// 100-nanosecond intervals since 1601 for microseconds since 1970.
std::uint64_t UnixMicrosecondsToFileTime(std::int64_t microseconds);

}  // namespace platform
