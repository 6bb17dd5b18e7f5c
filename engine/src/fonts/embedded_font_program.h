// An embedded font program read through FreeType: glyph names, advances and
// boxes, the code-to-glyph table and the font-wide metrics, all copied out so
// that later questions need no face. Subset fonts whose glyph names say
// nothing ("G" and a number, or none) get names from how the numbers run
// and from their rendered shapes (glyph_database.h, then the OCR plug-in).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "fonts/glyph_plugin.h"
#include "fonts/font_char_map.h"
#include "fonts/font_program.h"

struct FT_FaceRec_;

namespace engine {

class GlyphRecognizer;

// "G" followed by hexadecimal digits, a "." suffix cut: the hexadecimal
// value, and the decimal value when every digit is decimal (else -1).
bool ParseGName(const char* name, int* hexValue, int* decimalValue);

class PDFFontFile : public FontProgram {
 public:
  // The font's database font id (-1 unknown), whether its glyphs may be
  // identified by shape, and its encoding kind (7: the program's own).
  PDFFontFile(int databaseFontId, bool identify, int encodingKind, const GlyphPlugin* plugins);
  ~PDFFontFile() override;

  bool LoadEmbeddedFont(const std::string& bytes);

  int GetGlyphCount() const { return glyphCount_; }
  // The identified name, else the program's; null when neither.
  const char* GetGlyphName(int glyph) const;
  int GetGlyphForCode(int code) const;
  // Through the first Windows symbol charmap (0xF000 + code): -1 when it
  // lacks the code, -2 for a code outside 0..255, -3 without such a map.
  int GetGlyphForSymbolCode(int code) const;
  // Through the first Unicode charmap: -1 when absent, -2 for a negative
  // value, -3 without such a map.
  int GetGlyphForUnicode(int value) const;
  // The advance (thousandths of an em) and the ink box of a glyph; 0 and
  // an empty box outside the glyphs.
  int GetWidthForGlyph(int glyph, GlyphBox* box) const;
  int GetEncodingKind() const { return encodingKind_; }
  bool HasOnlyDecimalGNames() const;
  // The symbol charmap puts digits and letters on the standard Macintosh
  // glyph order.
  bool IsMacintoshOrder() const { return macintoshOrder_; }
  const std::vector<std::unique_ptr<PDFFontCharMap>>& GetCharMaps() const { return charMaps_; }

  // Font-wide metrics, in font units unless said; -1 when unknown.
  int GetUnitsPerEm() const { return unitsPerEm_; }
  int GetItalicAngle() const { return italicAngle_; }
  int GetWinAscent() const { return winAscent_; }
  int GetWinDescent() const { return winDescent_; }  // negated
  int GetTypoAscender() const { return ascender_; }
  int GetTypoDescender() const { return descender_; }
  // The average width scaled to `scale` per em, rounded; -1 when unknown.
  int GetAverageCharWidth(int scale) const;
  const char* GetFormatName() const { return formatName_.empty() ? nullptr : formatName_.c_str(); }
  const char* GetPostScriptName() const { return postscriptName_.empty() ? nullptr : postscriptName_.c_str(); }
  const char* GetFamilyName() const { return familyName_.c_str(); }
  // Copies the full name; false when it is empty or does not fit.
  bool GetFullName(char* out, std::size_t size) const;
  // Thousandths of an em, y upwards.
  void GetBoundingBox(int* left, int* top, int* right, int* bottom) const;
  // The 'VDMX' table's extent for a size: -ppem asks by pixels per em, a
  // positive size by the extent itself. Returns the pixels per em, 0 when
  // the table has no answer.
  int LookupVdmx(int size, int* yMin, int* yMax) const;
  // The OS/2 average width computed from the letters' and the space's
  // widths (font units); -1 when one of them is missing.
  int ComputeAverageCharWidth() const;

  const char* GlyphNameForGlyph(int glyph) const override { return GetGlyphName(glyph); }
  const char* GlyphNameForCode(int code) const override { return GetGlyphName(GetGlyphForCode(code)); }
  const char* PreferredGlyphName(const char* name) const override;
  int UnicodeForGlyphName(const char* name) const override;
  int AdvanceForGlyph(int glyph, GlyphBox* box) const override;
  int AdvanceForGlyphName(const char* name, GlyphBox* box) const override;
  int GlyphForName(const char* name) const override;
  int AdvanceForCode(int code, GlyphBox* box) const override;
  int AdvanceForUnicode(char16_t unicode, GlyphBox* box) const override;
  bool HasUnicodeGlyph(char16_t unicode) const override;
  bool IsFixedPitch() const override { return fixedPitch_; }
  bool HasStraightLetters() const override { return straightLetters_; }
  bool IsItalic() const override { return italic_; }
  int Weight() const override { return weight_; }
  int WidthClass() const override { return widthClass_; }
  int CapHeight() const override { return capHeight_; }
  int XHeight() const override { return xHeight_; }
  int SpaceWidth() const override;
  int SubscriptSize() const override { return subscriptSize_; }
  int SuperscriptSize() const override { return superscriptSize_; }
  std::array<std::uint8_t, 10> Panose() const override { return panose_; }
  int DatabaseFontId() const override { return databaseFontId_; }

 private:
  struct FontVote {
    int fontId, matches, scoreSum, exact;
  };
  const char* ProgramName(int glyph) const;
  void ReadFontInfo(FT_FaceRec_* face);
  void ReadMetrics(FT_FaceRec_* face);
  void ReadWidths(FT_FaceRec_* face);
  void ReadCharMaps(FT_FaceRec_* face);
  void ReadGlyphNames(FT_FaceRec_* face);
  void DetectFixedPitch();
  void DetectStraightLetters(FT_FaceRec_* face);
  void ReadSpaceWidth(FT_FaceRec_* face);
  bool BuildCodeToGlyphTable();
  void NameMacintoshOrderGlyphs();
  bool SetIdentificationSize(FT_FaceRec_* face);
  int VoteDatabaseFont(FT_FaceRec_* face);
  void IdentifyAllGlyphs(FT_FaceRec_* face);
  const char* GlyphNameFromBitmap(FT_FaceRec_* face, int glyph, int fontId, bool voting);
  void AddFontVote(int fontId, int score);

  int databaseFontId_;
  bool identify_;
  int encodingKind_;
  const GlyphPlugin* plugins_;
  std::unique_ptr<GlyphRecognizer> recognizer_;  // the OCR plug-in, once asked

  int glyphCount_ = 0;
  int unitsPerEm_ = 1000;
  std::vector<std::unique_ptr<char[]>> programNames_;     // empty: the program has no names
  std::vector<std::unique_ptr<char[]>> identifiedNames_;  // empty: none assigned
  std::vector<int> advances_;                             // thousandths of an em
  std::vector<GlyphBox> boxes_;
  std::vector<std::unique_ptr<PDFFontCharMap>> charMaps_;  // the face's, in its order
  const PDFFontCharMap* symbolMap_ = nullptr;              // the first Windows symbol map
  bool hasUnicodeMap_ = false;
  // Code to glyph (-2: unmapped): a table for one-byte codes and a face
  // without charmaps, otherwise the mapped codes sorted, since a Unicode
  // charmap reaches U+FB02 for a few hundred glyphs and every thread's copy
  // of a book holds its fonts.
  std::vector<int> codeToGlyph_;
  std::vector<std::pair<int, int>> mappedCodes_;
  // The first Unicode charmap sorted by value (its first pair of each value
  // first), so that widths by character need no scan.
  std::vector<std::pair<int, int>> unicodeToGlyph_;
  std::array<std::uint8_t, 10> panose_{};
  bool italic_ = false, fixedPitch_ = false, straightLetters_ = false, macintoshOrder_ = false;
  int weight_ = 0, widthClass_ = 0, xHeight_ = 0, capHeight_ = 0, spaceWidth_ = -1;
  int subscriptSize_ = 0, superscriptSize_ = 0;
  int italicAngle_ = 0, averageWidth_ = -1, winAscent_ = -1, winDescent_ = -1, ascender_ = -1, descender_ = -1;
  int boxLeft_ = 0, boxTop_ = 0, boxRight_ = 0, boxBottom_ = 0;
  std::string fullName_, familyName_, postscriptName_, formatName_;
  std::string vdmx_;  // the program's 'VDMX' table, empty when absent
  std::vector<FontVote> votes_;
  int renderedGlyphs_ = 0;
  int pluginCandidates_ = 0, italicPluginCandidates_ = 0, italicFilter_ = 0;
  // The numbering schemes of G-names: hexadecimal and decimal database
  // codes, hexadecimal and decimal WinAnsiEncoding codes.
  bool hexIsDatabaseCode_ = false, decimalIsDatabaseCode_ = false, hexIsWinAnsi_ = false, decimalIsWinAnsi_ = false;
};

// The embedded-program reader of the font-file collection.
std::unique_ptr<FontProgram> ReadEmbeddedFontProgram(const std::string& bytes, int databaseFontId, bool identify,
                                                     int encodingKind, const char* name, const GlyphPlugin* plugins);

}  // namespace engine
