// Export of a recognised document through the document writers: an Excel
// workbook, an EPUB book or a Mobipocket book, driven page by page and region
// by region through the writer interface. Text regions become positioned
// text boxes with one paragraph per line (or per paragraph for justified
// text), picture regions pictures cut from the page image, table regions
// writer tables whose cells hold the text of their own regions.
//
// Geometry handed to the writers is in twips; region boxes are in inches,
// lines and characters in page pixels, style sizes in points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ocr/model/output_settings.h"
#include "sink/msword_writer.h"

namespace ocr {

class ODocument;
class OPage;
class PageRegion;
struct RegionTable;

// The writer the export drives, with what the driver hands on for it.
struct WriterHolder {
  std::unique_ptr<MSWordWriter> writer;
  int32_t beginFlags = 0;             // the BeginDocument option bits
  int32_t writerKind = kWriterExcel;  // 0 Excel, 1 EPUB, 2 Mobi, 3 Word
};

// Makes the writer of the holder's kind in the plug-in's profile; another
// kind leaves the holder without a writer.
void CreateWriterByKind(WriterHolder& holder);
void WriterSetAuthor(WriterHolder& holder, const std::u16string& author);
void WriterSetTitle(WriterHolder& holder, const std::u16string& title);
// No line, a plain black fill, then `format`.
void WriterSetDefaultStyles(WriterHolder& holder, const MSWordCharFormat* format);
// One WriteText call per UTF-16 unit.
void WriterWriteChars(WriterHolder& holder, const std::u16string& text);

// One distinct character style of a page, with every (region, style) pair
// of the page that maps to it.
struct StyleEntry {
  struct Key {
    int32_t kind = 1;    // 1: a text region's style
    int32_t region = 0;  // 1-based position in the page's region list
    int32_t style = 0;
    bool operator==(const Key& o) const { return kind == o.kind && region == o.region && style == o.style; }
  };
  uint8_t bold = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  int32_t sizePixels = 0;  // the point size in page pixels
  double scale = 1.0;
  int32_t family = 1;
  std::u16string name;  // ".ft" and the entry's index
  int32_t verticalPosition = 0;
  std::u16string colorKey;  // rrggbb, empty for black
  std::vector<Key> keys;

  // Same look: everything but the name and the keys.
  bool SameLook(const StyleEntry& o) const;
};

// A run of text in one style.
struct TextSegment {
  std::u16string text;
  std::u16string styleName;
  int32_t verticalPosition = 0;
};

// A table cell's grid position and the detected cell's region (not owned).
struct CellRegionEntry {
  int32_t row = 0;
  int32_t column = 0;
  PageRegion* region = nullptr;
};

class OEXCELCreator {
 public:
  OEXCELCreator() = default;
  ~OEXCELCreator() = default;
  OEXCELCreator(const OEXCELCreator&) = delete;
  OEXCELCreator& operator=(const OEXCELCreator&) = delete;

  // Copies the settings and hands their option bits and writer kind to the
  // writer holder.
  void ApplySettings(const OEXCELCreatorSettings& from);
  int32_t SetOutputPath(const std::u16string& path);
  // 0 when the file was written; 0 and nothing written when the settings
  // abort the export; -1 for a missing document or page, a writer that is
  // missing or refuses the document, or a book that could not be written.
  // A writer already in the holder (tests) is used as it is.
  int32_t Export(ODocument* document);

  // -1 and nothing written for a region without styles or paragraphs, or
  // with no box. `cellAlignment` is the cell's code inside a table.
  int32_t ExportTextRegion(PageRegion& region, OPage& page, int32_t regionIndex, bool inTable, int32_t cellAlignment);
  // -1 when the picture cannot be cut or encoded in the settings' format.
  int32_t ExportPicture(PageRegion* region, OPage* page);
  // -1 when the region has no cell structure.
  int32_t ExportTable(PageRegion* tableRegion, int32_t regionIndex, OPage* page);

  // The styles of a text region, registered under `regionIndex`.
  void RegisterRegionStyles(const PageRegion& region, const OPage& page, int32_t regionIndex);
  // The name of the first style entry that holds the key, or empty.
  std::u16string FindStyleNameForKey(int32_t regionIndex, int32_t styleIndex, int32_t* verticalPosition) const;

  OEXCELCreatorSettings settings;
  WriterHolder writerHolder;
  std::vector<StyleEntry> styleTable;
  std::vector<CellRegionEntry> cellRegionIndex;
  std::vector<PageRegion*> deferredPictures;

 private:
  friend struct TextRegionWalk;
  int32_t ExportPage(OPage& page);
  int32_t ComputeExtraRightWidth(const OPage& page, const PageRegion& region) const;
  void BeginLineParagraph(const PageRegion& region, const OPage& page, size_t lineIndex, bool inTable,
                          int32_t cellAlignment);
  void CloseSegment(int32_t regionIndex, int32_t styleIndex);
  void WriteSegments(const PageRegion& region, const OPage& page, size_t lineIndex, size_t closerIndex, bool inTable);

  std::u16string outputPath_;
  int32_t extraRightWidth_ = 0;
  uint8_t paragraphOpen_ = 0;
  uint8_t paragraphSuppressed_ = 0;
  bool joined_ = false;
  MSWordParagraphFormat lastParagraph_;
  std::u16string accumulator_;
  std::vector<TextSegment> pendingSegments_;
};

// Lowers every style size of the region by half points while its widest
// line, set again in the styles' fonts, is wider than the region (at most
// 5.5 points in all).
void FitTextToWidth(PageRegion& region);

// Table structure helpers.
bool HasMergedCells(const RegionTable& table);
// Every distinct cell edge, ascending.
void CollectGridLines(const RegionTable& table, std::vector<double>& xEdges, std::vector<double>& yEdges);
// `grid` becomes `source` laid on the regular grid of the edges: one cell
// per grid position, the detected cells' spans and insets at their
// positions. The creator's cell index records each detected cell's region.
void RebuildTableOnGrid(const std::vector<double>& xEdges, const std::vector<double>& yEdges, OEXCELCreator& creator,
                        RegionTable& grid, const RegionTable& source);
PageRegion* FindCellRegion(const OEXCELCreator& creator, int32_t row, int32_t column);

// The driver's export for Excel, EPUB, Mobi and Word.
int32_t ExportThroughWriters(const std::u16string& path, const OEXCELCreatorSettings& settings, ODocument& document);

}  // namespace ocr
