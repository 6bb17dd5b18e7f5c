/*
 * Moves settings between variables and a registry key, with the same Exchange calls serving both
 * directions. The mode given at construction decides: in write mode they store the variable,
 * otherwise they fill it. Child keys opened through OpenSubKey take over the parent's mode. Each
 * Exchange call returns false when the key is not open, and a failed read leaves the caller's
 * variable as it was, so defaults can be set beforehand.
 */
#include "app/registry_helper.h"

#include <cstdint>
#include <cstring>

namespace app {
namespace {

using Access = platform::RegistryKey::Access;

// Joins bytes in pairs, low byte first, up to the first zero unit: 41 00 42 00 00 00 gives "AB".
// An odd last byte is ignored.
std::u16string Utf16LeText(const std::string& data) {
  std::u16string text;
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                             (static_cast<unsigned char>(data[i + 1]) << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// "%u" as the C library reads it: blanks, an optional '+', decimal digits.
bool ParseUnsigned(const std::u16string& text, uint32_t& value) {
  // Text after the digits is ignored: " +42x" gives 42. "-1", text without digits and 4294967296
  // fail, leaving value unset.
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  if (i < text.size() && text[i] == u'+') ++i;
  uint64_t number = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
    number = number * 10 + (text[i] - u'0');
    if (number > UINT32_MAX) return false;
  }
  if (digits == 0) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace

CRegistryHelper::CRegistryHelper(std::u16string_view sub_key, platform::RegistryRoot root, bool write)
    : write_(write) {
  key_.Open(root, sub_key, write ? Access::kWrite : Access::kRead);
}

void CRegistryHelper::OpenSubKey(CRegistryHelper& child, std::u16string_view name) const {
  child.write_ = write_;
  child.key_.OpenSubKey(key_, name, write_ ? Access::kWrite : Access::kRead);
}

// Also reads numbers stored as text. Values above 2147483647 come back negative: 4294967295
// becomes -1, which is written as the same 32 bits.
bool CRegistryHelper::ExchangeDword(std::u16string_view name, int* value) {
  if (!IsOpen()) return false;
  if (write_) return key_.SetDword(name, static_cast<uint32_t>(*value));
  uint32_t type = 0;
  std::string data;
  if (!key_.QueryValue(name, type, data)) return false;
  uint32_t number = 0;
  if (type == platform::kRegDword && data.size() == 4) {
    std::memcpy(&number, data.data(), 4);  // little-endian, as stored
  } else if (type == platform::kRegSz) {
    if (!ParseUnsigned(Utf16LeText(data), number)) return false;
  } else {
    return false;
  }
  *value = static_cast<int>(number);
  return true;
}

bool CRegistryHelper::ExchangeInt(std::u16string_view name, int* value) {
  int copy = *value;
  const bool ok = ExchangeDword(name, &copy);
  *value = copy;
  return ok;
}

bool CRegistryHelper::ExchangeBool(std::u16string_view name, bool* value) {
  int number = *value ? 1 : 0;
  const bool ok = ExchangeDword(name, &number);
  // Any nonzero number reads as true.
  if (ok && !write_) *value = number != 0;
  return ok;
}

bool CRegistryHelper::ExchangeString(std::u16string_view name, std::u16string* value) {
  if (!IsOpen()) return false;
  if (write_) return key_.SetString(name, *value);
  uint32_t type = 0;
  std::string data;
  if (!key_.QueryValue(name, type, data) || type != platform::kRegSz) return false;
  *value = Utf16LeText(data);
  return true;
}

bool CRegistryHelper::ExchangeBinary(std::u16string_view name, void* bytes, size_t size) {
  if (!IsOpen()) return false;
  if (write_) {
    return key_.SetValue(name, platform::kRegBinary, std::string_view(static_cast<const char*>(bytes), size));
  }
  uint32_t type = 0;
  std::string data;
  // The stored size must match exactly, so bytes is never partly filled.
  if (!key_.QueryValue(name, type, data) || type != platform::kRegBinary || data.size() != size) return false;
  std::memcpy(bytes, data.data(), size);
  return true;
}

}  // namespace app
