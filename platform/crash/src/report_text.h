// Text building for the crash report, safe inside a signal handler: fixed
// buffers only, no locale, no allocation, no stdio.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
namespace crash {

// One piece of the report, built in UTF-8 (paths come from the system as
// UTF-8); at most kMaxBytes, longer text is cut.
class Piece {
 public:
  static constexpr size_t kMaxBytes = 4096;

  Piece& Text(const char* text);
  Piece& Text(const char* text, size_t length);
  Piece& Char(char c);
  // Lower-case hexadecimal, at least `min_digits` digits.
  Piece& Hex(uint64_t value, int min_digits);
  // Decimal; `min_digits` pads with zeros, `width` with blanks (left-aligned
  // when negative).
  Piece& Dec(int64_t value, int min_digits = 1);
  Piece& DecLeft(int64_t value, int width);

  const char* data() const { return bytes_; }
  size_t size() const { return size_; }
  void Clear() { size_ = 0; }

 private:
  char bytes_[kMaxBytes];
  size_t size_ = 0;
};

// The pending UTF-16 text of the report and the file it goes to. A piece is
// at most kMaxPieceUnits units; before a piece is added, more than
// kFlushThreshold pending units are written out.
class ReportWriter {
 public:
  static constexpr size_t kBufferUnits = 81920;
  static constexpr size_t kFlushThreshold = 80896;
  static constexpr size_t kMaxPieceUnits = 1024;

  void Open(int fd) {
    fd_ = fd;
    pending_ = 0;
  }
  void Append(const Piece& piece);
  void Append(const char* text);
  void AppendUnit(char16_t unit);
  // Writes the pending text, two bytes per unit, low byte first.
  void Flush();

 private:
  int fd_ = -1;
  size_t pending_ = 0;
  char16_t units_[kBufferUnits];
};

// Writes all of `size` bytes to `fd`, retrying after interruptions.
bool WriteAll(int fd, const void* data, size_t size);

// Number parsing of /proc text: the decimal or hexadecimal number at `*text`,
// moving `*text` behind it.
uint64_t ParseDec(const char** text);
uint64_t ParseHex(const char** text);

// "month/day/year hh:mm:ss" of a time in seconds since 1970 (already shifted
// to local time), the seconds rounded down to an even number.
void AppendFileTime(Piece& piece, int64_t local_seconds);

}  // namespace crash
}  // namespace platform
