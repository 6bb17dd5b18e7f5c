/*
 * Lays recognised pages out as one RTF document and saves it. ExportRTF drives the run: it applies
 * the settings, has BuildDocument write the pages, then takes the finished text and stores it. For
 * a page, pixel sizes become twips first, then the main region is chosen, then margins are worked
 * out, since each step reads what the one before left in the members. Region boxes are in inches
 * and pass through RegionRectTwips, which moves them when the page had to be cut to the largest
 * allowed size.
 */
#include "ocr/output/rtf_creator.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "creator_numbers.h"
#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/page.h"
#include "ocr/model/page_result_cache.h"
#include "platform/text_codec.h"
#include "rtf_html_files.h"

namespace ocr {
namespace {

using output_internal::Nearest;

// The largest page side RTF readers accept: 22 inches.
constexpr int32_t kMaxPageTwips = 31680;

// The null test comes before the kind is read, so a list holding a single empty slot counts as no
// text region.
bool HasOnlyOneTextRegion(const OPage& page) {
  return page.regions.size() == 1 && page.regions[0] != nullptr && page.regions[0]->kind == kRegionText;
}

// WritePage passes the pictureMode setting here; with 3 or 4 it skips the picture regions.
bool LeavesPicturesOut(int32_t layoutMode) { return layoutMode == 3 || layoutMode == 4; }

}  // namespace

// Default settings go through ApplySettings so that the flags derived from them are set even when
// ExportRTF gets no settings.
ORTFCreator::ORTFCreator() { ApplySettings(ORTFCreatorSettings()); }

ORTFCreator::~ORTFCreator() = default;

// Derives two working flags, with 255 for on: modes 0 and 5 turn on the content shift, pictureMode
// 2 the single flowing region. Call it before BuildDocument, which reads both while it lays out
// pages.
void ORTFCreator::ApplySettings(const ORTFCreatorSettings& settings) {
  settings_ = settings;
  contentShift_ = (settings.mode == 0 || settings.mode == 5) ? 255 : 0;
  oneFlowingRegion_ = settings.pictureMode == 2 ? 255 : 0;
}

// Pixels over DPI gives inches, times 1440 gives twips: 2550 pixels at 300 DPI are 8.5 inches, so
// 12240. A side past the limit is cut and the rest kept as excess: 24 inches are 34560 twips,
// leaving an excess of 2880 for ComputeContentShift. A page without an image gets size 0.
void ORTFCreator::PageSizeFromImage(const OPage& page, bool intoDocument) {
  const int32_t pixelsWide = page.image ? page.image->width : 0;
  const int32_t pixelsHigh = page.image ? page.image->height : 0;
  int32_t width = Nearest(static_cast<double>(pixelsWide) / page.GetDpiX() * 1440);
  int32_t height = Nearest(static_cast<double>(pixelsHigh) / page.GetDpiY() * 1440);
  widthExcess_ = std::max(width - kMaxPageTwips, 0);
  heightExcess_ = std::max(height - kMaxPageTwips, 0);
  width = std::min(width, kMaxPageTwips);
  height = std::min(height, kMaxPageTwips);
  sectionFormat.pageWidth = width;
  sectionFormat.pageHeight = height;
  if (intoDocument) {
    documentFormat.paperWidth = width;
    documentFormat.paperHeight = height;
  }
}

// Returns -1 for a null or empty document, for a null page, and, when firstOption is on, for a
// document in which no page has got past kPageRecognizing. Pages not past that status are left out
// of the output.
int32_t ORTFCreator::BuildDocument(ODocument* document) {
  if (document == nullptr || document->pages.empty()) return -1;
  for (OPage* page : document->pages) {
    if (page && page->status == kPageNew && page->image && page->image->width > 0) page->status = kPageImagePresent;
  }
  // A page with a lone text region turns the flag on for itself, so the configured value is kept
  // here and put back before the next page is judged and at the end.
  const uint8_t flowingSetting = oneFlowingRegion_;
  // The document format is written once, before the pages, so its paper size and margins come from
  // the first page that will be written. The size must be set before ComputeMargins, which reads
  // it.
  if (settings_.firstOption) {
    const OPage* first = nullptr;
    for (const OPage* page : document->pages) {
      if (page && page->status > kPageRecognizing) {
        first = page;
        break;
      }
    }
    if (first == nullptr) return -1;
    PageSizeFromImage(*first, true);
    if (HasOnlyOneTextRegion(*first)) oneFlowingRegion_ = 255;
    if (oneFlowingRegion_) mainRegion_ = ChooseMainRegion(*first);
    ComputeMargins(*first, false);
  }
  // The tables are filled before any format is written, because formats refer to fonts and colours
  // by their index in them.
  InitDefaultFonts();
  InitDefaultColors();
  WriteDocumentFormat();
  WriteSectionFormat();
  bool firstWritten = true;
  for (OPage* page : document->pages) {
    // A null page ends the build. Reset drops the part already written, so GetText can't hand out
    // half a document.
    if (page == nullptr) {
      Reset();
      oneFlowingRegion_ = flowingSetting;
      return -1;
    }
    if (page->status <= kPageRecognizing) continue;
    // The first page uses the section written before the loop; later pages open one of their own,
    // with their own size and margins when firstOption is on.
    if (!firstWritten) {
      if (settings_.firstOption) {
        widthExcess_ = 0;
        heightExcess_ = 0;
        PageSizeFromImage(*page, false);
        oneFlowingRegion_ = flowingSetting;
        if (HasOnlyOneTextRegion(*page)) oneFlowingRegion_ = 255;
        if (oneFlowingRegion_) mainRegion_ = ChooseMainRegion(*page);
        ComputeMargins(*page, true);
        sectionFormat.landscape = sectionFormat.pageHeight < sectionFormat.pageWidth ? 255 : 0;
      } else {
        sectionFormat.landscape = 0;
      }
      // With newSection set, WriteSectionFormat begins with \sect, which ends the previous page's
      // section.
      sectionFormat.newSection = 255;
      sectionFormat.breakKind = kBreakPage;
      WriteSectionFormat();
    }
    firstWritten = false;
    WritePage(*page);
  }
  // The header comes after the pages because writing them may add fonts and colours to its tables.
  // GetText refuses to answer until ready is set.
  FinishHeader();
  FinishBody();
  oneFlowingRegion_ = flowingSetting;
  ready = 255;
  return 0;
}

// With secondOption on, a top margin of 1440 becomes 720 and a left margin of 1440 becomes 1350.
// Margins below 60 twips, negative ones included, become 0.
void ORTFCreator::ApplyMarginRules(RtfMargins& m) const {
  if (settings_.secondOption) {
    m.top >>= 1;
    m.bottom >>= 1;
    m.left -= m.left >> 4;
    m.right -= m.right >> 4;
  }
  for (int32_t* v : {&m.left, &m.top, &m.right, &m.bottom}) {
    if (*v < 60) *v = 0;
  }
}

// Narrows a margin where a table reaches into it. On a page 12240 wide with a right margin of
// 1440, the text area ends at 10800; a table ending at 11500 brings the margin down to 740.
void ORTFCreator::ShrinkForTables(const OPage& page, int32_t width, int32_t height, RtfMargins& m) {
  for (const PageRegion* region : page.regions) {
    if (region == nullptr || region->kind != kRegionTable) continue;
    const RtfRect r = RegionRectTwips(region->box);
    if (r.left < m.left) m.left = std::max(r.left - 1, 0);
    if (r.top < m.top) m.top = std::max(r.top - 1, 0);
    if (width - m.right < r.right) m.right = std::max(width - r.right, 0);
    if (height - m.bottom < r.bottom) m.bottom = std::max(height - r.bottom, 0);
    ApplyMarginRules(m);
  }
}

// Margins default to 1440 on a 12240 by 15840 page, and to the same share of other sizes: 2/17 of
// the width and 1/11 of the height. mainRegion_ counts from 1, so the -1 that ChooseMainRegion
// returns for a page without text fails the range test and leaves the defaults in place.
void ORTFCreator::ComputeMargins(const OPage& page, bool sectionOnly) {
  const PageRegion* main =
      (oneFlowingRegion_ && mainRegion_ >= 1 && mainRegion_ <= static_cast<int32_t>(page.regions.size()))
          ? page.regions[mainRegion_ - 1]
          : nullptr;
  auto defaults = [](int32_t w, int32_t h) {
    RtfMargins m;
    m.top = m.bottom = h == 15840 ? 1440 : Nearest(h * (1.0 / 11));
    m.left = m.right = w == 12240 ? 1440 : Nearest(w * (2.0 / 17));
    return m;
  };
  const int32_t w = sectionFormat.pageWidth;
  const int32_t h = sectionFormat.pageHeight;
  const int32_t distance = h == 15840 ? 720 : Nearest(h * (1.0 / 22));
  RtfMargins m = defaults(w, h);
  // Section margins follow the main region's edges in both directions, so here they may also grow
  // beyond the defaults.
  if (main != nullptr) {
    const RtfRect r = RegionRectTwips(main->box);
    m.left = std::max(r.left - 1, 0);
    m.top = std::max(r.top - 1, 0);
    m.right = std::max(w - r.right + 1, 0);
    m.bottom = std::max(h - r.bottom + 1, 0);
    ApplyMarginRules(m);
  }
  ShrinkForTables(page, w, h, m);
  sectionFormat.marginLeft = m.left;
  sectionFormat.marginTop = m.top;
  sectionFormat.marginRight = m.right;
  sectionFormat.marginBottom = m.bottom;
  sectionFormat.headerDistance = distance;
  sectionFormat.footerDistance = distance;
  // Later pages stop here, as the document format has already been written.
  if (sectionOnly) return;

  const int32_t pw = documentFormat.paperWidth;
  const int32_t ph = documentFormat.paperHeight;
  RtfMargins d = defaults(pw, ph);
  if (main != nullptr) {
    // The document margins only give way to the main region, as to tables.
    const RtfRect r = RegionRectTwips(main->box);
    if (r.left < d.left) d.left = std::max(r.left - 1, 0);
    if (r.top < d.top) d.top = std::max(r.top - 1, 0);
    if (pw - d.right < r.right) d.right = std::max(pw - r.right, 0);
    if (ph - d.bottom < r.bottom) d.bottom = std::max(ph - r.bottom, 0);
    ApplyMarginRules(d);
  }
  ShrinkForTables(page, pw, ph, d);
  documentFormat.marginLeft = d.left;
  documentFormat.marginTop = d.top;
  documentFormat.marginRight = d.right;
  documentFormat.marginBottom = d.bottom;
}

// Finds how far regions move up and left on a page that was cut. The shift is half the excess,
// limited so that the outermost region stays at 1 or more: with an excess of 2880, a top edge at
// 2880 gives 1440, but one at 1440 gives 1439.
void ORTFCreator::ComputeContentShift(const OPage& page) {
  xShift_ = 0;
  yShift_ = 0;
  if (!contentShift_) return;
  bool any = false;
  double minTop = 0;
  double minLeft = 0;
  for (const PageRegion* region : page.regions) {
    if (region == nullptr) continue;
    if (!any || region->box.top < minTop) minTop = region->box.top;
    if (!any || region->box.left < minLeft) minLeft = region->box.left;
    any = true;
  }
  if (!any) return;
  auto shift = [](double edge, int32_t excess) {
    const int32_t at = Nearest(edge * 1440);
    if (excess < 1) return 0;
    const int32_t moved = std::max(at - Nearest(excess * 0.5), 1);
    return std::abs(at - moved);
  };
  yShift_ = shift(minTop, heightExcess_);
  xShift_ = shift(minLeft, widthExcess_);
}

// The right and bottom edges are built from the moved left and top, so the shift and the lower
// limit of 1 move a box without changing its size.
RtfRect ORTFCreator::RegionRectTwips(const ORectD& box) {
  RtfRect r;
  r.left = Nearest(box.left * 1440);
  if (widthExcess_ > 0) r.left = std::max(r.left - xShift_, 1);
  r.top = Nearest(box.top * 1440);
  if (heightExcess_ > 0) r.top = std::max(r.top - yShift_, 1);
  r.right = r.left + Nearest((box.right - box.left) * 1440);
  r.bottom = r.top + Nearest((box.bottom - box.top) * 1440);
  contentShift_ = 255;
  return r;
}

// Returns the position, counted from 1, of the text region with the largest area, or -1 if there
// is none. On a tie the earlier region wins.
int32_t ORTFCreator::ChooseMainRegion(const OPage& page) const {
  int32_t best = -1;
  double bestArea = -1;
  for (size_t i = 0; i < page.regions.size(); ++i) {
    const PageRegion* region = page.regions[i];
    if (region == nullptr || region->kind != kRegionText) continue;
    const double area = (region->box.bottom - region->box.top) * (region->box.right - region->box.left);
    if (area > bestArea) {
      bestArea = area;
      best = static_cast<int32_t>(i) + 1;
    }
  }
  return best;
}

// The shift is computed first because RegionRectTwips applies it. Pictures go out before text and
// tables, and the paragraph and character formats are written once, ahead of whichever comes
// first. A picture that fails doesn't stop the page.
int32_t ORTFCreator::WritePage(OPage& page) {
  ComputeContentShift(page);
  if (oneFlowingRegion_) mainRegion_ = ChooseMainRegion(page);
  bool formatsWritten = false;
  const bool hasPictures = std::any_of(page.regions.begin(), page.regions.end(),
                                       [](const PageRegion* r) { return r && r->kind == kRegionPicture; });
  if (hasPictures && !LeavesPicturesOut(settings_.pictureMode)) {
    WriteParagraphFormat(CurrentStream());
    WriteDefaultCharFormat(CurrentStream());
    formatsWritten = true;
    for (PageRegion* region : page.regions) {
      if (region && region->kind == kRegionPicture) WriteImageRegion(*region, page);
    }
  }
  for (size_t i = 0; i < page.regions.size(); ++i) {
    PageRegion* region = page.regions[i];
    if (!formatsWritten) {
      WriteParagraphFormat(CurrentStream());
      WriteDefaultCharFormat(CurrentStream());
      formatsWritten = true;
    }
    if (region == nullptr) continue;
    if (region->kind == kRegionText) {
      // The loop counts from 0 and mainRegion_ from 1, hence the added one.
      const bool flowing = oneFlowingRegion_ && static_cast<int32_t>(i) + 1 == mainRegion_;
      WriteTextRegion(*region, !flowing, true, kNoCell);
    } else if (region->kind == kRegionTable) {
      WriteTable(page, *region);
    }
  }
  return 0;
}

int32_t ORTFCreator::WriteImageRegion(PageRegion& region, OPage& page) {
  OImage* image = page.image;
  if (image == nullptr) return -1;
  // Swapped-out pixels must be loaded back before the copy; without a cache to load them from, the
  // picture fails.
  if (image->swapped) {
    PageResultCache* cache = page.document ? page.document->pageResultCache.get() : nullptr;
    if (cache == nullptr || !cache->LoadPage(image)) return -1;
  }
  const ORectD& box = region.box;
  ORect rect;
  rect.top = Nearest(box.top * page.GetDpiY());
  rect.left = Nearest(box.left * page.GetDpiX());
  rect.right = Nearest(box.right * page.GetDpiX());
  rect.bottom = Nearest(box.bottom * page.GetDpiY());
  // A region box rounded past the page edge is cut to the image; a box with
  // nothing of the image inside gives no picture.
  ORect bounds;
  bounds.top = 0;
  bounds.left = 0;
  bounds.right = image->width - 1;
  bounds.bottom = image->height - 1;
  ORect::Intersect(rect, bounds);
  if (!ORect::IsValid(rect)) return -1;
  // The pixels are copied before the frame is opened, so a failed copy leaves no shape behind in
  // the body.
  OWinImage part(page.document);
  if (!part.CopyRect(rect, *image)) return -1;
  BeginPictureFrame(Nearest(box.left * 1440), Nearest(box.top * 1440), Nearest(box.right * 1440),
                    Nearest(box.bottom * 1440));
  // EndShape runs whether or not the picture was written, since the frame's open groups would
  // otherwise swallow the rest of the document.
  const int32_t written = WritePicture(&part);
  EndShape();
  return written;
}

int32_t ExportRTF(ExportHolder& holder, const std::u16string& path, const ORTFCreatorSettings* settings) {
  if (holder.document == nullptr) return -1;
  ORTFCreator creator;
  if (settings != nullptr) creator.ApplySettings(*settings);
  // An unfinished RTF is no document: nothing is written and the caller
  // hears of the failure.
  if (creator.BuildDocument(holder.document) != 0) return -1;
  std::string text;
  if (creator.GetText(text) != 0) return -1;
  // Reset also empties the finished text, so it has to follow GetText.
  creator.Reset();
  return WriteOutputFile(platform::Utf16ToPath(path), text);
}

}  // namespace ocr
