// File writing shared by the OCR's outputs: an output appears whole under
// its name or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ocr {

// Writes `bytes` under a temporary name beside `path` (the
// file name's own bytes) and renames it into
// place; 0, or -1 (nothing left behind) when any step fails.
int32_t WriteOutputFile(const std::string& path, std::string_view bytes);

}  // namespace ocr
