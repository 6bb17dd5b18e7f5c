#pragma once
// INI profile files read and written the way the Windows profile functions
// do: sections in square brackets, "key=value" lines, names compared without
// regard to ASCII case, whitespace around keys and values dropped, and one
// pair of matching quotation marks around a whole value dropped on reading.
// Files are UTF-8; lines of other sections and keys are kept as they are.
// Values are never cut to a buffer: a long value reads back whole.

#include <string>
#include <string_view>

namespace print {

// The value of [section] key, or `defaultValue` when the file, the section
// or the key is missing or the file cannot be read.
std::u16string GetPrivateProfileString(std::u16string_view section, std::u16string_view key,
                                       std::u16string_view defaultValue, const std::string& path);
// The leading decimal number of the value (optional sign, digits up to the
// first non-digit; no digits give 0), or `defaultValue` when the key is missing.
int GetPrivateProfileInt(std::u16string_view section, std::u16string_view key, int defaultValue,
                         const std::string& path);
// Stores [section] key=value, creating the file, section or key as needed;
// the file is replaced atomically. False when it cannot be written.
bool WritePrivateProfileString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                               const std::string& path);

}  // namespace print
