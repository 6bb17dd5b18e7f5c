// The text form of one registry root: what is read from and written to its
// file. Internal to platform_registry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::internal {

struct RegistryValueRecord {
  std::u16string name;
  uint32_t type = 0;
  std::string data;
};

struct RegistryKeyRecord {
  std::u16string path;
  std::vector<RegistryValueRecord> values;
  // Readable but refused to every change: stands in for a key whose access
  // rights let this user read it only. Marked "@read-only" in the file.
  bool readOnly = false;
};

class RegistryHive {
 public:
  // Reads the text form; lines that cannot be understood are skipped.
  void Parse(std::string_view text);
  std::string Serialize() const;

  RegistryKeyRecord* FindKey(std::u16string_view path);
  // Finds the key or adds it, with every missing parent before it.
  RegistryKeyRecord& AddKey(std::u16string_view path);
  // The last path parts of the direct sub-keys of `path`, in stored order.
  std::vector<std::u16string> SubKeyNames(std::u16string_view path) const;
  // Removes the key and its values; false when it is missing.
  bool RemoveKey(std::u16string_view path);

 private:
  std::vector<RegistryKeyRecord> keys_;
};

// Names compare like the registry's: ASCII letters without regard to case.
bool RegistryNamesEqual(std::u16string_view a, std::u16string_view b);
// Drops leading and trailing backslashes and empty parts ("a\\b\" -> "a\b").
std::u16string NormalizeKeyPath(std::u16string_view path);

}  // namespace platform::internal
