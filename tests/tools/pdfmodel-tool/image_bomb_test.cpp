// 1-bit images of a few kilobytes that declare up to 200,000 x 200,000
// pixels: CCITT G4 codes each blank row in one bit, and a Flate stream may
// stop long before the rows it declares. The conversion must stay within
// memory (it runs under a 2 GiB address-space limit and its peak is read
// back) and still write the book.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/files.h"

namespace {

std::string G4Blank(int rows) {
  // Every row is "V0" against a blank reference row: one bit; then EOFB.
  std::string bits(static_cast<size_t>(rows), '1');
  bits += "000000000001000000000001";
  while (bits.size() % 8) bits += '0';
  std::string bytes;
  for (size_t i = 0; i < bits.size(); i += 8) bytes.push_back(static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2)));
  return bytes;
}

std::string FlateOf(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
  out.resize(size);
  return out;
}

// One page filled by one image XObject with the given dictionary entries.
std::string OneImagePdf(const std::string& imageEntries, const std::string& data) {
  const std::string content = "q 612 0 0 792 0 0 cm /I Do Q";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /XObject << /I 5 0 R >> "
      ">> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Image " + imageEntries + " /Length " + std::to_string(data.size()) +
          " >>\nstream\n" + data + "\nendstream",
  };
  std::string pdf = "%PDF-1.5\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t at : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// The address sanitizer reserves terabytes of address space for its shadow
// memory, so the address-space limit holds in the normal build only; the
// peak below holds in both.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kAddressLimit = "";
#else
constexpr const char* kAddressLimit = "ulimit -v 2097152 && ";
#endif

TEST(OneBitImageBombs, ConvertUnderTwoGibibytesWithAPeakBelowOne) {
  platform::TempFolder dir;
  ASSERT_TRUE(dir.ok());
  auto g4 = [](int side, bool mask) {
    const std::string n = std::to_string(side);
    return OneImagePdf("/Width " + n + " /Height " + n +
                           (mask ? " /ImageMask true" : " /ColorSpace /DeviceGray /BitsPerComponent 1") +
                           " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " + n + " /Rows " + n + " >>",
                       G4Blank(side));
  };
  const struct {
    const char* name;
    std::string pdf;
  } cases[] = {
      {"G4 35,000 square", g4(35000, false)},
      {"G4 98,000 square", g4(98000, false)},
      {"G4 200,000 square", g4(200000, false)},
      {"G4 stencil 200,000 square", g4(200000, true)},
      {"Flate cut short, 200,000 square",
       OneImagePdf("/Width 200000 /Height 200000 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode",
                   FlateOf(std::string(100000, '\xff')))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.pdf.size(), 1u << 20);
    const std::string input = dir.path() + "/bomb.pdf", book = dir.path() + "/bomb.epub";
    ASSERT_TRUE(platform::WriteFileAtomic(input, c.pdf));
    std::remove(book.c_str());
    // Without the OCR: these pages hold no text for it, and drawing them
    // for it is a matter of time, not of memory.
    const std::string command = std::string(kAddressLimit) + "TMPDIR='" + dir.path() + "' exec '" PDFMODEL_TOOL
                                "' convert '" + input + "' '" + book + "' --ocr never > /dev/null 2>&1";
    const int status = std::system(("bash -c \"" + command + "\"").c_str());
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(platform::PathExists(book));
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 1L << 20) << "peak kB";  // the largest of the runs so far
  }
}

}  // namespace
