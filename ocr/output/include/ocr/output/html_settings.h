// The settings of the plug-in's HTML output.
#pragma once

#include <cstdint>
#include <string>

#include "ocr/model/output_settings.h"

namespace ocr {

enum HtmlPictureFormat : int32_t {
  kHtmlPng = 0,
  kHtmlJpeg = 1,
  kHtmlGif = 2,
  kHtmlTiff = 3,
  kHtmlBmp = 4,
};

class OHTMLCreatorSettings : public OFormatSettingsBase {
 public:
  uint8_t firstOption = 255;
  uint8_t writePictures = 255;
  int16_t jpegQuality = 100;  // used when in 1..100, else 100
  uint8_t secondOption = 0;
  // Set: one file per page, "<output> - Page N.html", written by the creator.
  // Clear: one page holding every page, which the caller writes.
  uint8_t pageTextNotWritten = 0;
  std::u16string outputPath;
  uint8_t pageSeparators = 0;      // a rule between pages of the one-page form
  uint8_t picturesInFolder = 255;  // "<output name>_Images" beside the output
  uint8_t thirdOption = 0;
  int32_t pictureFormat = kHtmlPng;
};

}  // namespace ocr
