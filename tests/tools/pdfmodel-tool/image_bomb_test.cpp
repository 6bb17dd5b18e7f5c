// Bombs of a few kilobytes: 1-bit images that declare up to 200,000 x
// 200,000 pixels (CCITT G4 codes each blank row in one bit, and a Flate
// stream may stop long before the rows it declares), streams that inflate
// a thousandfold and forms nested thousands deep. The conversion must stay
// within memory (it runs under a 2 GiB address-space limit in the normal
// build, and its peak is read back in both builds) and still write the book.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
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
  for (size_t i = 0; i < bits.size(); i += 8)
    bytes.push_back(static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2)));
  return bytes;
}

std::string FlateOf(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
  out.resize(size);
  return out;
}

// A PDF of the given objects, numbered from 1; the first is the catalogue.
std::string PdfOf(const std::vector<std::string>& objects) {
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

std::string StreamObject(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page (objects 1 to 4, its content object 4) with the given resources;
// further objects are numbered from 5.
std::string OnePagePdf(const std::string& contentEntries, const std::string& content, const std::string& resources,
                       const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources " + resources + " >>",
      StreamObject(contentEntries, content),
  };
  objects.insert(objects.end(), more.begin(), more.end());
  return PdfOf(objects);
}

// One page filled by one image XObject with the given dictionary entries.
std::string OneImagePdf(const std::string& imageEntries, const std::string& data) {
  return OnePagePdf("", "q 612 0 0 792 0 0 cm /I Do Q", "<< /XObject << /I 5 0 R >> >>",
                    {StreamObject("/Type /XObject /Subtype /Image " + imageEntries, data)});
}

// Deflates data into the stream z with the given flush, returning what it gives.
std::string Deflated(z_stream& z, const std::string& data, int flush) {
  std::vector<unsigned char> buffer(1 << 16);
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  do {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    deflate(&z, flush);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
  } while (z.avail_out == 0);
  return out;
}

// `prefix` then `blanks` bytes of spaces, Flate-compressed a piece at a time.
std::string FlateBomb(const std::string& prefix, std::size_t blanks) {
  z_stream z{};
  deflateInit(&z, 9);
  std::string out, piece(1 << 20, ' ');
  auto feed = [&](const std::string& data, int flush) { out += Deflated(z, data, flush); };
  feed(prefix, Z_NO_FLUSH);
  for (std::size_t left = blanks; left > 0; left -= std::min(left, piece.size()))
    feed(piece.substr(0, std::min(left, piece.size())), Z_NO_FLUSH);
  feed("", Z_FINISH);
  deflateEnd(&z);
  return out;
}

// A zlib stream of `prefix` then `mebibytes` MiB of zero bytes, made of one
// compressed mebibyte repeated: a full flush leaves each piece on a byte
// boundary and referring to nothing before it, so a piece may be repeated.
std::string RepeatedZerosFlate(const std::string& prefix, std::size_t mebibytes) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);  // raw: the header and checksum are added here
  auto piece = [&](const std::string& data, int flush) { return Deflated(z, data, flush); };
  const std::string zeros(1 << 20, '\0');
  std::string out = "\x78\xda" + piece(prefix, Z_FULL_FLUSH);
  const std::string repeated = piece(zeros, Z_FULL_FLUSH);
  for (std::size_t i = 0; i < mebibytes; ++i) out += repeated;
  out += piece("", Z_FINISH);
  deflateEnd(&z);
  uLong check = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(prefix.data()), prefix.size());
  const uLong zerosCheck = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.data()), zeros.size());
  for (std::size_t i = 0; i < mebibytes; ++i) check = adler32_combine(check, zerosCheck, zeros.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((check >> shift) & 0xFF));
  return out;
}

// The address sanitizer reserves terabytes of address space for its shadow
// memory, so the address-space limit holds in the normal build only; the
// peak below holds in both.
#if defined(__SANITIZE_ADDRESS__)
#define BOMB_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)  // clang's spelling
#define BOMB_TEST_ASAN 1
#endif
#endif
#if defined(BOMB_TEST_ASAN)
constexpr const char* kAddressLimit = "";
#else
constexpr const char* kAddressLimit = "ulimit -v 2097152 && ";
#endif

// Converts `pdf` to EPUB without the OCR (drawing these pages for it is a
// matter of time, not of memory) under the address-space limit: the book is
// written and the largest peak of the runs so far stays below 1 GiB.
void ExpectConvertsWithinMemory(const platform::TempFolder& dir, const std::string& pdf) {
  ASSERT_LT(pdf.size(), 1u << 20);
  const std::string input = dir.path() + "/bomb.pdf", book = dir.path() + "/bomb.epub";
  ASSERT_TRUE(platform::WriteFileAtomic(input, pdf));
  std::remove(book.c_str());
  const std::string command = std::string(kAddressLimit) + "TMPDIR='" + dir.path() +
                              "' exec '" PDFMODEL_TOOL "' convert '" + input + "' '" + book +
                              "' --ocr never > /dev/null 2>&1";
  const int status = std::system(("bash -c \"" + command + "\"").c_str());
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(platform::PathExists(book));
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 1L << 20) << "peak kB";
}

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
    ExpectConvertsWithinMemory(dir, c.pdf);
  }
}

// Streams that inflate to far more than they hold, and forms nested far
// deeper than any real page: each is read only as far as its limit.
TEST(DecompressionBombs, ConvertUnderTwoGibibytesWithAPeakBelowOne) {
  platform::TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string font = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
  const std::string line = "BT /F1 12 Tf 10 50 Td (Hostile) Tj ET\n";
  // Object 5 is the font the forms share; form k is object 6 + k.
  std::vector<std::string> forms = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  for (int k = 0; k < 4000; ++k) {
    const bool last = k + 1 == 4000;
    forms.push_back(
        StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >>" +
                         (last ? "" : " /XObject << /N " + std::to_string(7 + k) + " 0 R >>") + " >>",
                     line + (last ? "" : "/N Do")));
  }
  // Past the content interpreter's 64 MiB; as an image's data, 80 times the
  // rows it declares.
  const std::string bomb = FlateBomb(line, std::size_t{80} << 20);
  const struct {
    const char* name;
    std::string pdf;
  } cases[] = {
      {"content: 80 MiB of blanks after a line", OnePagePdf("/Filter /FlateDecode", bomb, "<< " + font + " >>")},
      {"image: 80 MiB for a 1,000 square grey image",
       OneImagePdf("/Width 1000 /Height 1000 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode", bomb)},
      {"image: Flate of Flate in front of fax, 1.25 GiB for a 1,000 square image",
       OneImagePdf("/Width 1000 /Height 1000 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter [/FlateDecode "
                   "/FlateDecode /CCITTFaxDecode] /DecodeParms [null null << /K -1 /Columns 1000 /Rows 1000 >>]",
                   FlateOf(RepeatedZerosFlate(G4Blank(1000), 1280)))},
      {"forms nested 4,000 deep", OnePagePdf("", "/N Do", "<< /XObject << /N 6 0 R >> >>", forms)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectConvertsWithinMemory(dir, c.pdf);
  }
}

}  // namespace
