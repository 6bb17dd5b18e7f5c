/*
 * Declares the functions whose addresses fill the module's Entries table; each signature has to
 * match the function pointer in its field, or the table in entries.cpp does not compile.
 */
#pragma once
// The module's parts behind its entry points.

#include "pdfl/poppler/poppler_module.h"

namespace pdfl::poppler::internal {

std::unique_ptr<Document> OpenDocument(const std::string& path, const std::string& password, Jbig2Check jbig2_check);
std::unique_ptr<FilterStream> OpenCcitt(const std::uint8_t* data, std::size_t size, const filters::CcittParams& params);
std::unique_ptr<FilterStream> OpenJbig2(const std::uint8_t* data, std::size_t size, const std::uint8_t* globals,
                                        std::size_t globals_size);

}  // namespace pdfl::poppler::internal
