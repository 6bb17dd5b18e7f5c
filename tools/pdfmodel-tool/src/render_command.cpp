// render: one page at a resolution, the whole crop box, as an RGB PNG; the
// region is computed the way the converter's page rendering computes it.
#include <cstdio>
#include <vector>

#include "commands.h"
#include "pdfl/atoms.h"
#include "pdfl/render.h"
#include "png_file.h"

int RunRender(ToolDocument& doc, int page, int dpi, const std::string& outputPng) {
  if (page > PDDocGetNumPages(doc.doc())) {
    std::fprintf(stderr, "pdfmodel-tool: there is no page %d\n", page);
    return 1;
  }
  // The command counts pages from 1, the library from 0.
  PDPage p = PDDocAcquirePage(doc.doc(), page - 1);
  ASFixedMatrix flipped, matrix;
  PDPageGetFlippedMatrix(p, &flipped);
  // PDF space has 72 units to the inch: 144 dpi gives a scale of 2, and a page of 612 by 792 units
  // becomes 1224 by 1584 pixels.
  const double scale = dpi / 72.0;
  const ASFixedMatrix scaling{FloatToASFixed(scale), 0, 0, FloatToASFixed(scale), 0, 0};
  ASFixedMatrixConcat(&matrix, &scaling, &flipped);
  ASFixedRect crop, box;
  PDPageGetCropBox(p, &crop);
  ASFixedMatrixTransformRect(&box, &matrix, &crop);
  // Integer division drops the fraction of each 16.16 edge, so 100.75 becomes 100 and the box
  // covers whole pixels.
  box = {box.left / fixedOne * fixedOne, box.top / fixedOne * fixedOne, box.right / fixedOne * fixedOne,
         box.bottom / fixedOne * fixedOne};
  const ASAtom rgb = ASAtomFromString("DeviceRGB");
  // Without a buffer the call draws nothing and returns the number of bytes needed; the second
  // call must use the same matrix, box and colour format for that size to hold.
  const ASSize_t size = PDPageDrawContentsToMemory(p, kPDPageDoLazyErase, &matrix, nullptr, 0, rgb, 8, &box, nullptr,
                                                   0, nullptr, nullptr);
  // Filled with white, the paper colour, for the places where the page paints nothing.
  std::vector<char> buffer(size, '\xff');
  PDPageDrawContentsToMemory(p, kPDPageDoLazyErase | kPDPageUseAnnotFaces, &matrix, nullptr,
                             kPDPageDrawSmoothText | kPDPageDrawSmoothLineArt | kPDPageDrawSmoothImage, rgb, 8, &box,
                             buffer.data(), static_cast<ASInt32>(buffer.size()), nullptr, nullptr);
  PDPageRelease(p);
  PngImage png;
  png.width = (box.right - box.left) / fixedOne;
  png.height = (box.top - box.bottom) / fixedOne;
  png.channels = 3;
  // The library pads rows to a multiple of four bytes, PngImage does not: 101 pixels are 303 bytes
  // in a row of 304, and the loop copies the 303.
  const std::size_t stride = (static_cast<std::size_t>(png.width) * 3 + 3) / 4 * 4;
  for (int y = 0; y < png.height; ++y)
    png.pixels.insert(png.pixels.end(), buffer.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<std::size_t>(y)),
                      buffer.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<std::size_t>(y) + png.width * 3u));
  if (!WritePng(outputPng, png)) {
    std::fprintf(stderr, "pdfmodel-tool: cannot write %s\n", outputPng.c_str());
    return 1;
  }
  std::printf("%s %dx%d\n", outputPng.c_str(), png.width, png.height);
  return 0;
}
