// info: page count, information strings and the boxes of every page, in
// the words pdfinfo -box uses so the two can be compared.
#include <cstdio>
#include <string>

#include "commands.h"
#include "pdfl/page.h"
#include "platform/text_codec.h"

namespace {

// PDF text strings are UTF-16BE with a byte-order mark or PDFDocEncoding;
// the latter is shown as Windows-1252, which agrees on every common letter.
std::string InfoText(PDDoc doc, const char* key) {
  const ASInt32 length = PDDocGetInfo(doc, key, nullptr, 0);
  if (length <= 0) return "";
  std::string raw(static_cast<std::size_t>(length) + 1, '\0');
  raw.resize(static_cast<std::size_t>(PDDocGetInfo(doc, key, raw.data(), length + 1)));
  if (raw.size() >= 2 && raw[0] == '\xFE' && raw[1] == '\xFF') {
    std::u16string text;
    for (std::size_t i = 2; i + 1 < raw.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) << 8 | static_cast<unsigned char>(raw[i + 1])));
    return platform::Utf16ToUtf8(text);
  }
  return platform::Utf16ToUtf8(platform::Cp1252ToUtf16(raw));
}

void PrintBox(int page, const char* name, const ASFixedRect& box) {
  std::printf("Page %4d %-9s %8.2f %8.2f %8.2f %8.2f\n", page, name, ASFixedToFloat(box.left),
              ASFixedToFloat(box.bottom), ASFixedToFloat(box.right), ASFixedToFloat(box.top));
}

}  // namespace

int RunInfo(ToolDocument& doc) {
  for (const char* key : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate"}) {
    const std::string value = InfoText(doc.doc(), key);
    if (!value.empty()) std::printf("%s: %s\n", key, value.c_str());
  }
  const ASInt32 pages = PDDocGetNumPages(doc.doc());
  std::printf("Pages: %d\n", pages);
  for (ASInt32 i = 0; i < pages; ++i) {
    PDPage page = PDDocAcquirePage(doc.doc(), i);
    ASFixedRect media, crop;
    PDPageGetMediaBox(page, &media);
    PDPageGetCropBox(page, &crop);
    std::printf("Page %4d rot: %d\n", i + 1, PDPageGetRotate(page));
    PrintBox(i + 1, "MediaBox:", media);
    PrintBox(i + 1, "CropBox:", crop);
    PDPageRelease(page);
  }
  return 0;
}
