#pragma once
// A qpdf pipeline that collects decoded data up to a limit; past it, it
// keeps what fits and raises, which ends the decoding. A small compressed
// stream can decode to gigabytes, and the callers read only so much.

#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace pdfl::internal {

// Bytes is std::string or std::vector<std::uint8_t>.
template <typename Bytes>
class CappedSink : public Pipeline {
 public:
  CappedSink(Bytes& out, std::uint64_t cap) : Pipeline("capped", nullptr), out_(out), cap_(cap) {}
  void write(unsigned char const* data, size_t len) override {
    const std::uint64_t room = cap_ - out_.size();
    out_.insert(out_.end(), data, data + static_cast<std::size_t>(std::min<std::uint64_t>(len, room)));
    if (len > room) {
      full_ = true;
      throw std::length_error("data beyond the size limit");
    }
  }
  void finish() override {}
  bool full() const { return full_; }

 private:
  Bytes& out_;
  const std::uint64_t cap_;
  bool full_ = false;
};

}  // namespace pdfl::internal
