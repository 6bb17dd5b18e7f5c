// Type 3 glyph procedures: advance and box from the procedure's d0 or d1
// and from its drawing, and glyphs drawn as one image mask read by the OCR
// plug-in, since such fonts (bitmap fonts of TeX tools) often carry glyph
// names that say nothing.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/document_support.h"
#include "common/path_shape.h"
#include "fonts/font.h"
#include "fonts/glyph_content.h"
#include "fonts/glyph_recognizer.h"
#include "pdfl/atoms.h"
#include "pdfl/cos.h"
#include "pdfl/errors.h"
#include "pdfl/page.h"
#include "pdfl/pde.h"

namespace engine {

namespace {

constexpr std::size_t kMetricsText = 255;

// 16.16, held within its range (a damaged procedure may say anything).
std::int32_t ToFixed(double v) {
  if (!(v > -32767.0)) v = -32767.0;
  if (v > 32767.0) v = 32767.0;
  return static_cast<std::int32_t>(v * 65536.0);
}

// The leading numbers and the operator after them: "w0 w1 d0" or
// "w0 w1 llx lly urx ury d1". Read word by word, so nothing long overflows.
bool ReadGlyphOperator(const std::string& text, std::vector<double>* numbers, std::string* op) {
  std::istringstream in(text);
  std::string word;
  while (numbers->size() <= 6 && in >> word) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end && *end == '\0' && end != word.c_str()) {
      numbers->push_back(v);
      continue;
    }
    *op = word;
    return true;
  }
  return false;
}

struct EnumContext {
  PDFFont* font;
  CosObj fontDict;
};

ASBool OnCharProc(CosObj key, CosObj value, void* data) {
  auto* context = static_cast<EnumContext*>(data);
  // One damaged procedure must not stop the others.
  DURING
  if (CosObjGetType(key) == CosName) {
    const char* name = ASAtomGetString(CosNameValue(key));
    for (int code = 0; name && code < 256; ++code) {
      const char* glyph = context->font->glyph_name(code);
      if (glyph && std::strcmp(glyph, name) == 0) {
        context->font->RecognizeType3Glyph(context->fontDict, value, code);
        break;
      }
    }
  }
  HANDLER
  END_HANDLER
  return true;
}

// The procedure's content: with the font's own resources, then with none,
// then with the page's.
PDEContent MakeGlyphContent(CosObj fontDict, CosObj procedure, PDPageRec* page) {
  std::vector<CosObj> tries;
  CosObj own = CosDictGetKeyString(fontDict, "Resources");
  if (CosObjGetType(own) == CosDict) tries.push_back(own);
  tries.push_back(CosNewNull());
  if (page) tries.push_back(PDPageGetCosResources(page));
  for (const CosObj& resources : tries) {
    PDEContent content = nullptr;
    DURING
    content = PDEContentCreateFromCosObj(&procedure, CosObjGetType(resources) == CosNull ? nullptr : &resources);
    HANDLER
    content = nullptr;
    END_HANDLER
    if (content) return content;
  }
  return nullptr;
}

}  // namespace

void PDFFont::AnalyzeCharProcs(CosObj fontDict, CosObj charProcs) {
  // The page, when the collection gives one, only lends its resources to
  // procedures that need them.
  if (CosObjGetType(charProcs) != CosDict) return;
  EnumContext context{this, fontDict};
  // The glyphs the plug-in identifies are asked for together.
  GlyphSession session;
  DURING
  CosObjEnum(charProcs, OnCharProc, &context);
  HANDLER
  END_HANDLER
}

void PDFFont::RecognizeType3Glyph(CosObj fontDict, CosObj procedure, int code) {
  if (code < 0 || code > 255 || CosObjGetType(procedure) != CosStream) return;
  PDFGlyphRecord& glyph = glyphs_[static_cast<std::size_t>(code)];
  std::string text;
  DURING
  text = ReadCosStreamBytes(procedure).substr(0, kMetricsText);
  HANDLER
  text.clear();
  END_HANDLER

  std::vector<double> n;
  std::string op;
  if (ReadGlyphOperator(text, &n, &op)) {
    if (op == "d1" && n.size() == 6) {
      glyph.advance_x = ToFixed(n[0]);
      glyph.advance_y = ToFixed(n[1]);
      glyph.llx = ToFixed(n[2]);
      glyph.lly = ToFixed(n[3]);
      glyph.urx = ToFixed(n[4]);
      glyph.ury = ToFixed(n[5]);
    } else if (op == "d0" && n.size() == 2) {
      glyph.advance_x = ToFixed(n[0]);
      glyph.advance_y = ToFixed(n[1]);
    }
  }

  PDEContent content = MakeGlyphContent(fontDict, procedure, page_);
  if (!content) return;
  struct Release {
    PDEContent c;
    ~Release() { PDERelease(reinterpret_cast<PDEObject>(c)); }
  } release{content};

  GlyphBounds bounds;
  const ASFixedMatrix identity{fixedOne, 0, 0, fixedOne, 0, 0};
  bool measured = false;
  DURING
  measured = GetGlyphContentBounds(content, identity, &bounds);
  HANDLER
  measured = false;
  END_HANDLER
  if (measured) {
    // The bounds keep the smaller y as their top.
    if (bounds.left < bounds.right && bounds.top < bounds.bottom) {
      glyph.llx = bounds.left;
      glyph.lly = bounds.top;
      glyph.urx = bounds.right;
      glyph.ury = bounds.bottom;
    } else {
      glyph.blank = true;
    }
  }

  std::vector<std::uint8_t> bits;
  int width = 0, height = 0;
  DURING
  if (GetGlyphContentKind(content) == kGlyphContentImages) bits = GetSingleImageMaskBits(content, &width, &height);
  HANDLER
  bits.clear();
  END_HANDLER
  if (bits.empty() || width <= 0 || height <= 0 || code >= static_cast<int>(codes_.size())) return;

  auto request = std::make_unique<CharRecognitionRequest>();
  std::memset(request.get(), 0, sizeof *request);
  CharRecognitionParams& p = request->params;
  p.image = bits.data();
  p.width = width;
  p.height = height;
  p.lineSize = (width + 7) / 8;
  p.alignment = 1;
  p.bitsPerPixel = 1;
  if (!recognizer_) recognizer_ = std::make_unique<GlyphRecognizer>(plugins_, PluginUse::kType3Glyphs);
  if (recognizer_->Recognize(request.get()) && request->result.count >= 1)
    codes_[static_cast<std::size_t>(code)] = request->result.candidates[0].character;
}

}  // namespace engine
