// ocr-host --glyphs: the converter's way of sending glyphs (one bit per
// pixel, rows of two bytes, the cache cleared after the load) through the
// built plug-in and the rendered pack.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  out += "exit " + std::to_string(pclose(pipe));
  return out;
}

TEST(OcrHostGlyphs, ReadsOneBitGlyphsSentAsTheConverterSendsThem) {
  const std::string out = RunCommand(std::string(ORVANT_OCR_HOST) + " --plugin " + ORVANT_OCR_PLUGIN +
                                     " --glyphs 'Quick brown fox 42' --pixels 36 --libdir " + ORVANT_BINARY_DIR +
                                     " --font /usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf 2>&1");
  EXPECT_NE(out.find("read 15 of 15"), std::string::npos) << out;
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
}

}  // namespace
