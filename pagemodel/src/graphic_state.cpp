/*
 * Maps blend names to numbers, resets and compares graphics states, and reduces a dash array to a
 * style code from 0 to 10. Dash classification works on a local copy measured in line widths, so
 * one pattern is recognised at different thicknesses. It can still rewrite dashCount, which the
 * equality operator reads.
 */
#include "pagemodel/graphic_state.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace pagemodel {

int BlendModeFromName(const char* name) {
  // The index is the result ("Multiply" gives 2), so this order must stay in step with the kBlend
  // constants.
  static const char* const kNames[] = {"Compatible", "Normal",     "Multiply",  "Screen",     "Difference", "Darken",
                                       "Lighten",    "ColorDodge", "ColorBurn", "Exclusion",  "HardLight",  "Overlay",
                                       "SoftLight",  "Luminosity", "Hue",       "Saturation", "Color"};
  if (!name) return kBlendCompatible;
  for (int i = 0; i < static_cast<int>(sizeof kNames / sizeof kNames[0]); ++i)
    if (std::strcmp(name, kNames[i]) == 0) return i;
  return kBlendCompatible;
}

void PDFGraphicState::Reset() {
  headerWord = 0;
  std::memset(fillColourValues, 0, sizeof fillColourValues);
  fillFamily = strokeFamily = 0;
  dashPhase = 0;
  dashCount = 0;
  std::memset(dashes, 0, sizeof dashes);
  flatness = 0;
  lineCap = lineJoin = 0;
  blendMode = 0;
  overprintFill = 0;
  defaultState = 0;
  fillColour = strokeColour = kNoColour;
  lineWidth = kFixedOne;
  miterLimit = 10 * kFixedOne;
  fillOpacity = strokeOpacity = kFixedOne;
}

// Both arrays are compared in full, so dash entries past dashCount matter too.
bool PDFGraphicState::operator==(const PDFGraphicState& o) const {
  return headerWord == o.headerWord &&
         std::memcmp(fillColourValues, o.fillColourValues, sizeof fillColourValues) == 0 &&
         fillColour == o.fillColour && fillFamily == o.fillFamily && strokeColour == o.strokeColour &&
         strokeFamily == o.strokeFamily && dashPhase == o.dashPhase && dashCount == o.dashCount &&
         std::memcmp(dashes, o.dashes, sizeof dashes) == 0 && lineWidth == o.lineWidth && miterLimit == o.miterLimit &&
         flatness == o.flatness && lineCap == o.lineCap && lineJoin == o.lineJoin && blendMode == o.blendMode &&
         overprintFill == o.overprintFill && fillOpacity == o.fillOpacity && strokeOpacity == o.strokeOpacity &&
         defaultState == o.defaultState;
}

namespace {

bool Near(double v, double target) {
  // The tolerance is a tenth of the target; the last branch serves 8.
  double tol = target == 1 ? 0.1 : target == 3 ? 0.3 : target == 4 ? 0.4 : 0.8;
  return std::fabs(v - target) <= tol;
}

bool Matches(const double* v, std::initializer_list<double> pattern) {
  int i = 0;
  for (double t : pattern)
    if (!Near(v[i++], t)) return false;
  return true;
}

}  // namespace

int PDFGraphicState::GetDashStyle() {
  int n = dashCount;
  if (n < 0) n = 0;
  if (n > kMaxDashes) n = kMaxDashes;
  if (n == 0) return 0;
  double v[2 * kMaxDashes];
  for (int i = 0; i < n; ++i) v[i] = dashes[i];
  // An odd array swaps dash and gap on each pass, so it is doubled to an even length: {3} becomes
  // 3 on, 3 off.
  if (n % 2 == 1) {
    for (int i = 0; i < n; ++i) v[n + i] = v[i];
    n *= 2;
  }
  // Caps lengthen a dash by half a line width at each end and eat into the gaps. Width 2 with {4,
  // 4} becomes 6 and 2, which the division below turns into 3 and 1, style 1.
  if (lineCap != 0) {
    for (int i = 0; i < n; ++i) v[i] += (i % 2 == 0) ? lineWidth : -lineWidth;
  }
  if (lineWidth > 0) {
    for (int i = 0; i < n; ++i) v[i] /= lineWidth;
  }
  // Repeated pairs collapse to the first one. Storing 2 in dashCount alters the state itself, so a
  // later comparison can come out differently.
  if (n > 2) {
    bool repeats = true;
    for (int i = 2; i < n; i += 2)
      if (v[i] != v[0] || v[i + 1] != v[1]) repeats = false;
    if (repeats) {
      n = 2;
      dashCount = 2;
    }
  }
  if (n == 2) {
    const double c = v[0], d = v[1];
    if (Near(c, 3) && Near(d, 1)) return 1;
    if (Near(c, 1) && Near(d, 1)) return 2;
    if (Near(c, 1) && Near(d, 3)) return 5;
    if (Near(c, 4) && Near(d, 3)) return 6;
    if (Near(c, 8) && Near(d, 3)) return 7;
    // With no close match, proportion decides: 6 on, 4 off has ratio 1.5 and gives style 6, while
    // 6 on, 2 off has ratio 3 and gives style 1.
    if (c < d) return 5;
    if (c > 0 && d > 0) {
      const double r = c / d;
      return r < 0.9 ? 5 : (r < 1.8 ? 6 : 1);
    }
    // Gets here when the gap is zero or negative, as caps can make it: 3 on, 0 off ends at style
    // 1.
    if (c >= 7.2) return 7;
    if (c < 2.7) return 2;
    if (d >= 1.8) return 6;
    return 1;
  }
  if (n == 4) {
    if (Matches(v, {3, 1, 1, 1})) return 3;
    if (Matches(v, {4, 3, 1, 3})) return 8;
    if (Matches(v, {8, 3, 1, 3})) return 9;
    return 6;
  }
  if (n == 6) {
    if (Matches(v, {3, 1, 1, 1, 1, 1})) return 4;
    if (Matches(v, {8, 3, 1, 3, 1, 3})) return 10;
    return 6;
  }
  return 6;
}

}  // namespace pagemodel
