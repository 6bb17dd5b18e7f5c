// ocr-render: writes a test page of a known layout as PNG with its truth.
//   ocr-render LAYOUT OUT.png TRUTH.tsv [--dpi N] [--mode grey|colour|mono] [--tilt DEGREES]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render.h"

int main(int argc, char** argv) {
  // The layout and the two output paths are required. Exit status 2 means a bad command line, 1 a
  // failure while rendering or writing.
  if (argc < 4) {
    std::fprintf(stderr, "usage: ocr-render LAYOUT OUT.png TRUTH.tsv [--dpi N] [--mode grey|colour|mono] [--tilt D]\n");
    std::fprintf(stderr, "layouts:");
    for (const std::string& n : ocr_render::LayoutNames()) std::fprintf(stderr, " %s", n.c_str());
    for (const std::string& n : ocr_render::TableLayoutNames()) std::fprintf(stderr, " %s", n.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  int dpi = 300;
  std::string mode = "grey";
  double tilt = 0;
  // Options come as name and value pairs from the fifth argument on.
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--dpi") {
      // Text that is not a number gives 0, which RenderLayout rejects as below 50.
      dpi = std::atoi(argv[i + 1]);
    } else if (option == "--mode") {
      mode = argv[i + 1];
    } else if (option == "--tilt") {
      tilt = std::atof(argv[i + 1]);
    } else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  ocr_render::Page page;
  std::string error;
  // Evaluation stops at the first failure, so the truth is written only once the PNG is in place.
  if (!ocr_render::RenderLayout(argv[1], dpi, tilt, page, error) || !ocr_render::WritePng(page, mode, argv[2], error) ||
      !ocr_render::WriteTruth(page, argv[3], error)) {
    std::fprintf(stderr, "ocr-render: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
