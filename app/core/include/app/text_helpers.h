// Conversions at the converter's edges and the checks it makes on input
// files before a conversion starts.
#pragma once

#include <string>
#include <string_view>

namespace app {

// Called with a short description when a conversion is handed no text (a
// null pointer); start-up installs one that reports the first such event.
using NullStringHandler = void (*)(const std::u16string& text);
void SetNullStringHandler(NullStringHandler handler);

// A null input calls the null-text handler and gives the empty text.
std::string Utf16ToUtf8(const char16_t* text);
std::u16string Utf8ToUtf16(const char* text);
std::u16string Cp1252ToUtf16(const char* text);
// The same for texts that cannot be null.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// The system's text for an errno value; empty when it has none.
std::u16string SystemErrorText(int error);

// Whether `path` is a regular file that can be opened for reading. A missing
// file is reported with its path and the system's text; a file that exists but cannot be
// opened (no permission, or a folder) is reported with Retry and Cancel, and
// Retry tries again.
bool CheckFileReadable(std::u16string_view path);

// Whether the existing file `path` can be opened for appending; a missing
// file is reported with its path and the system's text, one that cannot be opened with
// an OK box. Nothing is created or changed.
bool CheckFileWritable(std::u16string_view path);

// The path names an existing file (not a folder) whose extension is ".pdf"
// in any case.
bool IsExistingPdfFile(std::u16string_view path);

// A folder path for tools that want '/' throughout: every '\\' becomes '/',
// and the text ends with '/'.
std::u16string ToForwardSlashes(std::u16string_view path);

}  // namespace app
