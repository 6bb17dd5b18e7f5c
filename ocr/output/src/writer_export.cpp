/*
 * Runs the export of a document through one of four writers, chosen by writerKind. Export checks
 * the pages, creates the writer, opens the output and has ExportPage write the pages in order
 * before the document is closed. ExportPage goes over the regions twice: the first pass fits the
 * text and fills styleTable, the second writes and finds styles again by region and style index.
 * Settings and path must be set before Export, which reads both. The style table starts afresh on
 * a new page, so style names hold within one page.
 */
#include "ocr/output/writer_export.h"

#include <cstdio>

#include "ocr/model/document.h"
#include "ocr/model/page.h"
#include "writers/doc_writer.h"
#include "writers/epub_writer.h"
#include "writers/excel_writer.h"
#include "writers/mobi_writer.h"

namespace ocr {

// An unlisted kind leaves the holder empty, which Export reports as -1 before opening any output.
void CreateWriterByKind(WriterHolder& holder) {
  switch (holder.writerKind) {
    case kWriterExcel:
      holder.writer = std::make_unique<ExcelWriter>();
      break;
    case kWriterEpub:
      holder.writer = std::make_unique<EpubWriter>(EpubProfile::kOcrPlugin);
      break;
    case kWriterMobi:
      holder.writer = std::make_unique<MobiWriter>(MobiProfile::kOcrPlugin);
      break;
    case kWriterWord:
      holder.writer = std::make_unique<DocWriter>();
      break;
    default:
      holder.writer.reset();
      break;
  }
}

void WriterSetAuthor(WriterHolder& holder, const std::u16string& author) {
  if (holder.writer) holder.writer->SetAuthor(author.c_str());
}

void WriterSetTitle(WriterHolder& holder, const std::u16string& title) {
  if (holder.writer) holder.writer->SetTitle(title.c_str());
}

void WriterSetDefaultStyles(WriterHolder& holder, const MSWordCharFormat* format) {
  if (!holder.writer) return;
  holder.writer->SetLineStyle(0, 0, 0, 0, 0, false, 0, 0x10000);
  holder.writer->SetFillStyle(true, 0, 0x10000, 0, 0, 0, nullptr, 0);
  holder.writer->SetCharFormat(format);
}

// unit[1] stays zero, so each WriteText call gets a terminated string of one code unit: u"ab"
// makes two calls.
void WriterWriteChars(WriterHolder& holder, const std::u16string& text) {
  if (!holder.writer) return;
  char16_t unit[2] = {0, 0};
  for (char16_t c : text) {
    unit[0] = c;
    holder.writer->WriteText(unit);
  }
}

// Names and keys are left out on purpose of the comparison: entries that look alike but come from
// different regions have to match. Sizes are compared in whole pixels.
bool StyleEntry::SameLook(const StyleEntry& o) const {
  return scale == o.scale && family == o.family && bold == o.bold && italic == o.italic && underline == o.underline &&
         colorKey == o.colorKey && verticalPosition == o.verticalPosition && sizePixels == o.sizePixels;
}

// Kind and flags are copied into the holder because CreateWriterByKind and Export read them there,
// not in settings.
void OEXCELCreator::ApplySettings(const OEXCELCreatorSettings& from) {
  settings.Assign(from);
  writerHolder.beginFlags = from.writerFlags;
  writerHolder.writerKind = from.writerKind;
}

int32_t OEXCELCreator::SetOutputPath(const std::u16string& path) {
  outputPath_ = path;
  return 0;
}

namespace {

// Black gives an empty key instead of "000000"; red 255, green 128, blue 0 gives "ff8000".
std::u16string ColorKey(const OColor& c) {
  if (c.red == 0 && c.green == 0 && c.blue == 0) return std::u16string();
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", c.red, c.green, c.blue);
  return std::u16string(text, text + 6);
}

std::u16string Decimal(size_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

// Each style of the region either adds its key to the first entry that looks the same or becomes a
// new entry.
void OEXCELCreator::RegisterRegionStyles(const PageRegion& region, const OPage& page, int32_t regionIndex) {
  for (size_t s = 0; s < region.styles.size(); ++s) {
    const TextStyle& style = region.styles[s];
    StyleEntry entry;
    entry.bold = style.bold;
    entry.italic = style.italic;
    entry.underline = style.underline;
    // Points become pixels: 18 points at 300 dpi give 75. WriteSegments turns the pixels back into
    // half points.
    entry.sizePixels = static_cast<int32_t>(style.size / 72.0 * page.GetDpiX());
    entry.scale = style.scale;
    entry.family = style.family;
    if (style.verticalPosition >= 0 && style.verticalPosition <= 2) entry.verticalPosition = style.verticalPosition;
    entry.colorKey = ColorKey(style.textColour);
    // Entries are only appended, so the number in the name is the entry's index in styleTable.
    // WriteSegments parses it back, so neither the prefix length nor the order of entries may
    // change.
    entry.name = u".ft" + Decimal(styleTable.size());
    const StyleEntry::Key key{1, regionIndex, static_cast<int32_t>(s)};
    bool found = false;
    for (StyleEntry& existing : styleTable) {
      if (existing.SameLook(entry)) {
        existing.keys.push_back(key);
        found = true;
        break;
      }
    }
    if (!found) {
      entry.keys.push_back(key);
      styleTable.push_back(std::move(entry));
    }
  }
}

// Returns an empty name and leaves verticalPosition untouched when the key is unknown;
// WriteSegments skips such a segment.
std::u16string OEXCELCreator::FindStyleNameForKey(int32_t regionIndex, int32_t styleIndex,
                                                  int32_t* verticalPosition) const {
  const StyleEntry::Key key{1, regionIndex, styleIndex};
  for (const StyleEntry& entry : styleTable) {
    for (const StyleEntry::Key& k : entry.keys) {
      if (k == key) {
        if (verticalPosition) *verticalPosition = entry.verticalPosition;
        return entry.name;
      }
    }
  }
  return std::u16string();
}

// Gives the text box 550 twips of spare width unless a near region shares its height. Boxes are in
// inches: a gap of 0.3 is 432 twips and allows none, 0.5 is 720 and does. The region itself is
// recognised by address, so a copy would count as its own neighbour.
int32_t OEXCELCreator::ComputeExtraRightWidth(const OPage& page, const PageRegion& region) const {
  const ORectD& r = region.box;
  for (const PageRegion* other : page.regions) {
    if (other == nullptr || other == &region) continue;
    const ORectD& s = other->box;
    const bool near = (s.left - r.right) * 1440 < 550;
    const bool overlaps = (r.top <= s.top && s.top <= r.bottom) || (r.top <= s.bottom && s.bottom <= r.bottom);
    if (near && overlaps) return 0;
  }
  return 550;
}

int32_t OEXCELCreator::ExportPage(OPage& page) {
  // Pixels become twips: 3000 pixels at 300 dpi give 14400. A page without an image is begun with
  // size 0 by 0.
  const int32_t width = static_cast<int32_t>(1440.0 / page.GetDpiX() * (page.image ? page.image->width : 0));
  const int32_t height = static_cast<int32_t>(1440.0 / page.GetDpiY() * (page.image ? page.image->height : 0));
  writerHolder.writer->BeginPage(width, height, 0, 0, 0, 0);
  styleTable.clear();
  pendingSegments_.clear();
  accumulator_.clear();
  for (size_t i = 0; i < page.regions.size(); ++i) {
    PageRegion* region = page.regions[i];
    if (region == nullptr || region->kind != kRegionText) continue;
    // Fitting may shrink the style sizes, so it has to come before the styles are registered.
    FitTextToWidth(*region);
    RegisterRegionStyles(*region, page, static_cast<int32_t>(i + 1));
  }
  for (size_t i = 0; i < page.regions.size(); ++i) {
    PageRegion* region = page.regions[i];
    if (region == nullptr) continue;
    // The number must match the first pass, since styles are looked up by it; null regions use up
    // a number too.
    const int32_t index = static_cast<int32_t>(i + 1);
    // Results of the region exports are not looked at: a region that returns -1 is left out and
    // the page goes on.
    switch (region->kind) {
      case kRegionPicture:
        if (settings.firstOption != 0) ExportPicture(region, &page);
        break;
      case kRegionText:
        ExportTextRegion(*region, page, index, false, 1);
        break;
      case kRegionTable:
        ExportTable(region, index, &page);
        break;
      default:
        break;
    }
  }
  return 0;
}

int32_t OEXCELCreator::Export(ODocument* document) {
  if (document == nullptr) return -1;
  if (settings.skipExport != 0) return 0;
  // A missing page fails the export before anything is written, so no
  // partial book is left at the output path.
  for (const OPage* page : document->pages) {
    if (page == nullptr) return -1;
  }
  // A writer already in the holder is used again.
  if (!writerHolder.writer) CreateWriterByKind(writerHolder);
  if (!writerHolder.writer) return -1;
  styleTable.clear();
  MSWordWriter& writer = *writerHolder.writer;
  if (!writer.BeginDocument(outputPath_.c_str(), writerHolder.beginFlags)) return -1;
  if (!settings.author.empty()) WriterSetAuthor(writerHolder, settings.author);
  if (!settings.title.empty()) WriterSetTitle(writerHolder, settings.title);
  const size_t count = document->pages.size();
  for (size_t i = 0; i < count; ++i) {
    ExportPage(*document->pages[i]);
    writer.EndPage(i + 1 == count);
  }
  // A book that could not be written is a failed export, not a success.
  return writer.EndDocument() ? 0 : -1;
}

int32_t ExportThroughWriters(const std::u16string& path, const OEXCELCreatorSettings& settings, ODocument& document) {
  OEXCELCreator creator;
  creator.ApplySettings(settings);
  creator.SetOutputPath(path);
  return creator.Export(&document);
}

}  // namespace ocr
