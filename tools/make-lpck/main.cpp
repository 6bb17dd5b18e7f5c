// make-lpck: writes the OCR plug-in's language pack from the free fonts
// installed here.
//
//   make-lpck --out PATH
//
// A pack font that is not installed is left out (and named); the Liberation
// faces, which answer for Times New Roman, Arial and Courier New, are
// required.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "pack_builder.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
      out = argv[++i];
    else {
      std::fprintf(stderr, "usage: make-lpck --out PATH\n");
      return 2;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: make-lpck --out PATH\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> missing;
  const std::vector<lpck::FontSource> fonts = lpck::FindPackFonts(&missing);
  for (const std::string& face : missing)
    std::fprintf(stderr, "make-lpck: not installed, left out: %s\n", face.c_str());
  if (fonts.size() < 3 || fonts[0].faceName != u"Times New Roman" || fonts[1].faceName != u"Arial" ||
      fonts[2].faceName != u"Courier New") {
    std::fprintf(stderr, "make-lpck: the Liberation Serif, Sans and Mono faces are required\n");
    return 1;
  }
  // The fonts are independent: render them on every core, write in order.
  std::vector<lpck::MeasuredFont> measured(fonts.size());
  std::atomic<size_t> next{0};
  const unsigned workers = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 8));
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (size_t i = next++; i < fonts.size(); i = next++)
        measured[i] = lpck::MeasureFont(fonts[i], static_cast<int32_t>(i));
    });
  }
  for (std::thread& t : threads) t.join();
  lpck::LinkSharedShapes(measured);
  size_t borrowed = 0;
  for (const lpck::MeasuredFont& f : measured)
    for (const lpck::MeasuredGlyph& g : f.glyphs) borrowed += g.lender >= 0;
  platform::AtomicFileWriter writer(out);
  size_t bytes = 0;
  for (size_t i = 0; i < fonts.size(); ++i) {
    const std::vector<uint8_t> record = lpck::WriteFontRecord(measured[i]);
    if (record.empty()) {
      std::fprintf(stderr, "make-lpck: cannot render %s\n", fonts[i].files[0].c_str());
      return 1;
    }
    writer.Write(std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
    bytes += record.size();
  }
  if (!writer.Commit()) {
    std::fprintf(stderr, "make-lpck: cannot write %s\n", out.c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("make-lpck: %zu fonts, %zu shared shapes, %zu bytes, %.1f s -> %s\n", fonts.size(), borrowed, bytes,
              seconds, out.c_str());
  return 0;
}
