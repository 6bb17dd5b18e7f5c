// The converter's documents are real PDF documents: the application core's
// ConversionDocument over PDFDocument and its conversion driver.
#pragma once

#include <memory>

#include "app/conversion_document.h"
#include "engine/conversion_driver.h"

namespace engine {

// A new real document, with the steps given (none: the built-in ones),
// analysing analysisThreads pages at once (0: as many as the machine has
// processors, see DocumentConverter::SetAnalysisThreads).
std::unique_ptr<app::ConversionDocument> CreateRealConversionDocument(const ConversionHooks& hooks = {},
                                                                       int analysisThreads = 0);

// Makes app::CreateConversionDocument answer real documents; the
// application calls it once at start-up.
void InstallRealConversionDocuments();

}  // namespace engine
