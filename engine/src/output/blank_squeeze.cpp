#include "output/blank_squeeze.h"

namespace engine {

void SqueezeBlankByScale(char16_t c, MSWordCharFormat* format) {
  if (!format || format->spacing >= 0 || format->spaceWidth <= 0 || format->horizontalScale <= 0) return;
  // Only the blanks whose width is the font's space.
  if (c != u' ' && c != u'\u00A0') return;
  // The blank's advance as the page set it, and the scale that gives it.
  const long long width = static_cast<long long>(format->spaceWidth) * format->horizontalScale;  // × 1/100 twip
  const long long wanted = width + 100LL * format->spacing;
  long long scale = (wanted * 100 + format->spaceWidth * 50LL) / (100LL * format->spaceWidth);
  if (scale < 1) scale = 1;
  format->horizontalScale = static_cast<int>(scale);
  format->spacing = static_cast<int>((wanted - scale * format->spaceWidth) / 100);
}

}  // namespace engine
