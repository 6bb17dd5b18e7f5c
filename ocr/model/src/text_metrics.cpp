/*
 * Measures a recognised line of text against the installed fonts. MeasureLine cuts the line into
 * runs of equal style and adds up what GetTextExtent returns for each; FontListAhead enumerates
 * the fonts on its own thread, ahead of the first measurement.
 */
#include "ocr/model/text_metrics.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "gdi/face_metrics.h"
#include "gdi/font_enumerator.h"

namespace ocr {

OSize& OTextMetricsCalc::MeasureLine(OSize& size, const TextLine& line, const std::vector<TextStyle>& styles) {
  size = OSize();
  if (line.characters.empty() || styles.empty()) return size;
  // A style index outside the list falls back to the first style, which is why an empty list has
  // to return before this point.
  auto styleOf = [&styles](const CharRecord& c) -> const TextStyle& {
    return c.styleIndex >= 0 && static_cast<size_t>(c.styleIndex) < styles.size() ? styles[c.styleIndex] : styles[0];
  };
  const TextStyle* current = &styleOf(line.characters.front());
  std::u16string run;
  auto flush = [&] {
    OSize part;
    GetTextExtent(part, run, *current);
    size.width += part.width;
    // Runs stand side by side, so widths add up while the tallest run sets the height.
    size.height = std::max(size.height, part.height);
    run.clear();
  };
  for (const CharRecord& c : line.characters) {
    const TextStyle& s = styleOf(c);
    if (!TextStyle::Equals(s, *current) && !run.empty()) {
      flush();
      current = &s;
    }
    switch (c.kind) {
      case kCharRecognised:
        run += c.code;
        // The creators write a backslash escaped, so it is measured twice.
        if (c.code == u'\\') run += u'\\';
        break;
      case kCharSpace:
        run += u' ';
        break;
      case kCharTab:
        run += u'\t';
        break;
      default:
        break;
    }
  }
  if (!run.empty()) flush();
  return size;
}

OSize& OWinTextMetricsCalc::GetTextExtent(OSize& size, const std::u16string& text, const TextStyle& style) {
  size = OSize();
  const char* face = style.family == 2 ? "Arial" : style.family == 3 ? "Courier New" : "Times New Roman";
  gdi::CFontEnumerator& fonts = gdi::InstalledFonts();
  fonts.Enumerate();
  bool found = false;
  gdi::WINDOWS_FONT record;
  fonts.FindBestFace(face, style.bold ? 700 : 400, 0, style.italic != 0, false, &found, &record);
  if (!found || record.units_per_em <= 0) return size;
  const auto metrics = gdi::FaceMetrics::Shared(record.file_path, record.face_index);
  if (!metrics) return size;
  // The em is the size in twentieths of a point; each advance is rounded to
  // whole units at that size, as a device font's widths are.
  const double em = std::trunc(style.size * 20 + 0.5);
  for (char16_t c : text) {
    int advance = metrics->Advance(c);
    // A negative advance is replaced by the space width, itself held at zero or more, so no
    // character can shrink the line.
    if (advance < 0) advance = std::max(metrics->space_width(), 0);
    // Advances are in thousandths of the em: 556 at an em of 240 is 133.44 and adds 133.
    size.width += static_cast<int32_t>(std::lround(advance * em / 1000.0));
  }
  // The vertical figures are in the font's own units, hence units_per_em as divisor instead of
  // 1000.
  size.height = static_cast<int32_t>(std::lround((record.win_ascent - record.win_descent) * em / record.units_per_em));
  return size;
}

FontListAhead::FontListAhead() {
  try {
    thread_ = std::thread([] { gdi::InstalledFonts().Enumerate(); });
  } catch (const std::system_error&) {
    // No thread to spare: the first measurement builds the list.
  }
}

FontListAhead::~FontListAhead() {
  // Destroying a std::thread that is still joinable ends the program.
  if (thread_.joinable()) thread_.join();
}

}  // namespace ocr
