// How well the classifier reads rendered text with a small pack of three
// faces: every class of each face at two sizes, in text order through one
// recognition context and one page glyph cache, as a page is read. Reports
// the accuracy and the time per glyph; the gate is loose (the full pack and
// its own gates come with the pack builder).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "model_fixture.h"
#include "ocr/model/image_view.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognize_glyph.h"

namespace ocr {
namespace {

using testing::Folded;

TEST(RenderedAccuracy, ReadsTheFacesOfASmallPackInTextOrder) {
  ODocument document;
  const char* mono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";
  testing::BuildFixturePack(document,
                            {{testing::kSerifRegular, u"Times New Roman", 0, 2},
                             {testing::kSansRegular, u"Arial", 0, 11},
                             {mono, u"Courier New", 0, 2}},
                            3);
  const char* faces[] = {testing::kSerifRegular, testing::kSansRegular, mono};
  int32_t total = 0, top1 = 0, among = 0;
  std::vector<double> micros;
  for (const char* face : faces) {
    for (double points : {8.0, 12.0}) {
      const double em = points * 300 / 72;
      RecognitionContext context(&document);
      GlyphRecognitionTask task;
      PageGlyphCache cache(document.threading);
      task.cache = &cache;
      PageRegion region;
      double x = 0;
      for (int32_t cls = 0; cls < kGlyphClasses; ++cls) {
        const char16_t c = testing::ClassCode(cls);
        testing::RenderedGlyph r = testing::RenderGlyph(face, c, em);
        ASSERT_NE(r.image, nullptr);
        ImageView view;
        ImageView::InitFromRect(ORect{0, 0, r.image->width - 1, r.image->height - 1}, r.image, view);
        OImage::Release(r.image);
        view.background = OColor::Grey(255);
        view.threshold = kMinInkContrast * 255;
        view.lineHeight = em * 1.2;
        // Glyphs follow one another on one line of the page.
        view.pageOffsetX = x;
        view.pageOffsetY = em - r.baseline;
        x += r.image->width + 2;
        const auto start = std::chrono::steady_clock::now();
        RecognizeGlyph(&region, &context, task, view, nullptr, false);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        const CharRecord& got = region.lines.back().characters.back();
        ++total;
        if (Folded(got.code) == Folded(c)) ++top1;
        for (const CharHypothesis& h : got.hypotheses)
          if (!h.glyphMatches.empty() && h.glyphMatches[0].model &&
              Folded(static_cast<char16_t>(h.glyphMatches[0].model->utf16)) == Folded(c)) {
            ++among;
            break;
          }
      }
    }
  }
  std::sort(micros.begin(), micros.end());
  std::printf("rendered glyphs: %d, top-1 %.1f %%, among the readings %.1f %%, per glyph median %.0f us, p99 %.0f us\n",
              total, 100.0 * top1 / total, 100.0 * among / total, micros[micros.size() / 2],
              micros[micros.size() * 99 / 100]);
  EXPECT_GE(top1, total * 80 / 100);
}

}  // namespace
}  // namespace ocr
