/*
 * Reads one glyph name, checking only the type because a code cannot exceed 255.
 */
#include "pdfl/stdfonts/standard_glyph_encodings.h"

namespace stdfonts {

bool ReadStandardGlyphName(int type, unsigned char code, std::string* name) {
  if (type < 0 || type >= kStandardEncodingCount) return false;
  *name = StandardGlyphEncodings[type][code];
  return true;
}

}  // namespace stdfonts
