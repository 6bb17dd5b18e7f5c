// Text collected for a workbook: UTF-16 characters, each with the index of
// the FONT record it is written in. Cell text becomes a shared string, text
// in a text box a text object; number recognition reads cell text too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ExcelWorksheetRichTextString {
 public:
  static constexpr int kMaxCharacters = 65535;

  virtual ~ExcelWorksheetRichTextString() = default;
  // Every character of text in that font. Null text, or a total that would
  // pass kMaxCharacters, is refused whole and leaves the string unchanged.
  bool Append(const char16_t* text, std::uint16_t font);
  int GetCount() const { return static_cast<int>(chars_.size()); }
  bool Equals(const ExcelWorksheetRichTextString& other) const {
    return chars_ == other.chars_ && fonts_ == other.fonts_;
  }
  std::uint16_t GetFirstFont() const { return fonts_.empty() ? 0 : fonts_[0]; }
  const std::u16string& Text() const { return chars_; }
  const std::vector<std::uint16_t>& Fonts() const { return fonts_; }
  // Characters and fonts interleaved: equal keys for equal strings.
  std::u16string Key() const;

  // The shared-string form (rich, without phonetic data); the length only
  // when out is null.
  int Serialize(std::uint8_t* out) const;
  // The text-object forms: the characters behind their width flag, and the
  // runs with their closing run (empty for an empty string).
  std::vector<std::uint8_t> GetTextBytes() const;
  std::vector<std::uint8_t> GetTextRuns() const;
  bool IsWide() const;
  int RunCount() const;

  // A numeric reading of the text (1 to 255 characters): value, the number
  // format its look asks for, and the first character's font.
  bool RecognizeNumber(std::uint16_t* font, std::u16string* format, std::int32_t* rk, double* value) const;

 private:
  std::u16string chars_;
  std::vector<std::uint16_t> fonts_;
};
