// The reading of one band: bands that hold no text or a lone rule,
// a cancelled reading, and runs of pieces too flat or too many to search.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model_fixture.h"
#include "ocr/model/document.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/recognize/line_segmentation.h"
#include "ocr/recognize/line_work.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/piece_run.h"
#include "ocr/recognize/recognition_context.h"
#include "ocr/recognize/recognition_task.h"
#include "ocr/recognize/recognize_glyph.h"

namespace ocr {
namespace {

void Box(OImage& image, int32_t top, int32_t left, int32_t right, int32_t bottom) {
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x) image.SetPixel(y, x, OColor::Grey(0));
}

// A page with one band of `width` x `height` pixels and a region whose
// last line receives the band's records.
struct Band {
  Band(int32_t width, int32_t height) : page(&document) {
    page.dpiX = page.dpiY = 300;
    page.image->Create(kFormatGrey, nullptr, width, height, OColor::Grey(255));
    glyphs.page = &page;
    region.lines.resize(1);
  }
  // `inset`: blank pixels around the band's rectangle.
  int32_t Read(ORecognitionTask* task = nullptr, int32_t inset = 0) {
    ImageView view;
    ImageView::InitFromRect(
        ORect{inset, inset, page.image->width - 1 - inset, page.image->height - 1 - inset}, page.image, view);
    view.lineHeight = page.image->height - 2 * inset;
    const ORect before = view.rectangle;
    const int32_t result = SegmentTextRegion(task, glyphs, view, region, context);
    EXPECT_EQ(view.rectangle.top, before.top);
    EXPECT_EQ(view.rectangle.right, before.right);
    return result;
  }
  const std::vector<CharRecord>& Records() const { return region.lines.back().characters; }

  ODocument document;
  OPage page;
  GlyphRecognitionTask glyphs;
  PageRegion region;
  RecognitionContext context{&document};
};

TEST(LineSegmentation, BandsWithoutTextAppendNothingOrOneRule) {
  {
    Band blank(200, 40);
    EXPECT_EQ(blank.Read(), kSegmentDone);
    EXPECT_TRUE(blank.Records().empty());
  }
  {
    Band rule(200, 40);
    Box(*rule.page.image, 20, 10, 189, 22);
    EXPECT_EQ(rule.Read(), kSegmentDone);
    ASSERT_EQ(rule.Records().size(), 1u);
    EXPECT_EQ(rule.Records()[0].code, u'_');
    EXPECT_EQ(rule.Records()[0].kind, kCharRecognised);
    EXPECT_DOUBLE_EQ(rule.Records()[0].box.left, 10);
    EXPECT_DOUBLE_EQ(rule.region.lines.back().box.right, 189);
  }
}

// A frame drawn around a line (a command or a note in a box) is no text, but
// what it holds is: the band loses the frame, not its words.
TEST(LineSegmentation, AFramedBandIsReadWithoutItsFrame) {
  Band framed(204, 44);
  OImage& image = *framed.page.image;
  Box(image, 2, 2, 201, 4);
  Box(image, 39, 2, 201, 41);
  Box(image, 2, 2, 4, 41);
  Box(image, 2, 199, 201, 41);
  Box(image, 12, 22, 36, 32);
  Box(image, 12, 52, 76, 32);
  EXPECT_EQ(framed.Read(nullptr, 2), kSegmentDone);
  // The frame's sides are gone from the band's image, the marks inside stay.
  EXPECT_EQ(image.GetPixel(100, 3).ToGray(), 255);
  EXPECT_EQ(image.GetPixel(100, 40).ToGray(), 255);
  EXPECT_EQ(image.GetPixel(3, 20).ToGray(), 255);
  EXPECT_EQ(image.GetPixel(200, 20).ToGray(), 255);
  EXPECT_EQ(image.GetPixel(30, 20).ToGray(), 0);
  EXPECT_EQ(image.GetPixel(60, 20).ToGray(), 0);
  for (const CharRecord& record : framed.Records()) {
    EXPECT_GE(record.box.left, 5) << "the frame's left side read as a mark";
    EXPECT_LE(record.box.right, 198) << "the frame's right side read as a mark";
  }
}

// A flat stroke that starts a line is read before any glyph has shown the
// line's base line: the pieces after it show it. Above it the stroke is a
// dash (a list item's); below it, the start of an underline.
TEST(LineSegmentation, AFlatStrokeStartingALineIsADashAboveTheBaseLine) {
  struct Case {
    int32_t strokeTop;
    bool dash;
  };
  for (const Case& c : {Case{28, true}, Case{47, false}}) {
    Band band(300, 60);
    OImage& image = *band.page.image;
    Box(image, c.strokeTop, 5, 44, c.strokeTop + 1);
    for (int32_t left = 70; left < 280; left += 30) Box(image, 15, left, left + 18, 44);
    EXPECT_EQ(band.Read(), kSegmentDone);
    ASSERT_FALSE(band.Records().empty());
    const CharRecord& first = band.Records().front();
    EXPECT_EQ(first.kind == kCharRecognised && first.code == u'-', c.dash) << "stroke at row " << c.strokeTop;
  }
}

TEST(LineSegmentation, ACancelledTaskEndsTheBandWithMinusFive) {
  Band band(200, 40);
  Box(*band.page.image, 8, 10, 30, 30);
  Box(*band.page.image, 8, 50, 70, 30);
  ORecognitionTask task;
  task.cancelRequested = 255;
  EXPECT_EQ(band.Read(&task), kSegmentCancelled);
}

// A working line over a blank image with pieces given as boxes.
struct PieceLine {
  explicit PieceLine(double height) : band(400, 80), work(band.glyphs, nullptr, band.region, band.context) {
    ImageView::InitFromRect(ORect{0, 0, 399, 79}, band.page.image, work.view);
    work.view.background = OColor::Grey(255);
    work.view.maxContrast = 255;
    work.height = height;
    work.view.lineHeight = height;
  }
  void Piece(int32_t top, int32_t left, int32_t right, int32_t bottom) {
    OSimpleArea a;
    for (int32_t y = top; y <= bottom; ++y)
      for (int32_t x = left; x <= right; ++x) a.AddPixel(OPoint{x, y});
    work.line.pieces.push_back(a);
    work.line.owners.push_back(static_cast<int32_t>(work.line.owners.size()));
    if (work.line.pieces.size() > 1) work.line.gaps.push_back(1.0);
  }
  Band band;
  LineWork work;
};

TEST(PieceRuns, FlatRunsAreRulesAndOversizeRunsWaitForTheSecondPass) {
  {
    PieceLine run(40);
    run.Piece(30, 10, 209, 34);  // 200 x 5: 5 < 0.303 x 40
    run.work.BuildRunCache();
    CharRecord out;
    EXPECT_EQ(RecognizePieceRun(run.work, &out, 0, 0), 0);
    EXPECT_EQ(out.code, u'_');
  }
  {
    // 40 pieces 50 pixels high: 40 x 50 reaches the limit of a search.
    PieceLine run(60);
    for (int32_t i = 0; i < 40; ++i) run.Piece(10, 5 + 9 * i, 10 + 9 * i, 57);
    run.work.BuildRunCache();
    EXPECT_EQ(RecognizePieceRun(run.work, nullptr, 0, 39), 0);
    ASSERT_EQ(run.band.Records().size(), 1u);
    EXPECT_EQ(run.band.Records()[0].kind, kCharUnresolved);
    EXPECT_EQ(run.band.glyphs.glyphsClassified.load(), 0);
  }
}

}  // namespace
}  // namespace ocr
