// Whether a file changed between two moments: its identity, size and
// modification time.
#pragma once

#include <cstdint>
#include <string>

namespace app::internal {

struct FileStamp {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;

  static FileStamp Of(const std::string& path);
  bool operator==(const FileStamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           modified_ns == other.modified_ns;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

}  // namespace app::internal
