// An embedded font program read through FreeType: glyph names, advances and
// boxes, the code-to-glyph table and the font-wide metrics, all copied out so
// that later questions need no face. Subset fonts whose glyph names say
// nothing ("G" and a number, or none) get names from how the numbers run
// and from their rendered shapes (glyph_database.h, then the OCR plug-in).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/font_program.h"

struct FT_FaceRec_;

namespace engine {

class GlyphRecognizer;
class PDFDocument;

// "G" followed by hexadecimal digits, a "." suffix cut: the hexadecimal
// value, and the decimal value when every digit is decimal (else -1).
bool ParseGName(const char* name, int* hexValue, int* decimalValue);

class PDFFontFile : public FontProgram {
 public:
  // The font's database font id (-1 unknown), whether its glyphs may be
  // identified by shape, and its encoding kind (7: the program's own).
  PDFFontFile(int databaseFontId, bool identify, int encodingKind, PDFDocument* document);
  ~PDFFontFile() override;

  bool LoadEmbeddedFont(const std::string& bytes);

  int GetGlyphCount() const { return glyphCount_; }
  // The identified name, else the program's; null when neither.
  const char* GetGlyphName(int glyph) const;
  int GetGlyphForCode(int code) const;
  int GetEncodingKind() const { return encodingKind_; }
  bool HasOnlyDecimalGNames() const;

  const char* GlyphNameForGlyph(int glyph) const override { return GetGlyphName(glyph); }
  const char* GlyphNameForCode(int code) const override { return GetGlyphName(GetGlyphForCode(code)); }
  const char* PreferredGlyphName(const char* name) const override;
  int UnicodeForGlyphName(const char* name) const override;
  int AdvanceForGlyph(int glyph, GlyphBox* box) const override;
  int AdvanceForGlyphName(const char* name, GlyphBox* box) const override;
  int AdvanceForCode(int code, GlyphBox* box) const override;
  int AdvanceForUnicode(char16_t unicode, GlyphBox* box) const override;
  bool HasUnicodeGlyph(char16_t unicode) const override;
  bool IsItalic() const override { return italic_; }
  int Weight() const override { return weight_; }
  int WidthClass() const override { return widthClass_; }
  int CapHeight() const override { return capHeight_; }
  int XHeight() const override { return xHeight_; }
  int SpaceWidth() const override;
  std::array<std::uint8_t, 10> Panose() const override { return panose_; }
  int DatabaseFontId() const override { return databaseFontId_; }

 private:
  struct FontVote {
    int fontId, matches, scoreSum, exact;
  };
  const char* ProgramName(int glyph) const;
  void ReadMetrics(FT_FaceRec_* face);
  void ReadGlyphs(FT_FaceRec_* face);
  void BuildCodeToGlyphTable(FT_FaceRec_* face);
  bool SetIdentificationSize(FT_FaceRec_* face);
  int VoteDatabaseFont(FT_FaceRec_* face);
  void IdentifyAllGlyphs(FT_FaceRec_* face);
  const char* GlyphNameFromBitmap(FT_FaceRec_* face, int glyph, int fontId, bool voting);
  void AddFontVote(int fontId, int score);

  int databaseFontId_;
  bool identify_;
  int encodingKind_;
  PDFDocument* document_;
  std::unique_ptr<GlyphRecognizer> recognizer_;  // the OCR plug-in, once asked

  int glyphCount_ = 0;
  int unitsPerEm_ = 1000;
  std::vector<std::unique_ptr<char[]>> programNames_;     // empty: the program has no names
  std::vector<std::unique_ptr<char[]>> identifiedNames_;  // empty: none assigned
  std::vector<int> advances_;                             // thousandths of an em
  std::vector<GlyphBox> boxes_;
  std::vector<int> codeToGlyph_;                          // -2: unmapped
  std::vector<std::pair<char16_t, int>> unicodeToGlyph_;  // sorted
  std::array<std::uint8_t, 10> panose_{};
  bool italic_ = false;
  int weight_ = 0, widthClass_ = 0, xHeight_ = 0, capHeight_ = 0, spaceWidth_ = -1;
  std::vector<FontVote> votes_;
  bool measures_ = false;  // whether the advances and boxes are given out
  int renderedGlyphs_ = 0;
  int pluginCandidates_ = 0, italicPluginCandidates_ = 0, italicFilter_ = 0;
  // The numbering schemes of G-names: hexadecimal and decimal database
  // codes, hexadecimal and decimal WinAnsiEncoding codes.
  bool hexIsDatabaseCode_ = false, decimalIsDatabaseCode_ = false, hexIsWinAnsi_ = false, decimalIsWinAnsi_ = false;
};

// The embedded-program reader of the font-file collection.
std::unique_ptr<FontProgram> ReadEmbeddedFontProgram(const std::string& bytes, int databaseFontId, bool identify,
                                                     int encodingKind, const char* name, PDFDocument* document);

}  // namespace engine
