// The OCR plug-in's page images: the plug-in reads each page of a scanned
// document as a PNG file, which it deletes once read.
#pragma once

#include <string>

namespace engine {

class PDFDocument;

// Renders PDF page (1-based) of doc as the plug-in's page image: a PNG at
// 300 dpi (lower when the page is beyond the pixel limit), grey or in
// colour, into folder under the export's name, or at explicitPath when one
// is given. path receives the file's path.
bool RenderOcrPageImage(PDFDocument& doc, const std::u16string& folder, int page, bool grey,
                        const std::u16string& explicitPath, std::u16string* path);

// A white page of page's size, at the page images' resolution or the
// highest below it that fits their pixel limit, in folder: what the plug-in
// reads in place of a page that took too long to draw.
bool WriteBlankOcrPage(PDFDocument& doc, const std::u16string& folder, int page, std::u16string* path);

// Removes a page image; nothing for an empty path.
void RemovePageImage(const std::u16string& path);

}  // namespace engine
