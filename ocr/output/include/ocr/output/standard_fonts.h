// The 14 standard Type1 fonts of the PDF output: their names, the encoding
// that turns a character code into a glyph name, and a hash index from glyph
// name to advance width over the font's constant metric table. Each writer
// builds its own set; the chains live in the index, never in the tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdfl/stdfonts/standard_font_metrics.h"

namespace ocr {

// Hash of a glyph name: h = h * 17 + byte over its bytes, modulo 2^32.
uint32_t HashGlyphName(const std::string& name);

// Bucket heads and chain links are indexes into the metric entries, -1 ends
// a chain; within a bucket later entries come first.
struct GlyphWidthTable {
  int bucketCount = 0;
  std::vector<int> heads;
  std::vector<int> next;
  const stdfonts::GlyphWidthEntry* entries = nullptr;
};

void BuildGlyphWidthTable(int count, GlyphWidthTable& table, const stdfonts::GlyphWidthEntry* first);
// The width of the first entry named `name`; false when there is none.
bool FindGlyphWidth(const GlyphWidthTable& table, const std::string& name, uint16_t* width);

struct StandardFont {
  std::string baseFontName;  // with its slash: "/Helvetica-Bold"
  int encodingIndex = 2;     // a StandardGlyphEncodings table
  std::unique_ptr<GlyphWidthTable> table;
};

class StandardFontSet {
 public:
  // Builds the 14 records and their indexes; "/Courier" is current.
  StandardFontSet();

  // The record named exactly `baseFontName` (slash included) becomes
  // current; false leaves the current one.
  bool SelectStandardFont(const std::string& baseFontName);
  // The current font's glyph name of `code` (may be empty); false only for
  // an encoding outside the seven tables.
  bool GetEncodedGlyphName(int code, std::string* name) const;
  // The advance of `code` in the named font, in thousandths of the size;
  // 0 for an unknown font, a code without a glyph or a glyph without metrics.
  uint16_t GetStandardGlyphWidth(const std::string& baseFontName, int code);

  const std::vector<StandardFont>& fonts() const { return fonts_; }
  const StandardFont* current() const { return current_; }

 private:
  std::vector<StandardFont> fonts_;
  StandardFont* current_ = nullptr;
};

}  // namespace ocr
