// Colour for code beyond the element tree: the colour engine and PDF
// functions compiled once for many evaluations.
#pragma once

#include <memory>

#include "pdfl/cos.h"
#include "pdfl/resources/color_engine.h"
#include "pdfl/resources/pdf_function.h"

namespace pdfl {

// A function dictionary, stream or array of functions; null when broken.
std::shared_ptr<const resources::PdfFunction> LoadPdfFunction(CosObj function);

}  // namespace pdfl
