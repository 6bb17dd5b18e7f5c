// One registry key opened for reading or for writing, with one symmetric
// exchange call per value: the same code loads settings (reading) and saves
// them (writing). Reading leaves a member unchanged when its value is
// missing or unusable; with a key that did not open every exchange does
// nothing and returns false.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace app {

class CRegistryHelper {
 public:
  CRegistryHelper() = default;
  // Writing opens or creates the key; reading opens an existing one.
  CRegistryHelper(std::u16string_view sub_key, platform::RegistryRoot root, bool write);
  virtual ~CRegistryHelper() = default;

  bool IsOpen() const { return key_.IsOpen(); }
  bool IsWriting() const { return write_; }
  // Makes `child` the key `name` below this one, in the same direction.
  void OpenSubKey(CRegistryHelper& child, std::u16string_view name) const;

  // A number: written as REG_DWORD; read from a REG_DWORD, or from a REG_SZ
  // that holds an unsigned decimal number.
  bool ExchangeDword(std::u16string_view name, int* value);
  bool ExchangeInt(std::u16string_view name, int* value);
  // Written as 0 or 1; read like a number, nonzero being true.
  bool ExchangeBool(std::u16string_view name, bool* value);
  // REG_SZ only; the text up to its first terminator.
  bool ExchangeString(std::u16string_view name, std::u16string* value);
  // REG_BINARY of exactly `size` bytes.
  bool ExchangeBinary(std::u16string_view name, void* bytes, size_t size);

 private:
  platform::RegistryKey key_;
  bool write_ = false;
};

}  // namespace app
