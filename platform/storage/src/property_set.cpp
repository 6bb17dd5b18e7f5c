/*
 * Builds the bytes of a property set stream from typed values. Each setter encodes its value
 * completely, with type word and padding to 4 bytes, and passes it to Set, which keeps one value
 * per identifier. Build then only lays out headers, an offset table and the stored values, so it
 * can be called repeatedly and between changes. Numbers are written low byte first.
 */
#include "platform/property_set.h"

#include <algorithm>
#include <cstring>

#include "platform/text_codec.h"

namespace platform {

// {F29F85E0-4FF9-1068-AB91-08002B27B3D9} and {D5CDD502-2E9C-101B-9397-08002B2CF9AE} in file order.
const std::uint8_t kFmtidSummaryInformation[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                                   0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const std::uint8_t kFmtidDocSummaryInformation[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                      0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
const char16_t kSummaryInformationName[] = u"\x0005" u"SummaryInformation";
// The literal is split because D is a hexadecimal digit and would otherwise be read as part of the
// escape.
const char16_t kDocSummaryInformationName[] = u"\x0005" u"DocumentSummaryInformation";

namespace {

enum : std::uint16_t { kVtI2 = 2, kVtI4 = 3, kVtLpstr = 30, kVtFileTime = 64 };
constexpr std::uint32_t kPidCodePage = 1;

void Append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The type word and two zero bytes, so that the value itself starts on a 4-byte boundary.
std::vector<std::uint8_t> TypedValue(std::uint16_t type) {
  std::vector<std::uint8_t> v;
  Append16(v, type);
  Append16(v, 0);
  return v;
}

}  // namespace

// The code page goes in first, and since Set replaces in place, it stays the first property of the
// section. Its 2-byte value is followed by two zero bytes to keep the length a multiple of 4.
PropertySetBuilder::PropertySetBuilder(const std::uint8_t fmtid[16]) {
  std::memcpy(fmtid_, fmtid, sizeof fmtid_);
  std::vector<std::uint8_t> codePage = TypedValue(kVtI2);
  Append16(codePage, 1252);
  Append16(codePage, 0);
  Set(kPidCodePage, std::move(codePage));
}

void PropertySetBuilder::Set(std::uint32_t id, std::vector<std::uint8_t> value) {
  for (Property& p : properties_) {
    if (p.id == id) {
      p.value = std::move(value);
      return;
    }
  }
  properties_.push_back({id, std::move(value)});
}

void PropertySetBuilder::SetText(std::uint32_t id, const std::u16string& text) {
  std::string s = Utf16ToCp1252(text);
  // Windows-1252 has one byte per character, so the cut cannot split one. With the terminating
  // zero the value takes at most 1024 bytes.
  if (s.size() > 1023) s.resize(1023);
  SetString(id, s);
}

// Text ends at its first zero byte, if it has one. "Test" is stored with count 5, which makes 4 +
// 4 + 5 = 13 bytes, padded to 16; the count leaves the padding out.
void PropertySetBuilder::SetString(std::uint32_t id, const std::string& cp1252) {
  std::vector<std::uint8_t> v = TypedValue(kVtLpstr);
  // The count includes the terminating zero.
  const std::string text = cp1252.substr(0, cp1252.find('\0'));
  Append32(v, static_cast<std::uint32_t>(text.size() + 1));
  v.insert(v.end(), text.begin(), text.end());
  v.push_back(0);
  while (v.size() % 4) v.push_back(0);
  Set(id, std::move(v));
}

void PropertySetBuilder::SetInt(std::uint32_t id, std::int32_t value) {
  std::vector<std::uint8_t> v = TypedValue(kVtI4);
  Append32(v, static_cast<std::uint32_t>(value));
  Set(id, std::move(v));
}

void PropertySetBuilder::SetFileTime(std::uint32_t id, std::uint64_t fileTime) {
  std::vector<std::uint8_t> v = TypedValue(kVtFileTime);
  Append32(v, static_cast<std::uint32_t>(fileTime));
  Append32(v, static_cast<std::uint32_t>(fileTime >> 32));
  Set(id, std::move(v));
}

std::vector<std::uint8_t> PropertySetBuilder::Build() const {
  std::vector<std::uint8_t> out;
  // PropertySetStream header: byte order, version 0, system identifier
  // (Windows NT), no class identifier, one section at offset 48.
  Append16(out, 0xFFFE);
  Append16(out, 0);
  Append32(out, 0x00020006);
  out.resize(out.size() + 16, 0);
  Append32(out, 1);
  out.insert(out.end(), fmtid_, fmtid_ + 16);
  // The header above takes 28 bytes, the format identifier 16 and this offset 4, which makes 48.
  Append32(out, 48);
  // The section: size, count, (identifier, offset) pairs, values.
  const std::size_t section = out.size();
  // Holds the place of the section size, which is known only after the values are appended.
  Append32(out, 0);
  Append32(out, static_cast<std::uint32_t>(properties_.size()));
  const std::size_t table = out.size();
  // The table is reserved in full before any value, because the values follow it directly.
  out.resize(out.size() + 8 * properties_.size(), 0);
  for (std::size_t i = 0; i < properties_.size(); ++i) {
    Put32(out, table + 8 * i, properties_[i].id);
    // Offsets count from the start of the section, not of the stream, and are taken before the
    // value is appended. With a single property the value lies at 8 + 8 = 16. Values stay
    // 4-aligned because each stored length is a multiple of 4.
    Put32(out, table + 8 * i + 4, static_cast<std::uint32_t>(out.size() - section));
    out.insert(out.end(), properties_[i].value.begin(), properties_[i].value.end());
  }
  Put32(out, section, static_cast<std::uint32_t>(out.size() - section));
  return out;
}

std::uint64_t UnixMicrosecondsToFileTime(std::int64_t microseconds) {
  constexpr std::int64_t kEpochDifference = 11644473600LL * 1000000LL;
  // 11644473600 seconds lie between the starts of 1601 and 1970.
  const std::int64_t since1601 = microseconds + kEpochDifference;
  // Times at or before 1601 become 0, as a negative number would turn into a huge unsigned one.
  // The start of 1970 gives 116444736000000000.
  return since1601 <= 0 ? 0 : static_cast<std::uint64_t>(since1601) * 10u;
}

}  // namespace platform
