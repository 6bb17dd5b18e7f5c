// Pages rendered into image files (the OCR plug-in's page images), and the
// helpers that name and write image files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/image_records.h"
#include "common/page_ranges.h"
#include "pdfl/pde.h"

namespace engine {

class PDFDocument;

enum PageImageKind : int { kPageJpeg = 0, kPageTiff = 1, kPagePng = 2, kPageBmp = 3, kPageGif = 4 };

struct PageExportRequest {
  // Where the files go; give a private folder (platform::TempFolder), never
  // the shared temporary folder, as the names are predictable.
  std::u16string folder;
  int kind = kPagePng;
  std::vector<PageRange> ranges;
  // Low 4 bits: JPEG quality / 10; 1 also means black and white; 0x10
  // 4:4:4 sampling, 0x20 optimised, 0x40 grey, 0x80 progressive JPEG.
  int mode = 2;
  bool multiPageTiff = false;
  std::u16string explicitPath;  // used instead of folder + name when set
  bool grey = false;
  // 1 or more: the resolution falls from 300 dpi until a page fits.
  std::int64_t pixelLimit = 0;
  // zlib level of PNG pages (-1: zlib's default); a page read once and
  // deleted gains little from the slow levels.
  int pngLevel = -1;
  // False writes PNG rows unfiltered, which is quicker, for pages that
  // are read once and deleted.
  bool pngRowFilters = true;
};

// Writes the selected pages as image files; firstPath receives the first
// file's path. False when there are no pages, the progress callback
// refuses, a page cannot be rendered twice in a row, or a file cannot be
// encoded or written (files already written stay).
bool ExportPagesToImages(PDFDocument* document, const PageExportRequest& request, std::u16string* firstPath);

// Writes the bytes under a temporary name and moves them into place.
bool WriteImageFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes);

// prefix + the document's name stem + the record's image id + the format's
// extension ("dib", "jpg", "png", "gif"); empty for another format.
std::u16string GetImageFileName(const PDFDocument* document, const PDF_IMAGE_DATA* record, int format,
                                const std::u16string& prefix);

// The page-image export settings at once: the smoothing switch and the
// resolution in dots per inch.
void SetImageExportDefaults(PDFDocument* document, bool flag, int dpi);

// Writes an image whose only filter is DCTDecode, as stored, to
// "<folder>/jpeg%05d.jpg" with a running number of the process; the path, or
// empty when the image is no such JPEG or the file cannot be written. Give
// it a private folder: the names are predictable.
std::u16string DumpJpegStream(PDEImage image, const std::u16string& folder);

}  // namespace engine
