// Page images made by the tests themselves, with the image kit's own writer.
#pragma once

#include <string>

namespace ocr_test {

// A grey PNG page of the given size with a dark bar, at `dpi` (whole).
bool WritePagePng(const std::string& path, int width, int height, int dpi = 300);
// A grey page of two one-pixel dark columns, the paper column between them
// grey (160), at `dpi`: two letters' strokes touching in a scan.
bool WriteStrokesPagePng(const std::string& path, int width, int height, int dpi, int firstStroke);
// The same page with its resolution given in dots per metre, as PNG keeps it.
bool WritePagePngPerMetre(const std::string& path, int width, int height, unsigned perMetre);

}  // namespace ocr_test
