/*
 * Feeds the fonts of a PDF document into the font source that the document holds.
 * LoadDocumentFonts walks the fonts of all pages, while RegisterResourceFonts and
 * RegisterFormFonts add fonts under their resource names. Each path gets the source through
 * GetDocumentFonts.
 */
#include "content/page_font_resources.h"

#include <string>

#include "document/pdf_document.h"
#include "fonts/collection_text_font.h"
#include "pdfl/atoms.h"
#include "pdfl/document.h"
#include "pdfl/errors.h"
#include "pdfl/font.h"

namespace engine {

namespace {

struct RegisterContext {
  PDFDocument* document;
  CollectionTextFontSource* fonts;
};

// Called for each entry of a Font dictionary; returning false ends the enumeration. An entry that
// is no dictionary is skipped, but an error stops the walk: if the second of three fonts fails,
// the first stays added and the third is not visited.
ASBool RegisterOne(CosObj key, CosObj value, void* clientData) {
  auto* context = static_cast<RegisterContext*>(clientData);
  if (CosObjGetType(key) != CosName) return false;
  if (CosObjGetType(value) != CosDict) return true;
  DURING
  context->fonts->AddNamed(ASAtomGetString(CosNameValue(key)), value);
  HANDLER
  context->document->CountStatistic("resourceFonts.error");
  return false;
  END_HANDLER
  return true;
}

// The enumeration's procedure: the document loads the font; the walk
// always goes on.
ASBool FontResourceThunk(PDFont font, PDFontFlags*, void* clientData) {
  CollectionTextFontSource* fonts = GetDocumentFonts(static_cast<PDFDocument*>(clientData));
  if (fonts) fonts->LoadFont(PDFontGetCosObj(font));
  return true;
}

}  // namespace

CollectionTextFontSource* GetDocumentFonts(PDFDocument* document) {
  // The cast gives null when the document has another kind of font source, so callers must test
  // the result.
  return document ? dynamic_cast<CollectionTextFontSource*>(document->GetFontSource()) : nullptr;
}

bool LoadDocumentFonts(PDFDocument* document) {
  // The page range is inclusive, 0 to 9 for ten pages; without pages the last index would be -1.
  if (!document || !document->GetPDDoc() || document->GetPageCount() < 1) return false;
  DURING
  PDDocEnumFonts(document->GetPDDoc(), 0, document->GetPageCount() - 1, FontResourceThunk, document, true);
  HANDLER
  return false;
  END_HANDLER
  return true;
}

PDFFontCollection* GetDocumentFontCollection(PDFDocument* document) {
  CollectionTextFontSource* source = GetDocumentFonts(document);
  // The collection belongs to the source, so the pointer must not outlive it.
  return source ? &source->GetFontCollection() : nullptr;
}

void RegisterResourceFonts(PDFDocument* document, CosObj dict) {
  CollectionTextFontSource* fonts = GetDocumentFonts(document);
  if (!fonts) return;
  DURING
  CosObj resources = CosDictGetKeyString(dict, "Resources");
  // A form dictionary keeps its default resources under DR, so that is tried when Resources is no
  // dictionary.
  if (CosObjGetType(resources) != CosDict) resources = CosDictGetKeyString(dict, "DR");
  if (CosObjGetType(resources) != CosDict) return;
  CosObj fontDict = CosDictGetKeyString(resources, "Font");
  if (CosObjGetType(fontDict) != CosDict) return;
  RegisterContext context{document, fonts};
  CosObjEnum(fontDict, RegisterOne, &context);
  HANDLER
  document->CountStatistic("resourceFonts.error");
  END_HANDLER
}

bool RegisterFormFonts(PDFDocument* document, PDPage page) {
  if (!document || !document->GetPDDoc()) return false;
  CosObj form;
  DURING
  form = CosDictGetKeyString(CosDocGetRoot(PDDocGetCosDoc(document->GetPDDoc())), "AcroForm");
  HANDLER
  form = CosNewNull();
  END_HANDLER
  if (CosObjGetType(form) != CosDict) return false;
  RegisterResourceFonts(document, form);
  CosObj pageObj;
  DURING
  pageObj = PDPageGetCosObj(page);
  HANDLER
  return true;
  END_HANDLER
  RegisterResourceFonts(document, pageObj);
  return true;
}

}  // namespace engine
