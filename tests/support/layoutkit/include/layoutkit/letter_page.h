// The layout passes as the converter runs them on an e-book page: US Letter
// (12240 x 15840 twips) with one-inch default margins, margins computed and
// the paragraphs built. Header only, for the tests that link the passes.
#pragma once

#include "layout/pass_sequence.h"
#include "pagemodel/domain.h"

namespace layoutkit {

inline layout::PageLayoutResult RunLetterPagePasses(pagemodel::PDFObjectDomain& page,
                                                    pagemodel::RECT* margins = nullptr) {
  const pagemodel::RECT defaults{1440, 1440, 1440, 1440};
  pagemodel::RECT computed{};
  layout::PageLayoutOptions options;
  options.pageWidth = 12240;
  options.pageHeight = 15840;
  options.defaultMargins = &defaults;
  options.margins = margins ? margins : &computed;
  return layout::RunPageLayoutPasses(page, options);
}

}  // namespace layoutkit
