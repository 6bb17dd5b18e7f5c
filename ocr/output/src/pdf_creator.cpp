/*
 * Writes a recognised document as a PDF, with text placed by line or by word and images cut from
 * the page. BuildDocument sets the page size and passes each page to AddPage, which sends the
 * regions to the placing methods and may paint the page image last. Region boxes are in inches and
 * baselines in pixels; both are converted to points, with y turned over because PDF measures from
 * the bottom. The current font, position and open text object belong to the base writer, so the
 * order of calls matters when text is placed.
 */
#include "ocr/output/pdf_creator.h"

#include <algorithm>
#include <cmath>

#include "ocr/model/document.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/page_result_cache.h"
#include "ocr/output/output_files.h"
#include "ocr/model/image.h"
#include "ocr/model/page.h"
#include "region_records.h"
#include "writer_export_numbers.h"

namespace ocr {
namespace {

using output_internal::Trunc;

// Mode 2 places the picture regions one by one, while modes 0 and 3 place the whole page image.
// Other values place no image.
bool PicturesPlaced(int mode) { return mode == 2; }
bool WholePagePlaced(int mode) { return mode == 0 || mode == 3; }

const TextParagraph& ParagraphOf(const PageRegion& region, const TextLine& line) {
  return output_internal::ParagraphOrFirst(region, line.paragraphIndex);
}

// A line's style is its first character's.
const TextStyle& StyleOf(const PageRegion& region, const TextLine& line) {
  return output_internal::StyleOrFirst(region, line.characters.empty() ? -1 : line.characters.front().styleIndex);
}

// Parentheses and the backslash delimit or escape a PDF literal string, so they get a backslash in
// front: "a(b)" becomes "a\(b\)".
void Collect(char16_t code, std::u16string& collected) {
  if (code == u'(' || code == u')' || code == u'\\') collected += u'\\';
  collected += code;
}

}  // namespace

void MakeFontSettings(const TextStyle& style, OPDFFontSettings& settings) {
  settings.family = style.family == 2 ? kPdfHelvetica : style.family == 3 ? kPdfCourier : kPdfTimes;
  // A size below one point would hide or mirror the text.
  settings.size = std::max(1, Trunc(style.size - 0.5));
  // The scale becomes a percentage, so 1.0 gives 100.
  settings.scaling = Trunc(style.scale * 100 + 0.5);
  settings.bold = style.bold;
  settings.italic = style.italic;
  settings.underline = static_cast<uint8_t>(style.underline);
}

OPDFCreator::OPDFCreator(std::unique_ptr<OImageSource> encoder) : OPDFDocumentWriter(std::move(encoder)) {
  // Without settings from the caller the whole page image covers the text.
  settings_.pictureMode = 0;
}

void OPDFCreator::SetSettings(const OPDFCreatorSettings& settings) {
  settings_.pageSizeFromImage = settings.pageSizeFromImage;
  settings_.secondOption = settings.secondOption;
  settings_.imageQuality = settings.imageQuality;
  settings_.textMode = settings.textMode;
  settings_.reservedMode = settings.reservedMode;
  settings_.pictureMode = settings.pictureMode;
}

// Returns -1 for a null or empty document. A null page abandons the whole output through Reset,
// while a page below kPageRecognized is merely left out.
int32_t OPDFCreator::BuildDocument(ODocument* document) {
  if (!document || document->pages.empty()) return -1;
  pendingText_.clear();
  WriteHeader();
  BeginDocument();
  for (OPage* page : document->pages) {
    if (!page) {
      Reset();
      return -1;
    }
    const int32_t imageWidth = page->image ? page->image->width : 0;
    const int32_t imageHeight = page->image ? page->image->height : 0;
    if (page->status == kPageNew && imageWidth > 0) page->status = kPageImagePresent;
    if (page->status < kPageRecognized) continue;
    // The flag counts as set only at 255; another nonzero value takes the branch that keeps the
    // media box.
    if (settings_.pageSizeFromImage == 255) {
      // Without a known resolution 72 is used, which makes one pixel one point.
      dpiX_ = page->dpiX > 0 ? page->dpiX : 72;
      dpiY_ = page->dpiY > 0 ? page->dpiY : 72;
      // Pixels over dpi times 72 give points: an image 2550 pixels wide at 300 dpi makes a page
      // 612 points wide.
      pageRect_ =
          ORectD{0, 0, static_cast<double>(imageWidth) / dpiX_ * 72, static_cast<double>(imageHeight) / dpiY_ * 72};
      OPDFPageSettings media = PageSettings();
      media.mediaBox[2] = pageRect_.right;
      media.mediaBox[3] = pageRect_.bottom;
      SetPageSettings(media);
    } else {
      // The page keeps the writer's media box; its height places the text.
      const OPDFPageSettings& media = PageSettings();
      pageRect_ = ORectD{0, 0, media.mediaBox[2] - media.mediaBox[0], media.mediaBox[3] - media.mediaBox[1]};
    }
    AddPage(page);
  }
  return Save();
}

int32_t OPDFCreator::AddPage(OPage* page) {
  // Set here as well because BuildDocument does not set the resolution when the media box is kept.
  dpiX_ = page->dpiX > 0 ? page->dpiX : 72;
  dpiY_ = page->dpiY > 0 ? page->dpiY : 72;
  BeginPage();
  for (PageRegion* region : page->regions) {
    if (!region) continue;
    switch (region->kind) {
      case kRegionText:
        PlaceTextRegion(region, page);
        break;
      case kRegionTable:
        if (placeTables_) PlaceTable(region, page);
        break;
      case kRegionPicture:
        if (PicturesPlaced(settings_.pictureMode)) PlaceImageRegion(region, page);
        break;
      default:
        break;
    }
  }
  if (WholePagePlaced(settings_.pictureMode) && page->image) {
    // Painted after the text, the page image covers it; the text stays
    // underneath, so it can still be searched and copied.
    const ORectD whole{0, 0, (page->image->width - 1) / static_cast<double>(dpiX_),
                       (page->image->height - 1) / static_cast<double>(dpiY_)};
    PlaceImageBox(whole, page);
  }
  EndPage();
  return 0;
}

int32_t OPDFCreator::PlaceImageRegion(PageRegion* region, OPage* page) {
  if (!region) return -1;
  return PlaceImageBox(region->box, page);
}

// Takes a box in inches and cuts it to the image before converting. The pixel area to copy and the
// place on the page both come from the same cut box, so they cover the same part.
int32_t OPDFCreator::PlaceImageBox(const ORectD& box, OPage* page) {
  if (!page || !page->image) return -1;
  OImage& source = *page->image;
  // The flag and the cache's answer both use 255 for yes. If the pixels cannot be brought back,
  // nothing is placed.
  if (source.swapped == 255) {
    if (!page->document || !page->document->pageResultCache) return -1;
    if (page->document->pageResultCache->LoadPage(&source) != 255) return -1;
  }
  if (source.width <= 0 || source.height <= 0) return -1;
  // Region boxes are rounded from pixels and may reach past the image.
  ORectD inches = box;
  inches.left = std::max(inches.left, 0.0);
  inches.top = std::max(inches.top, 0.0);
  inches.right = std::min(inches.right, static_cast<double>(source.width - 1) / dpiX_);
  inches.bottom = std::min(inches.bottom, static_cast<double>(source.height - 1) / dpiY_);
  ORect pixels;
  pixels.top = Trunc(inches.top * dpiY_ + 0.5);
  pixels.left = Trunc(inches.left * dpiX_ + 0.5);
  // Limited once more, since rounding could otherwise step past the last pixel.
  pixels.right = std::min(Trunc(inches.right * dpiX_ + 0.5), source.width - 1);
  pixels.bottom = std::min(Trunc(inches.bottom * dpiY_ + 0.5), source.height - 1);
  if (!ORect::IsValid(pixels)) return -1;
  PdfImageRect points;
  points.left = static_cast<int>(std::floor(inches.left * 72 + 0.5));
  points.right = static_cast<int>(std::floor(inches.right * 72 + 0.5));
  // The height is measured from the bottom: on a page of 792 points, a top edge 1 inch down lies
  // at 792 - 72 = 720. The top is therefore the larger of the two values.
  points.top = static_cast<int>(std::floor(PageHeight() - inches.top * 72 + 0.5));
  points.bottom = static_cast<int>(std::floor(PageHeight() - inches.bottom * 72 + 0.5));
  OImage cut(page->document);
  if (!cut.CopyRect(pixels, source)) return -1;
  AddImage(points, cut, settings_.imageQuality);
  return 0;
}

// Runs over the cells twice, so the rectangles are put out before the text and come earlier in
// painting order. With a whole page image the rectangles are left out. Cells with hasText at 0 are
// skipped in both passes.
int32_t OPDFCreator::PlaceTable(PageRegion* region, OPage* page) {
  if (!region || !page || !region->table) return -1;
  const double height = PageHeight();
  if (!WholePagePlaced(settings_.pictureMode)) {
    for (const RegionTableRow& row : region->table->rows) {
      for (const RegionTableCell& cell : row.cells) {
        if (cell.hasText == 0) continue;
        const ORectD& b = cell.firstBox;
        const int x = Trunc(b.left * 72 + 0.5);
        const int y = Trunc(height - b.bottom * 72 + 0.5);
        // Width and height are differences of converted edges, so cells that share an edge meet at
        // the same coordinate.
        DrawRect(x, y, Trunc(b.right * 72 + 0.5) - x, Trunc(height - b.top * 72 + 0.5) - y);
      }
    }
  }
  for (const RegionTableRow& row : region->table->rows)
    for (const RegionTableCell& cell : row.cells)
      if (cell.region && cell.hasText != 0) PlaceTextRegion(cell.region, page);
  return 0;
}

// Modes 0 and 2 place text by lines and mode 1 by words. Any other mode places nothing and still
// returns 0.
int32_t OPDFCreator::PlaceTextRegion(PageRegion* region, OPage* page) {
  if (!region || !page || region->styles.empty() || region->paragraphs.empty()) return -1;
  if (settings_.textMode == 0 || settings_.textMode == 2) PlaceTextByLines(region);
  if (settings_.textMode == 1) PlaceTextByWords(region);
  return 0;
}

int32_t OPDFCreator::PlaceTextByLines(PageRegion* region) { return PlaceText(region, false); }
int32_t OPDFCreator::PlaceTextByWords(PageRegion* region) { return PlaceText(region, true); }

void OPDFCreator::SetStyleFont(const TextStyle& style, bool byWords) {
  // Starts from the current settings so that fields MakeFontSettings does not fill keep their
  // values.
  OPDFFontSettings font = FontSettings();
  MakeFontSettings(style, font);
  SetFontSettings(font);
  if (byWords && settings_.secondOption == 255) ComputeFontWidths();
}

// Puts the region into one text object. By lines, a run starts at the line's indent and the font's
// own widths space the words; by words, the position is set again from the page image after each
// blank or tab.
int32_t OPDFCreator::PlaceText(PageRegion* region, bool byWords) {
  if (region->lines.empty() || region->styles.empty() || region->paragraphs.empty()) return -1;
  const int x0 = Trunc(region->box.left * 72 + 0.5);
  const double height = PageHeight();
  bool startsParagraph = true;
  auto place = [&](const TextLine& line) {
    const TextParagraph& p = ParagraphOf(*region, line);
    // With x0 at 72, a left indent of 18 and a first-line indent of 12, a paragraph's first line
    // starts at 102 and the following lines at 90.
    const int x = startsParagraph ? Trunc(x0 + p.leftIndent + p.firstLineIndent + 0.5) : Trunc(x0 + 0.5 + p.leftIndent);
    // The baseline goes from pixels to points and is turned over: 600 pixels at 300 dpi on a page
    // of 792 points gives 792 - 144 = 648.
    SetTextPosition(x, Trunc(height - line.baseLine / dpiY_ * 72 + 0.5));
    SetLeading(Trunc(p.linePitch + 0.5));
  };

  const TextLine& first = region->lines.front();
  // Position, leading and font are set from the first line before BeginText opens the text object.
  place(first);
  SetStyleFont(StyleOf(*region, first), byWords);
  if (BeginText() != 0) return -1;

  std::u16string collected;
  const size_t lineCount = region->lines.size();
  for (size_t i = 0; i < lineCount; ++i) {
    const TextLine& line = region->lines[i];
    place(line);
    if (line.characters.empty()) continue;
    const TextStyle* current = &StyleOf(*region, line);
    SetStyleFont(*current, byWords);
    startsParagraph = false;
    bool reposition = byWords;
    for (const CharRecord& c : line.characters) {
      if (c.styleIndex >= 0 && static_cast<size_t>(c.styleIndex) < region->styles.size()) {
        const TextStyle& style = region->styles[c.styleIndex];
        // Styles are compared by content, so a different index with an equal style does not split
        // the run.
        if (!TextStyle::Equals(style, *current)) {
          // The collected text belongs to the old font and has to be put out before the change.
          FlushText(collected);
          SetStyleFont(style, byWords);
          current = &style;
        }
      }
      if (byWords && reposition) {
        FlushText(collected);
        // Only x moves to the character's own place in the image; TextY keeps the baseline. At a
        // line's start this replaces the indent set by place.
        SetTextPosition(Trunc(c.box.left / dpiX_ * 72 + 0.5), TextY());
      }
      switch (c.kind) {
        case kCharRecognised:
          if (c.code != 0) {
            Collect(c.code, collected);
          } else if (c.chosen >= 0 && static_cast<size_t>(c.chosen) < c.hypotheses.size()) {
            // A reading of several glyphs (a ligature split, a touching
            // pair) carries its letters in the matches, not in the code.
            for (const GlyphMatch& m : c.hypotheses[c.chosen].glyphMatches)
              if (m.model && m.model->utf16 != 0) Collect(static_cast<char16_t>(m.model->utf16), collected);
          }
          if (byWords) reposition = false;
          break;
        case kCharSpace:
          collected += u' ';
          if (byWords) reposition = true;
          break;
        case kCharTab:
          collected += u'\t';
          if (byWords) reposition = true;
          break;
        case kCharLineBreak:
          // The last line's break starts no further line, so it is passed over.
          if (i + 1 < lineCount) {
            FlushText(collected);
            NextLine();
            startsParagraph = true;
            if (byWords) reposition = true;
          }
          break;
        default:
          break;
      }
    }
    // Emptied at the end of each line, before place moves the position for the next one.
    FlushText(collected);
  }
  EndText();
  return 0;
}

// The buffer is emptied even when no text object is open, in which case the text is dropped.
// Escaping was done in Collect, so the characters are only narrowed here.
void OPDFCreator::FlushText(std::u16string& collected) {
  if (TextOpen() && !collected.empty()) AppendShownText(NarrowText(collected));
  collected.clear();
}

int32_t OPDFCreator::ComputeFontWidths() {
  OPDFFontObject* font = LastFontObject();
  if (!font) return -1;
  // The widths are filled once for a font object; later calls leave them as they are. The entry
  // for a code sits at code minus firstChar.
  if (!font->widths.empty()) return 0;
  for (int code = font->firstChar; code <= font->lastChar; ++code)
    font->widths.push_back(StandardFonts().GetStandardGlyphWidth(font->baseFont, code));
  return 0;
}

}  // namespace ocr
