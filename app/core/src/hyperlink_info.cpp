/*
 * Serialises hyperlink records into fixed-size byte blocks with fields at fixed offsets, and joins
 * them into one file image behind a count. Bytes are written one at a time, so the result does not
 * depend on the machine's byte order.
 */
#include "app/hyperlink_info.h"

#include <algorithm>

namespace app {
namespace {

// Low byte first: 0x01020304 is stored as 04 03 02 01.
void PutInt(std::uint8_t* at, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// UTF-16 text, at most kTextUnits - 1 units and a terminator.
void PutText(std::uint8_t* at, const std::u16string& text) {
  const size_t units = std::min(text.size(), HyperlinkInfo::kTextUnits - 1);
  for (size_t i = 0; i < units && text[i] != 0; ++i) {
    at[2 * i] = static_cast<std::uint8_t>(text[i]);
    at[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
  }
}

}  // namespace

std::array<std::uint8_t, HyperlinkInfo::kSize> HyperlinkInfo::Encode() const {
  // Zero-filling matters: PutText writes no terminator, so the end of a short text and its padding
  // come from these zeros.
  std::array<std::uint8_t, kSize> bytes{};
  PutText(bytes.data(), displayText);
  // The address takes one byte per character; a code unit above 0xFF becomes '?'.
  for (size_t i = 0; i < address.size() && i < kAddressBytes && address[i] != 0; ++i)
    bytes[2000 + i] = address[i] <= 0xFF ? static_cast<std::uint8_t>(address[i]) : '?';
  PutText(bytes.data() + 4084, name);
  PutInt(bytes.data() + 6084, textColor);
  PutInt(bytes.data() + 6088, markerColor);
  PutInt(bytes.data() + 6092, bookmarkLink);
  PutInt(bytes.data() + 6096, bookmarkHolder);
  PutInt(bytes.data() + 6100, bookmarkTextColor);
  PutInt(bytes.data() + 6104, bookmarkMarkerColor);
  return bytes;
}

std::vector<std::uint8_t> EncodeHyperlinkRecordFile(const std::vector<HyperlinkInfo>& records) {
  // An empty list still yields the four count bytes.
  std::vector<std::uint8_t> bytes(4);
  PutInt(bytes.data(), static_cast<std::int32_t>(records.size()));
  for (const HyperlinkInfo& record : records) {
    const auto encoded = record.Encode();
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return bytes;
}

}  // namespace app
