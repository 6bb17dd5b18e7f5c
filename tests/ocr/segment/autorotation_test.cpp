// Skew estimates of drawn text pages tilted with the project's own rotation,
// and the task that straightens a page within its limits.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ocr/model/document.h"
#include "ocr/model/image_transforms.h"
#include "ocr/model/page.h"
#include "ocr/segment/autorotation.h"

namespace {

using ocr::OColor;
using ocr::OPage;

constexpr int kWidth = 900;
constexpr int kHeight = 1100;

// A 200-dpi grey page of text: lines of letter-sized blocks split into
// words, ragged on the right, in two paragraphs.
void DrawTextPage(OPage& page) {
  page.image->Create(ocr::kFormatGrey, nullptr, kWidth, kHeight, OColor::Grey(250));
  page.dpiX = page.dpiY = 200;
  auto box = [&](int left, int top, int w, int h) {
    for (int y = top; y < top + h; ++y)
      for (int x = left; x < left + w; ++x) page.image->SetPixel(y, x, OColor::Grey(20));
  };
  unsigned seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int line = 0; line < 24; ++line) {
    const int base = 150 + line * 34 + (line >= 12 ? 40 : 0);
    const int end = 760 - static_cast<int>(next() % 80);
    for (int x = 120; x < end;) {
      const int letters = 2 + static_cast<int>(next() % 6);
      for (int i = 0; i < letters && x < end; ++i) {
        const bool tall = next() % 4 == 0;
        box(x, base - (tall ? 24 : 17), 11, tall ? 24 : 17);
        x += 14;
      }
      x += 12;
    }
  }
}

void Tilt(OPage& page, double degrees) {
  if (degrees != 0) ocr::RotateImage(*page.image, OColor::Grey(250), nullptr, degrees);
}

// Grey to bi-level at the middle grey (set bits white, as scans load).
void ToBilevel(OPage& page) {
  ocr::OImage bits;
  bits.Create(ocr::kFormatBilevel, nullptr, page.image->width, page.image->height, OColor::Grey(0));
  for (int y = 0; y < bits.height; ++y)
    for (int x = 0; x < bits.width; ++x)
      if (page.image->GetPixel(x, y).blue >= 128) bits.SetPixel(y, x, OColor::Grey(255));
  page.image->CopyFrom(bits);
}

// Grey to 24-bit colour under a warm light: the channels differ, the red
// brightest.
void ToColour(OPage& page) {
  const ocr::OImage& grey = *page.image;
  const int stride = ocr::StrideFor(grey.width, 24);
  std::vector<uint8_t> bytes(static_cast<size_t>(stride) * grey.height);
  for (int y = 0; y < grey.height; ++y)
    for (int x = 0; x < grey.width; ++x) {
      const int v = grey.GetPixel(x, y).blue;
      uint8_t* p = &bytes[static_cast<size_t>(y) * stride + 3 * x];
      p[0] = static_cast<uint8_t>(v * 3 / 4);  // blue
      p[1] = static_cast<uint8_t>(v * 9 / 10);  // green
      p[2] = static_cast<uint8_t>(v);  // red
    }
  ocr::OImage colour;
  ASSERT_EQ(colour.CreateFromBuffer(grey.width, grey.height, bytes.data(), bytes.size(), 24), 0);
  page.image->CopyFrom(colour);
}

double Estimate(OPage& page) {
  ocr::OAutorotePageTask task;
  task.page = &page;
  double angle = 99;
  EXPECT_EQ(ocr::EstimateSkewAngle(task, angle), 0);
  return angle;
}

TEST(Autorotation, EstimatesTiltsOfGreyBilevelAndColourPages) {
  struct Case {
    double tilt;
    int32_t format;
  } cases[] = {{0.5, ocr::kFormatGrey},  {-0.5, ocr::kFormatGrey},   {2, ocr::kFormatGrey},
               {-2, ocr::kFormatBilevel}, {5, ocr::kFormatGrey},     {-5, ocr::kFormatGrey},
               {5, ocr::kFormatBilevel},  {0, ocr::kFormatGrey},     {-2, ocr::kFormatColour},
               {5, ocr::kFormatColour}};
  for (const Case& c : cases) {
    OPage page(nullptr);
    DrawTextPage(page);
    Tilt(page, c.tilt);
    if (c.format == ocr::kFormatBilevel) ToBilevel(page);
    if (c.format == ocr::kFormatColour) ToColour(page);
    // The estimate is the angle that straightens the page again.
    EXPECT_NEAR(Estimate(page), -c.tilt, 0.15) << c.tilt << " format " << c.format;
  }
}

// One-bit and grey rows are searched a byte or a level at a time: they give
// the very angle of the same levels in the blue of a colour page, which is
// read pixel by pixel, on dark print and on light print over a dark page,
// with specks between the lines.
TEST(Autorotation, OneBitAndGreyPagesReadAsTheirLevelsInColour) {
  struct Case {
    double tilt;
    bool inverted;
  } cases[] = {{-2, false}, {0.5, false}, {5, false}, {-3, true}, {0, true}};
  for (const Case& c : cases) {
    OPage bits(nullptr);
    DrawTextPage(bits);
    Tilt(bits, c.tilt);
    ToBilevel(bits);
    unsigned seed = 99;
    for (int i = 0; i < 400; ++i) {
      seed = seed * 1103515245u + 12345u;
      const int x = static_cast<int>(seed >> 8) % kWidth, y = static_cast<int>(seed >> 4) % kHeight;
      bits.image->SetPixel(y, x, OColor::Grey(0));
    }
    const int w = bits.image->width, h = bits.image->height, stride = ocr::StrideFor(w, 24);
    OPage grey(nullptr), colour(nullptr);
    grey.image->Create(ocr::kFormatGrey, nullptr, w, h, OColor::Grey(0));
    std::vector<uint8_t> bytes(static_cast<size_t>(stride) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool white = bits.image->GetPixel(x, y).blue != 0;
        if (c.inverted) bits.image->SetPixel(y, x, OColor::Grey(white ? 0 : 255));
        const uint8_t level = white != c.inverted ? 255 : 0;
        grey.image->SetPixel(y, x, OColor::Grey(level));
        uint8_t* p = &bytes[static_cast<size_t>(y) * stride + 3 * x];
        p[0] = level;  // blue, the level a grey background compares
        p[1] = static_cast<uint8_t>(x);
        p[2] = static_cast<uint8_t>(y);
      }
    ASSERT_EQ(colour.image->CreateFromBuffer(w, h, bytes.data(), bytes.size(), 24), 0);
    for (OPage* page : {&bits, &grey, &colour}) {
      page->dpiX = page->dpiY = 200;
      page->background = OColor::Grey(c.inverted ? 0 : 255);
      page->contrastThreshold = 10;
    }
    const double plain = Estimate(colour);
    EXPECT_EQ(Estimate(bits), plain) << c.tilt << (c.inverted ? " inverted" : "");
    EXPECT_EQ(Estimate(grey), plain) << c.tilt << (c.inverted ? " inverted" : "");
  }
}

// A nearly empty page: an indented paragraph of three lines over a line
// that starts further left. Tilted, the lines share rows; read from above,
// the low line's first letters come first and then hide under the others.
void DrawFewLines(OPage& page) {
  page.image->Create(ocr::kFormatGrey, nullptr, kWidth, kHeight, OColor::Grey(250));
  page.dpiX = page.dpiY = 200;
  auto line = [&](int base, int left, int right, int word) {
    for (int x = left, i = 0; x + 12 < right; x += 14, ++i) {
      if (i % word == word - 1) continue;  // a word space
      const int h = i % 4 == 1 ? 24 : 17;
      for (int y = base - h; y < base; ++y)
        for (int dx = 0; dx < 12; ++dx) page.image->SetPixel(y, x + dx, OColor::Grey(20));
    }
  };
  for (int i = 0; i < 3; ++i) line(200 + 36 * i, 220 + 5 * i, 800, 5 + 2 * i);
  line(308, 120, 800, 6);
}

TEST(Autorotation, EstimatesTiltsOfAFewLines) {
  for (double tilt : {3.0, -3.0, 2.0, -2.0}) {
    OPage page(nullptr);
    DrawFewLines(page);
    Tilt(page, tilt);
    EXPECT_NEAR(Estimate(page), -tilt, 0.15) << tilt;
  }
}

TEST(Autorotation, BlankPageAndCancelledEstimate) {
  OPage page(nullptr);
  page.image->Create(ocr::kFormatGrey, nullptr, 400, 500, OColor::Grey(255));
  EXPECT_EQ(Estimate(page), 0.0);

  OPage text(nullptr);
  DrawTextPage(text);
  ocr::OAutorotePageTask task;
  task.page = &text;
  task.cancelRequested = 255;
  double angle = 42;
  EXPECT_EQ(ocr::EstimateSkewAngle(task, angle), -5);
  EXPECT_EQ(angle, 42);
}

// Answers every task's end by keeping its state, so it can be waited for.
class Keep : public ocr::OProgressHandler {
 public:
  void OnStarted(ocr::OTask*) override {}
  void OnProgress(double, ocr::OTask*) override {}
  int32_t OnFinished(int32_t, ocr::OTask*) override { return ocr::kKeepState; }
};

// Runs the task on its own thread as the page road does.
ocr::OAutorotePageTask* RunTask(ocr::ODocument& document, OPage& page, Keep& keep, bool cancelFirst = false) {
  ocr::OAutorotePageTask* task = ocr::NewAutorotePageTask(page);
  task->listener = &keep;
  task->document = &document;
  task->threading = document.threading;
  task->state = ocr::kTaskReady;
  if (cancelFirst) task->cancelRequested = 255;
  task->Start();
  task->Wait(-1);
  return task;
}

TEST(Autorotation, TaskRotatesOnlyBetweenTheLimits) {
  ocr::ODocument document;
  Keep keep;
  struct Case {
    double tilt;
    bool rotates;
  } cases[] = {{-3, true}, {0.1, false}, {20, false}};
  for (const Case& c : cases) {
    OPage page(&document);
    DrawTextPage(page);
    Tilt(page, c.tilt);
    page.status = ocr::kPageImagePresent;
    const std::vector<uint8_t> before = page.image->pixels;
    std::unique_ptr<ocr::OAutorotePageTask> task(RunTask(document, page, keep));
    EXPECT_EQ(task->state.load(), ocr::kTaskDone);
    EXPECT_EQ(page.status, ocr::kPageAutorotated);
    EXPECT_EQ(task->rotated != 0, c.rotates) << c.tilt << " estimated " << task->appliedAngle;
    EXPECT_EQ(page.rotation, task->appliedAngle);
    if (c.rotates) {
      EXPECT_NEAR(task->appliedAngle, -c.tilt, 0.15);
      EXPECT_NEAR(Estimate(page), 0.0, 0.2) << "straightened";
    } else {
      EXPECT_EQ(page.image->pixels, before) << c.tilt;
    }
  }

  OPage page(&document);
  DrawTextPage(page);
  Tilt(page, 3);
  page.status = ocr::kPageImagePresent;
  const std::vector<uint8_t> before = page.image->pixels;
  std::unique_ptr<ocr::OAutorotePageTask> task(RunTask(document, page, keep, true));
  EXPECT_EQ(task->state.load(), ocr::kTaskCancelled);
  EXPECT_EQ(page.status, ocr::kPageImagePresent);
  EXPECT_EQ(page.image->pixels, before);
}

}  // namespace
