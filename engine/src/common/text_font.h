// What the text extraction asks of a PDF font, and where the content walk
// finds the font of a text run. The document's font collection answers
// both; ResourceTextFontSource (resource_text_font.h) is a stand-alone
// answer built on the PDF layer's font readers.
#pragma once

#include <string>

#include "pagemodel/text_run_font.h"
#include "pdfl/cos.h"
#include "pdfl/fixed.h"

namespace engine {

// A Type 3 glyph's box and advance in glyph space (16.16).
struct GlyphRecord {
  ASFixed llx = 0, lly = 0, urx = 0, ury = 0;
  ASFixed advanceX = 0, advanceY = 0;
};

class TextFont : public pagemodel::TextRunFont {
 public:
  // The text of one code; empty when the font has none. unmapped is set when
  // the text is a stand-in rather than the code's meaning.
  virtual std::u16string GetUnicodeForCode(int code, bool* unmapped) const = 0;
  // What the PDF itself says the code is, the fallback when the font's
  // table gives nothing; length is the code's byte count.
  virtual std::u16string TranslateCode(int /*code*/, int /*length*/) const { return {}; }
  // Clean-up of a code's text; smallCaps is set when private-use small
  // capitals became capitals.
  virtual std::u16string NormalizeUnicodeText(const std::u16string& text, bool* smallCaps) const = 0;
  // Advance in thousandths of the text size; box (left, top, right, bottom,
  // thousandths) is cleared and filled when the program knows the glyph.
  virtual int GetGlyphWidth(int code, int box[4]) const = 0;
  virtual int GetAscent(bool fromBox) const = 0;
  virtual int GetDescent(bool fromBox) const = 0;
  virtual bool IsEmbedded() const = 0;
  virtual bool IsType3() const = 0;
  // Codes 0..255 of a Type 3 font; null otherwise.
  virtual const GlyphRecord* GetGlyphRecord(int code) const = 0;
  virtual void GetFontMatrix(ASFixedMatrix* out) const = 0;
  // Thousandths of the text size.
  virtual int GetSpaceWidth() const = 0;
  // Running mean of Type 3 size samples.
  void AddSample(double sample) {
    sampleSum_ += sample;
    ++sampleCount_;
  }
  bool GetMeanSample(double* out) const {
    if (sampleCount_ == 0) return false;
    *out = sampleSum_ / sampleCount_;
    return true;
  }

 private:
  double sampleSum_ = 0;
  int sampleCount_ = 0;
};

class TextFontSource {
 public:
  virtual ~TextFontSource() = default;
  // The loaded font of a font dictionary; null when it cannot be loaded.
  virtual TextFont* GetFont(CosObj fontDict) = 0;
  // Forgets every font (runs must not outlive this).
  virtual void Clear() = 0;
  // Between pages: forgets what belongs to the page. A source that keeps
  // nothing for the next page forgets everything.
  virtual void ClearPage() { Clear(); }
};

}  // namespace engine
