// Fonts identified at once on several analysis threads, against the fake
// plug-in (tests/support/fake_ocr_plugin), which logs each cache clear and
// each glyph request: the plug-in learns from the glyphs it is shown, so
// one font's requests must reach it together, after a cleared cache, or a
// font's letters would depend on which thread asked first.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fonts/glyph_recognizer.h"
#include "platform/text_codec.h"

namespace {

std::optional<engine::PluginLocation> FakePlugin(engine::PluginUse) {
  return engine::PluginLocation{platform::Utf8ToUtf16(FAKE_OCR_PLUGIN), u"/nonexistent/"};
}

// A request for a one-row, eight-pixel bitmap.
CharRecognitionRequest OneRowRequest(const std::uint8_t* row) {
  CharRecognitionRequest request{};
  CharRecognitionParams& p = request.params;
  p.image = row;
  p.width = 8;
  p.height = 1;
  p.lineSize = 1;
  p.alignment = 1;
  p.bitsPerPixel = 1;
  return request;
}

// One font's identification: `glyphs` requests of a one-row bitmap whose
// `ink` set pixels tell the font's requests apart in the log, paced so that
// another font's would come between them if nothing kept them together.
void IdentifyFont(const engine::GlyphPlugin* plugins, int ink, int glyphs) {
  engine::GlyphSession session;
  engine::GlyphRecognizer recognizer(plugins, engine::PluginUse::kFontGlyphs);
  for (int i = 0; i < glyphs; ++i) {
    std::uint8_t row = static_cast<std::uint8_t>(0xFF00 >> ink);
    CharRecognitionRequest request = OneRowRequest(&row);
    EXPECT_TRUE(recognizer.Recognize(&request));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(GlyphSessionTest, EachFontsRequestsReachThePluginTogetherAfterAClear) {
  const std::string log = testing::TempDir() + "glyph_session_test.log";
  std::remove(log.c_str());
  setenv("FAKE_OCR_LOG", log.c_str(), 1);
  const engine::GlyphPlugin plugins{FakePlugin, {}};
  constexpr int kGlyphs = 6;
  std::vector<std::thread> fonts;
  for (int ink : {1, 2, 3}) fonts.emplace_back(IdentifyFont, &plugins, ink, kGlyphs);
  for (std::thread& t : fonts) t.join();
  unsetenv("FAKE_OCR_LOG");

  // The log as one letter per event: C a clear, the font's ink otherwise.
  std::ifstream in(log);
  std::string line, seen;
  while (std::getline(in, line)) {
    if (line == "clear") seen += 'C';
    const std::size_t ink = line.find(" ink=");
    if (ink != std::string::npos) seen += line.substr(ink + 5, 1);
  }
  std::remove(log.c_str());
  std::vector<std::string> orders;
  for (const char* order : {"123", "132", "213", "231", "312", "321"}) {
    std::string expected;
    for (const char* c = order; *c; ++c) expected += "C" + std::string(kGlyphs, *c);
    orders.push_back(expected);
  }
  EXPECT_NE(std::find(orders.begin(), orders.end(), seen), orders.end()) << seen;
}

// The log of the fake plug-in while `read` runs, one word per event: "C"
// for a clear, the request's ink otherwise.
template <typename Read>
std::vector<std::string> PluginLog(Read read) {
  const std::string log = testing::TempDir() + "glyph_answers_test.log";
  std::remove(log.c_str());
  setenv("FAKE_OCR_LOG", log.c_str(), 1);
  read();
  unsetenv("FAKE_OCR_LOG");
  std::ifstream in(log);
  std::string line;
  std::vector<std::string> seen;
  while (std::getline(in, line)) {
    if (line == "clear") seen.push_back("C");
    const std::size_t ink = line.find(" ink=");
    if (ink != std::string::npos) seen.push_back(line.substr(ink + 5, line.find(' ', ink + 5) - ink - 5));
  }
  std::remove(log.c_str());
  return seen;
}

std::optional<engine::PluginLocation> AnswersPlugin(engine::PluginUse) {
  // A folder of its own: the kept answers are told apart by it, so the
  // other tests' requests are not among them.
  return engine::PluginLocation{platform::Utf8ToUtf16(FAKE_OCR_PLUGIN), u"/nonexistent/answers/"};
}

// One font's requests, by the ink of each glyph; the letters the plug-in
// answered.
std::string ReadFont(const engine::GlyphPlugin* plugins, const std::vector<int>& inks) {
  engine::GlyphSession session;
  engine::GlyphRecognizer recognizer(plugins, engine::PluginUse::kType3Glyphs);
  std::string letters;
  for (int ink : inks) {
    std::uint8_t row = static_cast<std::uint8_t>(0xFF00 >> ink);
    CharRecognitionRequest request = OneRowRequest(&row);
    EXPECT_TRUE(recognizer.Recognize(&request));
    letters += request.result.count == 1 ? static_cast<char>(request.result.candidates[0].character) : '?';
  }
  return letters;
}

// A font read again (another thread's copy of the book) is answered without
// the plug-in; a font that departs from one read before is answered by a
// plug-in whose cache learnt the shared requests first, as it would have
// without the kept answers.
TEST(GlyphSessionTest, AFontReadAgainIsAnsweredFromTheKeptAnswers) {
  const engine::GlyphPlugin plugins{AnswersPlugin, {}};
  std::string first, again, departing, shorter;
  const std::vector<std::string> log = PluginLog([&] {
    first = ReadFont(&plugins, {1, 2, 3});
    again = ReadFont(&plugins, {1, 2, 3});
    departing = ReadFont(&plugins, {1, 2, 4});
    shorter = ReadFont(&plugins, {1});
  });
  EXPECT_EQ(first, "ABC");
  EXPECT_EQ(again, "ABC");
  EXPECT_EQ(departing, "ABD");
  EXPECT_EQ(shorter, "A");
  EXPECT_EQ(log, (std::vector<std::string>{"C", "1", "2", "3", "C", "1", "2", "4"}));
}

}  // namespace
