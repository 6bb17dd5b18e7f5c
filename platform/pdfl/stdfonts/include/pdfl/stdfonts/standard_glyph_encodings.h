// The seven standard glyph-name encodings, 256 names each, read by
// encoding type and character code.
#pragma once

#include <string>

namespace stdfonts {

// Encoding types; the numbering is fixed because readers select by it.
enum StandardEncodingType {
  kEncodingMacRoman = 0,
  kEncodingMacExpert = 1,
  kEncodingWinAnsi = 2,
  kEncodingStandard = 3,
  kEncodingExpert = 4,
  kEncodingSymbol = 5,
  kEncodingZapfDingbats = 6,
};
constexpr int kStandardEncodingCount = 7;

// Constant data: [type][code] -> glyph name, "" where the code has no glyph.
extern const char* const StandardGlyphEncodings[kStandardEncodingCount][256];

// Copies the name of `code` in table `type` into *name and returns true;
// a type outside 0..6 returns false and leaves *name as it was.
bool ReadStandardGlyphName(int type, unsigned char code, std::string* name);

}  // namespace stdfonts
