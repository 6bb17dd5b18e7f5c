// The converter's glyph requests answered by the plug-in this build makes,
// with the language pack the build renders: 1-bit bitmaps as the embedded
// fonts send them, of two apostrophes side by side and of an f joined to an
// i, which the plug-in reads as an opening double quote and the fi ligature.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fonts/glyph_recognizer.h"
#include "platform/text_codec.h"

namespace {

constexpr char kSerifFace[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// The converter's locator, once the plug-in's data is in place.
std::optional<engine::PluginLocation> InstalledPlugin(engine::PluginUse) {
  return engine::PluginLocation{platform::Utf8ToUtf16(ORVANT_OCR_PLUGIN), platform::Utf8ToUtf16(ORVANT_BUILD_DIR "/")};
}

// A 1-bit bitmap, rows padded to 16 bits, set bits ink.
struct MonoBitmap {
  int width = 0, rows = 0, baseline = 0;
  std::vector<std::uint8_t> bits;
  int Stride() const { return (width + 15) / 16 * 2; }
};

// The characters' glyphs at 48 pixels per em, unhinted and monochrome,
// each `gap` pixels after the previous one's ink.
MonoBitmap Render(const std::u16string& text, int gap) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  MonoBitmap out;
  if (FT_Init_FreeType(&library) != 0) return out;
  if (FT_New_Face(library, kSerifFace, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, 48) != 0) {
    FT_Done_FreeType(library);
    return out;
  }
  struct Glyph {
    int width, rows, top;
    std::vector<std::uint8_t> ink;  // one byte per pixel
  };
  std::vector<Glyph> glyphs;
  int ascent = 0, descent = 0, width = 0;
  for (char16_t c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_RENDER | FT_LOAD_MONOCHROME) != 0) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    Glyph g{static_cast<int>(bm.width), static_cast<int>(bm.rows), face->glyph->bitmap_top, {}};
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x) g.ink.push_back((bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1);
    ascent = std::max(ascent, g.top);
    descent = std::max(descent, g.rows - g.top);
    width += g.width + (glyphs.empty() ? 0 : gap);
    glyphs.push_back(std::move(g));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  out.width = width;
  out.rows = ascent + descent;
  out.baseline = ascent;
  out.bits.assign(static_cast<std::size_t>(out.rows) * out.Stride(), 0);
  int x0 = 0;
  for (const Glyph& g : glyphs) {
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x) {
        if (!g.ink[y * g.width + x]) continue;
        const int px = x0 + x, py = ascent - g.top + y;
        out.bits[static_cast<std::size_t>(py) * out.Stride() + px / 8] |= 0x80 >> (px % 8);
      }
    x0 += g.width + gap;
  }
  return out;
}

TEST(PluginGlyphRequestsTest, TheBuiltPluginReadsQuotesAndLigatures) {
  const engine::GlyphPlugin plugins{InstalledPlugin, {}};
  engine::GlyphRecognizer recognizer(&plugins, engine::PluginUse::kFontGlyphs);
  const struct {
    const char* name;
    std::u16string text;
    int gap;
    char16_t expected;
  } cases[] = {
      {"two apostrophes", u"''", 12, u'\u201C'},
      {"f joined to i", u"fi", -2, u'\uFB01'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MonoBitmap b = Render(c.text, c.gap);
    ASSERT_GT(b.rows, 0);
    CharRecognitionRequest request;
    std::memset(&request, 0, sizeof request);
    CharRecognitionParams& p = request.params;
    p.image = b.bits.data();
    p.width = b.width;
    p.height = b.rows;
    p.lineSize = b.Stride();
    p.alignment = 2;
    p.bitsPerPixel = 1;
    p.baseLineY = b.baseline;
    ASSERT_TRUE(recognizer.Recognize(&request));
    ASSERT_GE(request.result.count, 1);
    EXPECT_EQ(request.result.candidates[0].character, c.expected);
  }
}

}  // namespace
