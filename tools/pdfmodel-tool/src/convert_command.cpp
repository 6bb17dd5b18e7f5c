// convert: the document's EPUB, Mobi, Word or Excel entry point on the pages asked for,
// with page progress on standard error, as the converter drives it: the
// engine's real conversion document, opened with a password from the
// context, given the options of a default conversion, then converted.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/product.h"
#include "commands.h"
#include "engine/conversion.h"
#include "pdfl/session.h"
#include "platform/text_codec.h"

namespace {

bool EndsWith(const std::string& s, const char* end) {
  const std::string e(end);
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

}  // namespace

static bool ParsePageRanges(const std::string& text, std::vector<engine::PageRange>* out) {
  out->clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t dash = item.find('-');
    auto number = [](const std::string& s, int* v) {
      if (s.empty() || s.size() > 7 || s.find_first_not_of("0123456789") != std::string::npos) return false;
      *v = std::atoi(s.c_str());
      return *v >= 1;
    };
    engine::PageRange range;
    if (dash == std::string::npos) {
      if (!number(item, &range.first)) return false;
      range.last = range.first;
    } else if (!number(item.substr(0, dash), &range.first) || !number(item.substr(dash + 1), &range.last)) {
      return false;
    }
    out->push_back(range);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !out->empty();
}

int RunConvert(const std::string& input, const std::string& output, const std::string& pages,
               const std::string& password, int threads) {
  const bool epub = EndsWith(output, ".epub");
  const bool doc = EndsWith(output, ".doc");
  const bool xls = EndsWith(output, ".xls");
  if (!epub && !doc && !xls && !EndsWith(output, ".mobi")) {
    std::fprintf(stderr, "pdfmodel-tool: %s: the output must end in .epub, .mobi, .doc or .xls\n", output.c_str());
    return 2;
  }
  std::vector<engine::PageRange> ranges{{1, 0}};
  if (!pages.empty() && !ParsePageRanges(pages, &ranges)) {
    std::fprintf(stderr, "pdfmodel-tool: bad page ranges \"%s\"\n", pages.c_str());
    return 2;
  }
  // The converter starts a library session on the thread that converts.
  PDFLInit(nullptr);
  struct SessionEnd {
    ~SessionEnd() { PDFLTerm(); }
  } sessionEnd;
  const std::unique_ptr<engine::ConversionDocument> document = engine::CreateRealConversionDocument(threads);
  engine::ConversionContext context;
  std::string pending = password;
  context.password = [&pending](std::u16string* text, const char16_t*) {
    if (pending.empty()) return false;
    *text = platform::Utf8ToUtf16(pending);
    pending.clear();
    return true;
  };
  context.progress = [](int done, int total, int kind) {
    if (kind == 0) std::fprintf(stderr, "page %d of %d\n", done, total);
    return true;
  };
  context.creator = app::ProductNameAndVersion();
  document->SetContext(context);
  if (!document->Open(platform::Utf8ToUtf16(input))) {
    std::fprintf(stderr, "pdfmodel-tool: %s: cannot open\n", input.c_str());
    return 1;
  }
  // The engine's defaults are those of the converter's default conversion.
  document->SetConversionOptions(engine::ConversionOptions());
  const std::u16string out = platform::Utf8ToUtf16(output);
  const int count = static_cast<int>(ranges.size());
  const bool ok = epub  ? document->ConvertToEpub(out, count, ranges.data())
                  : doc ? document->ConvertToDoc(out, count, ranges.data())
                  : xls ? document->ConvertToXls(out, count, ranges.data())
                        : document->ConvertToMobi(out, count, ranges.data());
  if (!ok) {
    std::fprintf(stderr, "pdfmodel-tool: %s: conversion failed\n", input.c_str());
    return 1;
  }
  return 0;
}
