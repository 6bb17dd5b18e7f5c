/*
 * Turns one PDF page into placed, laid-out page objects held in the document. AnalyzePage leads:
 * it reads the page, reads it again turned when most of its text runs vertically, collects notes
 * on what was left out, then runs the early passes and the layout passes. The steps share
 * geometry_, which ReadPage fills and the later steps use, so their order matters. The objects
 * themselves live in the document's page and clip domains, which a new reading clears. Losses
 * inside a page become notes, and a page that cannot be read makes the analysis return false.
 */
#include "conversion/page_analysis.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/document_support.h"
#include "common/image_records.h"
#include "content/annotations.h"
#include "content/clip_paths.h"
#include "content/content_walk.h"
#include "content/page_font_resources.h"
#include "content/text_extraction.h"
#include "images/image_merging.h"
#include "images/image_passes.h"
#include "images/region_rendering.h"
#include "layout/pass_sequence.h"
#include "pagemodel/image.h"
#include "pagemodel/shape.h"
#include "pagemodel/text_run.h"
#include "pdfl/errors.h"
#include "pdfl/page.h"
#include "pdfl/pde.h"

namespace engine {

using pagemodel::kTypeDomain;
using pagemodel::kTypeImage;
using pagemodel::kTypeShape;
using pagemodel::kTypeTextRun;
using pagemodel::PDFObject;
using pagemodel::PDFObjectDomain;
using pagemodel::PDFShape;
using pagemodel::PDFTextRun;
using pagemodel::RECT;

namespace {

// Sizes are in twentieths of a point: 11520 by 15840 is 576 by 792 points, reported for a page
// that fails before it is measured. A page with a side above kLargestSide, 1191 points, is scaled
// down.
constexpr int kDefaultWidth = 11520;
constexpr int kDefaultHeight = 15840;
constexpr int kLargestSide = 23820;

const ASFixedMatrix kIdentity{fixedOne, 0, 0, fixedOne, 0, 0};

// +90 or -90 degrees, each product truncated as the page layer's integers.
ASFixedMatrix TurnMatrix(int degrees) {
  // The first matrix takes (x, y) to (-y, x), the second to (y, -x). Zero would also get the
  // second, so the caller must filter it out.
  return degrees > 0 ? ASFixedMatrix{0, fixedOne, -fixedOne, 0, 0, 0} : ASFixedMatrix{0, -fixedOne, fixedOne, 0, 0, 0};
}

// Deleted objects that still hold a slot are counted too, unlike in CountTextRuns, and objects
// nested inside another domain are not.
void CountObjectKinds(PDFObjectDomain& domain, int* shapes, int* segments, int* images) {
  *shapes = *segments = *images = 0;
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFObject* o = domain.GetAt(i);
    if (!o) continue;
    if (o->GetType() == kTypeShape) {
      ++*shapes;
      *segments += static_cast<const PDFShape*>(o)->GetSegmentCount();
    } else if (o->GetType() == kTypeImage) {
      ++*images;
    }
  }
}

void CountKindsInto(PDFDocument& document, const char* prefix) {
  int shapes = 0, segments = 0, images = 0;
  CountObjectKinds(document.GetPageDomain(), &shapes, &segments, &images);
  const std::string p(prefix);
  document.CountStatistic(p + ".shapes", shapes);
  document.CountStatistic(p + ".segments", segments);
  document.CountStatistic(p + ".images", images);
}

// Taken before and after the objects are placed; skipping both null slots and deleted runs makes
// the difference the number of runs lost.
int CountTextRuns(const PDFObjectDomain& domain) {
  int runs = 0;
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFObject* o = domain.GetAt(i);
    if (o && !o->deleted && o->GetType() == kTypeTextRun) ++runs;
  }
  return runs;
}

// 0: keep; +90 or -90: read the page again turned.
int VoteOrientation(PDFObjectDomain& domain) {
  int runs = 0, down = 0, up = 0;
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted || o->GetType() != kTypeTextRun) continue;
    ++runs;
    const int direction = static_cast<const PDFTextRun*>(o)->direction;
    if (direction == pagemodel::kTopToBottom) ++down;
    if (direction == pagemodel::kBottomToTop) ++up;
  }
  // Three quarters of the runs, rounded down, must agree. Of 10 runs 7 are enough; a single run
  // gives 0 and cannot turn the page. With 2 runs the threshold is 1, so one down and one up both
  // reach it, and the tie goes to 90.
  const int t = 3 * runs / 4;
  if (t < 1 || (down < t && up < t)) return 0;
  return down >= up ? 90 : -90;
}

}  // namespace

PageAnalyzer::PageAnalyzer(PDFDocument& document, std::function<void(const PDFObjectDomain& page)> pagePlaced)
    : document_(document), pagePlaced_(std::move(pagePlaced)) {}

// Can run twice for one page: it starts by clearing the page data, so the second reading replaces
// the first. The turn must already be in geometry_.turnMatrix. An index out of range returns false
// and leaves width and height as they were.
bool PageAnalyzer::ReadPage(int pageIndex, int* width, int* height) {
  PDFDocument& doc = document_;
  doc.ClearPageData();
  if (!doc.IsOpen() || pageIndex < 0 || pageIndex >= doc.GetPageCount()) return false;

  // Declared outside the DURING block because the release after the handler needs them; null means
  // there is nothing to release.
  bool ok = false;
  PDPage page = nullptr;
  PDEContent content = nullptr;
  // The counters run on across pages, so this page's share is the difference. A turned second
  // reading overwrites the first one's share, which keeps losses from being reported twice.
  const int beyondBefore = doc.GetStatistic(kTextBeyondRangeCounter);
  const int tooLargeBefore = doc.GetStatistic(kImageTooLargeCounter);
  const int pastBudgetBefore = doc.GetStatistic(kImagePastPageBudgetCounter);
  DURING
  page = PDDocAcquirePage(doc.GetPDDoc(), pageIndex);
  ASFixedRect crop{}, media{};
  ASFixedMatrix flipped{};
  PDPageGetCropBox(page, &crop);
  PDPageGetMediaBox(page, &media);
  PDPageGetFlippedMatrix(page, &flipped);
  const ASFixedRect& box = doc.GetConversionOptions().mediaBox ? media : crop;

  const ASFixedMatrix yFlip{fixedOne, 0, 0, -fixedOne, 0, 0};
  ASFixedMatrix full{}, turned{};
  // The flipped matrix has y running down; this product makes it run up again. The turn is then
  // joined in, so the box, the content and the annotations are turned alike.
  ASFixedMatrixConcat(&full, &yFlip, &flipped);
  ASFixedMatrixConcat(&turned, &geometry_.turnMatrix, &full);
  ASFixedRect pageBox{};
  ASFixedMatrixTransformRect(&pageBox, &turned, &box);
  geometry_.fullMatrix = turned;
  geometry_.pageBox = pageBox;
  doc.SetPageBox(pageBox);
  // Moves the box's top left corner to the origin with y running down. For a box with left 10 and
  // top 800, the point (30, 780) lands on (20, 20).
  geometry_.pageMatrix = ASFixedMatrix{fixedOne, 0, 0, -fixedOne, -pageBox.left, pageBox.top};
  geometry_.pageScale = 1.0;

  // From 16.16 fixed point to twentieths of a point: 612 points become 12240. Doubles are needed
  // because 32-bit integers would overflow in the multiplication beyond about 1638 points.
  const double exactWidth = (static_cast<double>(pageBox.right) - pageBox.left) * 20 / 65536;
  const double exactHeight = (static_cast<double>(pageBox.top) - pageBox.bottom) * 20 / 65536;
  const int w = static_cast<int>(exactWidth), h = static_cast<int>(exactHeight);
  // The smaller ratio fits both sides and keeps the proportions. A page of 47640 by 20000 has
  // ratios 0.5 and 1.191, so it becomes 23820 by 10000.
  if (w > kLargestSide || h > kLargestSide)
    geometry_.pageScale = std::min(static_cast<double>(kLargestSide) / w, static_cast<double>(kLargestSide) / h);
  geometry_.width = *width = static_cast<int>(exactWidth * geometry_.pageScale);
  geometry_.height = *height = static_cast<int>(exactHeight * geometry_.pageScale);

  const RECT pageRect{0, 0, *width, *height};
  doc.GetPageDomain().SetPageBox(&pageRect, *width, *height, geometry_.pageScale);
  doc.GetClipDomain().SetPageBox(&pageRect, *width, *height, geometry_.pageScale);

  content = PDPageAcquirePDEContent(page, 0);
  // Without content ok stays false, although the size has already been set.
  if (content) {
    doc.ResetCharacterNumber();
    WalkContent(doc, content, &turned, fixedOne, fixedOne, nullptr, true, pagemodel::kBlendNormal);
    RegisterFormFonts(&doc, page);
    ReadAnnotations(&doc, page, &geometry_.fullMatrix, &geometry_.pageMatrix, geometry_.width, geometry_.height);
    ok = true;
  }
  HANDLER
  ok = false;
  END_HANDLER
  beyondRange_ = doc.GetStatistic(kTextBeyondRangeCounter) - beyondBefore;
  imagesTooLarge_ = doc.GetStatistic(kImageTooLargeCounter) - tooLargeBefore;
  imagesPastBudget_ = doc.GetStatistic(kImagePastPageBudgetCounter) - pastBudgetBefore;
  // Releasing has a block of its own, so an error raised here does not leave the function or
  // change the result.
  DURING
  if (content) PDPageReleasePDEContent(page, 0);
  if (page) PDPageRelease(page);
  HANDLER
  END_HANDLER
  return ok;
}

// Needs the geometry of a successful ReadPage. Objects and clips are both moved to page
// coordinates before the page box, the crop area and the clipping are applied, since those work on
// placed objects.
void PageAnalyzer::RunEarlyPasses() {
  PDFDocument& doc = document_;
  PDFObjectDomain& page = doc.GetPageDomain();
  // Text boxes made by the walk (form fields) go after the page's content.
  std::vector<PDFObject*> boxes;
  // The boxes are gathered first and added afterwards; adding them inside this loop would make it
  // meet the same boxes again at the end. Their old slots are emptied so that the page does not
  // hold a box twice, and a box that Add refuses is deleted, as nothing owns it any more.
  for (int i = 0; i < page.GetCount(); ++i) {
    PDFObject* o = page.GetAt(i);
    if (o && !o->deleted && o->GetType() == kTypeDomain && static_cast<PDFObjectDomain*>(o)->IsTextBox()) {
      page.SetAt(i, nullptr);
      boxes.push_back(o);
    }
  }
  for (PDFObject* o : boxes)
    if (!page.Add(o)) pagemodel::DeletePageObject(o);
  page.Compact();

  // Counted before placing, so objects that lie off the page are still included.
  CountKindsInto(doc, "objects.before");
  const pagemodel::ASFixedMatrix m = ToPageMatrix(geometry_.pageMatrix);
  // Placing the objects on the page drops what lies off it (a page box far
  // too large or of no size leaves text outside).
  const int textBefore = CountTextRuns(page);
  page.TransformObjects(&m);
  const int offPage = textBefore - CountTextRuns(page);
  if (offPage > 0) pageNotes_.push_back(std::to_string(offPage) + " characters outside the page box were left out");
  // The clips take the same matrix as the objects; otherwise the two could not be compared.
  doc.GetClipDomain().TransformObjects(&m);
  page.SetLayoutFlags(true, doc.GetConversionOptions().chainShapes);
  if (pagePlaced_) pagePlaced_(page);
  ApplyPageBox(doc.GetClipDomain(), RECT{0, 0, geometry_.width, geometry_.height});
  platform::POINT first{}, second{};
  // The two points are not used further: the call tells whether a crop area is set, and
  // ApplyCropArea gets the document instead.
  if (doc.GetCropArea(&first, &second))
    ApplyCropArea(&doc, geometry_.fullMatrix, geometry_.pageMatrix, geometry_.pageScale);
  NormalizePageImages(page, doc.GetImageRecords(), geometry_.pageScale);
  if (doc.GetConversionOptions().clipping) ApplyClipping(page, doc.GetImageRecords());
}

// On failure the size and the notes are still given, but margins is left untouched. The handover
// is copied and cleared at once, so it serves this page alone, and its guard is set up before the
// first return.
bool PageAnalyzer::AnalyzePage(int pageIndex, int* width, int* height, const Margins* defaults, Margins* margins) {
  TableHandover* const tables = tableHandover_;
  const int place = tablePlace_;
  tableHandover_ = nullptr;
  const HandOverOnExit handOver(tables, place);
  int w = kDefaultWidth, h = kDefaultHeight;
  geometry_ = PageGeometry{};
  geometry_.turnMatrix = kIdentity;
  // The result is dropped on purpose: it clears flags left from earlier work, so the damage taken
  // below belongs to this page.
  document_.TakeContentDamage();
  bool ok = ReadPage(pageIndex, &w, &h);
  if (ok && document_.GetConversionOptions().orientationVote) {
    const int turn = VoteOrientation(document_.GetPageDomain());
    if (turn != 0) {
      // The page is read anew instead of turning its objects, and there is no second vote. A page
      // of 12240 by 15840 then reports 15840 by 12240.
      geometry_.turnMatrix = TurnMatrix(turn);
      ok = ReadPage(pageIndex, &w, &h);
    }
  }
  if (width) *width = w;
  if (height) *height = h;
  const ASUns32 damage = document_.TakeContentDamage();
  // The flags are separate bits, so one page can earn several notes. Damage alone is no failure,
  // because what was read is kept.
  if (damage & kPDEContentDamaged)
    pageNotes_.push_back("the page's content is damaged; what came before the damage was kept");
  if (damage & kPDEContentTooLarge)
    pageNotes_.push_back("the page's content is larger than the limit; the part beyond it was left out");
  if (damage & kPDEContentTooDeep) pageNotes_.push_back("forms nested too deeply were left out");
  if (beyondRange_ > 0)
    pageNotes_.push_back(std::to_string(beyondRange_) +
                         " characters placed farther than 32767 points from the page's origin were left out");
  const std::string cap = std::to_string(kReadImagePixelCap / 1'000'000) + " million pixels";
  if (imagesTooLarge_ == 1) pageNotes_.push_back("an image larger than " + cap + " was left out");
  if (imagesTooLarge_ > 1)
    pageNotes_.push_back(std::to_string(imagesTooLarge_) + " images larger than " + cap + " were left out");
  const std::string budget = std::to_string(kPageImagePixelBudget / 1'000'000) + " million pixels";
  if (imagesPastBudget_ == 1)
    pageNotes_.push_back("an image past the page's " + budget + " of images was left out");
  if (imagesPastBudget_ > 1)
    pageNotes_.push_back(std::to_string(imagesPastBudget_) + " images past the page's " + budget +
                         " of images were left out");
  if (!ok) {
    pageNotes_.push_back("the page could not be read; it was left out");
    return false;
  }

  RunEarlyPasses();

  RECT marginRect{}, defaultRect{};
  // Margins are worked out when both pointers are given; with one missing, the passes get null for
  // both.
  const bool wantMargins = defaults && margins;
  if (wantMargins) defaultRect = RECT{defaults->left, defaults->top, defaults->right, defaults->bottom};
  layout::PageLayoutOptions options;
  options.pageWidth = w;
  options.pageHeight = h;
  options.defaultMargins = wantMargins ? &defaultRect : nullptr;
  options.margins = wantMargins ? &marginRect : nullptr;
  if (document_.GetConversionOptions().mergeImages)
    options.mergeAdjacentImages = [this](PDFObjectDomain& d) { MergeAdjacentImages(d, document_.GetImageRecords()); };
  // The fallback gets the page's own turn, so its picture lies the same way as the objects. The
  // callbacks hold references to locals of this function, so options must not outlive the call.
  options.rasterFallback = [this, pageIndex, wantMargins, &marginRect, &defaultRect](PDFObjectDomain&) {
    RasterFallback(&document_, pageIndex, &geometry_.turnMatrix, geometry_.width, geometry_.height,
                   wantMargins ? &marginRect : nullptr, wantMargins ? &defaultRect : nullptr);
  };
  // Without a handover both callbacks stay empty, and the page is laid out without a table from
  // the page before.
  if (tables) {
    options.tableBefore = [tables, place] { return tables->Before(place); };
    options.handTable = [tables, place](const std::optional<layout::PageEndTable>& t) { tables->Hand(place, t); };
  }
  // This counter also runs on across pages; a rise during the passes shows that drawing was given
  // up on this page.
  const int drawingsGivenUp = document_.GetStatistic(kRenderGaveUpCounter);
  layout::RunPageLayoutPasses(document_.GetPageDomain(), options);
  // The raster fallback's picture took too long: its drawings stay objects.
  if (document_.GetStatistic(kRenderGaveUpCounter) > drawingsGivenUp)
    pageNotes_.push_back("the page took too long to draw; its drawings were kept as separate objects");
  CountKindsInto(document_, "objects.after");
  if (wantMargins) *margins = Margins{marginRect.left, marginRect.top, marginRect.right, marginRect.bottom};
  return true;
}

}  // namespace engine
