// The page model's copy of the PDF graphic state in force when an object was
// painted. Colours are already 0x00BBGGRR; lengths stay 16.16 user space.
// Filling it from the PDF layer's records is the document code's job.
#pragma once

#include <cstdint>

#include "pagemodel/fixed.h"
#include "pagemodel/geometry.h"

namespace pagemodel {

enum BlendMode : int {
  kBlendCompatible = 0,
  kBlendNormal,
  kBlendMultiply,
  kBlendScreen,
  kBlendDifference,
  kBlendDarken,
  kBlendLighten,
  kBlendColorDodge,
  kBlendColorBurn,
  kBlendExclusion,
  kBlendHardLight,
  kBlendOverlay,
  kBlendSoftLight,
  kBlendLuminosity,
  kBlendHue,
  kBlendSaturation,
  kBlendColor,
};

// The code of an extended graphic state's blend-mode name (exact
// comparison); unknown names give kBlendCompatible.
int BlendModeFromName(const char* name);

constexpr int kMaxDashes = 11;

class PDFGraphicState {
 public:
  PDFGraphicState() { Reset(); }
  virtual ~PDFGraphicState() = default;
  PDFGraphicState(const PDFGraphicState&) = default;
  PDFGraphicState& operator=(const PDFGraphicState&) = default;

  // Every field 0, then no colours, line width 1.0, miter limit 10.0 and
  // both opacities 1.0. The default flag ends up clear.
  void Reset();
  bool IsDefault() const { return defaultState != 0; }
  int GetDashCount() const { return defaultState ? 0 : dashCount; }
  // Office line-dash code 0..10 for the dash pattern; a pattern that repeats
  // its first pair is reduced to it (and the dash count becomes 2).
  int GetDashStyle();

  bool operator==(const PDFGraphicState& o) const;
  bool operator!=(const PDFGraphicState& o) const { return !(*this == o); }

  std::uint32_t headerWord;
  std::int32_t fillColourValues[9];
  COLORREF fillColour;
  int fillFamily;
  COLORREF strokeColour;
  int strokeFamily;
  ASFixed dashPhase;
  int dashCount;
  ASFixed dashes[kMaxDashes];
  ASFixed lineWidth;
  ASFixed miterLimit;
  ASFixed flatness;
  int lineCap;   // 0 butt, 1 round, 2 projecting square
  int lineJoin;  // 0 miter, 1 round, 2 bevel
  int blendMode;
  std::uint16_t overprintFill;
  ASFixed fillOpacity;
  ASFixed strokeOpacity;
  std::uint8_t defaultState;
};

}  // namespace pagemodel
