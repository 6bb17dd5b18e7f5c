#include "writers/palmdoc_compress.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 10;
constexpr std::size_t kMaxDistance = 2047;
// Back references start only where at least this many bytes lie before and
// from the position on; the record's first 11 and last 10 bytes never start one.
constexpr std::size_t kEdge = 11;

constexpr int kHashBits = 12;

bool IsRunByte(std::uint8_t b) { return (b >= 0x01 && b <= 0x08) || b >= 0x80; }

// Finds back references by walking, nearest first, the earlier positions
// whose first three bytes hash alike. It picks exactly what a plain backward
// scan over every earlier start would: the longest length, and among starts
// of that length the nearest, never overlapping the current position and at
// most kMaxDistance back. Only the window can hold an acceptable start, since
// a nearest copy farther back than the window rules out every nearer one.
class MatchFinder {
 public:
  MatchFinder(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size), head_(std::size_t{1} << kHashBits, -1), prev_(size, -1) {}

  // Length (0 when none) and distance of the reference to take at `pos`.
  std::size_t Find(std::size_t pos, std::size_t& distance) {
    IndexUpTo(pos);
    std::size_t bestLength = 0;
    for (long j = head_[Hash(pos)]; j >= 0; j = prev_[static_cast<std::size_t>(j)]) {
      const std::size_t start = static_cast<std::size_t>(j);
      const std::size_t gap = pos - start;
      if (gap > kMaxDistance) break;
      // A candidate may not run into the current position: length <= gap.
      const std::size_t limit = std::min(kMaxMatch, gap);
      std::size_t length = 0;
      while (length < limit && data_[start + length] == data_[pos + length]) ++length;
      if (length >= kMinMatch && length > bestLength) {
        bestLength = length;
        distance = gap;
        if (length == kMaxMatch) break;
      }
    }
    return bestLength;
  }

 private:
  std::size_t Hash(std::size_t pos) const {
    const std::uint32_t key = (std::uint32_t{data_[pos]} << 16) |
                              (std::uint32_t{data_[pos + 1]} << 8) | data_[pos + 2];
    return (key * 2654435761u) >> (32 - kHashBits);
  }

  void IndexUpTo(std::size_t pos) {
    for (; indexed_ < pos && indexed_ + kMinMatch <= size_; ++indexed_) {
      const std::size_t h = Hash(indexed_);
      prev_[indexed_] = head_[h];
      head_[h] = static_cast<long>(indexed_);
    }
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::vector<long> head_;
  std::vector<long> prev_;
  std::size_t indexed_ = 0;
};

void Compress(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
  // Lone bytes of 0x01-0x08 or 0x80-0xFF between others cost two bytes each.
  out.reserve(size + size / 2 + 2);
  MatchFinder finder(data, size);
  std::size_t i = 0;
  while (i < size) {
    if (i >= kEdge && size - i >= kEdge) {
      std::size_t distance = 0;
      const std::size_t length = finder.Find(i, distance);
      if (length != 0) {
        const std::size_t code = distance * 8 + (length - kMinMatch);
        out.push_back(static_cast<std::uint8_t>(0x80 + (code >> 8)));
        out.push_back(static_cast<std::uint8_t>(code & 0xFF));
        i += length;
        continue;
      }
    }
    const std::uint8_t c = data[i];
    if (c == 0x20 && i + 1 < size && data[i + 1] >= 0x40 && data[i + 1] <= 0x7F) {
      out.push_back(static_cast<std::uint8_t>(data[i + 1] ^ 0x80));
      i += 2;
    } else if (IsRunByte(c)) {
      std::size_t run = 1;
      while (run < 8 && i + run < size && IsRunByte(data[i + run])) ++run;
      out.push_back(static_cast<std::uint8_t>(run));
      out.insert(out.end(), data + i, data + i + run);
      i += run;
    } else {
      out.push_back(c);
      ++i;
    }
  }
}

}  // namespace

bool PalmDocCompress(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
  out.clear();
  try {
    Compress(data, size, out);
    return true;
  } catch (const std::bad_alloc&) {
    out.clear();
    out.shrink_to_fit();
    return false;
  }
}
