// Flate compression of PDF content streams: two stream buffers that let
// standard streams read from and append to byte vectors, and a routine that
// deflates everything readable from one stream into another as one complete
// zlib stream (default level, 1024-byte chunks).
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <streambuf>
#include <vector>

namespace ocr {

class OCompressor {
 public:
  // Exposes its own copy of a byte vector as the get area; never refills.
  class basic_iseqbuf : public std::streambuf {
   public:
    explicit basic_iseqbuf(const std::vector<uint8_t>& bytes);

   private:
    std::vector<char> bytes_;
  };

  // No put area: every character reaches overflow, which appends it.
  class basic_oseqbuf : public std::streambuf {
   public:
    basic_oseqbuf() = default;
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t>& bytes() { return bytes_; }

   protected:
    int_type overflow(int_type ch) override;

   private:
    std::vector<uint8_t> bytes_;
  };

  // 0, or -1 when the input is already bad or zlib cannot start (nothing
  // is written then).
  static int Compress(std::ostream& out, std::istream& in);
  // The same over byte vectors; `out` is replaced.
  static int CompressBytes(const std::vector<uint8_t>& in, std::vector<uint8_t>& out);
};

}  // namespace ocr
