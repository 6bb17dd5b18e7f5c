// Tables of font programs that FreeType leaves to its callers: the weight a
// Type 1 weight word stands for, and the 'VDMX' table's extents.
#pragma once

#include <string>

namespace engine {

// The weight (100..1000) of a font-information weight word, trimmed of
// spaces, controls and bytes from 0x80 up and compared case-insensitively;
// 0 when no word matches.
int WeightForName(const char* name);

// Looks a size up in a 'VDMX' table (big-endian bytes): a size of 0 or
// below asks for -size pixels per em, a positive one for that extent.
// Returns the pixels per em of the entry found and fills its yMin and yMax;
// 0 when the table has no such entry or is damaged.
int LookupVdmxTable(const std::string& table, int size, int* yMin, int* yMax);

}  // namespace engine
