/*
 * Converts PDF-layer data into forms the page model can use: matrices are copied or broken into
 * angle and lengths, streams are drained in chunks, dates and text are converted, and DIB pixels
 * are tested for grey. The functions share no state and need no call order. The Cos stream and
 * date readers catch library errors and turn them into zero, empty text or false, while ReadStream
 * has no handler and lets an error pass to its caller.
 */
#include "common/document_support.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "pdfl/asdate.h"
#include "pdfl/errors.h"
#include "platform/text_codec.h"

namespace engine {

pagemodel::ASFixedMatrix ToPageMatrix(const ASFixedMatrix& m) {
  pagemodel::ASFixedMatrix r;
  r.a = m.a, r.b = m.b, r.c = m.c, r.d = m.d, r.h = m.h, r.v = m.v;
  return r;
}

ASFixedMatrix FromPageMatrix(const pagemodel::ASFixedMatrix& m) { return {m.a, m.b, m.c, m.d, m.h, m.v}; }

int ToTwips(ASFixed value, double scale) {
  // The product is formed in double, so a large length cannot overflow before the cast. At scale
  // 1, 72 points (4718592) give 1440 twips.
  return static_cast<int>(static_cast<double>(value) * 20.0 / 65536.0 * scale);
}

bool DecomposeMatrix(const ASFixedMatrix& m, ASFixed* angle, int* lengthA, int* lengthB, int* mirrored) {
  const double a = m.a, b = m.b, c = m.c, d = m.d;
  const double angle1 = std::atan2(b, a);
  const double angle2 = std::atan2(d, c);
  // The raw difference can be off by a whole turn, so it is wrapped into (-pi, pi] before its sign
  // is used. Axes at 170 and -100 degrees differ by -270, which becomes +90: not mirrored.
  double diff = angle2 - angle1;
  if (diff > M_PI)
    diff -= 2 * M_PI;
  else if (diff <= -M_PI)
    diff += 2 * M_PI;
  *lengthA = static_cast<int>(std::sqrt(a * a + b * b));
  *lengthB = static_cast<int>(std::sqrt(c * c + d * d));
  // atan2 gives negative angles for the lower half plane; -90 degrees becomes 270 and is stored as
  // 17694720.
  const double positive = angle1 < 0 ? angle1 + 2 * M_PI : angle1;
  *angle = static_cast<ASFixed>(positive * 180 * 65536 / M_PI);
  *mirrored = diff < 0 ? 1 : 0;
  // Both signs are accepted, so a mirrored matrix still counts as perpendicular. A null matrix has
  // difference 0 and fails.
  return std::fabs(diff - M_PI / 2) <= 0.03 || std::fabs(diff + M_PI / 2) <= 0.03;
}

std::size_t ReadStream(ASStm stream, void* buffer) {
  if (!stream) return 0;
  constexpr std::size_t kChunk = 4096;
  std::vector<char> chunk(kChunk);
  std::size_t total = 0;
  for (;;) {
    const std::size_t got = ASStmRead(chunk.data(), 1, kChunk, stream);
    // No size is passed, so buffer must have room for the whole stream. With a null buffer the
    // bytes are only counted.
    if (buffer && got) std::memcpy(static_cast<char*>(buffer) + total, chunk.data(), got);
    total += got;
    // A short read marks the end. A stream of exactly 4096 bytes therefore takes a second read,
    // which returns 0.
    if (got < kChunk) break;
  }
  ASStmClose(stream);
  return total;
}

std::size_t ReadCosStream(CosObj stream, void* buffer) {
  if (CosObjGetType(stream) != CosStream) return 0;
  std::size_t total = 0;
  // Each call opens the stream afresh, so a caller can measure with a null buffer and then call
  // again to fill. After an error the result is 0, even if buffer was partly written.
  DURING
  total = ReadStream(CosStreamOpenStm(stream, cosOpenFiltered), buffer);
  HANDLER
  total = 0;
  END_HANDLER
  return total;
}

std::string ReadCosStreamBytes(CosObj stream) {
  if (CosObjGetType(stream) != CosStream) return {};
  std::string bytes;
  // An error part way drops what was gathered, so a caller never receives a truncated text.
  DURING
  ASStm stm = CosStreamOpenStm(stream, cosOpenFiltered);
  char chunk[4096];
  for (;;) {
    const std::size_t got = ASStmRead(chunk, 1, sizeof chunk, stm);
    bytes.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  ASStmClose(stm);
  HANDLER
  bytes.clear();
  END_HANDLER
  return bytes;
}

bool IsGreyDib(const std::uint8_t* dib, std::size_t size, bool* blackAndWhite) {
  *blackAndWhite = true;
  // A DIB refused here or by the size checks leaves blackAndWhite true, so the flag means
  // something only when the result is true.
  if (!dib || size < 40) return false;
  std::int32_t width, height;
  std::uint16_t bits;
  std::memcpy(&width, dib + 4, 4);
  std::memcpy(&height, dib + 8, 4);
  std::memcpy(&bits, dib + 14, 2);
  if (width <= 0 || height == 0 || bits != 24) return false;
  // A negative height marks a top-down DIB. It is widened before negation because the smallest
  // 32-bit value has no positive counterpart.
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
  // Rows are padded to 4 bytes: width 5 needs 15 bytes and gets (120 + 31) / 32 * 4 = 16.
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  if (size < 40 + stride * rows) return false;
  for (std::size_t y = 0; y < rows; ++y) {
    const std::uint8_t* p = dib + 40 + y * stride;
    for (std::int32_t x = 0; x < width; ++x, p += 3) {
      if (p[0] != p[1] || p[1] != p[2]) {
        *blackAndWhite = false;
        return false;
      }
      if (p[0] != 0 && p[0] != 255) *blackAndWhite = false;
    }
  }
  return true;
}

bool ParsePdfDate(const char* text, std::time_t* out) {
  bool parsed = false;
  ASDate date = nullptr;
  DURING
  date = ASDateNew();
  ASDateSetTimeFromString(date, text, kASTimePDF);
  ASTimeRec local;
  ASDateGetLocalTime(date, &local);
  // The result is written only past this check, so a false return leaves *out as it was.
  if (local.year >= 1970) {
    *out = static_cast<std::time_t>(ASDateGetSeconds(date));
    parsed = true;
  }
  HANDLER
  parsed = false;
  END_HANDLER
  ASDateDestroy(date);
  return parsed;
}

std::string WideToNarrow(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

std::u16string NarrowToWide(std::string_view text) { return platform::Utf8ToUtf16(text); }

int WideToNarrowInto(std::u16string_view text, char* buffer, std::size_t size) {
  const std::string narrow = WideToNarrow(text);
  // Equal sizes are refused because the terminator needs one more place: 4 bytes of text need a
  // size of 5.
  if (!buffer || narrow.size() >= size) return -1;
  std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
  return static_cast<int>(narrow.size());
}

int NarrowToWideInto(std::string_view text, char16_t* buffer, std::size_t size) {
  const std::u16string wide = NarrowToWide(text);
  // Here size counts char16_t units, not bytes; the copy below scales to bytes.
  if (!buffer || wide.size() >= size) return -1;
  std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  return static_cast<int>(wide.size());
}

// substr clamps to the text's length, so a text shorter than prefix compares unequal, and an empty
// prefix matches everything.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::u16string ConcatWide(std::u16string_view a, std::u16string_view b, bool space) {
  std::u16string out;
  out.reserve(a.size() + b.size() + 1);
  out.append(a);
  if (space) out.push_back(u' ');
  out.append(b);
  return out;
}

double Distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

double AngleOfVector(double x, double y) {
  // atan2 rather than atan(y / x): a vertical vector has no quotient, and a
  // negative zero x would land it in the wrong half turn.
  if (x == 0 && y == 0) return 0;
  double angle = std::atan2(y, x);
  if (angle < 0) angle += 2 * M_PI;
  return angle >= 2 * M_PI ? 0 : angle;
}

double NormalizeAngle(double a, double b) {
  double angle = a + b;
  if (!std::isfinite(angle)) return angle;
  // fmod keeps the sign of the sum: -3 pi leaves -pi, which the next step lifts to pi.
  angle = std::fmod(angle, 2 * M_PI);
  if (angle < 0) angle += 2 * M_PI;
  // A tiny negative remainder rounds up to a whole turn.
  return angle >= 2 * M_PI ? 0 : angle;
}

void TransformPolygonPoints(polyclip::Polygon* polygon, const ASFixedMatrix& m) {
  // Only the four coefficients are scaled to plain numbers. The offsets stay 16.16 like the
  // vertices: a = 2, x = 65536 and h = 65536 give 196608, which is 3.0.
  const double a = m.a / 65536.0, b = m.b / 65536.0, c = m.c / 65536.0, d = m.d / 65536.0;
  for (auto& contour : polygon->contours)
    for (auto& v : contour.vertices) {
      // Both old coordinates are saved first, since the second formula needs x from before the
      // update.
      const double x = v.x, y = v.y;
      v.x = a * x + c * y + m.h;
      v.y = b * x + d * y + m.v;
    }
}

}  // namespace engine
