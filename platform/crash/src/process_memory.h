// Reading the crashed process's own memory and mappings from inside a signal
// handler, without faulting on addresses that are not readable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
namespace crash {

// Opens the pipe that memory probes go through; done at installation.
bool OpenMemoryProbe();
// Copies `size` bytes at `address` into `out`; false, with nothing read, when
// any of them cannot be read. The kernel does the reading (a write into a
// pipe), so an unmapped address gives an error instead of a fault.
bool ReadMemory(uint64_t address, void* out, size_t size);

// One line of /proc/self/maps.
struct Mapping {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t offset = 0;
  bool readable = false;
  const char* path = "";  // empty for anonymous memory; valid until the next line
};

// Reads /proc/self/maps line by line through fixed buffers.
class MapsReader {
 public:
  MapsReader();
  ~MapsReader();
  MapsReader(const MapsReader&) = delete;
  MapsReader& operator=(const MapsReader&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool Next(Mapping& mapping);

 private:
  bool NextLine();

  int fd_ = -1;
  char chunk_[4096];
  size_t chunk_used_ = 0;
  size_t chunk_size_ = 0;
  char line_[4352];
};

// The value of "key" (e.g. "MemTotal:") in a /proc file of "key value" lines;
// false when the file or the key is missing.
bool ReadProcValue(const char* file, const char* key, uint64_t& value);

}  // namespace crash
}  // namespace platform
