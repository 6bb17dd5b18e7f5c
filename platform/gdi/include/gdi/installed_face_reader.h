// Reads the faces of one installed font file with FreeType into
// WINDOWS_FONT records, one per scalable face.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gdi/windows_font.h"

namespace gdi {

// Called on each record after FreeType filled it, before it is kept: the
// document applies the style words of the PostScript name here.
using FaceAdjuster = std::function<void(WINDOWS_FONT*)>;

// Appends one record per scalable face of the file; faces FreeType cannot
// open are skipped. Returns the number of records appended.
int ReadInstalledFontFile(const std::string& path, const FaceAdjuster& adjust,
                          std::vector<WINDOWS_FONT>* out);

}  // namespace gdi
