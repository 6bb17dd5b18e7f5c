/*
 * Reads memory that may not be mapped, and facts from /proc, without faulting or allocating. The
 * probe has the kernel copy bytes from the address into a pipe: a bad address makes the system
 * call fail instead of raising a signal. OpenMemoryProbe must succeed before ReadMemory can
 * deliver. The /proc readers use fixed buffers and plain system calls.
 */
#include "process_memory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "report_text.h"

namespace platform {
namespace crash {
namespace {

int g_probe[2] = {-1, -1};

// Raw system calls: the sanitizers' wrappers would check the buffer
// themselves, and fault on exactly the addresses the probe is for.
ssize_t RawWrite(int fd, const void* data, size_t size) { return syscall(SYS_write, fd, data, size); }
ssize_t RawRead(int fd, void* data, size_t size) { return syscall(SYS_read, fd, data, size); }

}  // namespace

bool OpenMemoryProbe() {
  if (g_probe[0] >= 0) return true;
  // Non-blocking, so an empty or full pipe returns an error instead of hanging the crash handler.
  return pipe2(g_probe, O_CLOEXEC | O_NONBLOCK) == 0;
}

// On false, the output may already hold the pieces read before the failure. A size of 10000 goes
// in steps of 4096, 4096 and 1808.
bool ReadMemory(uint64_t address, void* out, size_t size) {
  if (g_probe[0] < 0) return false;
  auto* to = static_cast<char*>(out);
  // Pieces well below the pipe's capacity, so that a write never blocks.
  constexpr size_t kStep = 4096;
  while (size > 0) {
    const size_t step = size < kStep ? size : kStep;
    const ssize_t written = RawWrite(g_probe[1], reinterpret_cast<const void*>(address), step);
    if (written <= 0) return false;
    size_t got = 0;
    // Takes out exactly what was written; leftover bytes would be returned as the content of the
    // next address.
    while (got < static_cast<size_t>(written)) {
      const ssize_t n = RawRead(g_probe[0], to + got, static_cast<size_t>(written) - got);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    address += got;
    to += got;
    size -= got;
  }
  return true;
}

MapsReader::MapsReader() { fd_ = open("/proc/self/maps", O_RDONLY | O_CLOEXEC); }

MapsReader::~MapsReader() {
  if (fd_ >= 0) close(fd_);
}

// Unread bytes of the chunk carry over to the next call. A last line without a line end is still
// returned.
bool MapsReader::NextLine() {
  size_t length = 0;
  for (;;) {
    if (chunk_used_ == chunk_size_) {
      const ssize_t n = read(fd_, chunk_, sizeof chunk_);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        line_[length] = '\0';
        return length > 0;
      }
      chunk_used_ = 0;
      chunk_size_ = static_cast<size_t>(n);
    }
    const char c = chunk_[chunk_used_++];
    if (c == '\n') {
      line_[length] = '\0';
      return true;
    }
    if (length + 1 < sizeof line_) line_[length++] = c;  // an overlong line is cut
  }
}

bool MapsReader::Next(Mapping& mapping) {
  if (fd_ < 0 || !NextLine()) return false;
  // "start-end perms offset dev inode   path"
  const char* p = line_;
  mapping.start = ParseHex(&p);
  if (*p == '-') ++p;
  mapping.end = ParseHex(&p);
  while (*p == ' ') ++p;
  mapping.readable = *p == 'r';
  while (*p && *p != ' ') ++p;
  while (*p == ' ') ++p;
  mapping.offset = ParseHex(&p);
  for (int field = 0; field < 2; ++field) {  // device and inode
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
  }
  while (*p == ' ') ++p;
  // Points into the line buffer, so it is valid only until the next call; it is empty for a
  // mapping without a name.
  mapping.path = p;
  return true;
}

// Looks for the key at line starts within the first 8191 bytes. On false the value is untouched,
// so callers set their default first. A unit after the number is ignored.
bool ReadProcValue(const char* file, const char* key, uint64_t& value) {
  const int fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[8192];
  size_t size = 0;
  for (;;) {
    const ssize_t n = read(fd, text + size, sizeof text - 1 - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size += static_cast<size_t>(n);
    if (size == sizeof text - 1) break;
  }
  close(fd);
  text[size] = '\0';
  const size_t key_length = std::strlen(key);
  for (const char* line = text; *line;) {
    if (std::strncmp(line, key, key_length) == 0) {
      const char* p = line + key_length;
      while (*p == ' ' || *p == '\t') ++p;
      value = ParseDec(&p);
      return true;
    }
    const char* next = std::strchr(line, '\n');
    if (!next) break;
    line = next + 1;
  }
  return false;
}

}  // namespace crash
}  // namespace platform
