// The width and height a recognised line takes when it is set again in the
// fonts the recognition chose, for the creators that lay text out anew.
// Extents are in twentieths of a point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ocr/page/page.h"

namespace ocr {

struct OSize {
  int32_t width = 0;
  int32_t height = 0;
};

class OTextMetricsCalc {
 public:
  virtual ~OTextMetricsCalc() = default;
  virtual OSize& GetTextExtent(OSize& size, const std::u16string& text, const TextStyle& style) = 0;
  // Characters' style indexes point into `styles` (the first style when out of range).
  virtual OSize& MeasureLine(OSize& size, const TextLine& line, const std::vector<TextStyle>& styles);
};

// Measures with the installed faces: Times New Roman, Arial and Courier New,
// or the metric-compatible faces that stand in for them.
class OWinTextMetricsCalc : public OTextMetricsCalc {
 public:
  OSize& GetTextExtent(OSize& size, const std::u16string& text, const TextStyle& style) override;
};

}  // namespace ocr
