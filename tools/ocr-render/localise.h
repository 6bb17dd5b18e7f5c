// Runs the page analysis of the OCR plug-in (deskew, then region
// localisation and the reading-order sort) on a rendered or decoded page.
#pragma once

#include <string>
#include <vector>

#include "score.h"

namespace ocr {
class OPage;
}

namespace ocr_render {

struct LocaliseResult {
  std::vector<FoundRegion> regions;  // in reading order, boxes in pixels
  double angle = 0;                  // degrees straightened
  double deskewMs = 0;
  double localiseMs = 0;
};

// `path` is a PNG (or any format the image kit reads) with its resolution.
bool LocalisePng(const std::string& path, bool deskew, LocaliseResult& result, std::string& error);
// Puts a rendered page into `page` as its grey image, with its resolution.
void LoadPage(const Page& source, ocr::OPage& page);
// A page held in memory, as grey.
bool LocalisePage(const Page& page, bool deskew, LocaliseResult& result, std::string& error);

}  // namespace ocr_render
