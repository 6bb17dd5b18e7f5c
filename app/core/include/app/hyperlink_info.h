// One marked hyperlink text as the PDF printer driver reads it: a record of
// exactly 6108 bytes, little-endian, fields back to back. The texts are
// kept whole here and cut to their fields only when the record is encoded,
// so no field can run into the next.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct HyperlinkInfo {
  static constexpr size_t kSize = 6108;
  static constexpr size_t kTextUnits = 1000;     // 999 characters and the terminator
  static constexpr size_t kAddressBytes = 2084;  // full field: no terminator

  std::u16string displayText;
  std::u16string address;
  std::u16string name;
  std::int32_t textColor = 0xFF0000;
  std::int32_t markerColor = 0xFF0000;
  std::int32_t bookmarkLink = 0;
  std::int32_t bookmarkHolder = 1;
  std::int32_t bookmarkTextColor = 0;
  std::int32_t bookmarkMarkerColor = 0;

  // The record's bytes; unused bytes are zero. Address characters above
  // U+00FF, which the 8-bit field cannot hold, become '?'.
  std::array<std::uint8_t, kSize> Encode() const;
};

// The record file: the count, then the records (4 + 6108 x N bytes).
std::vector<std::uint8_t> EncodeHyperlinkRecordFile(const std::vector<HyperlinkInfo>& records);

}  // namespace app
