/*
 * Holds a cell's text as two parallel arrays, one UTF-16 unit and one font number per position.
 * Append fills both, and the other methods turn them into a lookup key, the shared-string form, or
 * separate text and font-run blocks. A font run starts at position 0 and wherever the font differs
 * from its predecessor, so runs are computed on demand and not stored.
 */
#include <cstring>

#include "excel_bytes.h"
#include "writers/excel_number.h"
#include "writers/excel_rich_text.h"

using namespace excel_bytes;

bool ExcelWorksheetRichTextString::Append(const char16_t* text, std::uint16_t font) {
  if (!text) return false;
  std::size_t n = 0;
  while (text[n]) ++n;
  // The limit is tested before anything changes: a text that would pass it is refused whole, and
  // chars_ and fonts_ keep equal lengths.
  if (chars_.size() + n > static_cast<std::size_t>(kMaxCharacters)) return false;
  chars_.append(text, n);
  fonts_.insert(fonts_.end(), n, font);
  return true;
}

std::u16string ExcelWorksheetRichTextString::Key() const {
  // Characters and fonts alternate, so equal text in different fonts gets different keys: "ab" in
  // fonts 1 and 2 gives a, 1, b, 2.
  std::u16string key;
  key.reserve(chars_.size() * 2);
  for (std::size_t i = 0; i < chars_.size(); ++i) {
    key.push_back(chars_[i]);
    key.push_back(static_cast<char16_t>(fonts_[i]));
  }
  return key;
}

bool ExcelWorksheetRichTextString::IsWide() const {
  for (char16_t c : chars_)
    if (c > 255) return true;
  return false;
}

int ExcelWorksheetRichTextString::RunCount() const {
  // Fonts 0, 0, 2, 2, 0 count as 3 runs, because a font that returns starts a new one.
  int runs = 0;
  for (std::size_t i = 0; i < fonts_.size(); ++i)
    if (i == 0 || fonts_[i] != fonts_[i - 1]) ++runs;
  return runs;
}

int ExcelWorksheetRichTextString::Serialize(std::uint8_t* out) const {
  const int count = GetCount();
  const bool wide = IsWide();
  const int runs = RunCount();
  // "Hi" in one font takes 3 + 2 + 2 + 4 = 11 bytes. A null out only asks for this length, so
  // callers can size the buffer first.
  const int length = 3 + (count > 0 ? 2 : 0) + count * (wide ? 2 : 1) + 4 * runs;
  if (!out) return length;
  std::vector<std::uint8_t> v;
  v.reserve(static_cast<std::size_t>(length));
  Add16(v, static_cast<unsigned>(count));
  Add8(v, (wide ? 0x01 : 0) | (count > 0 ? 0x08 : 0));
  if (count > 0) Add16(v, static_cast<unsigned>(runs));
  for (char16_t c : chars_) wide ? Add16(v, c) : Add8(v, c);
  for (std::size_t i = 0; i < fonts_.size(); ++i)
    if (i == 0 || fonts_[i] != fonts_[i - 1]) {
      Add16(v, static_cast<unsigned>(i));
      Add16(v, fonts_[i]);
    }
  std::memcpy(out, v.data(), v.size());
  return length;
}

std::vector<std::uint8_t> ExcelWorksheetRichTextString::GetTextBytes() const {
  std::vector<std::uint8_t> v;
  const bool wide = IsWide();
  Add8(v, wide ? 1 : 0);
  for (char16_t c : chars_) wide ? Add16(v, c) : Add8(v, c);
  return v;
}

std::vector<std::uint8_t> ExcelWorksheetRichTextString::GetTextRuns() const {
  std::vector<std::uint8_t> v;
  if (chars_.empty()) return v;
  for (std::size_t i = 0; i < fonts_.size(); ++i)
    if (i == 0 || fonts_[i] != fonts_[i - 1]) {
      Add16(v, static_cast<unsigned>(i));
      Add16(v, fonts_[i]);
      Add32(v, 0);
    }
  // A closing entry at the text length, with font 0, follows the runs; "Hi" in one font gives two
  // 8-byte entries.
  Add16(v, static_cast<unsigned>(chars_.size()));
  Add16(v, 0);
  Add32(v, 0);
  return v;
}

bool ExcelWorksheetRichTextString::RecognizeNumber(std::uint16_t* font, std::u16string* format, std::int32_t* rk,
                                                   double* value) const {
  if (rk) *rk = 0;
  // The font is reported even when the text turns out not to be a number; value and format are set
  // only on success.
  if (font) *font = GetFirstFont();
  if (chars_.empty() || chars_.size() > 255) return false;
  NumberTextInfo info;
  double v = 0;
  if (!ParseNumberText(chars_.c_str(), &v, &info)) return false;
  if (value) *value = v;
  if (format) BuildNumberFormat(&info, format);
  return true;
}
