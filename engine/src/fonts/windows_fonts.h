// The installed faces as the document reads them: the process-wide list is
// built once, with the style words of each face's PostScript name applied
// to its weight, width class and slant.
#pragma once

#include "gdi/windows_font.h"

namespace engine {

// Builds the installed-face list when it is empty (the conversion driver
// calls it before the first page).
void EnumerateWindowsFonts();
// Lets the first question about installed faces build the list, for a
// caller that builds it later or on another thread than the ones that ask.
void EnumerateWindowsFontsOnFirstUse();

// The style words of a face's PostScript name ("Arial-BoldItalicMT").
void ApplyPostScriptStyleWords(gdi::WINDOWS_FONT* face);

}  // namespace engine
