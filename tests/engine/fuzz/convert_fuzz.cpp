// libFuzzer target: a mutated PDF through the whole conversion, as the
// converter runs it: open (with a password when asked), then the first pages
// analysed and written into a private folder, which goes when the run ends.
// A hash of the input picks the output format, so that every writer (EPUB,
// Mobi, Word, Excel, RTF, HTML, text) sees mutated pages while each input
// costs one conversion, and sends one input in sixteen down the OCR road
// with the stand-in plug-in (a page drawn at the OCR's resolution costs
// several conversions). The content, form and image limits of the PDF layer
// are what keep each input within the fuzzer's time and memory limits.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/conversion.h"
#include "pdfl/session.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace {

constexpr int kMaxPages = 6;
// A page drawn for the OCR costs as much as several conversions (a letter
// page at 300 dpi is 25 MB drawn, copied and stored as PNG); two pages
// reach every step of that road.
constexpr int kMaxOcrPages = 2;

const platform::TempFolder& Folder() {
  static const platform::TempFolder folder("convert-fuzz-");
  return folder;
}

struct Output {
  sink::OutputFormat format;
  const char* name;
};
constexpr Output kOutputs[] = {
    {sink::kOutputEpub, "book.epub"},       {sink::kOutputMobi, "book.mobi"}, {sink::kOutputWord, "book.doc"},
    {sink::kOutputSpreadsheet, "book.xls"}, {sink::kOutputRtf, "book.rtf"},   {sink::kOutputHtml, "book.html"},
    {sink::kOutputText, "book.txt"},
};

std::uint32_t Hash(const std::uint8_t* data, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool session = PDFLInit(nullptr) == 0;
  (void)session;
  const std::string input = Folder().path() + "/input.pdf";
  if (!platform::WriteScratchFile(input, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;

  const std::uint32_t hash = Hash(data, size);
  const Output& output = kOutputs[hash % std::size(kOutputs)];
  const bool ocr = (hash >> 16) % 16 == 0;

  const std::unique_ptr<engine::ConversionDocument> document = engine::CreateRealConversionDocument(1);
  engine::ConversionContext context;
  int asked = 0;
  context.password = [&asked](std::u16string* password, const char16_t*) {
    *password = u"user";
    return asked++ == 0;
  };
  context.plugins = [](engine::PluginUse) -> std::optional<engine::PluginLocation> {
    return engine::PluginLocation{platform::Utf8ToUtf16(FAKE_OCR_PLUGIN), u"/plugin-data"};
  };
  document->SetContext(context);
  if (!document->Open(platform::Utf8ToUtf16(input))) return 0;
  engine::ConversionOptions options;
  options.ocrMode = ocr ? 1 : 2;  // always, or never
  document->SetConversionOptions(options);
  const engine::PageRange pages{1, ocr ? kMaxOcrPages : kMaxPages};
  document->Convert(output.format, platform::Utf8ToUtf16(Folder().path() + "/" + output.name), 1, &pages);
  return 0;
}
