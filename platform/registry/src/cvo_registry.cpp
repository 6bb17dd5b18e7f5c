/*
 * Wraps one registry key, opened for both reading and writing, behind calls that supply defaults
 * and report failure by their results. The constructors and the assignment go through OpenFull;
 * value calls are passed to the held key, which refuses them while it is closed. Sub-key and value
 * enumeration move the same cursor, so one walk should end before the other starts. Deleting a
 * tree works through separate key objects and leaves the held key open.
 */
#include "platform/cvo_registry.h"

#include <cstring>
#include <vector>

namespace platform {
namespace {

using Access = RegistryKey::Access;

// A null name addresses the key's unnamed value.
std::u16string_view NameOf(const char16_t* name) { return name ? std::u16string_view(name) : std::u16string_view(); }

// Opens `path` below `root` (or below `parent` when given) with full access.
bool OpenFull(RegistryKey& key, RegistryRoot root, std::u16string_view path, bool create, uint32_t& disposition) {
  disposition = CVORegistry::kNone;
  RegistryKey probe;
  // Opening for reading succeeds on read-only keys as well, so this tells whether the key exists,
  // not whether it may be changed.
  const bool existed = probe.Open(root, path, Access::kRead);
  if (!existed && !create) return false;
  // A key opened for writing cannot be queried, so a temporary object creates it and the caller's
  // object then opens it for both directions.
  if (!existed && !RegistryKey().Open(root, path, Access::kWrite)) return false;
  // An existing read-only key gets as far as this line and fails here, with the disposition still
  // kNone.
  if (!key.Open(root, path, Access::kReadWrite)) return false;
  if (create) disposition = existed ? CVORegistry::kOpenedExistingKey : CVORegistry::kCreatedNewKey;
  return true;
}

}  // namespace

CVORegistry::CVORegistry(RegistryRoot root, const char16_t* path, bool create) {
  if (path != nullptr) OpenFull(key_, root, path, create, disposition_);
}

CVORegistry::CVORegistry(const CVORegistry& other) {
  // Passing true means that a key deleted since the other object opened it is created again.
  if (other.key_.IsOpen()) OpenFull(key_, other.key_.root(), other.key_.path(), true, disposition_);
}

CVORegistry& CVORegistry::operator=(const CVORegistry& other) {
  if (this != &other) {
    // The old key is let go first, so a failed open leaves this object with no key instead of the
    // previous one.
    key_ = RegistryKey();
    disposition_ = kNone;
    cursor_ = 0;
    if (other.key_.IsOpen()) OpenFull(key_, other.key_.root(), other.key_.path(), true, disposition_);
  }
  return *this;
}

bool CVORegistry::Close() {
  if (!key_.IsOpen()) return false;
  key_.Close();
  return true;
}

uint32_t CVORegistry::ReadDWORD(const char16_t* name, uint32_t defaultValue) {
  uint32_t type = 0;
  std::string data;
  // The stored type is not looked at: anything of up to 4 bytes is a number.
  if (key_.QueryValue(NameOf(name), type, data) && data.size() <= 4) {
    uint32_t value = 0;
    // The low byte comes first: stored bytes 2C 01 give 0x2C + 0x01 * 256 = 300, and an empty
    // value gives 0.
    for (size_t i = 0; i < data.size(); ++i)
      value |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return value;
  }
  // A value longer than 4 bytes also ends up here and is replaced by the default. The result of
  // the write is ignored, so the caller gets the default even from a closed key.
  if (defaultValue != kNoStoreDefault) key_.SetDword(NameOf(name), defaultValue);
  return defaultValue;
}

bool CVORegistry::WriteDWORD(const char16_t* name, uint32_t value) {
  return name != nullptr && key_.SetDword(name, value);
}

std::u16string CVORegistry::ReadString(const char16_t* name, const char16_t* defaultText) {
  if (name == nullptr) return std::u16string();
  uint32_t type = 0;
  std::string data;
  if (key_.QueryValue(name, type, data)) {
    std::u16string text;
    // Reading ends at the first zero unit or the end of the data, so a missing terminator does no
    // harm and an odd last byte is ignored.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
      const char16_t c =
          static_cast<char16_t>(static_cast<unsigned char>(data[i]) | (static_cast<unsigned char>(data[i + 1]) << 8));
      if (c == 0) break;
      text.push_back(c);
    }
    return text;
  }
  if (defaultText == nullptr) return std::u16string();
  WriteString(name, defaultText);
  return defaultText;
}

bool CVORegistry::WriteString(const char16_t* name, const char16_t* text) {
  return name != nullptr && text != nullptr && key_.SetString(name, text);
}

bool CVORegistry::ReadBinary(const char16_t* name, void* buffer, uint32_t* size) {
  uint32_t type = 0;
  std::string data;
  if (buffer != nullptr && size == nullptr) return false;
  if (!key_.QueryValue(NameOf(name), type, data)) return false;
  // The caller's capacity must be read before the next line overwrites it with the stored size.
  const uint32_t room = size ? *size : 0;
  if (size) *size = static_cast<uint32_t>(data.size());
  if (buffer == nullptr) return true;
  if (data.size() > room) return false;  // the registry's "more data": nothing copied
  std::memcpy(buffer, data.data(), data.size());
  return true;
}

bool CVORegistry::WriteBinary(const char16_t* name, const void* data, uint32_t size) {
  if (data == nullptr) return false;
  return key_.SetValue(NameOf(name), kRegBinary, std::string_view(static_cast<const char*>(data), size));
}

bool CVORegistry::HasValue(const char16_t* name) {
  uint32_t type = 0;
  std::string data;
  return name != nullptr && key_.QueryValue(name, type, data);
}

bool CVORegistry::DeleteValue(const char16_t* name) { return key_.DeleteValue(NameOf(name)); }

bool CVORegistry::SubKeyStep(std::u16string& name) {
  if (key_.EnumSubKey(cursor_, name)) return true;
  // A failed step empties the name here, unlike in ValueNameStep.
  name.clear();
  return false;
}

bool CVORegistry::ValueNameStep(std::u16string& name) {
  std::u16string found;
  if (!key_.EnumValueName(cursor_, found)) return false;  // the name is left as it was
  name = found;
  return true;
}

bool CVORegistry::GetFirstSubKey(std::u16string& name) {
  cursor_ = 0;
  return SubKeyStep(name);
}

bool CVORegistry::GetNextSubKey(std::u16string& name) {
  // The cursor moves before the read, so without a preceding GetFirstSubKey the walk would begin
  // at index 1.
  ++cursor_;
  return SubKeyStep(name);
}

bool CVORegistry::GetSubKey(std::u16string& name, uint32_t index) {
  // A following GetNextSubKey continues at index + 1.
  cursor_ = index;
  return SubKeyStep(name);
}

bool CVORegistry::GetFirstValueName(std::u16string& name) {
  cursor_ = 0;
  return ValueNameStep(name);
}

bool CVORegistry::GetNextValueName(std::u16string& name) {
  ++cursor_;
  return ValueNameStep(name);
}

bool CVORegistry::HasSubKey(const char16_t* path) {
  if (!key_.IsOpen() || path == nullptr) return false;
  RegistryKey sub;
  // Full access is asked for, so a read-only sub-key is reported as absent.
  return sub.OpenSubKey(key_, path, Access::kReadWrite);
}

bool CVORegistry::DeleteKeyTree(const char16_t* path) { return DeleteKeyTree(key_, path); }

bool CVORegistry::DeleteKeyTree(const RegistryKey& parent, const char16_t* path) {
  if (path == nullptr || !parent.IsOpen()) return false;
  RegistryKey opened;
  if (!opened.OpenSubKey(parent, path, Access::kReadWrite)) return false;
  std::u16string child;
  // Each deletion moves the remaining sub-keys down, so the next is at 0 again.
  while (opened.EnumSubKey(0, child)) {
    // Stopping is necessary: the child that could not be deleted would still be at index 0 and the
    // loop would not end.
    if (!DeleteKeyTree(opened, child.c_str())) return false;
  }
  RegistryKey writable;
  // The parent passed in may be open for reading only, so it is opened again by its path with the
  // right to change it.
  if (!writable.Open(parent.root(), parent.path(), Access::kReadWrite)) return false;
  return writable.DeleteSubKey(path);
}

}  // namespace platform
