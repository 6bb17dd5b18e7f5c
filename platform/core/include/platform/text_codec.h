// Conversions between the system's UTF-16 text and the narrow encodings it
// meets at its edges: UTF-8 (the operating system, exception texts, list
// files) and Windows-1252 (the "ANSI" text of font names, escaped markup and
// ZIP entry names).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid or truncated UTF-8 sequences become U+FFFD, one per bad byte run.
std::u16string Utf8ToUtf16(std::string_view utf8);

// A lone surrogate becomes U+FFFD; valid pairs become one 4-byte sequence.
std::string Utf16ToUtf8(std::u16string_view utf16);

// File names are bytes, not text. A name carried as UTF-16 keeps each byte
// that is not part of valid UTF-8 as the lone surrogate U+DC80 + (byte -
// 0x80), a unit no valid text holds alone, so that Utf16ToPath gives back
// the very bytes PathToUtf16 was given, whatever they are. Where such a
// name is shown or stored as text, Utf16ToUtf8 turns the kept bytes into
// U+FFFD for that purpose only.
std::u16string PathToUtf16(std::string_view bytes);
std::string Utf16ToPath(std::u16string_view path);

// Every byte has a character; the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control character of the same value.
std::u16string Cp1252ToUtf16(std::string_view cp1252);

// Characters without a Windows-1252 byte become `replacement`.
std::string Utf16ToCp1252(std::u16string_view utf16, char replacement = '?');

// The Windows-1252 byte for one UTF-16 unit, or -1 when there is none.
int Cp1252ByteFor(char16_t ch);

}  // namespace platform
