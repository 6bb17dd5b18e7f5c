/*
 * Finds glyph widths of the standard fonts from a font name and a character code. The constructor
 * builds one hash table per font over the metrics entries. A width query selects the font, turns
 * the code into a glyph name through that font's encoding, and looks the name up in its table. The
 * selection is shared state: it lasts beyond the query and decides which encoding
 * GetEncodedGlyphName uses.
 */
#include "ocr/output/standard_fonts.h"

#include "pdfl/stdfonts/standard_glyph_encodings.h"

namespace ocr {

uint32_t HashGlyphName(const std::string& name) {
  uint32_t h = 0;
  for (unsigned char b : name) h = h * 17u + b;
  return h;
}

// Chains are linked by index: heads holds the last entry put in a bucket, next the one before it,
// and -1 ends the chain. Entries are not copied, so `first` must outlive the table.
void BuildGlyphWidthTable(int count, GlyphWidthTable& table, const stdfonts::GlyphWidthEntry* first) {
  table.bucketCount = count > 0 ? count : 0;
  table.entries = first;
  table.heads.assign(table.bucketCount, -1);
  table.next.assign(table.bucketCount, -1);
  for (int i = 0; i < table.bucketCount; ++i) {
    const uint32_t bucket = HashGlyphName(first[i].glyphName) % static_cast<uint32_t>(table.bucketCount);
    table.next[i] = table.heads[bucket];
    table.heads[bucket] = i;
  }
}

bool FindGlyphWidth(const GlyphWidthTable& table, const std::string& name, uint16_t* width) {
  if (table.bucketCount <= 0) return false;
  const uint32_t bucket = HashGlyphName(name) % static_cast<uint32_t>(table.bucketCount);
  for (int i = table.heads[bucket]; i >= 0; i = table.next[i]) {
    if (name == table.entries[i].glyphName) {
      *width = table.entries[i].width;
      return true;
    }
  }
  return false;
}

StandardFontSet::StandardFontSet() {
  fonts_.resize(stdfonts::kStandardFontCount);
  for (int i = 0; i < stdfonts::kStandardFontCount; ++i) {
    const stdfonts::StandardFontTable& metrics = stdfonts::StandardFontMetrics[i];
    StandardFont& font = fonts_[i];
    font.baseFontName = std::string("/") + metrics.fontName;
    font.encodingIndex = metrics.encodingType;
    font.table = std::make_unique<GlyphWidthTable>();
    BuildGlyphWidthTable(metrics.entryCount, *font.table, metrics.entries);
  }
  current_ = &fonts_.front();
}

bool StandardFontSet::SelectStandardFont(const std::string& baseFontName) {
  for (StandardFont& font : fonts_) {
    if (font.baseFontName == baseFontName) {
      current_ = &font;
      return true;
    }
  }
  return false;
}

bool StandardFontSet::GetEncodedGlyphName(int code, std::string* name) const {
  return stdfonts::ReadStandardGlyphName(current_->encodingIndex, static_cast<unsigned char>(code & 0xFF), name);
}

// Gives 0 for an unknown font, a code without a glyph name or a glyph without an entry. An unknown
// font leaves the selection unchanged.
uint16_t StandardFontSet::GetStandardGlyphWidth(const std::string& baseFontName, int code) {
  if (current_->baseFontName != baseFontName && !SelectStandardFont(baseFontName)) return 0;
  std::string glyph;
  if (!GetEncodedGlyphName(code, &glyph) || glyph.empty()) return 0;
  uint16_t width = 0;
  return FindGlyphWidth(*current_->table, glyph, &width) ? width : 0;
}

}  // namespace ocr
