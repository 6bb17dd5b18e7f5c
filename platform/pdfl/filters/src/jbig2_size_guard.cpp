#include "jbig2_size_guard.h"

namespace pdfl::filters::internal {
namespace {

std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

bool IsRegionSegment(int type) {
  switch (type) {
    case 4: case 6: case 7:      // text regions
    case 20: case 22: case 23:   // halftone regions
    case 36: case 38: case 39:   // generic regions
    case 40: case 42: case 43:   // refinement regions
      return true;
    default:
      return false;
  }
}

// Bits read most significant first; past the end every bit is 1, as
// poppler's Huffman reader delivers them at the end of data.
class BitReader {
 public:
  BitReader(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  std::uint32_t Read(int bits) {
    std::uint32_t v = 0;
    for (int i = 0; i < bits; ++i, ++pos_) {
      const std::size_t byte = pos_ / 8;
      const int bit = byte < n_ ? (d_[byte] >> (7 - pos_ % 8)) & 1 : 1;
      v = v << 1 | static_cast<std::uint32_t>(bit);
    }
    return v;
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

// A custom Huffman table lists lines until their ranges reach the table's
// high value; a real table has a few hundred lines. Data that runs out (or
// lies) can make that billions of lines, each stored, or a shift beyond
// the width of int; both are refused here.
bool TableWithinLimit(const std::uint8_t* d, std::size_t n) {
  if (n < 9) return true;
  const int prefixBits = ((d[0] >> 1) & 7) + 1, rangeBits = ((d[0] >> 4) & 7) + 1;
  const auto low = static_cast<std::int32_t>(Be32(d + 1)), high = static_cast<std::int32_t>(Be32(d + 5));
  constexpr std::int64_t kMaxLines = 1 << 16;
  BitReader bits(d + 9, n - 9);
  std::int64_t value = low, lines = 0;
  while (value < high) {
    bits.Read(prefixBits);
    const std::uint32_t range = bits.Read(rangeBits);
    if (range >= 31 || ++lines > kMaxLines) return false;
    value += std::int64_t{1} << range;
  }
  return true;
}

bool AreaWithin(std::uint64_t a, std::uint64_t b, std::uint64_t limit) { return a == 0 || b <= limit / a; }

// Checks one segment's data by its type.
bool SegmentWithinLimit(int type, const std::uint8_t* d, std::size_t n, std::uint64_t limit) {
  if ((type == 48 || IsRegionSegment(type)) && n >= 8) {
    const std::uint32_t width = Be32(d), height = Be32(d + 4);
    // A page of unknown height (striped) is bounded by its stripes.
    if (type == 48 && height == 0xFFFFFFFFu) return width <= limit;
    return AreaWithin(width, height, limit);
  }
  if (type == 16 && n >= 7) {  // pattern dictionary: GRAYMAX + 1 patterns of HDPW x HDPH
    const std::uint64_t patterns = static_cast<std::uint64_t>(Be32(d + 3)) + 1;
    return AreaWithin(patterns, static_cast<std::uint64_t>(d[1]) * d[2], limit);
  }
  if (type == 53) return TableWithinLimit(d, n);
  if (type == 0 && n >= 2) {  // symbol dictionary: the counts size poppler's tables
    const int flags = d[0] << 8 | d[1];
    const bool huffman = flags & 1, refine = flags & 2;
    const int templ = (flags >> 10) & 3, refineTemplate = (flags >> 12) & 1;
    std::size_t at = 2;
    if (!huffman) at += templ == 0 ? 8 : 2;
    if (refine && refineTemplate == 0) at += 4;
    if (n >= at + 8) return Be32(d + at) <= limit && Be32(d + at + 4) <= limit;
  }
  return true;
}

}  // namespace

bool PrepareJbig2Segments(const std::uint8_t* data, std::size_t size, std::uint64_t maxPixels,
                          std::vector<std::uint8_t>& out) {
  out.assign(data, data + (data ? size : 0));
  std::uint8_t* d = out.data();
  size = out.size();
  std::size_t i = 0;
  while (size - i >= 11) {
    const std::uint32_t number = Be32(d + i);
    const int flags = d[i + 4];
    const int type = flags & 0x3F;
    std::size_t at = i + 5;
    std::uint64_t referred = d[at] >> 5;
    if (referred == 7) {  // long form: a 29-bit count, then one retain bit per segment and itself
      if (size - at < 4) return true;
      referred = Be32(d + at) & 0x1FFFFFFFu;
      at += 4 + (referred + 8) / 8;
    } else {
      at += 1;
    }
    const std::uint64_t numberSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
    const std::uint64_t rest = referred * numberSize + ((flags & 0x40) ? 4 : 1) + 4;
    if (at > size || rest > size - at) return true;
    at += static_cast<std::size_t>(rest);
    std::uint8_t* lengthField = d + at - 4;
    const std::uint32_t length = Be32(lengthField);
    // poppler reads a segment's fields from the bytes that follow its
    // header whatever length it declares, so those bytes are what counts.
    if (!SegmentWithinLimit(type, d + at, size - at, maxPixels)) return false;
    if (length == 0xFFFFFFFFu) return true;
    if (length > size - at) {
      // A length past the end would have poppler skip that many missing
      // bytes one by one; the segment ends where the data does.
      const auto left = static_cast<std::uint32_t>(size - at);
      for (int k = 0; k < 4; ++k) lengthField[k] = static_cast<std::uint8_t>(left >> (24 - 8 * k));
      return true;
    }
    i = at + length;
  }
  return true;
}

}  // namespace pdfl::filters::internal
