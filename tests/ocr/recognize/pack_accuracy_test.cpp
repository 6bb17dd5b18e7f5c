// The classifier against the language pack the build renders: glyphs of
// pack faces and of faces the pack does not hold, rendered with FreeType at
// 8 to 14 pt and read in class order through one recognition context and
// one page glyph cache per face and size. Prints the accuracy, the
// distances of right and wrong readings and the time per glyph.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/classifier_terms.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"
#include "platform/text_codec.h"

namespace ocr {
namespace {

using testing::Folded;

// Sums over every face and size handed the same tally, so the floors in the tests apply to the
// pooled glyphs and one weak face can be offset by others. `top1` judges the code finally chosen,
// `among` the candidates behind it; the two are counted independently.
struct Tally {
  int32_t total = 0, top1 = 0, among = 0;
  std::vector<double> micros, right, wrong;
  std::string misread, unread;  // wrong first readings; right reading nowhere among them

  // With nothing counted the rate is 0 instead of a division by zero, so a run that rendered no
  // glyphs fails its floor.
  double Top1() const { return total ? 100.0 * top1 / total : 0; }
  double Among() const { return total ? 100.0 * among / total : 0; }
};

// Takes a copy, so sorting leaves the tally's order alone. The index is q * n rounded down and
// held to the last element: of 10 values, q 0.5 gives the sixth smallest and q 1.0 the largest.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * v.size()))];
}

// Reads every class of one face at one size; `binary` renders two-level.
void ReadFace(ODocument& document, const std::string& face, double points, double dpi, bool binary, Tally& t) {
  // Points to pixels: 8 pt at 300 dpi is an em of 33.3 pixels, at 200 dpi 22.2.
  const double em = points * dpi / 72;
  RecognitionContext context(&document);
  GlyphRecognitionTask task;
  PageGlyphCache cache(document.threading);
  task.cache = &cache;
  PageRegion region;
  double x = 0;
  for (int32_t cls = 0; cls < kGlyphClasses; ++cls) {
    const char16_t c = testing::ClassCode(cls);
    testing::RenderedGlyph r = testing::RenderGlyph(face, c, em);
    // A class without an image is left out of the total too, so it counts neither for nor against
    // the face.
    if (!r.image) continue;
    // SetPixel takes the row first, GetPixel the column first.
    if (binary)
      for (int32_t y = 0; y < r.image->height; ++y)
        for (int32_t px = 0; px < r.image->width; ++px)
          r.image->SetPixel(y, px, OColor::Grey(r.image->GetPixel(px, y).blue < 128 ? 0 : 255));
    ImageView view;
    // The rectangle's right and bottom are inclusive. The view holds on to the image, so the
    // caller's reference can go once the width is copied out.
    ImageView::InitFromRect(ORect{0, 0, r.image->width - 1, r.image->height - 1}, r.image, view);
    const int32_t width = r.image->width;
    OImage::Release(r.image);
    view.background = OColor::Grey(255);
    view.threshold = kMinInkContrast * 255;
    view.lineHeight = em * 1.2;
    // Sets the glyphs side by side on one imaginary line: the image row `baseline` always lands at
    // page height `em`, and the next glyph starts two pixels past this image.
    view.pageOffsetX = x;
    view.pageOffsetY = em - r.baseline;
    x += width + 2;
    // Only the recognition is timed; rendering and view set-up stay outside.
    const auto start = std::chrono::steady_clock::now();
    RecognizeGlyph(&region, &context, task, view, nullptr, false);
    t.micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    // The reading is appended to the region, so the last character of its last line is the glyph
    // just read.
    const CharRecord& got = region.lines.back().characters.back();
    ++t.total;
    // A glyph without hypotheses still enters the distance lists, at kUnusableScore.
    const double d = got.hypotheses.empty() ? kUnusableScore : got.hypotheses[0].shapeFit;
    if (Folded(got.code) == Folded(c)) {
      ++t.top1;
      t.right.push_back(d);
    } else {
      t.wrong.push_back(d);
      if (t.misread.size() < 300)
        t.misread += platform::Utf16ToUtf8(std::u16string{c, u'>', got.code ? got.code : u'?', u' '});
    }
    // Looks only at the first glyph match of each hypothesis; one without matches or without a
    // model cannot count.
    const bool among = std::any_of(got.hypotheses.begin(), got.hypotheses.end(), [&](const CharHypothesis& h) {
      return !h.glyphMatches.empty() && h.glyphMatches[0].model &&
             Folded(static_cast<char16_t>(h.glyphMatches[0].model->utf16)) == Folded(c);
    });
    if (among)
      ++t.among;
    else if (t.unread.size() < 300)
      t.unread += platform::Utf16ToUtf8(std::u16string{c, u'>', got.code ? got.code : u'?', u' '});
  }
}

// Only prints. The right readings' p90 against the wrong ones' p10 shows how far the two overlap
// around the classifier's distance limits.
void Report(const char* what, const Tally& t) {
  std::printf("%s: %d glyphs, top-1 %.1f %%, among the readings %.1f %%\n", what, t.total, t.Top1(), t.Among());
  std::printf(
      "  right readings' distance median %.4f p90 %.4f; wrong readings' median %.4f p10 %.4f "
      "(strict %.5f, good %.5f, fair %.4f, acceptable %.5f)\n",
      Quantile(t.right, 0.5), Quantile(t.right, 0.9), Quantile(t.wrong, 0.5), Quantile(t.wrong, 0.1), kDistanceStrict,
      kDistanceGood, kDistanceFair, kDistanceAcceptable);
  std::printf("  per glyph median %.0f us, p99 %.0f us; misread: %s\n  not among the readings: %s\n",
              Quantile(t.micros, 0.5), Quantile(t.micros, 0.99), t.misread.c_str(), t.unread.c_str());
}

// The pack is loaded once and shared by all tests of the suite; the folder has to be set before
// the load, which is given nothing but the document.
class PackAccuracy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    document = new ODocument();
    document->libraryFolder = platform::Utf8ToUtf16(ORVANT_BINARY_DIR) + u"/";
    fonts = LoadLanguagePack(*document);
  }
  static void TearDownTestSuite() {
    delete document;
    document = nullptr;
  }
  static ODocument* document;
  static int32_t fonts;
};
ODocument* PackAccuracy::document = nullptr;
int32_t PackAccuracy::fonts = 0;

const char* kLiberation = "/usr/share/fonts/truetype/liberation2/";

TEST_F(PackAccuracy, PackFacesAt300DpiGrey) {
  ASSERT_GT(fonts, 3) << "the build renders OCR_Languages/English.lpck";
  Tally t;
  // Five faces at three sizes of 95 classes make at most 1425 glyphs, so the 97 % floor allows 42
  // misreadings.
  for (const char* file : {"LiberationSerif-Regular.ttf", "LiberationSans-Regular.ttf", "LiberationMono-Regular.ttf",
                           "LiberationSerif-Bold.ttf", "LiberationSans-Italic.ttf"})
    for (double points : {8.0, 11.0, 14.0}) ReadFace(*document, std::string(kLiberation) + file, points, 300, false, t);
  Report("pack faces, 300 dpi grey", t);
  EXPECT_GE(t.Top1(), 97.0);
  EXPECT_GE(t.Among(), 99.5);
}

TEST_F(PackAccuracy, PackFacesAt200DpiAndTwoLevel) {
  ASSERT_GT(fonts, 3);
  // Separate tallies, so that neither low resolution nor lost grey levels can hide behind the
  // other's result.
  Tally low, binary;
  for (const char* file : {"LiberationSerif-Regular.ttf", "LiberationSans-Regular.ttf"})
    for (double points : {8.0, 12.0}) {
      ReadFace(*document, std::string(kLiberation) + file, points, 200, false, low);
      ReadFace(*document, std::string(kLiberation) + file, points, 300, true, binary);
    }
  Report("pack faces, 200 dpi grey", low);
  Report("pack faces, 300 dpi two-level", binary);
  EXPECT_GE(low.Top1(), 93.0);
  EXPECT_GE(binary.Top1(), 93.0);
}

TEST_F(PackAccuracy, FacesThePackDoesNotHold) {
  ASSERT_GT(fonts, 3);
  Tally t;
  for (const char* file : {"/usr/share/fonts/opentype/linux-libertine/LinBiolinum_R.otf",
                           "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreadventor-regular.otf"})
    for (double points : {10.0, 12.0}) ReadFace(*document, file, points, 300, false, t);
  Report("held-out faces, 300 dpi grey", t);
  // Only the first reading has a floor here; the share among the readings is just printed.
  EXPECT_GE(t.Top1(), 85.0);
}

}  // namespace
}  // namespace ocr
