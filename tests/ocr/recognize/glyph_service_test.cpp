/*
 * Sends rendered bitmaps through the glyph service and checks status codes, readings, boxes, the
 * font vote and the log. A bitmap is drawn in memory, wrapped in a request and passed on by the
 * address of its parameters; the reading comes back in the result area of the same request. The
 * service keeps its document and recognition context between calls, so cell positions and font
 * votes build up from one request to the next. Tests of readings therefore start from a released,
 * newly started and reset module, while the stages object supplies the font pack.
 */
#include "ocr/recognize/glyph_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model_fixture.h"
#include "ocr/model/stages.h"
#include "platform/diagnostic_log.h"

namespace ocr {
namespace {

using glyph_service::ComputeRowStride;

// The real stages but for the language pack, which is a small fixture pack
// (or none at all).
class FixtureStages : public RecognitionStages {
 public:
  explicit FixtureStages(bool withPack) : withPack_(withPack) {}
  int32_t LoadLanguagePack(ODocument& d) override {
    // Zero fonts loaded makes the start fail; a request then returns -2.
    if (!withPack_) return 0;
    // Two fonts, so that the font vote has a wrong answer to choose from.
    testing::BuildFixturePack(
        d, {{testing::kSerifRegular, u"Times New Roman", 0, 2}, {testing::kSansRegular, u"Arial", 0, 11}}, 2);
    return 2;
  }
  OSingleThreadedTask* NewAutorotationTask(OPage& p) override { return MissingStages().NewAutorotationTask(p); }
  OSingleThreadedTask* NewLocalizationTask(OPage& p) override { return MissingStages().NewLocalizationTask(p); }
  OMultiThreadedTask* NewRecognitionTask(OPage& p, OProgressHandler* l) override {
    return MissingStages().NewRecognitionTask(p, l);
  }
  int32_t ExportDocumentTo(const std::u16string& path, ExportHolder& h, OFormatSettingsBase* s, int32_t f) override {
    return MissingStages().ExportDocumentTo(path, h, s, f);
  }
  int32_t ExportThroughWriters(const std::u16string& path, const OEXCELCreatorSettings& s, ODocument& d) override {
    return MissingStages().ExportThroughWriters(path, s, d);
  }

 private:
  bool withPack_;
};

// An 8-bit request (rows of 4 bytes' alignment) of a grey bitmap, black ink
// on white, its rectangle the whole bitmap.
struct GreyBitmap {
  int32_t width = 0, height = 0, baseline = 0;
  std::vector<uint8_t> rows;
  // Rounds up to a multiple of four: a width of 5 gives rows of 8 bytes, a width of 8 stays at 8.
  int32_t Stride() const { return (width + 3) / 4 * 4; }
  uint8_t& At(int32_t x, int32_t y) { return rows[static_cast<size_t>(y) * Stride() + x]; }
};

// The padding bytes at the row ends are white too, so they can't pass for ink.
GreyBitmap Blank(int32_t w, int32_t h) {
  GreyBitmap b;
  b.width = w;
  b.height = h;
  b.rows.assign(static_cast<size_t>(b.Stride()) * h, 255);
  return b;
}

// Glyphs side by side, each `gap` pixels after the previous one's bitmap.
GreyBitmap Render(const std::u16string& text, double px, int32_t gap) {
  std::vector<testing::RenderedGlyph> glyphs;
  int32_t width = 4, ascent = 0, descent = 0;
  for (char16_t c : text) {
    glyphs.push_back(testing::RenderGlyph(testing::kSerifRegular, c, px, 0));
    const auto& g = glyphs.back();
    width += g.image->width + gap;
    ascent = std::max(ascent, g.baseline);
    descent = std::max(descent, g.image->height - g.baseline);
  }
  GreyBitmap b = Blank(width + 4, ascent + descent + 8);
  b.baseline = ascent + 4;
  int32_t x = 4;
  for (auto& g : glyphs) {
    for (int32_t y = 0; y < g.image->height; ++y)
      for (int32_t gx = 0; gx < g.image->width; ++gx) {
        // The glyph with the greatest ascent starts at row 4; shorter ones start lower, so that
        // all base lines meet.
        uint8_t& dst = b.At(x + gx, b.baseline - g.baseline + y);
        // Keeps the darker pixel, since with a negative gap the white edge of one bitmap would
        // otherwise wipe out ink of its neighbour.
        dst = std::min(dst, g.image->GetPixel(gx, y).blue);
      }
    x += g.image->width + gap;
    OImage::Release(g.image);
  }
  return b;
}

// The request points into the bitmap's rows without copying them, so the bitmap must outlive it
// and must not be resized meanwhile.
CharRecognitionRequest Request(GreyBitmap& b, int32_t cellStart, int32_t cellEnd) {
  CharRecognitionRequest r;
  // Clears the result as well, so a count of 0 after a failed call means that nothing was
  // delivered.
  std::memset(&r, 0, sizeof r);
  r.params.image = b.rows.data();
  r.params.width = b.width;
  r.params.height = b.height;
  r.params.lineSize = b.Stride();
  r.params.alignment = 4;
  r.params.bitsPerPixel = 8;
  r.params.rectLeft = 0;
  r.params.rectTop = 0;
  // The rectangle's edges are inclusive: a bitmap 10 wide ends at column 9, and 10 is refused.
  r.params.rectRight = b.width - 1;
  r.params.rectBottom = b.height - 1;
  r.params.baseLineY = b.baseline;
  r.params.cellStartX = cellStart;
  r.params.cellEndX = cellEnd;
  r.params.libDir = u"/nonexistent-orvant-folder/";
  return r;
}

class GlyphServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A request can start the module by itself, so an earlier test may have left one running.
    glyph_service::ReleaseModule();
    ASSERT_EQ(glyph_service::InitModuleImpl(u"/nonexistent-orvant-folder/", &stages_), 0);
    ASSERT_EQ(glyph_service::ResetRecognitionContext(), 0);
  }
  void TearDown() override { glyph_service::ReleaseModule(); }
  // Handed to the service by pointer. As a member it outlives TearDown, which releases the module
  // first.
  FixtureStages stages_{true};
};

TEST(GlyphServiceStride, RowsRoundUpToTheAlignment) {
  // A row is rounded up to whole bytes first, then to the alignment: 9 pixels of 1 bit take 2
  // bytes, which become 4 at alignment 4 and stay 2 at alignment 2. An unsupported depth or a zero
  // alignment gives -1.
  struct Case {
    int32_t width, bits, alignment, expected;
  } cases[] = {{9, 1, 4, 4},   {9, 1, 2, 2},   {17, 1, 1, 3},  {5, 4, 4, 4},   {5, 8, 4, 8},
               {3, 24, 4, 12}, {3, 32, 4, 12}, {3, 32, 1, 12}, {3, 16, 4, -1}, {3, 8, 0, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(ComputeRowStride(c.width, c.bits, c.alignment), c.expected) << c.width << " " << c.bits;
}

TEST(GlyphServiceRequests, MalformedRequestsAreRefusedBeforeAnyPixelIsRead) {
  FixtureStages stages(true);
  GreyBitmap b = Blank(10, 10);
  EXPECT_EQ(glyph_service::RecognizeCharImpl(nullptr, &stages), -1);
  // Each check starts from a valid request and spoils it in one place, then compares the result
  // area byte by byte to show that a refusal writes nothing there.
  auto check = [&](auto mutate) {
    CharRecognitionRequest r = Request(b, 0, 9);
    mutate(r.params);
    CharRecognitionResult before = r.result;
    EXPECT_EQ(glyph_service::RecognizeCharImpl(&r.params, &stages), -1);
    EXPECT_EQ(std::memcmp(&before, &r.result, sizeof before), 0);
  };
  check([](CharRecognitionParams& p) { p.image = nullptr; });
  // Depths of 4 and 32 bits have a row stride in ComputeRowStride, yet a request in either is
  // refused.
  check([](CharRecognitionParams& p) { p.bitsPerPixel = 4; });
  check([](CharRecognitionParams& p) { p.bitsPerPixel = 32; });
  check([](CharRecognitionParams& p) { p.width = 0; });
  check([](CharRecognitionParams& p) { p.height = -3; });
  check([](CharRecognitionParams& p) { p.width = 1 << 20; });
  check([](CharRecognitionParams& p) { p.lineSize = 5; });  // shorter than a row of 10 bytes
  check([](CharRecognitionParams& p) { p.rectRight = 10; });
  check([](CharRecognitionParams& p) { p.rectLeft = -1; });
  check([](CharRecognitionParams& p) { p.rectTop = 5, p.rectBottom = 4; });
  check([](CharRecognitionParams& p) { p.alignment = 8; });
  check([](CharRecognitionParams& p) { p.alignment = -2; });
}

TEST(GlyphServiceInit, AFailedStartKeepsNoDocumentAndFailsAlikeNextTime) {
  // A module left running would answer from its loaded pack and hide the failure.
  glyph_service::ReleaseModule();
  FixtureStages noPack(false);
  GreyBitmap b = Render(u"a", 40, 0);
  // The second round shows that the first left no half-started document behind: it must fail with
  // the same -2 and not go on without fonts.
  for (int i = 0; i < 2; ++i) {
    CharRecognitionRequest r = Request(b, 0, 9);
    EXPECT_EQ(glyph_service::RecognizeCharImpl(&r.params, &noPack), -2);
    EXPECT_EQ(r.result.count, 0);
  }
  // With no document there is no context to reset, which has a code of its own.
  EXPECT_EQ(glyph_service::ResetRecognitionContext(), -12);
  glyph_service::ReleaseModule();
}

TEST_F(GlyphServiceTest, SuccessiveCellsLieSideBySideOnOneLine) {
  GreyBitmap a = Render(u"a", 40, 0);
  CharRecognitionRequest first = Request(a, 0, 9);
  ASSERT_EQ(glyph_service::RecognizeCharImpl(&first.params, &stages_), 0);
  ASSERT_GE(first.result.count, 1);
  EXPECT_EQ(first.result.candidates[0].character, u'a');
  // The first cell spans columns 0 to 9, so it moves the line on by 10 and the same ink lands at
  // 10000 + 10 + 4. The second cell's own end, 14, has no part in that.
  CharRecognitionRequest second = Request(a, 0, 14);
  ASSERT_EQ(glyph_service::RecognizeCharImpl(&second.params, &stages_), 0);
  ASSERT_GE(second.result.count, 1);
  // The ink starts 4 pixels into each bitmap: at 10004 and at 10014.
  EXPECT_NEAR(first.result.candidates[0].box[1], 10004, 2.0);
  EXPECT_NEAR(second.result.candidates[0].box[1], 10014, 2.0);
  for (int32_t i = 1; i < second.result.count; ++i)
    EXPECT_LE(second.result.candidates[i - 1].distance, second.result.candidates[i].distance);
}

TEST_F(GlyphServiceTest, TwoApostrophesReadAsAnOpeningDoubleQuote) {
  // Both marks go into one request whose cell spans the whole bitmap, and the expected character
  // is neither of the two drawn.
  GreyBitmap quotes = Render(u"''", 40, 12);
  CharRecognitionRequest r = Request(quotes, 0, quotes.width - 1);
  ASSERT_EQ(glyph_service::RecognizeCharImpl(&r.params, &stages_), 0);
  ASSERT_GE(r.result.count, 1);
  EXPECT_EQ(r.result.candidates[0].character, u'\u201C');
}

TEST_F(GlyphServiceTest, JoinedFAndIReadAsTheFiLigature) {
  // The negative gap moves the i two columns into the bitmap of the f. The ligature must then be
  // the sole candidate, not just the best one.
  GreyBitmap fi = Render(u"fi", 40, -2);
  CharRecognitionRequest r = Request(fi, 0, fi.width - 1);
  ASSERT_EQ(glyph_service::RecognizeCharImpl(&r.params, &stages_), 0);
  ASSERT_EQ(r.result.count, 1);
  EXPECT_EQ(r.result.candidates[0].character, u'\uFB01');
  EXPECT_EQ(r.result.candidates[0].rightBearing, 0.0);
}

TEST_F(GlyphServiceTest, AnUnreadableBitmapLeavesTheResultAreaAsItWas) {
  // A checkerboard of 2 by 2 pixel blocks inside a white margin of two pixels.
  GreyBitmap noise = Blank(30, 30);
  for (int32_t y = 2; y < 28; ++y)
    for (int32_t x = 2; x < 28; ++x)
      if ((x / 2 + y / 2) % 2 == 0) noise.At(x, y) = 0;
  CharRecognitionRequest r = Request(noise, 0, 29);
  // A non-zero pattern, because in a cleared result area a write of zeros would go unnoticed.
  std::memset(&r.result, 0x5A, sizeof r.result);
  const CharRecognitionResult before = r.result;
  EXPECT_EQ(glyph_service::RecognizeCharImpl(&r.params, &stages_), -13);
  EXPECT_EQ(std::memcmp(&before, &r.result, sizeof before), 0);
}

TEST_F(GlyphServiceTest, OneBitRowsOfTwoBytesAreRepackedAndInverted) {
  GreyBitmap grey = Render(u"k", 40, 0);
  const int32_t stride = ComputeRowStride(grey.width, 1, 2);
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * grey.height, 0);
  // The leftmost pixel is the highest bit of its byte, and ink is a set bit, the reverse of grey
  // where ink is dark. Column 10 is bit 0x20 of the row's second byte.
  for (int32_t y = 0; y < grey.height; ++y)
    for (int32_t x = 0; x < grey.width; ++x)
      if (grey.At(x, y) < 128) bits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  CharRecognitionRequest r = Request(grey, 0, grey.width - 1);
  r.params.image = bits.data();
  r.params.bitsPerPixel = 1;
  r.params.alignment = 2;
  // A line size of 0 is accepted here; the rows are then laid out by width and alignment alone.
  r.params.lineSize = 0;
  ASSERT_EQ(glyph_service::RecognizeCharImpl(&r.params, &stages_), 0);
  ASSERT_GE(r.result.count, 1);
  EXPECT_EQ(r.result.candidates[0].character, u'k');
}

TEST_F(GlyphServiceTest, SupposedFontFollowsTheVotes) {
  SupposedFontMetrics metrics;
  char16_t name[64];
  double size = 0;
  // No glyph has been read since the reset in SetUp, so there are no votes and the call fails.
  EXPECT_EQ(glyph_service::GetSupposedFontPropertiesImpl(&metrics, name, 64, &size), -1);
  // Each letter is a request of its own, and all six go to the same context, where their votes add
  // up.
  for (char16_t c : std::u16string(u"abcdef")) {
    GreyBitmap g = Render(std::u16string(1, c), 40, 0);
    CharRecognitionRequest r = Request(g, 0, g.width - 1);
    ASSERT_EQ(glyph_service::RecognizeCharImpl(&r.params, &stages_), 0);
  }
  ASSERT_EQ(glyph_service::GetSupposedFontPropertiesImpl(&metrics, name, 64, &size), 0);
  EXPECT_EQ(std::u16string(name), u"Times New Roman");
}


// The detailed log draws the bitmap it was given, one row per line, after
// re-packing: ink is '*' whatever form it arrived in.
TEST_F(GlyphServiceTest, DetailedLogDrawsTheBitmapAsItWasRead) {
  const std::vector<std::string> picture = {"*...*", ".*.*.", "..*.."};
  GreyBitmap grey = Blank(5, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      if (picture[y][x] == '*') grey.At(x, y) = 0;
  std::vector<uint8_t> bits(6, 0);  // 1 bit per pixel, rows of 2 bytes, ink 1
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      if (picture[y][x] == '*') bits[y * 2] |= static_cast<uint8_t>(0x80 >> x);

  for (int32_t bitsPerPixel : {8, 1}) {
    SCOPED_TRACE(bitsPerPixel);
    CharRecognitionRequest r = Request(grey, 0, 4);
    r.params.detailedLog = 1;
    if (bitsPerPixel == 1) {
      r.params.image = bits.data();
      r.params.bitsPerPixel = 1;
      r.params.alignment = 2;
      r.params.lineSize = 2;
    }
    std::vector<std::u16string> lines;
    // The callback writes into a local vector, so it is cleared right after the call, before the
    // vector goes away.
    platform::DiagnosticLog::SetCallback([&](const std::u16string& line) { lines.push_back(line); });
    // The status is ignored: the picture need not read as a character, only its dump matters.
    glyph_service::RecognizeCharImpl(&r.params, &stages_);
    platform::DiagnosticLog::ClearCallback();

    // Only the tail of a line is compared, so text in front of the message doesn't matter.
    auto ends = [](const std::u16string& line, const std::u16string& tail) {
      return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    };
    size_t at = 0;
    while (at < lines.size() && !ends(lines[at], u"Image buffer dump: ")) ++at;
    // The three picture rows follow the heading directly, so the last of them, at + 3, must exist
    // before they are indexed.
    ASSERT_LT(at + 3, lines.size()) << "no dump";
    for (int32_t y = 0; y < 3; ++y) {
      std::u16string row;
      for (char c : picture[y]) row += c == '*' ? u'*' : u' ';
      EXPECT_TRUE(ends(lines[at + 1 + y], row)) << "row " << y;
    }
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::u16string& l) {
      return ends(l, u"Char Cell End X:   4");
    }));
  }
}

}  // namespace
}  // namespace ocr
