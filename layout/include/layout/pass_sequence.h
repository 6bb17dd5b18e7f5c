// The layout passes of one page in their fixed order, from the text
// clean-up after the page transform to the paragraphs and the reflow. The
// page analysis calls it once the page domain holds the page's objects in
// twips, with its page box, clipping and page images already settled.
#pragma once

#include <functional>
#include <optional>

#include "layout/continued_tables.h"
#include "pagemodel/domain.h"

namespace layout {

// Document counters raised once per page; the scanned-document test reads
// them back.
constexpr const char* kFullPageImageCounter = "page.fullPageImage";
constexpr const char* kGreyPageImageCounter = "page.greyPageImage";
constexpr const char* kEmptyPageCounter = "page.empty";
constexpr const char* kUnmappedRunCounter = "page.unmappedRuns";

struct PageLayoutOptions {
  int pageWidth = 0;   // twips
  int pageHeight = 0;
  // Margins are computed only when both are given; the page is then fitted
  // and its paragraphs are built.
  const pagemodel::RECT* defaultMargins = nullptr;  // left, top, right, bottom
  pagemodel::RECT* margins = nullptr;
  // The document's own steps, run at their place when given: the merge of
  // adjacent images after the hidden objects go, and the raster fallback
  // for pages too rich in drawings once the text is processed.
  std::function<void(pagemodel::PDFObjectDomain&)> mergeAdjacentImages;
  std::function<void(pagemodel::PDFObjectDomain&)> rasterFallback;
  // Tables broken by a page break: tableBefore answers the table that closed
  // the page before this one in book order (it may wait for that page's
  // tables to be found); handTable receives this page's, once they are.
  std::function<std::optional<PageEndTable>()> tableBefore;
  std::function<void(const std::optional<PageEndTable>&)> handTable;
};

struct PageLayoutResult {
  bool fullPageImage = false;
  bool greyImage = false;
  bool emptyPage = false;
  int unmappedRuns = 0;
};

// Runs the passes on the page root. The output type, layout mode and
// hidden-object option are the page's document's (EPUB defaults without one).
PageLayoutResult RunPageLayoutPasses(pagemodel::PDFObjectDomain& page,
                                     const PageLayoutOptions& options);

}  // namespace layout
