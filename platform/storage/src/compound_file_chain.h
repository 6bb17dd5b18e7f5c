// The mark that ends a sector chain, shared by the compound file's writer and
// reader.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

}  // namespace platform
