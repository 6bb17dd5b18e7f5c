// The document's information strings: read and cleaned when the file
// opens, set anew by the caller (the book's title and author).
#include <algorithm>
#include <string_view>

#include "document/pdf_document.h"
#include "document/pdf_document_members.h"
#include "pdfl/errors.h"
#include "platform/text_codec.h"

namespace engine {

namespace {

constexpr const char* kInfoKeys[kInfoKeyCount] = {"Title",   "Author",   "Subject",      "Keywords",
                                                  "Creator", "Producer", "CreationDate", "ModDate"};

// PDFDocEncoding (PDF 1.7 Annex D) where it differs from Latin-1; 0 marks
// the codes the encoding leaves undefined.
constexpr char16_t kDocEncodingLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kDocEncodingHigh[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                           0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                           0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                           0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC};

char16_t DocEncodingChar(unsigned char byte) {
  if (byte >= 0x18 && byte <= 0x1F) return kDocEncodingLow[byte - 0x18];
  if (byte >= 0x80 && byte <= 0xA0) return kDocEncodingHigh[byte - 0x80] ? kDocEncodingHigh[byte - 0x80] : 0xFFFD;
  if (byte == 0xAD) return 0xFFFD;
  return byte;
}

// A cleaned copy of an information string; absent when missing or blank.
std::optional<std::u16string> ReadInfoString(PDDoc doc, const char* key) {
  if (!doc) return std::nullopt;
  std::optional<std::u16string> result;
  DURING
  const ASInt32 length = PDDocGetInfo(doc, key, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length) + 1, '\0');
  const ASInt32 got = PDDocGetInfo(doc, key, bytes.data(), length + 1);
  bytes.resize(static_cast<std::size_t>(std::max(0, std::min(got, length))));
  result = DecodeInfoString(bytes);
  HANDLER
  result.reset();
  END_HANDLER
  return result;
}

}  // namespace

std::optional<std::u16string> DecodeInfoString(const std::string& bytes) {
  std::u16string text;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    if (n < 3) return std::nullopt;
    for (std::size_t i = 2; i + 1 < n; i += 2) text.push_back(static_cast<char16_t>((b[i] << 8) | b[i + 1]));
  } else if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    // PDF 2.0 allows UTF-8 text strings behind their byte-order mark.
    text = platform::Utf8ToUtf16(std::string_view(bytes).substr(3));
  } else {
    // Widening byte by byte would turn 0x80..0x9F into control characters.
    for (std::size_t i = 0; i < n; ++i) text.push_back(DocEncodingChar(b[i]));
  }
  for (char16_t& c : text)
    if (c < 32) c = u' ';
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(u' ');
  return text.substr(first, last - first + 1);
}

void PDFDocument::ReadInfo() {
  Members& m = *m_;
  for (int k = 0; k < kInfoKeyCount; ++k) m.info[k] = ReadInfoString(m.doc, kInfoKeys[k]);
  if (!m.info[kInfoTitle]) m.info[kInfoTitle] = m.inputBaseName;
}

const std::optional<std::u16string>& PDFDocument::GetInfo(InfoKey key) const { return m_->info[key]; }

void PDFDocument::SetInfo(InfoKey key, std::optional<std::u16string> text) { m_->info[key] = std::move(text); }

}  // namespace engine
