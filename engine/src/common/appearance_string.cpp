// A form field's default appearance string: its font, size and colour.
#include "common/appearance_string.h"

#include <vector>

#include "common/color_collector.h"

namespace engine {

namespace {

// Looks at the characters only: digits, signs and points pass in whatever order, and an empty
// token fails.
bool IsNumberToken(const char* t) {
  if (!*t) return false;
  for (; *t; ++t)
    if (!((*t >= '0' && *t <= '9') || *t == '+' || *t == '-' || *t == '.')) return false;
  return true;
}

}  // namespace

// The size counts as one of the numbers, so space 2 needs count 4. Nothing is written until every
// token has passed as a number; after that size is set even if the colour then fails.
bool ParseAppearanceColour(const char* const* numbers, int count, int space, ASFixed* size,
                           platform::COLORREF* colour) {
  const int components = space == 1 ? 1 : space == 2 ? 3 : space == 3 ? 4 : 0;
  if (components == 0 || count != components + 1) return false;
  for (int i = 0; i < count; ++i)
    if (!IsNumberToken(numbers[i])) return false;
  *size = ASCStringToFixed(numbers[0]);
  ASFixed values[kMaxColorComponents] = {};
  for (int i = 0; i < components; ++i) values[i] = ASCStringToFixed(numbers[1 + i]);
  // The collector has no cache and gets no transform, so CMYK is converted by the plain arithmetic
  // in Convert. The space number is passed on as the family code, so the two numberings must
  // agree.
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
    // Leading spaces and runs of spaces are dropped here, so no token below is empty and
    // tokens[0][0] can be read.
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
  // Example: "/Helv 12 Tf 0 g" has five tokens, and numbers becomes 12 and 0.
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
    // Grey followed by CMYK: the later operator decides, so the grey value in tokens[3] is passed
    // over.
    space = 3;
    for (int i = 5; i < 9; ++i) numbers.push_back(tokens[i].c_str());
  } else {
    return false;
  }
  if (!ParseAppearanceColour(numbers.data(), static_cast<int>(numbers.size()), space, size, colour)) return false;
  *fontNameOut = tokens[0];
  return true;
}

}  // namespace engine
