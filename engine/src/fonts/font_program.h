// What a PDF font asks of a font program: an embedded program read from a
// font-file stream, or an installed face file. The embedded-program reader
// implements this interface; installed faces come with one of their own
// (font_file_collection.h). Advances and sizes are thousandths of the em;
// -1 (or 0 where said) means unknown.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

struct GlyphBox {
  int left = 0, bottom = 0, right = 0, top = 0;
};

class FontProgram {
 public:
  virtual ~FontProgram() = default;

  // Glyph names: of a glyph number, of a character code through the
  // program's character map, and the program's preferred name for a glyph
  // known under `name` (null when it has none).
  virtual const char* GlyphNameForGlyph(int /*glyph*/) const { return nullptr; }
  virtual const char* GlyphNameForCode(int /*code*/) const { return nullptr; }
  virtual const char* PreferredGlyphName(const char* /*name*/) const { return nullptr; }
  // The first Unicode character whose glyph bears the name; -2 when none.
  virtual int UnicodeForGlyphName(const char* /*name*/) const { return -2; }

  // Advances; -1 when the program has no such glyph. The box is filled
  // when asked for and known.
  virtual int AdvanceForGlyph(int /*glyph*/, GlyphBox* /*box*/) const { return -1; }
  virtual int AdvanceForGlyphName(const char* /*name*/, GlyphBox* /*box*/) const { return -1; }
  // The glyph AdvanceForGlyphName measures for the name; -1 when none.
  virtual int GlyphForName(const char* /*name*/) const { return -1; }
  virtual int AdvanceForCode(int /*code*/, GlyphBox* /*box*/) const { return -1; }
  virtual int AdvanceForUnicode(char16_t /*unicode*/, GlyphBox* /*box*/) const { return -1; }
  virtual bool HasUnicodeGlyph(char16_t /*unicode*/) const { return false; }

  virtual bool IsFixedPitch() const { return false; }
  virtual bool IsItalic() const { return false; }
  virtual int Weight() const { return 0; }
  virtual int WidthClass() const { return 0; }
  virtual int CapHeight() const { return 0; }
  virtual int XHeight() const { return 0; }
  virtual int SpaceWidth() const { return -1; }
  virtual int SubscriptSize() const { return 0; }
  virtual int SuperscriptSize() const { return 0; }
  virtual std::array<std::uint8_t, 10> Panose() const { return {}; }
  virtual bool HasStraightLetters() const { return false; }
  virtual int DatabaseFontId() const { return -1; }
};

}  // namespace engine
