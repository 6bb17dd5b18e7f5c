// The width and height a recognised line takes when it is set again in the
// fonts the recognition chose, for the creators that lay text out anew.
// Extents are in twentieths of a point.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ocr/model/page.h"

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

// Builds the installed-font list on a thread of its own while a document is
// recognised, so that the first measurement, at the export, does not read
// every installed face. Measuring before it ends waits for it; going away
// waits for it too (a list half built is never left to a thread).
class FontListAhead {
 public:
  FontListAhead();
  ~FontListAhead();
  FontListAhead(const FontListAhead&) = delete;
  FontListAhead& operator=(const FontListAhead&) = delete;

 private:
  std::thread thread_;
};

}  // namespace ocr
