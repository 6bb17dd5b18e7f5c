/*
 * Builds a complete PDF in memory, with one JPEG image per page, and then writes it through an
 * atomic file writer. Object numbers come from the order of the calls that append them, while
 * references are computed ahead from the page index, so the two must stay in step.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "print/spooler.h"

namespace print {
namespace {

// Trims trailing zeros but stops at the point: "100.000" becomes "100", and "595.500" becomes
// "595.5".
std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

bool WriteImagePagesPdf(const std::vector<SpooledPage>& pages, const std::string& path) {
  // Objects: 1 catalog, 2 page tree, then per page: page, content, image.
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  // The offset is taken before the object's header is appended, because the cross-reference table
  // must point at that header.
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  std::string kids;
  // Page 0 is object 3 with content 4 and image 5; page 1 is object 6.
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const SpooledPage& page = pages[i];
    const size_t first = 3 + 3 * i;
    std::vector<std::uint8_t> jpeg;
    // Fails before the writer is created, so a file already at the path is untouched.
    if (!page.canvas.IsValid() || !page.canvas.Encode(imagekit::ImageType::Jpeg, jpeg)) return false;
    const std::string w = Number(page.widthPt), h = Number(page.heightPt);
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Resources << /XObject << /Im0 " +
           std::to_string(first + 2) + " 0 R >> >> /Contents " + std::to_string(first + 1) + " 0 R >>");
    // PDF draws an image in a unit square; this matrix stretches it over the paper.
    const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    const bool grey = page.canvas.Bpp() == 8 && page.canvas.IsGrey();
    object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.canvas.Width()) + " /Height " +
           std::to_string(page.canvas.Height()) + " /ColorSpace " + (grey ? "/DeviceGray" : "/DeviceRGB") +
           " /BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(jpeg.size()) + " >>\nstream\n" +
           std::string(jpeg.begin(), jpeg.end()) + "\nendstream");
  }
  const size_t xref = out.size();
  char line[32];
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    // Cross-reference entries must be exactly 20 bytes long, hence the padding and the space
    // before the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  platform::AtomicFileWriter writer(path);
  return writer.ok() && writer.Write(out) && writer.Commit();
}

}  // namespace print
