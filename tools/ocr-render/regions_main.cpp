// ocr-regions: the page analysis of the OCR plug-in on page images.
//   ocr-regions [--deskew] [--truth TRUTH.tsv] PAGE.png...
// Prints the regions found (kind, top, left, right, bottom in pixels, in
// reading order), the time of each step, and with a truth file the IoU of
// every truth block and picture.
#include <cstdio>
#include <string>
#include <vector>

#include "localise.h"

int main(int argc, char** argv) {
  bool deskew = false;
  std::string truthPath;
  std::vector<std::string> pages;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--deskew") {
      deskew = true;
    } else if (a == "--truth" && i + 1 < argc) {
      truthPath = argv[++i];
    } else {
      pages.push_back(a);
    }
  }
  if (pages.empty()) {
    std::fprintf(stderr, "usage: ocr-regions [--deskew] [--truth TRUTH.tsv] PAGE.png...\n");
    return 2;
  }
  std::vector<ocr_render::TruthRegion> truth;
  std::string error;
  if (!truthPath.empty() && !ocr_render::ReadTruth(truthPath, truth, error)) {
    std::fprintf(stderr, "ocr-regions: %s\n", error.c_str());
    return 1;
  }
  int failures = 0;
  for (const std::string& path : pages) {
    ocr_render::LocaliseResult result;
    if (!ocr_render::LocalisePng(path, deskew, result, error)) {
      std::fprintf(stderr, "ocr-regions: %s\n", error.c_str());
      ++failures;
      continue;
    }
    std::printf("page\t%s\tangle\t%.3f\tdeskew_ms\t%.1f\tlocalise_ms\t%.1f\n", path.c_str(), result.angle,
                result.deskewMs, result.localiseMs);
    for (const ocr_render::FoundRegion& r : result.regions)
      std::printf("%s\t%d\t%d\t%d\t%d\n",
                  r.kind == ocr_render::Kind::kText ? "text" : r.kind == ocr_render::Kind::kPicture ? "picture" : "table",
                  r.box.top, r.box.left,
                  r.box.right, r.box.bottom);
    if (!truth.empty()) {
      const ocr_render::RegionScore s = ocr_render::ScoreRegions(truth, result.regions);
      std::printf(
          "score\tmin_text_iou\t%.3f\tmin_text_box_iou\t%.3f\tmin_picture_iou\t%.3f\tstray_text\t%d\t"
          "reading_order\t%s\n",
          s.MinTextIoU(), s.MinTextBoxIoU(), s.MinPictureIoU(), s.strayText, s.readingOrder ? "ok" : "wrong");
    }
  }
  return failures ? 1 : 0;
}
