// A PDF that the converter takes for a scan, for the tests that hand one to
// the OCR plug-in.
#pragma once

#include <string>

#include "pdf_builder.h"

// Pages of 3 by 4 inches, each one scanned image (a small grey picture
// stretched over the page).
inline std::string ScannedPdf(int pages = 2) {
  pdfl_test::PdfBuilder b;
  const int catalog = b.Reserve();
  const int tree = b.Reserve();
  std::string pixels;
  for (int i = 0; i < 64; ++i) pixels += static_cast<char>(i % 7 == 0 ? 0x10 : 0xf0);
  const int image = b.AddStream(
      "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", pixels);
  std::string kids;
  for (int n = 0; n < pages; ++n) {
    const int content = b.AddStream("<< >>", "q 216 0 0 288 0 0 cm /Scan Do Q");
    kids +=
        std::to_string(b.Add("<< /Type /Page /Parent " + std::to_string(tree) +
                             " 0 R /MediaBox [0 0 216 288] /Resources << /XObject << /Scan " + std::to_string(image) +
                             " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>")) +
        " 0 R ";
  }
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  b.Set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  return b.Build(catalog);
}
