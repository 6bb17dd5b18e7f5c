// Reads the streams at the root of a compound file (versions 3 and 4),
// regular or in the mini stream; for checking files the writers made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class CompoundFileReader {
 public:
  // False when the bytes are not a compound file this reader understands.
  bool Open(std::string bytes);
  // The stream's bytes; false when the root has no stream of that name or
  // its sector chains are broken.
  bool ReadStream(const std::u16string& name, std::vector<std::uint8_t>* out) const;

 private:
  bool Chain(std::uint32_t first, const std::vector<std::uint32_t>& table, std::vector<std::uint32_t>* sectors) const;
  bool ReadChain(std::uint32_t first, std::uint64_t size, std::vector<std::uint8_t>* out) const;
  const std::uint8_t* Sector(std::uint32_t index) const;

  std::string bytes_;
  std::size_t sectorSize_ = 512;
  std::uint32_t miniCutoff_ = 4096;
  std::vector<std::uint32_t> fat_, miniFat_;
  std::vector<std::uint8_t> directory_, miniStream_;
};

}  // namespace platform
