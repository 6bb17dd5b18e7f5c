/*
 * Reads and updates INI files by loading the whole file on each call and splitting it into lines.
 * FindKey serves both directions: a read extracts the value from the line it finds, and a write
 * replaces that line or uses the section position it reports to insert a new one. Names and values
 * are UTF-16 at the interface and UTF-8 in the file.
 */
#include "print/profile.h"

#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/text_codec.h"

namespace print {
namespace {

// The result is a view into the argument and is valid only as long as that text.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Folds only A to Z; other bytes, including those of UTF-8 sequences, must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// A final newline adds no empty line, but blank lines inside the text are kept: "a\n\nb" gives
// three lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the bracket is ignored, so "[ Queue ] x" names the section "Queue".
  return Trim(line.substr(1, close - 1));
}

// The key of a "key=value" line, and its value.
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
  // Splits at the first equals sign, so "a=b=c" has the key "a" and the value "b=c".
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  key = Trim(line.substr(0, equals));
  value = Trim(line.substr(equals + 1));
  return true;
}

// Index of the line of [section] key in `lines`, or of the section header
// (`sectionLine`) when only the section exists.
std::optional<size_t> FindKey(const std::vector<std::string>& lines, std::string_view section, std::string_view key,
                              std::optional<size_t>& sectionLine, size_t& sectionEnd) {
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto name = SectionOf(lines[i])) {
      // Only the first section of a given name is searched; a later one with the same name is not
      // reached.
      if (inSection) return std::nullopt;  // sectionEnd already marks the last line of it
      inSection = SameName(*name, section);
      if (inSection) sectionLine = sectionEnd = i;
      continue;
    }
    if (!inSection) continue;
    // Blank lines don't move the end, so a new key lands above the gap before the next section.
    // With "[A]", "x=1", "", "[B]", the end is 1 and the key goes in at 2.
    if (!Trim(lines[i]).empty()) sectionEnd = i;
    std::string_view k, v;
    if (KeyOf(lines[i], k, v) && SameName(k, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> ReadValue(std::u16string_view section, std::u16string_view key, const std::string& path) {
  std::string text;
  if (!platform::ReadFile(path, text)) return std::nullopt;
  const std::vector<std::string> lines = SplitLines(text);
  std::optional<size_t> sectionLine;
  size_t sectionEnd = 0;
  const std::optional<size_t> at =
      FindKey(lines, platform::Utf16ToUtf8(section), platform::Utf16ToUtf8(key), sectionLine, sectionEnd);
  if (!at) return std::nullopt;
  std::string_view k, value;
  KeyOf(lines[*at], k, value);
  // The length check keeps a lone quotation mark from counting as a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  // Copied because the view points into lines, which is destroyed on return.
  return std::string(value);
}

}  // namespace

std::u16string GetPrivateProfileString(std::u16string_view section, std::u16string_view key,
                                       std::u16string_view defaultValue, const std::string& path) {
  const std::optional<std::string> value = ReadValue(section, key, path);
  // A key that is present but empty gives an empty string, not the default.
  return value ? platform::Utf8ToUtf16(*value) : std::u16string(defaultValue);
}

int GetPrivateProfileInt(std::u16string_view section, std::u16string_view key, int defaultValue,
                         const std::string& path) {
  const std::optional<std::string> value = ReadValue(section, key, path);
  if (!value) return defaultValue;
  size_t i = 0;
  bool negative = false;
  if (i < value->size() && ((*value)[i] == '-' || (*value)[i] == '+')) negative = (*value)[i++] == '-';
  long long number = 0;
  for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i) {
    number = number * 10 + ((*value)[i] - '0');
    if (number > 0x7FFFFFFFLL) number = 0x7FFFFFFFLL;  // saturate instead of overflowing
  }
  // The limit is applied before the sign, so results lie between -2147483647 and 2147483647.
  return static_cast<int>(negative ? -number : number);
}

bool WritePrivateProfileString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                               const std::string& path) {
  std::string text;
  // A file that doesn't exist yet is fine: the text stays empty and the section and key are
  // created below.
  if (platform::PathExists(path) && !platform::ReadFile(path, text))
    return false;  // never overwrite what we could not read
  std::vector<std::string> lines = SplitLines(text);
  const std::string sectionName = platform::Utf16ToUtf8(section);
  const std::string keyName = platform::Utf16ToUtf8(key);
  const std::string line = keyName + "=" + platform::Utf16ToUtf8(value);
  std::optional<size_t> sectionLine;
  size_t sectionEnd = 0;
  if (const std::optional<size_t> at = FindKey(lines, sectionName, keyName, sectionLine, sectionEnd)) {
    // The whole line is replaced, so the key takes the caller's spelling and any spacing around
    // the equals sign is lost.
    lines[*at] = line;
  } else if (sectionLine) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd + 1), line);
  } else {
    lines.push_back("[" + sectionName + "]");
    lines.push_back(line);
  }
  std::string out;
  // Every line is written with a bare newline, so files with CR LF endings are converted.
  for (const std::string& l : lines) out += l + "\n";
  return platform::WriteFileAtomic(path, out);
}

}  // namespace print
