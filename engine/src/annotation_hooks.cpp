/*
 * Fills in the two conversion hooks that register a page's form fonts and read its annotations,
 * leaving a hook that the caller has already set as it is.
 */
#include "engine/annotation_hooks.h"

#include "engine/annotations.h"
#include "engine/page_font_resources.h"

namespace engine {

void InstallAnnotationHooks(ConversionHooks* hooks) {
  if (!hooks) return;
  if (!hooks->registerFormFonts)
    hooks->registerFormFonts = [](PDFDocument& document, PDPage page) { RegisterFormFonts(&document, page); };
  if (!hooks->readAnnotations)
    hooks->readAnnotations = [](PDFDocument& document, PDPage page, const PageGeometry& geometry) {
      ReadAnnotations(&document, page, &geometry.fullMatrix, &geometry.pageMatrix, geometry.width, geometry.height);
    };
}

}  // namespace engine
