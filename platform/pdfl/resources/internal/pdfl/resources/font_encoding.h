// The encoding array of a simple font: 256 glyph names, built from the base
// encoding (named, or the font program's built-in one) and /Differences.
#pragma once

#include <string>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfl/resources/base_encodings.h"

namespace pdfl::resources {

// Base encoding, in this order: the /Encoding name or the /BaseEncoding of
// an /Encoding dictionary; else the built-in encoding of the embedded Type 1
// or CFF program; else Symbol or ZapfDingbats for those standard fonts;
// else StandardEncoding for fonts that are not symbolic TrueType or Type 3
// fonts (those start with no names). /Differences then replace names.
// Type0 fonts give an array of empty names.
EncodingArray FontEncodingArray(QPDFObjectHandle font);

// The built-in encoding of a Type 1 or CFF font program (the bytes of a
// FontFile or FontFile3 stream), read with FreeType. False when FreeType
// cannot read it or the program has no Adobe encoding.
bool ProgramBuiltInEncoding(const std::string& program, EncodingArray* out);

// The glyph names of codes 0..255 in a TrueType program: through its
// (3,0) cmap at U+F000, U+F100 or U+F200 plus the code (or the code
// itself), else its (1,0) cmap, named by the 'post' table. False when
// FreeType cannot read it or it has neither cmap or no glyph names.
bool TrueTypeBuiltInEncoding(const std::string& program, EncodingArray* out);

// Applies a /Differences array: a number sets the next code, each name
// after it takes that code and the next. Out-of-range codes are skipped.
void ApplyDifferences(QPDFObjectHandle differences, EncodingArray* names);

}  // namespace pdfl::resources
