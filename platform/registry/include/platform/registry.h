// The registry as the program uses it: keys named by backslash paths under a
// root, each holding named values of a type (a 32-bit number, a string, or
// bytes). Key and value names compare without regard to ASCII case.
//
// Each root lives in one text file, "<config>/orvant-registry/<root>.reg"
// ($XDG_CONFIG_HOME, else ~/.config), read at every query and rewritten
// atomically (temporary file and rename) at every change, so a crash never
// leaves it half-written. Strings are stored as the registry stores them:
// UTF-16LE bytes with their terminator, so the reading rules that depend on
// the stored bytes keep working.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class RegistryRoot { kCurrentUser, kLocalMachine };

// The stored value types, with the registry's numbers.
enum RegistryType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegBinary = 3,
  kRegDword = 4,
};

// The file that holds a root; empty when no configuration folder is known.
std::string RegistryFilePath(RegistryRoot root);

class RegistryKey {
 public:
  // kReadWrite opens an existing key for both directions (and, like a
  // full-access open, fails on a key this user may only read).
  enum class Access { kRead, kWrite, kReadWrite };

  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = default;
  RegistryKey& operator=(const RegistryKey&) = default;

  // Reading opens an existing key; writing opens it or creates it with its
  // missing parents. False (and the key closed) when that fails. Keys marked
  // read-only in the file open for reading only.
  bool Open(RegistryRoot root, std::u16string_view path, Access access);
  // The key `name` below `parent`, in the given direction.
  bool OpenSubKey(const RegistryKey& parent, std::u16string_view name, Access access);
  bool IsOpen() const { return open_; }
  bool IsWriting() const { return access_ != Access::kRead; }
  void Close() { open_ = false; }

  // The value's type and raw bytes; false when the key is closed, not open
  // for reading, or has no such value.
  bool QueryValue(std::u16string_view name, uint32_t& type, std::string& data) const;
  // Stores the value (replacing one of the same name); false when the key is
  // closed, not open for writing, or the file cannot be written.
  bool SetValue(std::u16string_view name, uint32_t type, std::string_view data);

  bool SetDword(std::u16string_view name, uint32_t value);
  // REG_SZ: the text in UTF-16LE with its terminator.
  bool SetString(std::u16string_view name, std::u16string_view text);

  // Removes one value; false when the key cannot be changed or has no such value.
  bool DeleteValue(std::u16string_view name);
  // The name of the direct sub-key or the value at `index`, in stored order;
  // false past the end or when the key is not readable.
  bool EnumSubKey(uint32_t index, std::u16string& name) const;
  bool EnumValueName(uint32_t index, std::u16string& name) const;
  // Removes the direct sub-key `name` with its values. Like the registry it
  // refuses a key that still has sub-keys, and a key or parent that is read-only.
  bool DeleteSubKey(std::u16string_view name);

  const std::u16string& path() const { return path_; }
  RegistryRoot root() const { return root_; }

 private:
  RegistryRoot root_ = RegistryRoot::kCurrentUser;
  std::u16string path_;
  Access access_ = Access::kRead;
  bool open_ = false;
};

}  // namespace platform
