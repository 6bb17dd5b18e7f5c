// Skew estimates of real text: a page of the GPL set in Liberation Serif
// with FreeType at 300 dpi, tilted with our rotation, grey and bi-level.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <sstream>
#include <string>

#include "ocr/model/image_transforms.h"
#include "ocr/model/page.h"
#include "ocr/segment/autorotation.h"

namespace {

using ocr::OColor;
using ocr::OPage;

// 12-point text lines at 300 dpi on a page of 1700 x 2200 pixels (A5-ish
// margins), ink composed with the glyphs' coverage.
void RenderTextPage(OPage& page) {
  page.image->Create(ocr::kFormatGrey, nullptr, 1700, 2200, OColor::Grey(255));
  page.dpiX = page.dpiY = 300;
  std::ifstream in("/usr/share/common-licenses/GPL-3");
  ASSERT_TRUE(in) << "GPL-3 text missing";
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();

  FT_Library library;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(library, "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 0, &face), 0);
  // Character size is in 64ths of a point: 12 points at 300 dpi give an em of 12 / 72 * 300 = 50
  // pixels, so a lineStep of 62 leaves lines clear.
  FT_Set_Char_Size(face, 0, 12 * 64, 300, 300);
  const int left = 200, right = 1500, lineStep = 62;
  int x = left, base = 300;
  for (char ch : text) {
    if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    if (FT_Load_Char(face, static_cast<unsigned char>(ch), FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const int advance = static_cast<int>(g->advance.x >> 6);
    // Lines break only at a space, which is then dropped; a word that crosses the right limit is
    // finished in the margin.
    if (x + advance > right && ch == ' ') {
      x = left;
      base += lineStep;
      // Baselines run 300, 362 and so on to 1912; the next, 1974, ends the page after 27 lines.
      if (base > 1950) break;
      continue;
    }
    for (unsigned row = 0; row < g->bitmap.rows; ++row)
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        const int px = x + g->bitmap_left + static_cast<int>(col);
        // bitmap_top counts upwards from the baseline while page rows count down, hence the
        // subtraction.
        const int py = base - g->bitmap_top + static_cast<int>(row);
        const uint8_t cover = g->bitmap.buffer[row * g->bitmap.pitch + col];
        // Skipping zero coverage keeps a glyph's empty corners from wiping out a neighbour's ink
        // where their boxes overlap.
        if (cover && px >= 0 && py >= 0 && px < 1700 && py < 2200)
          page.image->SetPixel(py, px, OColor::Grey(static_cast<uint8_t>(255 - cover)));
      }
    x += advance;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

TEST(RenderedSkew, EstimatesTiltsOfRenderedText) {
  OPage straight(nullptr);
  RenderTextPage(straight);
  struct Case {
    double tilt;
    bool bilevel;
  } cases[] = {{0.5, false}, {-2, false}, {5, false}, {-0.5, true}, {2, true}, {-5, true}};
  for (const Case& c : cases) {
    // A fresh copy per case keeps tilts from adding up and thresholding from carrying over.
    OPage page(nullptr);
    page.image->CopyFrom(*straight.image);
    page.dpiX = page.dpiY = 300;
    ocr::RotateImage(*page.image, OColor::Grey(255), nullptr, c.tilt);
    if (c.bilevel) {
      // Cut after the rotation, so that any greys it leaves also become 0 or 255.
      for (int y = 0; y < page.image->height; ++y)
        for (int x = 0; x < page.image->width; ++x) page.image->Row(y)[x] = page.image->Row(y)[x] < 128 ? 0 : 255;
    }
    ocr::OAutorotePageTask task;
    task.page = &page;
    // Far from every expected angle, so an estimate never written fails the check below.
    double angle = 99;
    ASSERT_EQ(ocr::EstimateSkewAngle(task, angle), 0);
    // The estimate has the opposite sign to the tilt: 5 must give between -5.15 and -4.85.
    EXPECT_NEAR(angle, -c.tilt, 0.15) << c.tilt << (c.bilevel ? " two-level" : " grey");
  }
}

}  // namespace
