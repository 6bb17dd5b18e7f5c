// The settings records of the output creators, filled by the document driver
// for the outputs it writes. The export recognises them by their class.
#pragma once

#include <cstdint>
#include <string>

namespace ocr {

class OFormatSettingsBase {
 public:
  virtual ~OFormatSettingsBase() = default;
};

class ORTFCreatorSettings : public OFormatSettingsBase {
 public:
  uint8_t firstOption = 255;
  uint8_t secondOption = 255;
  int16_t imageQuality = 100;
  int32_t mode = 0;
  // 3 leaves the pictures out.
  int32_t pictureMode = 0;
};

class OPDFCreatorSettings : public OFormatSettingsBase {
 public:
  uint8_t pageSizeFromImage = 255;
  uint8_t secondOption = 0;
  int16_t imageQuality = 100;
  int32_t textMode = 1;
  int32_t reservedMode = 0;
  // 2 places every picture region, 3 the whole page image once.
  int32_t pictureMode = 2;
};

// In the order of the run's formats from Excel on (kOutExcel + kind).
enum WriterKind : int32_t { kWriterExcel = 0, kWriterEpub = 1, kWriterMobi = 2, kWriterWord = 3 };

class OEXCELCreatorSettings : public OFormatSettingsBase {
 public:
  void Assign(const OEXCELCreatorSettings& other) { *this = other; }
  void SetAuthor(const std::u16string& text) { author = text; }
  void SetTitle(const std::u16string& text) { title = text; }

  int16_t imageQuality = 100;
  uint8_t firstOption = 255;
  uint8_t skipExport = 0;
  uint8_t secondOption = 255;
  int32_t value1 = 0;
  int32_t value2 = 0;
  std::u16string author;
  std::u16string title;
  int32_t writerFlags = 0;
  int32_t writerKind = kWriterExcel;
};

}  // namespace ocr
