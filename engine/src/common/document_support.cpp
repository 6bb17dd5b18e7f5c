#include "common/document_support.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "common/color_collector.h"
#include "pdfl/asdate.h"
#include "pdfl/errors.h"
#include "platform/text_codec.h"

namespace engine {

bool DecomposeMatrix(const ASFixedMatrix& m, ASFixed* angle, int* lengthA, int* lengthB, int* mirrored) {
  const double a = m.a, b = m.b, c = m.c, d = m.d;
  const double angle1 = std::atan2(b, a);
  const double angle2 = std::atan2(d, c);
  double diff = angle2 - angle1;
  if (diff > M_PI)
    diff -= 2 * M_PI;
  else if (diff <= -M_PI)
    diff += 2 * M_PI;
  *lengthA = static_cast<int>(std::sqrt(a * a + b * b));
  *lengthB = static_cast<int>(std::sqrt(c * c + d * d));
  const double positive = angle1 < 0 ? angle1 + 2 * M_PI : angle1;
  *angle = static_cast<ASFixed>(positive * 180 * 65536 / M_PI);
  *mirrored = diff < 0 ? 1 : 0;
  return std::fabs(diff - M_PI / 2) <= 0.03 || std::fabs(diff + M_PI / 2) <= 0.03;
}

std::size_t ReadStream(ASStm stream, void* buffer) {
  if (!stream) return 0;
  constexpr std::size_t kChunk = 4096;
  std::vector<char> chunk(kChunk);
  std::size_t total = 0;
  for (;;) {
    const std::size_t got = ASStmRead(chunk.data(), 1, kChunk, stream);
    if (buffer && got) std::memcpy(static_cast<char*>(buffer) + total, chunk.data(), got);
    total += got;
    if (got < kChunk) break;
  }
  ASStmClose(stream);
  return total;
}

std::size_t ReadCosStream(CosObj stream, void* buffer) {
  if (CosObjGetType(stream) != CosStream) return 0;
  std::size_t total = 0;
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

namespace {

bool IsNumberToken(const char* t) {
  if (!*t) return false;
  for (; *t; ++t)
    if (!((*t >= '0' && *t <= '9') || *t == '+' || *t == '-' || *t == '.')) return false;
  return true;
}

}  // namespace

bool ParseAppearanceColour(const char* const* numbers, int count, int space, ASFixed* size,
                           platform::COLORREF* colour) {
  const int components = space == 1 ? 1 : space == 2 ? 3 : space == 3 ? 4 : 0;
  if (components == 0 || count != components + 1) return false;
  for (int i = 0; i < count; ++i)
    if (!IsNumberToken(numbers[i])) return false;
  *size = ASCStringToFixed(numbers[0]);
  ASFixed values[kMaxColorComponents] = {};
  for (int i = 0; i < components; ++i) values[i] = ASCStringToFixed(numbers[1 + i]);
  PDFColorCollector collector(nullptr);
  if (!collector.SetDeviceFamily(space)) return false;
  return collector.Convert(values, colour);
}

bool ParseAppearanceString(const char* text, int length, std::string* fontNameOut, ASFixed* size,
                           platform::COLORREF* colour) {
  if (!text || length < 0) return false;
  std::string clean;
  clean.reserve(length);
  for (int i = 0; i < length; ++i) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch == 0 || ch == 9 || ch == 10 || ch == 12 || ch == 13) ch = ' ';
    if (ch < 32 || ch > 127) return false;
    if (ch == ' ' && (clean.empty() || clean.back() == ' ')) continue;
    clean.push_back(static_cast<char>(ch));
  }
  if (!clean.empty() && clean.back() == ' ') clean.pop_back();
  std::vector<std::string> tokens;
  std::size_t start = 0;
  while (start < clean.size()) {
    std::size_t end = clean.find(' ', start);
    if (end == std::string::npos) end = clean.size();
    tokens.push_back(clean.substr(start, end - start));
    if (tokens.size() > 32 || tokens.back().size() >= 127) return false;
    start = end + 1;
  }
  if (tokens.size() < 3 || tokens[0][0] != '/' || tokens[2] != "Tf") return false;
  std::vector<const char*> numbers{tokens[1].c_str()};
  int space = 0;
  const std::size_t n = tokens.size();
  if (n == 5 && tokens[4] == "g") {
    space = 1;
    numbers.push_back(tokens[3].c_str());
  } else if (n == 7 && tokens[6] == "rg") {
    space = 2;
    for (int i = 3; i < 6; ++i) numbers.push_back(tokens[i].c_str());
  } else if (n == 8 && tokens[7] == "k") {
    space = 3;
    for (int i = 3; i < 7; ++i) numbers.push_back(tokens[i].c_str());
  } else if (n == 10 && tokens[4] == "g" && tokens[9] == "k") {
    space = 3;
    for (int i = 5; i < 9; ++i) numbers.push_back(tokens[i].c_str());
  } else {
    return false;
  }
  if (!ParseAppearanceColour(numbers.data(), static_cast<int>(numbers.size()), space, size, colour)) return false;
  *fontNameOut = tokens[0];
  return true;
}

bool IsGreyDib(const std::uint8_t* dib, std::size_t size, bool* blackAndWhite) {
  *blackAndWhite = true;
  if (!dib || size < 40) return false;
  std::int32_t width, height;
  std::uint16_t bits;
  std::memcpy(&width, dib + 4, 4);
  std::memcpy(&height, dib + 8, 4);
  std::memcpy(&bits, dib + 14, 2);
  if (width <= 0 || height == 0 || bits != 24) return false;
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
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
  if (!buffer || narrow.size() >= size) return -1;
  std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
  return static_cast<int>(narrow.size());
}

int NarrowToWideInto(std::string_view text, char16_t* buffer, std::size_t size) {
  const std::u16string wide = NarrowToWide(text);
  if (!buffer || wide.size() >= size) return -1;
  std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  return static_cast<int>(wide.size());
}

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
  angle = std::fmod(angle, 2 * M_PI);
  if (angle < 0) angle += 2 * M_PI;
  // A tiny negative remainder rounds up to a whole turn.
  return angle >= 2 * M_PI ? 0 : angle;
}

void TransformPolygonPoints(polyclip::Polygon* polygon, const ASFixedMatrix& m) {
  const double a = m.a / 65536.0, b = m.b / 65536.0, c = m.c / 65536.0, d = m.d / 65536.0;
  for (auto& contour : polygon->contours)
    for (auto& v : contour.vertices) {
      const double x = v.x, y = v.y;
      v.x = a * x + c * y + m.h;
      v.y = b * x + d * y + m.v;
    }
}

}  // namespace engine
