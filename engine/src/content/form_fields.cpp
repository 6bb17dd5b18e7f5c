/*
 * Turns one widget annotation into text boxes on the page domain, for the RTF and Word outputs.
 * Attributes are looked up along the Parent chain, and the widget's rectangle is mapped first into
 * content space and then to the page. If the objects of the walked appearance qualify, they are
 * moved from the page into one box; otherwise new boxes are made, with an empty run in each when
 * the font is known. The appearance must therefore be walked before the call, and its index range
 * must still match the page domain.
 */
#include "content/form_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "common/color_collector.h"
#include "common/appearance_string.h"
#include "common/document_support.h"
#include "fonts/font_collection.h"
#include "content/page_font_resources.h"
#include "document/pdf_document.h"
#include "layout/text_box_style.h"
#include "pagemodel/text_run.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"

namespace engine {

namespace {

// Parent chains deeper than any real field tree are taken as loops.
constexpr int kMaxParentDepth = 64;

using pagemodel::PDFObjectDomain;
using pagemodel::PDFTextRun;

constexpr ASFixed kFullStretch = 100 * fixedOne;

// The defaults stand when there is no usable DA: black, size 10 and no font, which later means a
// box without a run.
struct FieldAppearance {
  bool hasFont = false;
  std::string fontName;  // resource name, without its slash
  ASFixed size = 10 * fixedOne;
  platform::COLORREF colour = 0;
};

FieldAppearance ReadDefaultAppearance(PDFDocument* document, CosObj annot) {
  FieldAppearance da;
  CosObj text = GetInheritedKey(annot, "DA");
  if (CosObjGetType(text) == CosString) {
    const std::string bytes = CosStringValue(text);
    std::string name;
    ASFixed size = 0;
    platform::COLORREF colour = 0;
    if (ParseAppearanceString(bytes.c_str(), static_cast<int>(bytes.size()), &name, &size, &colour)) {
      da.hasFont = true;
      // The font lookup takes the bare name, so "/Helv" becomes "Helv".
      da.fontName = !name.empty() && name[0] == '/' ? name.substr(1) : name;
      // In a DA string size 0 asks for automatic sizing; here it becomes 10.
      da.size = size == 0 ? 10 * fixedOne : size;
      da.colour = colour;
    }
  }
  // These entries are only counted; they do not change the appearance.
  for (const char* key : {"DS", "RV", "AA"})
    if (CosObjGetType(CosDictGetKeyString(annot, key)) != CosNull)
      document->CountStatistic(std::string("field.") + key);
  return da;
}

// The box is not on the page yet: the caller owns it until the page domain accepts it. Alignments
// outside 0 to 2, such as the -1 for a missing Q, leave the domain's own setting.
PDFObjectDomain* NewFieldBox(PDFDocument* document, const pagemodel::RECT& box, int pageWidth, int pageHeight,
                             int alignment) {
  PDFObjectDomain& page = document->GetPageDomain();
  auto* domain = new (std::nothrow) PDFObjectDomain;
  if (!domain) return nullptr;
  domain->SetDocument(document);
  domain->SetRootDomain(&page);
  layout::SetTextBoxStyle(*domain, false, pagemodel::kNoColour, 0, false, pagemodel::kNoColour, false,
                          pagemodel::kNoColour, 0, 0);
  domain->SetPageBox(&box, pageWidth, pageHeight, page.scale);
  if (alignment >= 0 && alignment <= 2) domain->textAlignment = alignment;
  return domain;
}

// An empty run that carries the field's font into the box; null when the
// font is not known.
PDFTextRun* NewFieldRun(PDFDocument* document, const FieldAppearance& da, const ASFixedRect& r1, ASFixed x) {
  PDFFontCollection* fonts = GetDocumentFontCollection(document);
  PDFFont* font = fonts ? fonts->FindNamed(da.fontName.c_str()) : nullptr;
  if (!font) {
    document->CountStatistic("field.fontMissing");
    return nullptr;
  }
  auto* run = new (std::nothrow) PDFTextRun;
  if (!run) return nullptr;
  run->size = da.size;
  run->widthScale = da.size;
  run->stretch = kFullStretch;
  run->direction = pagemodel::kLeftToRight;
  run->style.colour = da.colour;
  run->style.filled = 1;
  run->font = font;
  run->renderMode = 0;
  // Without face metrics the run takes the top and bottom of the field's rectangle as they are.
  ASFixed top = r1.top, bottom = r1.bottom, originY = r1.top;
  double ascent = 0, descent = 0, leading = 0;
  if (font->GetFaceLineMetrics(&ascent, &descent, &leading)) {
    // The sum is made in 64 bits, since two large 16.16 coordinates can overflow 32: 20000 + 20000
    // is past the limit of 32767.
    const ASFixed centre = static_cast<ASFixed>((static_cast<std::int64_t>(r1.top) + r1.bottom) / 2);
    const std::int64_t half = static_cast<std::int64_t>(std::trunc(ascent - descent)) * da.size / 2;
    top = static_cast<ASFixed>(centre - half);
    bottom = static_cast<ASFixed>(centre + half);
    originY = static_cast<ASFixed>(centre + half - static_cast<std::int64_t>(std::trunc(da.size * ascent)));
  }
  // The run holds no text, so the corners share one x and its width is zero.
  for (int i = 0; i < 4; ++i) run->glyphQuad.p[i].x = x;
  run->glyphQuad.p[0].y = run->glyphQuad.p[1].y = top;
  run->glyphQuad.p[2].y = run->glyphQuad.p[3].y = bottom;
  run->originX = x;
  run->originY = originY;
  run->textMatrix = pagemodel::ASFixedMatrix{fixedOne, 0, 0, fixedOne, x, r1.top};
  return run;
}

// An empty range is refused, which also covers the -1, -1 of an appearance that was not walked.
bool AllLiveRuns(PDFObjectDomain& page, int first, int end) {
  if (first < 0 || first >= end || end > page.GetCount()) return false;
  for (int i = first; i < end; ++i) {
    pagemodel::PDFObject* o = page.GetAt(i);
    if (!o || o->deleted || o->GetType() != pagemodel::kTypeTextRun) return false;
  }
  return true;
}

}  // namespace

// The nearest level wins. A null value counts as missing, and at most 65 dictionaries are looked
// at, the field itself included.
CosObj GetInheritedKey(CosObj dict, const char* key) {
  for (int depth = 0; depth <= kMaxParentDepth && CosObjGetType(dict) == CosDict; ++depth) {
    CosObj value = CosDictGetKeyString(dict, key);
    if (CosObjGetType(value) != CosNull) return value;
    dict = CosDictGetKeyString(dict, "Parent");
  }
  return CosNewNull();
}

void AddWidgetField(PDFDocument* document, CosObj annot, const ASFixedMatrix* contentMatrix,
                    const ASFixedMatrix* pageMatrix, int pageWidth, int pageHeight, int firstObject, int endObject) {
  if (!document) return;
  const int output = document->GetOutputType();
  if (output != pagemodel::kOutputRtf && output != pagemodel::kOutputWord) return;
  ASFixed rect[4];
  if (!ReadFixedArray(annot, "Rect", rect, 4)) return;
  const CosObj type = GetInheritedKey(annot, "FT");
  // A button starts with one cell and other kinds with none. Both give one box in the end, but a
  // count above zero also centres its text.
  int cells = CosObjGetType(type) == CosName && std::string(ASAtomGetString(CosNameValue(type))) == "Btn" ? 1 : 0;
  const CosObj ff = GetInheritedKey(annot, "Ff");
  const int flags = CosObjGetType(ff) == CosInteger ? CosIntegerValue(ff) : 0;
  // A read-only field gets no box, and what its appearance put on the page stays there.
  if (flags & kFieldReadOnly) return;
  if (flags & kFieldComb) {
    const CosObj maxLen = GetInheritedKey(annot, "MaxLen");
    if (CosObjGetType(maxLen) == CosInteger) cells = CosIntegerValue(maxLen);
  }
  const CosObj q = GetInheritedKey(annot, "Q");
  const int alignment = CosObjGetType(q) == CosInteger ? CosIntegerValue(q) : -1;
  const FieldAppearance da = ReadDefaultAppearance(document, annot);

  // Rect lists left, bottom, right, top, while the struct wants left, top, right, bottom; hence
  // the order 0, 3, 2, 1.
  const ASFixedRect r{rect[0], rect[3], rect[2], rect[1]};
  ASFixedRect r1, r2;
  // r1 stays in content space, where the runs are placed; r2 is the page-space rectangle that
  // gives the boxes their twips.
  ASFixedMatrixTransformRect(&r1, contentMatrix, &r);
  ASFixedMatrixTransformRect(&r2, pageMatrix, &r1);
  PDFObjectDomain& page = document->GetPageDomain();
  const pagemodel::RECT field{ToTwips(r2.left, page.scale), ToTwips(r2.bottom, page.scale),
                              ToTwips(r2.right, page.scale), ToTwips(r2.top, page.scale)};

  if (AllLiveRuns(page, firstObject, endObject)) {
    PDFObjectDomain* box = NewFieldBox(document, field, pageWidth, pageHeight, alignment);
    if (!box) return;
    // A run that the box refuses stays on the page. For the others the page slot is cleared, so
    // that one run is not held by two domains. Compacting waits until after the loop because it
    // would shift the indices still to come.
    for (int i = firstObject; i < endObject; ++i) {
      if (!box->Add(page.GetAt(i))) continue;
      page.SetAt(i, nullptr);
    }
    page.Compact();
    if (!page.Add(box)) delete box;
    return;
  }

  // A comb field of thousands of cells is not a layout anyone can read.
  const int n = std::clamp(cells, 1, 1000);
  // Column edges are computed from the whole width in 64 bits, so rounding does not add up and
  // neighbours share an edge: width 100 in three columns gives 0, 33, 66 and 100.
  const std::int64_t width = static_cast<std::int64_t>(field.right) - field.left;
  const std::int64_t userWidth = static_cast<std::int64_t>(r1.right) - r1.left;
  for (int k = 0; k < n; ++k) {
    const pagemodel::RECT column{static_cast<int>(field.left + width * k / n), field.top,
                                 static_cast<int>(field.left + width * (k + 1) / n), field.bottom};
    // Comb cells and buttons are centred (1) whatever Q says.
    PDFObjectDomain* box = NewFieldBox(document, column, pageWidth, pageHeight, cells > 0 ? 1 : alignment);
    if (!box) return;
    if (da.hasFont) {
      const ASFixed x = static_cast<ASFixed>(r1.left + userWidth * k / n);
      // The box goes onto the page even when no run could be made or added.
      if (PDFTextRun* run = NewFieldRun(document, da, r1, x))
        if (!box->Add(run)) delete run;
    }
    if (!page.Add(box)) delete box;
  }
}

}  // namespace engine
