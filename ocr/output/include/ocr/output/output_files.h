// The file routines of the plug-in's own outputs and the narrowing of
// recognised UTF-16 text to the 8-bit text those outputs carry. Files are
// written under a temporary name beside the target and renamed into place,
// so a failure never leaves a partial file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ocr {

// 0 when the bytes are in the file (an existing file is replaced), -1 when
// it could not be written.
int WriteBytesToFile(const std::u16string& path, const std::string& data);
int WriteBytesToFile(const std::u16string& path, const std::vector<uint8_t>& data);
// The UTF-16 text written in the system's narrow encoding (UTF-8).
int WriteWideTextToFile(const std::u16string& path, const std::u16string& text);

// Windows-1252, the encoding of the outputs' 8-bit text and of the PDF
// fonts' WinAnsiEncoding: U+2018 becomes 0x91; a character without a byte
// there becomes '?'.
std::string NarrowText(const std::u16string& text);

}  // namespace ocr
