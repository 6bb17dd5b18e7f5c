// The pages that page ranges select (BuildPageList is in engine/conversion.h).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/conversion.h"

namespace engine {

// One byte per page, 1 where a range selects it; empty when pageCount < 1.
std::vector<std::uint8_t> BuildPageMask(int pageCount, int rangeCount, const PageRange* ranges);

}  // namespace engine
