// PDFFont: the converter's view of one font dictionary. Loading gathers the
// code-to-Unicode table, widths, metrics, the style of the face, a family
// name that names an installed face, and up to four installed faces
// (regular, bold, italic, bold italic) that serve for measuring text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fonts/glyph_plugin.h"
#include "fonts/encoding_tables.h"
#include "fonts/font_program.h"
#include "gdi/windows_font.h"
#include "pagemodel/text_run_font.h"
#include "pdfl/cos.h"

struct PDPageRec;

namespace engine {

class PDFDocument;
struct DatabaseFont;
class PDFFontFileCollection;
class GlyphRecognizer;

// One glyph of a Type 3 font: box and advance as 16.16 values.
struct PDFGlyphRecord {
  std::int32_t llx = 0, lly = 0, urx = 0, ury = 0;
  std::int32_t advance_x = 0, advance_y = 0;
  bool blank = false;
};

class PDFFont : public pagemodel::TextRunFont {
 public:
  enum FaceStyle { kRegular = 0, kBold = 1, kItalic = 2, kBoldItalic = 3 };

  explicit PDFFont(const GlyphPlugin* plugins);
  ~PDFFont() override;
  PDFFont(const PDFFont&) = delete;
  PDFFont& operator=(const PDFFont&) = delete;

  void Reset();
  bool Load(CosObj fontDict);
  void SetFileCollection(PDFFontFileCollection* files) { files_ = files; }
  void SetPage(PDPageRec* page) { page_ = page; }
  bool IsSameFont(CosObj fontDict, int objectNumber) const;
  bool HasBaseFontName(const char* name) const { return rawName_ == (name ? name : ""); }

  // The text run's questions.
  const char* GetName() const override { return cleanName_.c_str(); }
  int CopyFamilyName(char* out) const override;
  bool IsBold() const override;
  bool BoldFaceAgrees() const override;
  bool IsItalic() const override;
  bool IsSmallCaps() const override { return styleSmallCaps_ || flagSmallCaps_; }
  bool IsAllCaps() const override { return styleAllCaps_ || flagAllCaps_; }
  bool IsFixedPitch() const override;
  int GetFamilyClass() const override { return familyClass_; }
  void GetPanose(std::uint8_t out[10]) const override;
  bool GetFontSignature(std::uint8_t out[24]) const override;
  int GetFaceSpaceWidth() const override { return faceSpaceWidth_; }
  bool GetFaceLineMetrics(double* ascent, double* descent, double* leading) const override;
  double MeasureText(const char16_t* text, bool bold, bool italic) const override;
  int GetSubscriptScale() const override;
  int GetSuperscriptScale() const override;

  int GetObjectId() const { return objectNumber_; }
  bool IsType3() const { return fontKind_ == 3; }
  bool IsEmbedded() const { return embedded_; }
  bool IsMultiByte() const { return multiByte_; }
  bool IsComposite() const { return composite_; }
  bool IsIdentityH() const { return identityH_; }
  int GetSpaceWidth() const;
  int GetAscent(bool fromBox) const { return fromBox ? boxTop_ : ascent_; }
  int GetDescent(bool fromBox) const { return fromBox ? boxBottom_ : descent_; }
  void GetFontMatrix(std::int32_t out[6]) const;
  const PDFGlyphRecord* GetGlyphRecord(int code) const;
  bool GetGlyphBounds(int* left, int* bottom, int* right, int* top) const;
  int GetGlyphWidth(int code, GlyphBox* box) const;
  bool FaceHasGlyph(char16_t unicode) const;
  void AddSample(double value);
  bool GetMeanSample(double* out) const;

  // Codes to text: the table's text for a code (empty when the table gives
  // nothing; *unmapped tells a guessed space from a known character), and
  // the clean-up applied to the text of every code.
  std::u16string GetUnicodeForCode(int code, bool* unmapped) const;
  std::u16string NormalizeUnicodeText(const std::u16string& text, bool* smallCaps) const;
  // What the PDF itself says a code is (its ToUnicode map, else its
  // encoding's glyph names or character collection): the fallback when the
  // table gives nothing. `length` is the code's byte count.
  std::u16string TranslateCode(std::uint32_t code, std::size_t length) const;

  // Votes on a code's character (by recognised glyphs): the candidate
  // with most votes, the first on a tie, answers before the table.
  struct VoteRecord {
    int code = 0;
    int chosen = kCodeNoOverride;
    int total = 0;
    std::vector<std::pair<int, int>> candidates;  // {value, votes}
  };
  int AddVote(int code, int value);
  VoteRecord* CountVote(int code);
  VoteRecord* FindVoteRecord(int code);
  static void ElectVote(VoteRecord* record);

  // What `pdfmodel-tool fonts` and tests look at.
  const std::string& raw_name() const { return rawName_; }
  const std::string& family_name() const { return familyName_; }
  int weight() const { return weight_; }
  int width_class() const { return widthClass_; }
  std::uint32_t descriptor_flags() const { return descriptorFlags_; }
  int encoding_kind() const { return encodingKind_; }
  const std::string& encoding_name() const { return encodingName_; }
  const std::vector<int>& code_table() const { return codes_; }
  const std::array<std::int16_t, 256>& widths() const { return widths_; }
  bool needs_glyph_identification() const { return needsGlyphIdentification_; }
  bool face_found(int style) const { return faceFound_[style]; }
  const gdi::WINDOWS_FONT& face(int style) const { return faces_[style]; }
  const char* glyph_name(int code) const;

  // Loading steps, open for the collection and for tests.
  void ParseStyleWords();
  void ReadEncoding(CosObj fontDict);
  bool GlyphNamesToCodes(int overrides[256]) const;
  void BaseEncodingCodes(const int* overrides);
  void CodesFromFontProgram();
  int UnicodeForGlyphName(const char* name) const;
  bool ApplyToUnicode(CosObj fontDict);
  bool IsToUnicodeUsable(CosObj fontDict);
  void FindWindowsFace(int style, int weight, bool italic);
  // The font the glyph-shape database recognised the program as: its
  // weight, slant and PANOSE, and its family for the meaningless names of
  // fonts printed through Windows drivers ("TT…", "MSTT…"). Null: nothing.
  void ApplyGlyphDatabaseFont(const DatabaseFont* record);
  // Type 3 glyph procedures (type3_glyphs.cpp): every procedure that the
  // encoding names gets its advance and box, and a glyph drawn as one
  // image mask the OCR plug-in's reading of it.
  void AnalyzeCharProcs(CosObj fontDict, CosObj charProcs);
  void RecognizeType3Glyph(CosObj fontDict, CosObj procedure, int code);

 private:
  bool TranslateToUnicode(CosObj fontDict, std::vector<int>* out) const;
  int ValueOfGlyphName(const char* name) const;
  void ReadWidths(CosObj fontDict);
  void LoadEmbeddedProgram(CosObj fontDict);
  void ComputeFamilyClass();
  void FindWindowsFaces();

  const GlyphPlugin* plugins_;
  PDFFontFileCollection* files_ = nullptr;
  PDPageRec* page_ = nullptr;
  CosObj dict_;

  std::array<std::int16_t, 256> widths_{};
  bool multiByte_ = false;
  bool composite_ = false;
  std::string rawName_, cleanName_, familyName_;
  std::uint32_t descriptorFlags_ = 0;
  bool flagFixedPitch_ = false, flagSerif_ = false, flagSymbolic_ = false, flagScript_ = false, flagItalic_ = false,
       flagAllCaps_ = false, flagSmallCaps_ = false, flagForceBold_ = false;
  bool styleMonospace_ = false, styleSerif_ = false, styleSansSerif_ = false, styleScript_ = false,
       styleItalic_ = false, styleAllCaps_ = false, styleSmallCaps_ = false, styleBold_ = false;
  std::array<std::uint8_t, 10> panose_{};
  int familyClass_ = 0;
  std::array<std::int32_t, 6> fontMatrix_{};
  int fontKind_ = 4;
  int objectNumber_ = -1;
  int spaceWidth_ = -1;
  int faceSpaceWidth_ = 0;
  int pitchWidth_ = 0;  // the common advance of a monospaced font, 0 when unknown
  int weight_ = 0;
  int widthClass_ = 0;
  int encodingKind_ = kEncodingNone;
  std::string encodingName_;
  int glyphDatabaseIndex_ = -1;
  FontProgram* program_ = nullptr;
  std::array<FontProgram*, 4> faceFiles_{};
  bool needsGlyphIdentification_ = false;
  int ascent_ = 0, descent_ = 0, boxTop_ = 0, boxBottom_ = 0;
  std::array<std::unique_ptr<char[]>, 256> glyphNames_;
  // The program's glyph for each code's name, as far as looked up; kept for
  // namedGlyphsOf_ alone.
  static constexpr int kNameNotLookedUp = -2;
  mutable std::array<int, 256> namedGlyphs_{};
  mutable const FontProgram* namedGlyphsOf_ = nullptr;
  std::array<PDFGlyphRecord, 256> glyphs_{};
  int boundsLeft_, boundsBottom_, boundsRight_, boundsTop_;
  double sampleSum_ = 0;
  int sampleCount_ = 0;
  std::array<gdi::WINDOWS_FONT, 4> faces_{};
  std::array<bool, 4> faceFound_{};
  bool embedded_ = false;
  std::vector<std::uint32_t> cidToGid_;
  bool identityH_ = false;
  std::vector<int> codes_;
  std::vector<VoteRecord> votes_;
  struct Decoder;
  std::shared_ptr<Decoder> decoder_;             // the PDF's own decoding, read once
  std::unique_ptr<GlyphRecognizer> recognizer_;  // made at the first glyph bitmap
};

}  // namespace engine
