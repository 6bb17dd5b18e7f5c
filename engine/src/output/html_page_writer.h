// Writes one analysed page domain as absolutely positioned HTML: text
// chains as positioned paragraphs, axis-parallel rectangles and horizontal
// and vertical line pieces of shapes as positioned boxes, images as files
// beside the HTML with positioned IMG elements. Nested domains are written
// in place, and so is the text of table cells (the grid is not drawn).
#pragma once

#include <string>

#include "document/pdf_document.h"
#include "pagemodel/domain.h"
#include "writers/html_writer.h"

namespace engine {

struct HtmlPagePlacement {
  std::u16string folder;  // prefix of the image files: empty or ending in '/'
  int pageWidth = 0;      // twips
  int pageHeight = 0;
  double pageScale = 1.0;  // the factor the page was shrunk by
  int verticalOffset = 0;  // added to every top: pages stacked in one file
};

// Changes the domain (narrow spaces removed, text spacings evened out) and
// marks the image records whose files it wrote; a record's file is written
// once, by the first object that shows it.
void EmitDomainAsHtml(PDFDocument& document, HTMLWriter& writer, pagemodel::PDFObjectDomain* domain,
                      const HtmlPagePlacement& placement);

}  // namespace engine
