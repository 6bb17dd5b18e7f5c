// Prints image files through the PDF printer queue, one page per frame of
// every image, each page on paper of the frame's own size at 96 pixels per
// inch, the frame fitted and centred on it. One call is one print job. Every
// failure throws std::runtime_error with a short text naming the step.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "print/spooler.h"

namespace app {

// The queue the print routes print to; its driver writes the PDF.
extern const char16_t kPdfPrinterQueue[];

// Where one frame lands on a page of W x H millimetres: fitted to the width
// and centred vertically when its scaled height fits (equality included),
// else fitted to the height and centred horizontally. Single precision.
struct PageFit {
  float x, y, width, height;
};
PageFit FitFrame(float frameWidth, float frameHeight, float pageWidthMm, float pageHeightMm);

// The paper side in tenths of a millimetre of a frame side in pixels at 96 dpi (truncated).
unsigned PaperTenthsOfMm(unsigned pixels);

class ImagePrinter {
 public:
  // Opens the queue and reads its defaults; throws "opening printer failed".
  ImagePrinter();

  // Sets user-defined paper of the given size (tenths of a millimetre) and
  // the print quality of 96 dpi; the queue validates the settings.
  int SetPaperSize(float width, float length);
  std::pair<float, float> GetPaperSize() const { return {defaultWidth_, defaultLength_}; }
  const print::DevMode& GetDevMode() const { return devMode_; }

  // One job named after the image's file name without its extension.
  void PrintImage(const std::u16string& path);
  // One job of every frame of every file in list order, named after the
  // document path's file name without its extension.
  void PrintImages(const std::vector<std::u16string>& paths, const std::u16string& documentPath);

 private:
  void PrintImageFrames(print::PrinterDC& dc, const std::u16string& path);

  std::unique_ptr<print::PrinterQueue> queue_;
  print::DevMode devMode_;
  float defaultWidth_ = 0;
  float defaultLength_ = 0;
};

}  // namespace app
