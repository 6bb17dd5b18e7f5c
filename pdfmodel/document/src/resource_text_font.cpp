/*
 * Serves text fonts built only from PDF font dictionaries, one cached object per dictionary.
 * GetFont looks for an equal dictionary first and otherwise constructs a font, which reads its
 * names, widths, metrics and matrix once; later queries answer from those stored values or from
 * the text decoder. Type0 fonts take their widths by CID, the others from a table of 256 codes,
 * and Type 3 fonts also get a glyph record for each code. The source owns the fonts, so callers
 * hold borrowed pointers.
 */
#include "pdfmodel/resource_text_font.h"

#include <array>
#include <cstring>
#include <string>

#include "pdfl/errors.h"
#include "pdfl/resources/font_dict.h"
#include "pdfl/resources/font_text.h"

namespace pdfmodel {

namespace res = pdfl::resources;

namespace {

class ResourceTextFont : public TextFont {
 public:
  explicit ResourceTextFont(QPDFObjectHandle dict)
      : dict_(dict), text_(dict), metrics_(res::ReadFontMetrics(dict)) {
    type_ = res::FontTypeOf(dict);
    name_ = res::FontBaseName(dict);
    const std::size_t plus = name_.find('+');
    // Drops a six-character subset tag, so "ABCDEF+Arial" becomes "Arial"; a plus sign at another
    // position leaves the name whole.
    if (plus == 6) name_.erase(0, 7);
    embedded_ = res::FontIsEmbedded(dict);
    if (type_ == res::FontType::Type0)
      cidWidths_ = res::CidWidths(res::FontDescendant(dict));
    else
      widths_ = res::SimpleFontWidths(dict);
    const auto m = res::FontMatrix(dict);
    matrix_ = {FloatToASFixed(m[0]), FloatToASFixed(m[1]), FloatToASFixed(m[2]),
               FloatToASFixed(m[3]), FloatToASFixed(m[4]), FloatToASFixed(m[5])};
    // Must follow the loading of widths_, which the records read. It gets the doubles because
    // 0.001 is only about 65.5 units in 16.16 fixed point, too coarse to divide by.
    if (type_ == res::FontType::Type3) LoadType3Records(m);
  }

  std::u16string GetUnicodeForCode(int code, bool* unmapped) const override {
    if (unmapped) *unmapped = false;
    if (code < 0) return {};
    const std::size_t length = text_.multi_byte() ? 2 : 1;
    return text_.ToUnicode(static_cast<std::uint32_t>(code), length);
  }

  std::u16string NormalizeUnicodeText(const std::u16string& text, bool* smallCaps) const override {
    if (smallCaps) *smallCaps = false;
    return text;
  }

  int GetGlyphWidth(int code, int box[4]) const override {
    if (box) box[0] = box[1] = box[2] = box[3] = 0;
    if (code < 0) return 0;
    // CID widths are keyed by CID, so the character code is mapped first.
    if (type_ == res::FontType::Type0)
      return cidWidths_.Width(text_.CidForCode(static_cast<std::uint32_t>(code), 2));
    if (code > 255) return 0;
    return widths_[code];
  }
  int GetAscent(bool fromBox) const override { return fromBox ? metrics_.bbox[3] : metrics_.ascent; }
  int GetDescent(bool fromBox) const override { return fromBox ? metrics_.bbox[1] : metrics_.descent; }
  bool IsEmbedded() const override { return embedded_; }
  bool IsType3() const override { return type_ == res::FontType::Type3; }
  const GlyphRecord* GetGlyphRecord(int code) const override {
    // The range test guards the 256-entry array; the pointer returned lies inside this font and
    // lives no longer than it.
    if (type_ != res::FontType::Type3 || code < 0 || code > 255) return nullptr;
    return &glyphs_[code];
  }
  void GetFontMatrix(ASFixedMatrix* out) const override { *out = matrix_; }
  int GetSpaceWidth() const override {
    // Type0 has no entry in widths_, so it goes to the fallback below, as does a simple font whose
    // code 32 has no positive width.
    const int w = type_ == res::FontType::Type0 ? 0 : widths_[32];
    if (w > 0) return w;
    return (metrics_.flags & res::kFontFixedPitch) ? 1000 : 250;
  }

  // TextRunFont: the PDF's own names and flags; no installed face.
  const char* GetName() const override { return name_.c_str(); }
  // Cuts the name at the first comma or hyphen: "Arial-BoldMT" gives "Arial" and returns 6,
  // terminator included. The caller's buffer must hold 128 bytes, the longest result.
  int CopyFamilyName(char* out) const override {
    std::string family = name_.substr(0, name_.find_first_of(",-"));
    if (family.size() > 127) family.resize(127);
    std::memcpy(out, family.c_str(), family.size() + 1);
    return static_cast<int>(family.size() + 1);
  }
  bool IsBold() const override {
    return metrics_.font_weight >= 600 || (metrics_.flags & res::kFontForceBold) ||
           name_.find("Bold") != std::string::npos;
  }
  bool BoldFaceAgrees() const override { return true; }
  bool IsItalic() const override {
    return (metrics_.flags & res::kFontItalic) || metrics_.italic_angle != 0 ||
           name_.find("Italic") != std::string::npos || name_.find("Oblique") != std::string::npos;
  }
  bool IsSmallCaps() const override { return (metrics_.flags & res::kFontSmallCap) != 0; }
  bool IsAllCaps() const override { return (metrics_.flags & res::kFontAllCap) != 0; }
  bool IsFixedPitch() const override { return (metrics_.flags & res::kFontFixedPitch) != 0; }
  int GetFamilyClass() const override {
    // The order decides when several flags are set: fixed pitch wins over script, and script over
    // serif.
    if (metrics_.flags & res::kFontFixedPitch) return 3;
    if (metrics_.flags & res::kFontScript) return 4;
    return (metrics_.flags & res::kFontSerif) ? 1 : 2;
  }
  void GetPanose(std::uint8_t out[10]) const override { std::memcpy(out, metrics_.panose.data(), 10); }
  bool GetFontSignature(std::uint8_t out[24]) const override {
    // Zeroed although the result is false, because GetCharFormat ignores the result and keeps the
    // bytes.
    std::memset(out, 0, 24);
    return false;
  }
  int GetFaceSpaceWidth() const override { return 0; }
  bool GetFaceLineMetrics(double*, double*, double*) const override { return false; }
  double MeasureText(const char16_t*, bool, bool) const override { return -1; }
  int GetSubscriptScale() const override { return 700; }
  int GetSuperscriptScale() const override { return 700; }

 private:
  // Type 3 glyph boxes are not known before the glyphs are drawn; the font
  // box (in glyph space) stands for every glyph, with its width as advance.
  void LoadType3Records(const std::array<double, 6>& m) {
    // Converts widths in thousandths of text space to glyph space: with m[0] = 0.01 the scale is
    // 0.1, so a width of 500 advances 50. A zero m[0] would divide by zero, hence the factor 1.
    const double scale = m[0] != 0 ? 1.0 / (m[0] * 1000) : 1.0;
    for (int code = 0; code < 256; ++code) {
      GlyphRecord& r = glyphs_[code];
      r.llx = Int32ToFixed(metrics_.bbox[0]);
      r.lly = Int32ToFixed(metrics_.bbox[1]);
      r.urx = Int32ToFixed(metrics_.bbox[2]);
      r.ury = Int32ToFixed(metrics_.bbox[3]);
      r.advanceX = FloatToASFixed(widths_[code] * scale);
    }
  }

  QPDFObjectHandle dict_;
  res::FontText text_;
  res::FontMetrics metrics_;
  res::FontType type_ = res::FontType::Unknown;
  std::string name_;
  bool embedded_ = false;
  std::array<std::int16_t, 256> widths_{};
  res::CidWidths cidWidths_;
  ASFixedMatrix matrix_{};
  std::array<GlyphRecord, 256> glyphs_{};
};

}  // namespace

// Pairs a dictionary with its font. Entries are held by pointer, and so are their fonts, so
// pointers handed out stay valid when the vector grows.
struct ResourceTextFontSource::Entry {
  CosObj dict;
  std::unique_ptr<TextFont> font;
};

ResourceTextFontSource::ResourceTextFontSource() = default;
// Defined here, where Entry is complete, since destroying the vector deletes entries.
ResourceTextFontSource::~ResourceTextFontSource() = default;

TextFont* ResourceTextFontSource::GetFont(CosObj fontDict) {
  if (CosObjGetType(fontDict) != CosDict) return nullptr;
  for (const auto& e : fonts_)
    if (CosObjEqual(e->dict, fontDict)) return e->font.get();
  auto entry = std::make_unique<Entry>();
  entry->dict = fontDict;
  // A font that fails to construct yields null and is not cached, so a later call for the same
  // dictionary tries again.
  DURING
    entry->font = std::make_unique<ResourceTextFont>(fontDict.Handle());
  HANDLER
    return nullptr;
  END_HANDLER
  fonts_.push_back(std::move(entry));
  return fonts_.back()->font.get();
}

// Destroys the fonts, so every pointer GetFont returned before is invalid afterwards.
void ResourceTextFontSource::Clear() { fonts_.clear(); }

}  // namespace pdfmodel
