// Fonts named in resource dictionaries (a page's or an annotation's
// Resources, a form's DR) registered in the document's font collection under
// their resource names, so that text naming its font only by resource name
// (a form field's default appearance) finds it.
#pragma once

#include "pdfl/cos.h"
#include "pdfl/page.h"

namespace engine {

class CollectionTextFontSource;
class PDFDocument;
class PDFFontCollection;

// The document's font source when it is its own font collection's; null
// when another source replaced it.
CollectionTextFontSource* GetDocumentFonts(PDFDocument* document);
// The font collection behind the document's font source; null when another
// source replaced it.
PDFFontCollection* GetDocumentFontCollection(PDFDocument* document);

// Registers the Font entries of the dictionary's Resources, or of its DR
// when it has no Resources dictionary. The enumeration ends at a key that is
// not a name or at a font that fails to load with an error; entries that are
// not dictionaries are skipped.
void RegisterResourceFonts(PDFDocument* document, CosObj dict);

// Loads every font of the document's pages and of their forms into the
// font collection, so that an output that names its fonts before the body
// knows them all. False when the PDF layer failed part way.
bool LoadDocumentFonts(PDFDocument* document);

// Before a page's content is walked: the interactive form's DR fonts and
// the page's own resource fonts. False, registering nothing, when the
// document has no interactive form.
bool RegisterFormFonts(PDFDocument* document, PDPage page);

}  // namespace engine
