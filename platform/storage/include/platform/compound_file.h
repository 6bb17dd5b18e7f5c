// A compound file (version 3, 512-byte sectors) holding streams at its root,
// built from whole in-memory streams and written in one go. Small streams go
// to the mini stream; the directory is a balanced tree of black entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class CompoundFileWriter {
 public:
  // The class identifier of the root storage (16 bytes in file order).
  void SetRootClassId(const std::uint8_t classId[16]);
  // Adds or replaces a stream; false for a name that is empty, longer than 31
  // units or holds '/', '\\', ':' or '!'.
  bool AddStream(const std::u16string& name, std::vector<std::uint8_t> bytes);
  // The bytes of the whole file; false when the streams do not fit the
  // format's 32-bit sector numbers and sizes.
  bool Build(std::string* out) const;
  // Build, then written atomically to path.
  bool WriteTo(const std::string& path) const;

 private:
  struct Stream {
    std::u16string name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Stream> streams_;
  std::uint8_t rootClassId_[16] = {};
};

}  // namespace platform
