/*
 * Carries out key operations directly on the root's file: take the lock, load the file into a
 * hive, find the key by its path and, for a change, write the whole hive back. A RegistryKey holds
 * no data, just a root, a normalized path, an access mode and an open flag, so each query sees the
 * file as it is at that moment. A key can therefore vanish while open: queries then fail, whereas
 * SetValue creates it again. The lock is not recursive, so code holding it must not call a method
 * that takes it.
 */
#include "platform/registry.h"

#include <mutex>

#include "platform/files.h"
#include "platform/special_folders.h"
#include "registry_file.h"

namespace platform {
namespace {

// One lock for every file of every root: a change is read, modified and
// written back whole, and two threads must not interleave those steps.
std::mutex& FileLock() {
  static std::mutex lock;
  return lock;
}

// Reads the root's file; a missing file is an empty root. False when the
// file exists but cannot be read (then it must not be overwritten).
bool LoadHive(RegistryRoot root, internal::RegistryHive& hive) {
  const std::string path = RegistryFilePath(root);
  if (path.empty()) return false;
  // Success with an untouched hive lets the first write to a root start from nothing.
  if (!PathExists(path)) return true;
  std::string text;
  if (!ReadFile(path, text)) return false;
  hive.Parse(text);
  return true;
}

bool SaveHive(RegistryRoot root, const internal::RegistryHive& hive) {
  const std::string path = RegistryFilePath(root);
  const size_t slash = path.rfind('/');
  // The first save may come before the folder exists.
  if (slash != std::string::npos && !CreateDirectories(path.substr(0, slash))) return false;
  return WriteFileAtomic(path, hive.Serialize());
}

}  // namespace

std::string RegistryFilePath(RegistryRoot root) {
  const std::string config = SpecialFolderPath(SpecialFolder::kConfig);
  if (config.empty()) return std::string();
  const char* name = root == RegistryRoot::kCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
  return config + "/orvant-registry/" + name + ".reg";
}

bool RegistryKey::Open(RegistryRoot root, std::u16string_view path, Access access) {
  // Closing first means that each early return leaves the object closed, even if it held another
  // key before.
  open_ = false;
  root_ = root;
  path_ = internal::NormalizeKeyPath(path);
  access_ = access;
  std::lock_guard<std::mutex> hold(FileLock());
  internal::RegistryHive hive;
  if (!LoadHive(root, hive)) return false;
  if (const internal::RegistryKeyRecord* key = hive.FindKey(path_)) {
    // Write and full access both fail on a key marked read-only.
    open_ = access == Access::kRead || !key->readOnly;
    return open_;
  }
  // Only write access creates keys, and the empty path, which stands for the root itself, cannot
  // be created.
  if (access != Access::kWrite || path_.empty()) return false;
  // A new key needs a parent that may be changed.
  std::u16string ancestor = path_;
  // Walks up to the nearest existing ancestor, which alone decides. For A\B\C with only A stored,
  // A\B is not found and A is checked; AddKey then adds both missing levels.
  for (size_t cut; (cut = ancestor.rfind(u'\\')) != std::u16string::npos;) {
    ancestor.resize(cut);
    if (const internal::RegistryKeyRecord* parent = hive.FindKey(ancestor)) {
      if (parent->readOnly) return false;
      break;
    }
  }
  hive.AddKey(path_);
  // A new key counts as open only once it is in the file.
  open_ = SaveHive(root, hive);
  return open_;
}

bool RegistryKey::OpenSubKey(const RegistryKey& parent, std::u16string_view name, Access access) {
  if (!parent.IsOpen()) {
    open_ = false;
    return false;
  }
  // The name may span several levels: B\C below A opens A\B\C. Only the parent's path matters, not
  // the access it was opened with.
  return Open(parent.root_, parent.path_ + u"\\" + std::u16string(name), access);
}

bool RegistryKey::QueryValue(std::u16string_view name, uint32_t& type, std::string& data) const {
  // Write access alone does not allow reading; kRead or kReadWrite is needed.
  if (!open_ || access_ == Access::kWrite) return false;
  std::lock_guard<std::mutex> hold(FileLock());
  internal::RegistryHive hive;
  if (!LoadHive(root_, hive)) return false;
  const internal::RegistryKeyRecord* key = hive.FindKey(path_);
  if (key == nullptr) return false;
  for (const internal::RegistryValueRecord& value : key->values) {
    if (internal::RegistryNamesEqual(value.name, name)) {
      type = value.type;
      data = value.data;
      return true;
    }
  }
  return false;
}

bool RegistryKey::SetValue(std::u16string_view name, uint32_t type, std::string_view data) {
  if (!open_ || access_ == Access::kRead) return false;
  std::lock_guard<std::mutex> hold(FileLock());
  internal::RegistryHive hive;
  if (!LoadHive(root_, hive)) return false;
  // The reference points into the hive, so no key may be added or removed before the save below.
  internal::RegistryKeyRecord& key = hive.AddKey(path_);  // again, should the file have lost it
  if (key.readOnly) return false;
  bool replaced = false;
  for (internal::RegistryValueRecord& value : key.values) {
    if (internal::RegistryNamesEqual(value.name, name)) {
      value.type = type;
      value.data = std::string(data);
      replaced = true;
    }
  }
  // A new value goes to the end, so the positions seen by EnumValueName stay the same for the
  // older ones.
  if (!replaced) key.values.push_back({std::u16string(name), type, std::string(data)});
  return SaveHive(root_, hive);
}

bool RegistryKey::SetDword(std::u16string_view name, uint32_t value) {
  std::string data;
  // Low byte first: 300 is stored as 2C 01 00 00, the order ReadDWORD and FormatValueLine expect.
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return SetValue(name, kRegDword, data);
}

bool RegistryKey::SetString(std::u16string_view name, std::u16string_view text) {
  std::string data;
  for (char16_t c : text) {
    data.push_back(static_cast<char>(c & 0xFF));
    data.push_back(static_cast<char>(c >> 8));
  }
  // Two zero bytes make one UTF-16 terminator, so an empty text is stored as 2 bytes and "A" as 41
  // 00 00 00.
  data.append(2, '\0');
  return SetValue(name, kRegSz, data);
}

bool RegistryKey::DeleteValue(std::u16string_view name) {
  if (!open_ || access_ == Access::kRead) return false;
  std::lock_guard<std::mutex> hold(FileLock());
  internal::RegistryHive hive;
  if (!LoadHive(root_, hive)) return false;
  internal::RegistryKeyRecord* key = hive.FindKey(path_);
  if (key == nullptr || key->readOnly) return false;
  for (auto it = key->values.begin(); it != key->values.end(); ++it) {
    if (internal::RegistryNamesEqual(it->name, name)) {
      key->values.erase(it);
      // Returning at once matters, as the erase has made the iterator invalid.
      return SaveHive(root_, hive);
    }
  }
  return false;
}

bool RegistryKey::EnumSubKey(uint32_t index, std::u16string& name) const {
  if (!open_ || access_ == Access::kWrite) return false;
  std::lock_guard<std::mutex> hold(FileLock());
  internal::RegistryHive hive;
  if (!LoadHive(root_, hive) || hive.FindKey(path_) == nullptr) return false;
  // The list is built afresh from the file on each call, so an index can mean another sub-key
  // after a change in between.
  const std::vector<std::u16string> names = hive.SubKeyNames(path_);
  if (index >= names.size()) return false;
  name = names[index];
  return true;
}

bool RegistryKey::EnumValueName(uint32_t index, std::u16string& name) const {
  if (!open_ || access_ == Access::kWrite) return false;
  std::lock_guard<std::mutex> hold(FileLock());
  internal::RegistryHive hive;
  if (!LoadHive(root_, hive)) return false;
  const internal::RegistryKeyRecord* key = hive.FindKey(path_);
  if (key == nullptr || index >= key->values.size()) return false;
  // The name is assigned only on success; on failure the caller's text is unchanged, which
  // ValueNameStep relies on for a missing key too.
  name = key->values[index].name;
  return true;
}

bool RegistryKey::DeleteSubKey(std::u16string_view name) {
  if (!open_ || access_ == Access::kRead) return false;
  const std::u16string child = internal::NormalizeKeyPath(path_ + u"\\" + std::u16string(name));
  // A name that is empty or just backslashes normalizes to nothing and would address this key
  // itself.
  if (child == path_ || internal::NormalizeKeyPath(name).empty()) return false;
  std::lock_guard<std::mutex> hold(FileLock());
  internal::RegistryHive hive;
  if (!LoadHive(root_, hive)) return false;
  const internal::RegistryKeyRecord* parent = hive.FindKey(path_);
  const internal::RegistryKeyRecord* key = hive.FindKey(child);
  if (parent == nullptr || parent->readOnly || key == nullptr || key->readOnly) return false;
  // RemoveKey takes out a single record, so going on here would leave the sub-keys without their
  // parent.
  if (!hive.SubKeyNames(child).empty()) return false;
  hive.RemoveKey(child);
  return SaveHive(root_, hive);
}

}  // namespace platform
