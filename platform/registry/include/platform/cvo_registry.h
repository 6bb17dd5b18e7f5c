// One open registry key with the operations the Office automation needs:
// typed reads that fill in missing values with their defaults, writes,
// enumeration with one shared cursor, and deletion of whole key trees.
//
// Every open asks for full access, so a key this user may only read cannot
// be opened at all: the object then holds no key, and every operation fails
// quietly. No operation throws; failures show in the results only.
//
// Names are nullable pointers where the registry allows a null name (it then
// means the key's unnamed value); operations that need a valid name refuse
// a null one without touching the registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace platform {

class CVORegistry {
 public:
  // A ReadDWORD default that is returned without being stored.
  static constexpr uint32_t kNoStoreDefault = 0xDEF0;

  enum Disposition : uint32_t { kNone = 0, kCreatedNewKey = 1, kOpenedExistingKey = 2 };

  // Opens root\path, or creates it with its missing parents when `create`.
  CVORegistry(RegistryRoot root, const char16_t* path, bool create);
  // A second, independent hold of the same key (or none, like the other).
  CVORegistry(const CVORegistry& other);
  CVORegistry& operator=(const CVORegistry& other);
  virtual ~CVORegistry() = default;

  bool IsOpen() const { return key_.IsOpen(); }
  // False when no key was held.
  bool Close();

  uint32_t ReadDWORD(const char16_t* name, uint32_t defaultValue);
  bool WriteDWORD(const char16_t* name, uint32_t value);
  std::u16string ReadString(const char16_t* name, const char16_t* defaultText);
  bool WriteString(const char16_t* name, const char16_t* text);
  // With a null buffer only the stored size is reported. A buffer too small
  // for the value gives false with the needed size in *size; nothing is
  // written past *size bytes.
  bool ReadBinary(const char16_t* name, void* buffer, uint32_t* size);
  bool WriteBinary(const char16_t* name, const void* data, uint32_t size);
  bool HasValue(const char16_t* name);
  bool DeleteValue(const char16_t* name);

  bool GetFirstSubKey(std::u16string& name);
  bool GetNextSubKey(std::u16string& name);
  bool GetSubKey(std::u16string& name, uint32_t index);
  bool GetFirstValueName(std::u16string& name);
  bool GetNextValueName(std::u16string& name);
  bool HasSubKey(const char16_t* path);

  bool DeleteKeyTree(const char16_t* path);
  // Deletes parent\path with everything below it, depth first; true when the
  // key itself was deleted. A failure part-way leaves what was deleted deleted.
  static bool DeleteKeyTree(const RegistryKey& parent, const char16_t* path);

  uint32_t disposition() const { return disposition_; }

 private:
  bool SubKeyStep(std::u16string& name);
  bool ValueNameStep(std::u16string& name);

  RegistryKey key_;
  uint32_t disposition_ = kNone;
  uint32_t cursor_ = 0;
};

}  // namespace platform
