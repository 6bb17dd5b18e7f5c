/*
 * Builds a composite (Type0) font around an embedded font program in a PDF document. GlyphWidths
 * measures the glyphs with FreeType, then PDEFontCreateInCosDoc assembles the objects from the
 * inside out: descriptor, descendant CID font, outer font dictionary. The finished dictionary is
 * read back through LoadFontInfo to fill the metrics of the returned record. One number serves as
 * both CID and glyph index, so firstChar and lastChar are glyph numbers of the program.
 */
#include "pdfl/font_create.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <qpdf/QPDFObjectHandle.hh>

#include <cmath>
#include <memory>

#include "cos_internal.h"
#include "document_internal.h"
#include "font_metrics.h"
#include "pde_records.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/fixed.h"

namespace {

using Dict = QPDFObjectHandle;

// A null atom or one with empty text gives the fallback; qpdf names carry their leading slash.
Dict Name(ASAtom atom, const char* fallback) {
  const char* text = atom != ASAtomNull ? ASAtomGetString(atom) : nullptr;
  return Dict::newName(std::string("/") + (text && *text ? text : fallback));
}

long long Whole(ASFixed value) { return std::llround(ASFixedToFloat(value)); }

// The advance of every glyph in [first, last], in thousandths of the em.
std::vector<int> GlyphWidths(const std::string& program, int first, int last) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) ASRaise(genErrNoMemory);
  std::unique_ptr<FT_LibraryRec_, FT_Error (*)(FT_Library)> libraryGuard(library, FT_Done_FreeType);
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()),
                         static_cast<FT_Long>(program.size()), 0, &face) != 0) {
    ASRaiseWithDetail(pdErrBadFont, "the font program cannot be read");
  }
  // Locals are destroyed in reverse order, so the face goes before the library. FT_Done_FreeType
  // frees faces that are still open, and releasing this one afterwards would touch freed memory.
  std::unique_ptr<FT_FaceRec_, FT_Error (*)(FT_Face)> faceGuard(face, FT_Done_Face);
  if (first < 0 || last < first || last >= face->num_glyphs || face->units_per_EM == 0) {
    ASRaiseWithDetail(pdErrBadFont, "glyph range outside the font program");
  }
  std::vector<int> widths;
  widths.reserve(last - first + 1);
  for (int glyph = first; glyph <= last; ++glyph) {
    int width = 0;
    // Unscaled loading gives the advance in font units, so no size has to be set: 1229 units of a
    // 2048-unit em become 600. A glyph that fails to load keeps 0, so entry i still belongs to
    // glyph first + i.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0) {
      width = static_cast<int>(std::lround(face->glyph->metrics.horiAdvance * 1000.0 / face->units_per_EM));
    }
    widths.push_back(width);
  }
  return widths;
}

}  // namespace

PDEFont PDEFontCreateInCosDoc(CosDoc doc, const PDEFontAttrs* attrs, ASInt32 firstChar, ASInt32 lastChar,
                              const std::string& program) {
  if (!doc || !doc->core || !doc->core->qpdf || !attrs) ASRaise(genErrBadParm);
  QPDF& qpdf = *doc->core->qpdf;
  // Measured before the document is touched: a bad program or range raises here and leaves no
  // stray objects behind.
  const std::vector<int> widths = GlyphWidths(program, firstChar, lastChar);

  Dict descriptor = Dict::newDictionary();
  descriptor.replaceKey("/Type", Dict::newName("/FontDescriptor"));
  descriptor.replaceKey("/FontName", Name(attrs->name, "Font"));
  descriptor.replaceKey("/Flags", Dict::newInteger(attrs->flags));
  descriptor.replaceKey(
      "/FontBBox",
      Dict::newArray({Dict::newInteger(Whole(attrs->fontBBox.left)), Dict::newInteger(Whole(attrs->fontBBox.bottom)),
                      Dict::newInteger(Whole(attrs->fontBBox.right)), Dict::newInteger(Whole(attrs->fontBBox.top))}));
  descriptor.replaceKey("/ItalicAngle", Dict::newInteger(attrs->italicAngle));
  descriptor.replaceKey("/Ascent", Dict::newInteger(attrs->ascent));
  descriptor.replaceKey("/Descent", Dict::newInteger(attrs->descent));
  descriptor.replaceKey("/CapHeight", Dict::newInteger(attrs->capHeight));
  descriptor.replaceKey("/XHeight", Dict::newInteger(attrs->xHeight));
  descriptor.replaceKey("/StemV", Dict::newInteger(attrs->stemV));
  if (attrs->avgWidth > 0) descriptor.replaceKey("/AvgWidth", Dict::newInteger(attrs->avgWidth));
  if (attrs->missingWidth > 0) descriptor.replaceKey("/MissingWidth", Dict::newInteger(attrs->missingWidth));
  if (!program.empty()) {
    Dict file = Dict::newStream(&qpdf, program);
    file.getDict().replaceKey("/Length1", Dict::newInteger(static_cast<long long>(program.size())));
    descriptor.replaceKey("/FontFile2", file);
  }

  Dict systemInfo = Dict::newDictionary();
  systemInfo.replaceKey("/Registry",
                        Dict::newString(attrs->registry != ASAtomNull ? ASAtomGetString(attrs->registry) : "Adobe"));
  systemInfo.replaceKey("/Ordering",
                        Dict::newString(attrs->ordering != ASAtomNull ? ASAtomGetString(attrs->ordering) : "Identity"));
  systemInfo.replaceKey("/Supplement", Dict::newInteger(attrs->supplement));

  Dict widthRun = Dict::newArray();
  for (int width : widths) widthRun.appendItem(Dict::newInteger(width));
  Dict descendant = Dict::newDictionary();
  descendant.replaceKey("/Type", Dict::newName("/Font"));
  descendant.replaceKey("/Subtype", Name(attrs->cidFontType, "CIDFontType2"));
  descendant.replaceKey("/BaseFont", Name(attrs->name, "Font"));
  descendant.replaceKey("/CIDSystemInfo", systemInfo);
  descendant.replaceKey("/FontDescriptor", qpdf.makeIndirectObject(descriptor));
  // Written even when it is 0, since a reader would otherwise assume 1000 for CIDs outside /W.
  descendant.replaceKey("/DW", Dict::newInteger(attrs->missingWidth));
  // One run of consecutive CIDs: firstChar 3 with widths 500 and 600 gives [3 [500 600]], so CID 3
  // is 500 wide and CID 4 is 600.
  descendant.replaceKey("/W", Dict::newArray({Dict::newInteger(firstChar), widthRun}));
  // The identity map makes the CIDs in /W match the glyph indices measured by GlyphWidths.
  descendant.replaceKey("/CIDToGIDMap", Dict::newName("/Identity"));

  Dict font = Dict::newDictionary();
  font.replaceKey("/Type", Dict::newName("/Font"));
  font.replaceKey("/Subtype", Dict::newName("/Type0"));
  font.replaceKey("/BaseFont", Name(attrs->name, "Font"));
  font.replaceKey("/Encoding", Name(attrs->encoding, "Identity-H"));
  font.replaceKey("/DescendantFonts", Dict::newArray({qpdf.makeIndirectObject(descendant)}));

  auto* result = new PDEFontRec;
  result->obj = qpdf.makeIndirectObject(font);
  // LoadFontInfo may keep its result under the object's number, so the dictionary must be complete
  // before this call.
  result->info = pdfl::internal::LoadFontInfo(result->obj);
  return result;
}

// The cast picks the PDEObject overload; without it this function would call itself.
void PDERelease(PDEFont font) { PDERelease(reinterpret_cast<PDEObject>(font)); }
