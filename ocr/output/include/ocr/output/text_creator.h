// The plain-text output: the text regions of every recognised page in
// region order, table cells row by row, pages separated by an empty line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ocr/model/output_settings.h"

namespace ocr {

class ODocument;
class OPage;
class PageRegion;
struct RegionTableRow;

class OTXTCreatorSettings : public OFormatSettingsBase {
 public:
  // 255: every text line ends with CR LF; 0: a region is its running text.
  uint8_t lineBreaks = 255;
  uint8_t reservedOptions[3] = {255, 255, 255};
  // 1: the text in the system's wide form (UTF-8 here); otherwise one
  // Windows-1252 byte per character.
  int32_t encoding = 0;
};

class OTXTCreator {
 public:
  // 0, or -1 for a missing document or page.
  int32_t Build(ODocument* document);
  // The file routine's result.
  int32_t Save(const std::u16string& path) const;

  void AppendPageText(OPage* page, std::u16string& out);
  void RegionTextOf(PageRegion* region, std::u16string& out, bool endWithLineBreak);
  void TableTextOf(PageRegion* region, std::u16string& out);
  // One row's cells on one line; with `lines`, only each cell's line of that
  // index (-1: none), for a row read line by line.
  void AppendRowText(RegionTableRow& row, const std::vector<int32_t>& lines, std::u16string& out);

  std::u16string text;
  OTXTCreatorSettings settings;
};

}  // namespace ocr
