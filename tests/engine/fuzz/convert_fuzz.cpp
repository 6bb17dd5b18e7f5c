// libFuzzer target: a mutated PDF through the whole conversion, as the
// converter runs it: open (with a password when asked), then the first pages
// analysed and written as EPUB and as Mobi into a private folder, which goes
// when the run ends. The content, form and image limits of the PDF layer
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

const platform::TempFolder& Folder() {
  static const platform::TempFolder folder("convert-fuzz-");
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool session = PDFLInit(nullptr) == 0;
  (void)session;
  const std::string input = Folder().path() + "/input.pdf";
  if (!platform::WriteFileAtomic(input, std::string_view(reinterpret_cast<const char*>(data), size))) return 0;

  const std::unique_ptr<engine::ConversionDocument> document = engine::CreateRealConversionDocument(1);
  engine::ConversionContext context;
  int asked = 0;
  context.password = [&asked](std::u16string* password, const char16_t*) {
    *password = u"user";
    return asked++ == 0;
  };
  document->SetContext(context);
  if (!document->Open(platform::Utf8ToUtf16(input))) return 0;
  engine::ConversionOptions options;
  options.ocrMode = 2;  // never: the plug-in is not part of this target
  document->SetConversionOptions(options);
  const engine::PageRange pages{1, kMaxPages};
  document->Convert(sink::kOutputEpub, platform::Utf8ToUtf16(Folder().path() + "/book.epub"), 1, &pages);
  document->Convert(sink::kOutputMobi, platform::Utf8ToUtf16(Folder().path() + "/book.mobi"), 1, &pages);
  return 0;
}
