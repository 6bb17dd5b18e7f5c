// Records under the Windows names for the metric-compatible free faces.
#pragma once

#include <vector>

#include "gdi/windows_font.h"

namespace gdi::internal {

// Appends, for every face of a free family that stands in for a Windows
// family, a copy under the Windows family, PostScript and full names.
// Returns the Windows family names that gained a face.
std::vector<std::string> AddWindowsAliases(std::vector<WINDOWS_FONT>* faces);

}  // namespace gdi::internal
