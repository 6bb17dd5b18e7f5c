#pragma once
// The position of a codec library's read callback in the encoded bytes.

#include <cstddef>
#include <cstdint>

namespace imagekit::internal {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

}  // namespace imagekit::internal
