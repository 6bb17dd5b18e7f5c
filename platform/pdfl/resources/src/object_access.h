// Small, exception-free readers of qpdf objects shared by this library.
#pragma once

#include <cstddef>
#include <string>

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfl/resources/pdf_object.h"

namespace pdfl::resources::internal {

// The value of `key` in a dictionary (or a stream's dictionary); a null
// object for anything else.
QPDFObjectHandle Get(QPDFObjectHandle object, const char* key);

// The name without its slash; "" when the object is not a name.
std::string NameOf(QPDFObjectHandle object);

// A number as double; `fallback` when the object is not a number.
double NumberOr(QPDFObjectHandle object, double fallback);
bool IsNumber(QPDFObjectHandle object);

// The decoded bytes of a stream, at most `max_bytes`; false when the
// object is not a stream or qpdf cannot decode it.
bool DecodedStream(QPDFObjectHandle stream, std::string* out, std::size_t max_bytes = SIZE_MAX);

// Reads an array of exactly `count` numbers into `out`; false otherwise.
bool NumberArray(QPDFObjectHandle array, double* out, int count);

}  // namespace pdfl::resources::internal
