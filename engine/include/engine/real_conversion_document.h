// The real conversion document around a document of the caller's own class,
// such as one that knows where the OCR plug-in lies.
#pragma once

#include <memory>

#include "engine/conversion.h"
#include "engine/pdf_document.h"

namespace engine {

// As CreateRealConversionDocument (analysisThreads), converting document
// (a plain PDFDocument when null).
std::unique_ptr<ConversionDocument> CreateRealConversionDocument(int analysisThreads,
                                                                 std::unique_ptr<PDFDocument> document);

}  // namespace engine
