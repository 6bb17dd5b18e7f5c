// Small operations the page model shares: matrix decomposition, whole-stream
// reading, text conversions and the grey test of a DIB.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "pagemodel/fixed.h"
#include "pdfl/cos.h"
#include "pdfl/fixed.h"
#include "platform/win_types.h"
#include "polyclip/polygon.h"

namespace engine {

// The PDF layer's matrix as the page model keeps it, and back.
pagemodel::ASFixedMatrix ToPageMatrix(const ASFixedMatrix& m);
ASFixedMatrix FromPageMatrix(const pagemodel::ASFixedMatrix& m);

// A 16.16 page length in twips at the page's scale, the fraction dropped.
int ToTwips(ASFixed value, double scale);

// Angle of the first axis (16.16 degrees in [0, 360)), both axis lengths
// (16.16), and whether the second axis turns clockwise from the first. True
// when the axes are perpendicular within 0.03 radians; the outputs are
// written either way.
bool DecomposeMatrix(const ASFixedMatrix& m, ASFixed* angle, int* lengthA, int* lengthB, int* mirrored);

// Reads the stream to its end in chunks and closes it; copies into buffer
// when one is given. Returns the total bytes.
std::size_t ReadStream(ASStm stream, void* buffer);
// The decoded bytes of a stream object (0 when it is not a stream).
std::size_t ReadCosStream(CosObj stream, void* buffer);
// The same, as a string; empty for a non-stream or a stream that fails.
std::string ReadCosStreamBytes(CosObj stream);

// Conversions between the wide text and the system's narrow text (UTF-8
// here). The Into forms fill a caller's buffer with a terminated text and
// return its length, or -1 (the buffer untouched) when it does not fit.
int WideToNarrowInto(std::u16string_view text, char* buffer, std::size_t size);
int NarrowToWideInto(std::string_view text, char16_t* buffer, std::size_t size);
std::string WideToNarrow(std::u16string_view text);
std::u16string NarrowToWide(std::string_view text);

// A PDF date ("D:YYYYMMDDHHmmSSOHH'mm'") as seconds since 1970; false for
// text that is no date or a moment whose local year is before 1970.
bool ParsePdfDate(const char* text, std::time_t* out);

// True when every 24-bit pixel of the DIB (40-byte header, padded rows) has
// three equal bytes; blackAndWhite stays true only when each is 0 or 255.
bool IsGreyDib(const std::uint8_t* dib, std::size_t size, bool* blackAndWhite);

// Whether text begins with prefix.
bool StartsWith(std::string_view text, std::string_view prefix);

// a, then a blank when space is set, then b.
std::u16string ConcatWide(std::u16string_view a, std::u16string_view b, bool space);

double Distance(double x1, double y1, double x2, double y2);
// The direction of (x, y) in radians, in [0, 2 pi); 0 for the null vector.
double AngleOfVector(double x, double y);
// a + b brought into [0, 2 pi); a non-finite sum is given back unchanged.
double NormalizeAngle(double a, double b);
// Every vertex (16.16 values held as doubles) mapped by m.
void TransformPolygonPoints(polyclip::Polygon* polygon, const ASFixedMatrix& m);

}  // namespace engine
