/*
 * Lets text extraction use loaded PDF fonts through the TextFont interface. A request goes to the
 * font collection first; the font it returns is the key to a wrapper that is made on first use and
 * handed out again on later requests. Nearly all wrapper methods forward straight to the font, and
 * a few convert between the two sides' structures. Wrappers hold bare font pointers, so both
 * clearing methods drop the wrappers before they touch the fonts.
 */
#include "fonts/collection_text_font.h"

namespace engine {

namespace {

class CollectionTextFont : public TextFont {
 public:
  explicit CollectionTextFont(PDFFont* font) : font_(font) {}

  std::u16string GetUnicodeForCode(int code, bool* unmapped) const override {
    return font_->GetUnicodeForCode(code, unmapped);
  }
  std::u16string TranslateCode(int code, int length) const override {
    return font_->TranslateCode(static_cast<std::uint32_t>(code), static_cast<std::size_t>(length));
  }
  std::u16string NormalizeUnicodeText(const std::u16string& text, bool* smallCaps) const override {
    return font_->NormalizeUnicodeText(text, smallCaps);
  }
  int GetGlyphWidth(int code, int box[4]) const override {
    // Without a box to fill, null is passed on and the font gives the width alone.
    if (!box) return font_->GetGlyphWidth(code, nullptr);
    GlyphBox glyph;
    const int width = font_->GetGlyphWidth(code, &glyph);
    box[0] = glyph.left;
    box[1] = glyph.top;
    box[2] = glyph.right;
    box[3] = glyph.bottom;
    return width;
  }
  int GetAscent(bool fromBox) const override { return font_->GetAscent(fromBox); }
  int GetDescent(bool fromBox) const override { return font_->GetDescent(fromBox); }
  bool IsEmbedded() const override { return font_->IsEmbedded(); }
  bool IsType3() const override { return font_->IsType3(); }
  const GlyphRecord* GetGlyphRecord(int code) const override {
    const PDFGlyphRecord* g = font_->GetGlyphRecord(code);
    if (!g) return nullptr;
    // The record is overwritten by the next call on the same wrapper, so a caller comparing two
    // glyphs must copy the first before asking for the second.
    record_ = GlyphRecord{g->llx, g->lly, g->urx, g->ury, g->advance_x, g->advance_y};
    return &record_;
  }
  void GetFontMatrix(ASFixedMatrix* out) const override {
    std::int32_t m[6];
    font_->GetFontMatrix(m);
    *out = {m[0], m[1], m[2], m[3], m[4], m[5]};
  }
  int GetSpaceWidth() const override { return font_->GetSpaceWidth(); }

  const char* GetName() const override { return font_->GetName(); }
  int CopyFamilyName(char* out) const override { return font_->CopyFamilyName(out); }
  bool IsBold() const override { return font_->IsBold(); }
  bool BoldFaceAgrees() const override { return font_->BoldFaceAgrees(); }
  bool IsItalic() const override { return font_->IsItalic(); }
  bool IsSmallCaps() const override { return font_->IsSmallCaps(); }
  bool IsAllCaps() const override { return font_->IsAllCaps(); }
  bool IsFixedPitch() const override { return font_->IsFixedPitch(); }
  int GetFamilyClass() const override { return font_->GetFamilyClass(); }
  void GetPanose(std::uint8_t out[10]) const override { font_->GetPanose(out); }
  bool GetFontSignature(std::uint8_t out[24]) const override { return font_->GetFontSignature(out); }
  int GetFaceSpaceWidth() const override { return font_->GetFaceSpaceWidth(); }
  bool GetFaceLineMetrics(double* ascent, double* descent, double* leading) const override {
    return font_->GetFaceLineMetrics(ascent, descent, leading);
  }
  double MeasureText(const char16_t* text, bool bold, bool italic) const override {
    return font_->MeasureText(text, bold, italic);
  }
  int GetSubscriptScale() const override { return font_->GetSubscriptScale(); }
  int GetSuperscriptScale() const override { return font_->GetSuperscriptScale(); }

 private:
  // Not owned: the collection keeps the font, which must outlive this wrapper.
  PDFFont* font_;
  // Mutable because the const GetGlyphRecord returns a pointer into it.
  mutable GlyphRecord record_;
};

}  // namespace

CollectionTextFontSource::CollectionTextFontSource(GlyphPlugin plugins) : plugins_(std::move(plugins)) {
  // The collections get addresses of this object's own members, so those members must stay in
  // place while the collections use them.
  files_.SetGlyphPlugin(&plugins_);
  fonts_.SetFileCollection(&files_);
}

CollectionTextFontSource::~CollectionTextFontSource() { Clear(); }

TextFont* CollectionTextFontSource::GetFont(CosObj fontDict) {
  PDFFont* font = fonts_.GetFont(fontDict, &plugins_);
  if (!font) return nullptr;
  // Keyed by the loaded font, not the dictionary: two dictionaries that yield the same font share
  // one wrapper. The lookup inserts an empty entry for a new font, which the next line fills.
  auto& wrapper = wrappers_[font];
  if (!wrapper) wrapper = std::make_unique<CollectionTextFont>(font);
  return wrapper.get();
}

void CollectionTextFontSource::Clear() {
  wrappers_.clear();
  fonts_.Clear();
  files_.Clear();
}

void CollectionTextFontSource::ClearPage() {
  // Pointers that GetFont returned earlier dangle from here on, even for fonts that stay loaded;
  // callers must ask again for each page.
  wrappers_.clear();
  fonts_.ClearPage();
}

}  // namespace engine
