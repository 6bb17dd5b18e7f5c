// Basic scalar types of the PDF library API. The names follow the API that
// the document code is written against.
#pragma once

#include <cstdint>

using ASBool = bool;
using ASInt16 = std::int16_t;
using ASUns16 = std::uint16_t;
using ASInt32 = std::int32_t;
using ASUns32 = std::uint32_t;
using ASUns8 = std::uint8_t;
using ASUTF16Val = char16_t;
using ASSize_t = std::size_t;

// A 16.16 fixed-point number.
using ASFixed = std::int32_t;

// An interned name; 0 is the null atom.
using ASAtom = std::uint32_t;
constexpr ASAtom ASAtomNull = 0;
