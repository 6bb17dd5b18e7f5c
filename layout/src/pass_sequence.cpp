/*
 * Runs the layout passes over one page in a fixed order, changing the page in place.
 * RunPageLayoutPasses reads the output type and options once into Settings, cleans the flat runs,
 * finds tables, then groups lines into blocks. An undivided copy of the page is kept aside and may
 * replace the page's own blocks once those are built. Fitting, paragraphs and reading order come
 * last, and which of them run depends on the output type and on whether the caller supplied
 * margins. The margins live in the caller's storage and are refreshed there several times.
 */
#include "layout/pass_sequence.h"

#include <memory>

#include "layout/anchoring.h"
#include "layout/block_grouping.h"
#include "layout/line_domains.h"
#include "layout/flowing_lines.h"
#include "layout/hidden_objects.h"
#include "layout/line_fitting.h"
#include "layout/main_flow.h"
#include "layout/page_passes.h"
#include "layout/paragraphs.h"
#include "layout/reading_order.h"
#include "layout/regions.h"
#include "layout/run_cleanup.h"
#include "layout/runs_into_lines.h"
#include "layout/text_box_style.h"
#include "layout/word_tables.h"
#include "pagemodel/page_model_document.h"

namespace layout {

using namespace pagemodel;

namespace {

struct Settings {
  int output = kOutputEpub;
  int layoutMode = 0;
  bool hiddenObjects = false;

  bool PlainText() const { return output == kOutputText; }
  bool Spreadsheet() const { return output == kOutputSpreadsheet; }
  bool Html() const { return output == kOutputHtml; }
  // Layout mode 2 switches the hidden-object passes off even when the document's option asks for
  // them.
  bool HiddenPasses() const { return hiddenObjects && layoutMode != 2; }
};

// A page without a document keeps the defaults: EPUB output, layout mode 0, no hidden-object
// passes.
Settings ReadSettings(const PDFObjectDomain& page) {
  Settings s;
  if (const PageModelDocument* doc = page.GetDocument()) {
    s.output = doc->GetOutputType();
    s.layoutMode = doc->GetLayoutMode();
    s.hiddenObjects = doc->GetHiddenObjectOption();
  }
  return s;
}

// Returns false, leaving the margins alone, unless the caller gave both pointers. A true result is
// what permits a call to ContentRect.
bool ComputeMargins(PDFObjectDomain& page, const PageLayoutOptions& o) {
  if (!o.margins || !o.defaultMargins) return false;
  const RECT box{0, 0, o.pageWidth, o.pageHeight};
  page.GetContentMargins(&box, o.margins, o.defaultMargins);
  return true;
}

// Margins are distances from the page's edges, so the right and bottom ones are subtracted: width
// 600 with margins 50 left and 40 right gives 50 to 560. Dereferences o.margins, which must not be
// null.
RECT ContentRect(const PageLayoutOptions& o) {
  const RECT& m = *o.margins;
  return RECT{m.left, m.top, o.pageWidth - m.right, o.pageHeight - m.bottom};
}

// The tidy-up that every flow gets once its lines are grouped.
void FinishFlow(PDFObjectDomain& d) {
  CollapseSpaceRunsRecursive(d);
  TrimTrailingGaps(d);
  d.UpdateBounds(true);
  MarkUnmappedChains(d);
  RetryUnicodeMapping(d);
}

// The page read as one flow instead of columns: kept when its text then
// lies on separate lines, in place of the page's own text.
void TryColumnVariant(PDFObjectDomain& page, std::unique_ptr<PDFObjectDomain> clone,
                      const Settings& s) {
  if (!clone || page.CountSubdomains(nullptr) < 2) return;
  // Columns read as one flow would be read across, line by line.
  if (!ColumnGutters(page).empty()) return;
  PDFObjectDomain& c = *clone;
  // The copy is its own root while the passes run on it; it gets the page as root only once it is
  // accepted.
  c.SetRootDomain(&c);
  c.SetOwners();
  c.CutCrossDomainLinks();
  ProcessTextRecursive(c, false);
  if (!s.Html() && !s.PlainText()) UnderscoresToRules(c);
  RemoveWhiteSpaceChains(c, false);
  c.UpdateBounds(false);
  UnifyLineFormats(c);
  c.mainFlow = 1;
  FinishFlow(c);
  RemoveWhiteSpaceChains(c, true);
  // The page is untouched up to here, so a rejected copy is simply destroyed with its unique_ptr.
  if (!c.IsSingleLine(nullptr)) return;
  // Emptied before the copy's non-text objects move in, or clearing would take them as well.
  page.Clear(false);
  c.MoveNonTextTo(&page);
  c.SetRootDomain(&page);
  PDFObjectDomain* flow = clone.release();
  // Ownership was released above, so a failed Add must delete the flow here.
  if (!page.Add(flow)) delete flow;
}

void FitPage(PDFObjectDomain& page, const PageLayoutOptions& o, const Settings& s) {
  RECT content = ContentRect(o);
  FitToPage(page, false, false, &content);
  // Merging changes the blocks the first fit worked from, so margins and content box are computed
  // again and the page is fitted a second time.
  if (page.CountSubdomains(nullptr) >= 2 && !s.Spreadsheet() && MergeSplitLines(page) >= 1) {
    ComputeMargins(page, o);
    content = ContentRect(o);
    FitToPage(page, false, false, &content);
  }
  ComputeMargins(page, o);
}

}  // namespace

PageLayoutResult RunPageLayoutPasses(PDFObjectDomain& page, const PageLayoutOptions& o) {
  const Settings s = ReadSettings(page);
  PageModelDocument* doc = page.GetDocument();
  PageLayoutResult result;

  // Text clean-up on the flat page.
  RemoveDuplicateRuns(page);
  ComposeAccents(page);
  RemoveCoveredSpaces(page);
  ComputeRunGaps(page);
  CollapseSpaceRunsRecursive(page);
  RemoveNarrowSpaces(page);
  if (s.HiddenPasses()) RemoveHiddenObjects(page);
  if (o.mergeAdjacentImages) o.mergeAdjacentImages(page);
  const RECT pageRect{0, 0, o.pageWidth, o.pageHeight};
  RemoveObjectsOffPage(page, &pageRect);
  ComputeMargins(page, o);

  LinkRunsIntoLines(page, true);
  result.fullPageImage = IsFullPageImage(page, &result.greyImage, &result.emptyPage);
  if (result.fullPageImage) {
    CountStatistic(doc, kFullPageImageCounter);
    if (result.greyImage) CountStatistic(doc, kGreyPageImageCounter);
  } else if (result.emptyPage) {
    CountStatistic(doc, kEmptyPageCounter);
  }
  page.AssignLinks();

  // Held in a local because table detection receives a pointer into it.
  const std::optional<PageEndTable> before = o.tableBefore ? o.tableBefore() : std::nullopt;
  DetectTablesAndTextBoxes(page, before ? &*before : nullptr);
  if (o.handTable) o.handTable(SummariseLastTable(page));
  if (s.HiddenPasses()) RemoveWhiteRectangles(page);

  std::unique_ptr<PDFObjectDomain> clone;
  // Copied after table detection but before the split into regions, while the text is still
  // undivided. Spreadsheets get no copy, which makes TryColumnVariant return at once.
  if (!s.Spreadsheet())
    clone.reset(static_cast<PDFObjectDomain*>(page.Clone()));

  // Regions, lines and text.
  SplitIntoRegions(page, o.pageWidth, o.pageHeight);
  JoinMarkersToLines(page);
  page.SetOwners();
  page.CutCrossDomainLinks();
  WrapLinesInDomains(page);
  ProcessTextRecursive(page, false);
  ChainSimilarShapes(page);
  if (o.rasterFallback) o.rasterFallback(page);
  page.SortObjects();
  if (!s.Html() && !s.PlainText()) UnderscoresToRules(page);

  // Blocks and the main flow.
  RemoveWhiteSpaceChains(page, false);
  SplitLinesAtGaps(page);
  page.UpdateBounds(false);
  SplitBlocksIntoLines(page);
  GroupLinesIntoBlocks(page);
  UnifyLineFormats(page);
  if (!s.Spreadsheet()) MarkMainFlowBlock(page);
  FinishFlow(page);
  // Dropping blank chains can alter what the blocks were grouped from, so grouping and the main
  // flow mark are redone, but only when something was removed.
  if (RemoveWhiteSpaceChains(page, true)) {
    GroupLinesIntoBlocks(page);
    if (!s.Spreadsheet()) MarkMainFlowBlock(page);
  }
  TryColumnVariant(page, std::move(clone), s);

  // Counted after the variant is settled, so the number describes the text that was kept.
  result.unmappedRuns = CountUnmappedRuns(page);
  CountStatistic(doc, kUnmappedRunCounter, result.unmappedRuns);

  // Page fitting and paragraphs.
  if (!s.PlainText()) RemoveLeadingSpaces(page);
  SplitBlocksIntoLines(page);
  RemoveTrailingSpaces(page);
  page.RemoveEmptyShapes();
  page.Compact();
  const bool margins = ComputeMargins(page, o);
  if (margins) {
    FitPage(page, o, s);
  } else if ((s.PlainText() || s.Html()) && page.CountSubdomains(nullptr) >= 2) {
    // Plain text and positioned HTML fit no page, but their flow takes in
    // the blocks a book's takes in, so that they read the blocks it reads.
    MergeSplitLines(page);
  }
  FitTextBoxesToContent(page);
  if (margins && !s.Html()) {
    // Read afresh because FitPage has just updated the margins.
    const RECT content = ContentRect(o);
    PrepareParagraphs(page, &content);
    BuildParagraphs(page, content, false);
  }
  if (s.output == kOutputWord) ReflowText(page, false, false);
  if (s.output == kOutputEpub || s.output == kOutputMobi) ReflowText(page, false, true);
  // Must precede ReadBlocksInFlow, which takes blocks into the flow in the order the page lists
  // them.
  if (!s.Spreadsheet()) OrderBlocksForReading(page);
  // Plain text and positioned HTML anchor nothing: what a book anchors
  // under a line of the flow is read after that line.
  if (s.PlainText() || s.Html()) ReadBlocksInFlow(page);
  return result;
}

}  // namespace layout
