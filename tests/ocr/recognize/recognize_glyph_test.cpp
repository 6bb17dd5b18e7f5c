#include "ocr/recognize/recognize_glyph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"

namespace ocr {
namespace {

using testing::Folded;

using testing::BuildFixturePack;
using testing::ClassCode;
using testing::RenderGlyph;

ImageView GlyphView(const testing::RenderedGlyph& r, double lineHeight) {
  ImageView view;
  ImageView::InitFromRect(ORect{0, 0, r.image->width - 1, r.image->height - 1}, r.image, view);
  view.background = OColor::Grey(255);
  view.threshold = kMinInkContrast * 255;
  view.lineHeight = lineHeight;
  return view;
}

// Renders `c` of `face` at `em` pixels and reads it into the region's line at
// `x`, its base line at y = em; `x` moves on past it. Returns the code read.
char16_t ReadRenderedAt(PageRegion& region, RecognitionContext& context, GlyphRecognitionTask& task, const char* face,
                        char16_t c, double em, double& x) {
  testing::RenderedGlyph r = RenderGlyph(face, c, em);
  ImageView view = GlyphView(r, em * 1.2);
  view.pageOffsetX = x;
  view.pageOffsetY = em - r.baseline;
  x += r.image->width + 2;
  OImage::Release(r.image);
  RecognizeGlyph(&region, &context, task, view, nullptr, false);
  return region.lines.back().characters.back().code;
}

// A one-bit glyph drawn as rows ('#' ink) with a margin of 3 blank pixels,
// as the view of a glyph of a line `em` pixels high at `x`, its top row
// `top` pixels down the page.
ImageView DrawnGlyphView(const std::vector<const char*>& rows, double em, double x, double top) {
  const int32_t margin = 3, h = static_cast<int32_t>(rows.size()), w = static_cast<int32_t>(std::strlen(rows[0]));
  auto* image = new OImage(nullptr);
  image->Create(kFormatGrey, nullptr, w + 2 * margin, h + 2 * margin, OColor::Grey(255));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t c = 0; c < w; ++c)
      if (rows[y][c] == '#') image->SetPixel(y + margin, c + margin, OColor::Grey(0));
  ImageView view;
  ImageView::InitFromRect(ORect{0, 0, image->width - 1, image->height - 1}, image, view);  // the view's now
  view.background = OColor::Grey(255);
  view.threshold = kMinInkContrast * 255;
  view.lineHeight = em * 1.2;
  view.pageOffsetX = x;
  view.pageOffsetY = top - margin;
  return view;
}

class RecognizeGlyphTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    document = new ODocument();
    BuildFixturePack(*document,
                     {{testing::kSerifRegular, u"Times New Roman", 0, 2}, {testing::kSansRegular, u"Arial", 0, 11}}, 2);
  }
  static void TearDownTestSuite() {
    delete document;
    document = nullptr;
  }
  static ODocument* document;
};
ODocument* RecognizeGlyphTest::document = nullptr;

// Every class of the serif face rendered at 12 pt, 300 dpi, read one by one
// without context: the classifier finds its own face's shapes.
TEST_F(RecognizeGlyphTest, ReadsRenderedGlyphsOfAPackFace) {
  const double em = 12 * 300 / 72.0;
  RecognitionContext context(document);
  GlyphRecognitionTask task;
  int32_t right = 0, total = 0;
  std::string wrong;
  for (int32_t cls = 0; cls < kGlyphClasses; ++cls) {
    const char16_t c = ClassCode(cls);
    testing::RenderedGlyph r = RenderGlyph(testing::kSerifRegular, c, em);
    ASSERT_NE(r.image, nullptr);
    ImageView view = GlyphView(r, em * 1.2);
    OImage::Release(r.image);
    CharRecord out;
    ASSERT_EQ(RecognizeGlyph(nullptr, &context, task, view, &out, true), 0);
    ++total;
    if (out.kind == kCharRecognised && Folded(out.code) == Folded(c))
      ++right;
    else
      wrong += static_cast<char>(c < 128 ? c : '?'), wrong += "->",
          wrong += static_cast<char>(out.code < 128 ? out.code : '?'), wrong += ' ';
  }
  std::printf("top-1 %d of %d; misread: %s\n", right, total, wrong.c_str());
  EXPECT_GE(right, total * 85 / 100);
}

TEST_F(RecognizeGlyphTest, BlankAndOversizeBoxesBecomeTheReplacementCharacter) {
  GlyphRecognitionTask task;
  RecognitionContext context(document);
  for (const auto& size : {std::pair<int32_t, int32_t>{20, 20}, {498, 10}}) {
    auto* image = new OImage(nullptr);
    image->Create(kFormatGrey, nullptr, size.first + 4, size.second + 4, OColor::Grey(255));
    if (size.first > 20)
      for (int32_t x = 1; x < size.first + 2; ++x)
        for (int32_t y = 2; y < size.second + 2; ++y) image->SetPixel(y, x, OColor::Grey(0));
    ImageView view;
    ImageView::InitFromRect(ORect{0, 0, image->width - 1, image->height - 1}, image, view);
    view.background = OColor::Grey(255);
    CharRecord out;
    RecognizeGlyph(nullptr, &context, task, view, &out, true);
    EXPECT_EQ(out.kind, kCharUnrecognised);
    EXPECT_EQ(out.code, u'~');
  }
}

// An italic sentence after upright lines of the same face: the context has
// learnt upright text, and its fonts alone would read the italic glyphs as
// upright strokes and brackets. Each glyph the context's fonts do not fit
// is classified against the whole pack, so the italics read as such.
TEST(RecognizeGlyphInContext, ItalicsAfterUprightTextReadInTheirOwnStyle) {
  // The upright text is of a face the pack lacks, which the pack's faces of
  // its design fit alike: they share the context's votes, as on a page.
  const char* nimbus = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";
  const char* serifItalic = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf";
  ODocument document;
  BuildFixturePack(document,
                   {{nimbus, u"Nimbus Roman", 0, 2},
                    {"/usr/share/fonts/truetype/freefont/FreeSerif.ttf", u"FreeSerif", 0, 2},
                    {"/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf", u"TeX Gyre Termes", 0, 2},
                    {nimbus, u"Times New Roman", 0, 2},
                    {serifItalic, u"Times New Roman", 1, 2}},
                   4);
  const double em = 8 * 300 / 72.0;  // small print, where the styles part most
  RecognitionContext context(&document);
  GlyphRecognitionTask task;
  PageRegion region;
  double x = 0;
  for (char16_t c : std::u16string(u"Theseuprightlinessetthecontextofthepageandtheirfontsleadit"))
    ReadRenderedAt(region, context, task, testing::kSerifRegular, c, em, x);
  const std::u16string italic = u"whilethissentenceisitalicandmustreadasitstands";
  std::u16string read;
  for (char16_t c : italic) read += ReadRenderedAt(region, context, task, serifItalic, c, em, x);
  EXPECT_GT(task.fastClassified, 0) << "the context's shortcut is not exercised";
  EXPECT_LE(testing::Levenshtein(read, italic), italic.size() / 10) << std::string(read.begin(), read.end());
}

// Flat marks more than twice as wide as high: the line they sit on and their
// shape tell a dash from an underscore and a tilde. Each mark is read after
// a few letters that set the line's base line, placed as the face places it.
TEST_F(RecognizeGlyphTest, FlatMarksAreToldApartByTheirPlaceAndShape) {
  struct Case {
    const char* face;
    double points;
    char16_t mark;
    bool afterLetters;  // else no base line is known yet
    char16_t expected;
  };
  const Case cases[] = {
      {testing::kSerifRegular, 8, u'-', true, u'-'},
      {testing::kSerifRegular, 11, u'_', true, u'_'},
      {testing::kSansRegular, 8, u'_', true, u'_'},
      {testing::kSansRegular, 14, u'-', true, u'-'},
      {testing::kSansRegular, 8, u'~', true, u'~'},
      {testing::kSansRegular, 8, u'~', false, u'~'},
      // Without a base line the bar's own shape decides.
      {testing::kSerifRegular, 11, u'-', false, u'-'},
      {testing::kSerifRegular, 11, u'_', false, u'_'},
      {testing::kSansRegular, 8, u'-', false, u'-'},
      {testing::kSansRegular, 8, u'_', false, u'_'},
  };
  for (const Case& k : cases) {
    const double em = k.points * 300 / 72.0;
    RecognitionContext context(document);
    GlyphRecognitionTask task;
    PageRegion region;
    double x = 0;
    auto read = [&](char16_t c) { return ReadRenderedAt(region, context, task, k.face, c, em, x); };
    if (k.afterLetters)
      for (char16_t c : {u'H', u'x', u'n'}) read(c);
    EXPECT_EQ(read(k.mark), k.expected) << k.face << " " << k.points << " pt '" << static_cast<char>(k.mark) << "'";
  }
}

// Dashes of a one-bit scan, 3 or 4 pixels high, as found at line ends of a
// tilted page: their rows step up or down by a pixel and an end may keep a
// lone pixel of another row. A wave of one pixel is no tilde; a tilde's wave
// of two pixels still is one.
TEST_F(RecognizeGlyphTest, OnePixelStepsOfAOneBitDashDoNotMakeATilde) {
  struct Case {
    std::vector<const char*> rows;
    char16_t expected;
  };
  const Case cases[] = {
      {{".........#.",  //
        "##########.",  //
        "###########",  //
        ".####......"},
       u'-'},
      {{".##........",  //
        "###########",  //
        "##########.",  //
        "...#######."},
       u'-'},
      {{".#########.",  //
        "###########",  //
        "###########"},
       u'-'},
      {{".###....##",  //
        "##########",  //
        "##..######"},
       u'-'},
      {{".###.......",  //
        "#####....##",  //
        "##..##..###",  //
        ".....####..",  //
        "......##..."},
       u'~'},
  };
  const double em = 10 * 300 / 72.0;
  for (const Case& k : cases) {
    RecognitionContext context(document);
    GlyphRecognitionTask task;
    PageRegion region;
    double x = 0;
    for (char16_t c : {u'H', u'x', u'n'}) ReadRenderedAt(region, context, task, testing::kSerifRegular, c, em, x);
    ImageView view = DrawnGlyphView(k.rows, em, x, em - 12);  // a dash's height above the base line
    RecognizeGlyph(&region, &context, task, view, nullptr, false);
    EXPECT_EQ(region.lines.back().characters.back().code, k.expected) << k.rows[0];
  }
}

// Commas of a one-bit scan of 10 pt text as a tilted page's grid gave them:
// six pixels across, where a pixel more or less moves the aspect by a sixth
// and the aspect alone once left them unread. They read as a comma or a
// full stop (which of the two, the ink's roundness decides later), never as
// the replacement character.
TEST_F(RecognizeGlyphTest, CommasAPixelOffTheirShapeAreNotLeftUnread) {
  const std::vector<std::vector<const char*>> commas = {
      {"..###.",  //
       ".#####",  //
       "######",  //
       "######",  //
       ".#####",  //
       "....##",  //
       "....##",  //
       "...##.",  //
       "..##..",  //
       ".#...."},
      {".###..",  //
       "#####.",  //
       "######",  //
       ".#####",  //
       "....##",  //
       "....##",  //
       "....#.",  //
       "...#..",  //
       "..#...",  //
       "##...."},
  };
  const int32_t headRows = 5;  // the rows down to the base line
  const double em = 10 * 300 / 72.0;
  for (const std::vector<const char*>& rows : commas) {
    RecognitionContext context(document);
    GlyphRecognitionTask task;
    PageRegion region;
    double x = 0;
    for (char16_t c : {u'H', u'x', u'n', u'e'}) ReadRenderedAt(region, context, task, testing::kSerifRegular, c, em, x);
    ImageView view = DrawnGlyphView(rows, em, x, em - headRows);
    RecognizeGlyph(&region, &context, task, view, nullptr, false);
    const char16_t read = region.lines.back().characters.back().code;
    EXPECT_TRUE(read == u',' || read == u'.') << rows[0] << " " << rows[1] << ": " << static_cast<char>(read);
  }
}

}  // namespace
}  // namespace ocr
