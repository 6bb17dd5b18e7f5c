// Background peaks, ink bounds, cropping, contour tracing and rule filling
// on small drawn images.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"

namespace {

using ocr::ImageView;
using ocr::OColor;
using ocr::OExactArea;
using ocr::OImage;
using ocr::OPage;
using ocr::ORect;

void Fill(OImage& image, int left, int top, int right, int bottom, uint8_t level) {
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) image.SetPixel(y, x, OColor::Grey(level));
}

// A measured view over the whole of a white grey page image.
ImageView WholeView(OPage& page) {
  ImageView view;
  ImageView::InitFromRect(ORect{0, 0, page.image->width - 1, page.image->height - 1}, page.image, view);
  view.background = OColor::Grey(255);
  view.threshold = 20;
  ImageView::MeasureContrast(view);
  return view;
}

TEST(HistogramPeak, EdgesOfTheBackgroundPeak) {
  OPage page(nullptr);
  page.image->Create(ocr::kFormatGrey, nullptr, 4, 4, OColor::Grey(255));
  std::vector<int64_t> h(256, 0);
  h[0] = 1000;  // a white grey page, counted as darkness
  uint8_t peak = 0;
  double spread = 0;
  ocr::PeakOfHistogram(&page, h.data(), peak, spread);
  EXPECT_EQ(peak, 255);
  EXPECT_DOUBLE_EQ(spread, 1.5 * 2);  // upper edge at the first flat place, 2

  // Counts falling by more than 1 per bin all the way up: upper edge 255.
  for (int i = 0; i < 256; ++i) h[i] = 1000 - 3 * i;
  ocr::PeakOfHistogram(&page, h.data(), peak, spread);
  EXPECT_EQ(peak, 255);
  EXPECT_DOUBLE_EQ(spread, 1.5 * 255);
}

TEST(ImageViewTest, BackgroundIgnoresLastColumnAndRow) {
  OPage page(nullptr);
  page.image->Create(ocr::kFormatGrey, nullptr, 6, 6, OColor::Grey(200));
  Fill(*page.image, 0, 4, 5, 5, 40);  // rows 4 and 5 dark
  Fill(*page.image, 4, 0, 5, 5, 40);  // columns 4 and 5 dark
  ImageView view;
  ImageView::InitFromRect(ORect{0, 0, 4, 4}, page.image, view);
  ImageView::EstimateBackground(&page, &view);
  EXPECT_EQ(view.background.blue, 200);  // only the 4 x 4 light corner was read
  EXPECT_EQ(view.background.kind, ocr::kColorGrey);

  ImageView::EstimateBackground(&page, nullptr);  // the page: rows and columns 1..4
  EXPECT_EQ(page.background.blue, 200);
}

TEST(ImageViewTest, ColourBackgroundFromDominantChannel) {
  OPage page(nullptr);
  page.image->Create(ocr::kFormatColour, nullptr, 20, 20, OColor::Rgb(230, 120, 60));
  for (int x = 0; x < 20; ++x) page.image->SetPixel(5, x, OColor::Rgb(10, 10, 10));
  ImageView::EstimateBackground(&page, nullptr);
  EXPECT_EQ(page.background.kind, ocr::kColorRgb);
  EXPECT_EQ(page.background.red, 230);
  EXPECT_EQ(page.background.green, 120);
  EXPECT_EQ(page.background.blue, 60);
}

TEST(ImageViewTest, InkBoundsOfOnePixelAndOfNone) {
  OPage page(nullptr);
  page.image->Create(ocr::kFormatGrey, nullptr, 30, 30, OColor::Grey(255));
  ImageView view = WholeView(page);
  ORect ink;
  float cx = -1, cy = -1;
  // No ink: an empty box, the middle as centre, no density (and no 0/0).
  EXPECT_EQ(ImageView::FindInkBounds(view, ink, cx, cy), 0.0f);
  EXPECT_FALSE(ORect::IsValid(ink));
  EXPECT_EQ(cx, 0.5f);
  EXPECT_EQ(cy, 0.5f);

  page.image->SetPixel(20, 10, OColor::Grey(55));
  ImageView::MeasureContrast(view);
  EXPECT_EQ(view.maxContrast, 200);
  EXPECT_FLOAT_EQ(ImageView::FindInkBounds(view, ink, cx, cy), 1.0f);
  EXPECT_EQ(ink.top, 20);
  EXPECT_EQ(ink.left, 10);
  EXPECT_EQ(ink.right, 10);
  EXPECT_EQ(ink.bottom, 20);
  EXPECT_FLOAT_EQ(cx, 0.5f);
  EXPECT_FLOAT_EQ(cy, 0.5f);
}

TEST(ImageViewTest, CropWithMarginAtTheLeftEdge) {
  OPage page(nullptr);
  page.image->Create(ocr::kFormatGrey, nullptr, 20, 20, OColor::Grey(0));
  ImageView view;
  ImageView::InitFromRect(ORect{5, 0, 9, 12}, page.image, view);
  view.background = OColor::Grey(255);
  view.pageOffsetX = 3;
  ImageView::CropWithMargin(view, nullptr);
  ASSERT_NE(view.image, page.image);
  EXPECT_EQ(view.image->width, 11);   // no column left of 0
  EXPECT_EQ(view.image->height, 10);  // rows 4..13
  EXPECT_EQ(view.pageOffsetX, 3);
  EXPECT_EQ(view.pageOffsetY, 4);
  EXPECT_EQ(view.rectangle.left, 0);
  EXPECT_EQ(view.rectangle.top, 1);
  EXPECT_EQ(view.image->GetPixel(0, 5).blue, 0);     // inside: the old pixels
  EXPECT_EQ(view.image->GetPixel(10, 5).blue, 255);  // new right border
  EXPECT_EQ(view.image->GetPixel(5, 0).blue, 255);   // new top border
  EXPECT_EQ(page.image->refCount, 1);                // the page still holds its own
}

TEST(ImageViewTest, TraceResults) {
  OPage page(nullptr);
  page.image->Create(ocr::kFormatGrey, nullptr, 40, 40, OColor::Grey(255));
  Fill(*page.image, 10, 10, 19, 19, 0);           // a filled square
  page.image->SetPixel(30, 30, OColor::Grey(0));  // an isolated pixel
  ImageView view = WholeView(page);
  struct Case {
    int direction, x, y, result;
  } cases[] = {
      {6, 10, 15, 0},   // leftmost ink, west: the border is followed round
      {2, 15, 15, 0},   // inside ink, east: walks to the right edge first
      {2, 2, 15, -4},   // background, east: the step back west leaves the rectangle
      {6, 30, 30, 1},   // isolated pixel: dead end
      {6, 35, 5, -4},   // background, west, no ink to its east
      {6, 45, 5, -2},   // outside the rectangle
      {3, 10, 15, -2},  // diagonal start directions are refused
  };
  for (const Case& c : cases) {
    ocr::OSimpleArea area;
    std::vector<ocr::OPoint> contour;
    const int r =
        ImageView::TraceToEdge(&page, c.direction, area, view, false, &contour, nullptr, 0, 0, true, c.x, c.y, 0.5);
    EXPECT_EQ(r, c.result) << c.direction << " " << c.x << "," << c.y;
    if (r == 0) {
      const ORect box = area.GetRect();
      EXPECT_EQ(box.left, 10);
      EXPECT_EQ(box.right, 19);
      EXPECT_EQ(box.top, 10);
      EXPECT_EQ(box.bottom, 19);
      EXPECT_GE(contour.size(), 36u);
    }
  }
}

TEST(ImageViewTest, FillBridgesDashGapsUpToSeven) {
  for (int gap : {6, 7, 8}) {
    OPage page(nullptr);
    page.image->Create(ocr::kFormatGrey, nullptr, 200, 20, OColor::Grey(255));
    for (int x = 5, dash = 0; dash < 4; ++dash, x += 30 + gap) Fill(*page.image, x, 9, x + 29, 10, 0);
    ImageView view = WholeView(page);
    OExactArea area;
    EXPECT_EQ(ImageView::FillComponent(view, area, 300, nullptr, 0, 0, false, 6, 9), 0);
    EXPECT_EQ(area.GetPixelCount(), gap <= 7 ? 4 * 60 : 60) << gap;
  }
  OPage page(nullptr);
  page.image->Create(ocr::kFormatGrey, nullptr, 20, 20, OColor::Grey(255));
  ImageView view = WholeView(page);
  OExactArea area;
  EXPECT_EQ(ImageView::FillComponent(view, area, 300, nullptr, 0, 0, false, 3, 3), -3);
  EXPECT_EQ(area.GetPixelCount(), 0);
}

// The fill reads 24-bit colour and grey rows straight and other formats
// through the pixel reader: one picture held in grey, in 24-bit colour
// (against a coloured and a grey background) and in 32-bit colour gives the
// same pixels in the same order and the same answer. The cases: dashes
// bridged and a blob rejected, a fill along the image's edges, a fill grown
// too dense, and a start off the ink.
TEST(ImageViewTest, FillTakesTheSamePixelsInEveryFormat) {
  const struct {
    const char* name;
    int w, h, x, y;
    bool (*ink)(int x, int y);
  } pictures[] = {
      {"dashes", 120, 30, 6, 9,
       [](int x, int y) { return (y >= 9 && y <= 10 && x % 35 < 30) || (x >= 60 && x < 70 && y >= 14 && y < 24); }},
      {"edges", 40, 25, 0, 0, [](int x, int y) { return x == 0 || y == 0 || x == 39 || (x + y) % 9 == 0; }},
      {"dense", 300, 300, 150, 150, [](int x, int y) { return (x * 7 + y * 3) % 5 != 0; }},
      {"paper", 20, 20, 3, 3, [](int, int) { return false; }},
  };
  for (const auto& picture : pictures) {
    const int w = picture.w, h = picture.h;
    OPage grey(nullptr);
    grey.image->Create(ocr::kFormatGrey, nullptr, w, h, OColor::Grey(255));
    std::vector<uint8_t> bytes24(static_cast<size_t>(ocr::StrideFor(w, 24)) * h);
    std::vector<uint8_t> bytes32(static_cast<size_t>(ocr::StrideFor(w, 32)) * h);
    OPage colour24(nullptr), colour32(nullptr);
    ASSERT_EQ(colour24.image->CreateFromBuffer(w, h, bytes24.data(), bytes24.size(), 24), 0);
    ASSERT_EQ(colour32.image->CreateFromBuffer(w, h, bytes32.data(), bytes32.size(), 32), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Ink of several hues, its weighted grey and its blue byte both far
        // from the paper's grey, its green byte near it.
        const bool ink = picture.ink(x, y);
        const auto v = static_cast<uint8_t>(ink ? (x * 13 + y * 5) % 60 : 235 + (x + y) % 20);
        grey.image->SetPixel(y, x, OColor::Grey(v));
        const OColor c = OColor::Rgb(v, static_cast<uint8_t>(ink ? 200 + (x * 3) % 50 : v), v);
        colour24.image->SetPixel(y, x, c);
        colour32.image->SetPixel(y, x, c);
      }
    auto fill = [&](OPage& page, OColor background, OExactArea& area) {
      ImageView view;
      ImageView::InitFromRect(ORect{0, 0, w - 1, h - 1}, page.image, view);
      view.background = background;
      view.threshold = 60;
      ImageView::MeasureContrast(view);
      return ImageView::FillComponent(view, area, 300, nullptr, 0, 0, false, picture.x, picture.y);
    };
    OExactArea expected;
    const int32_t code = fill(grey, OColor::Grey(245), expected);
    struct {
      const char* name;
      OPage* page;
      OColor background;
    } others[] = {{"24 bits, colour", &colour24, OColor::Rgb(245, 245, 245)},
                  {"24 bits, grey", &colour24, OColor::Grey(245)},
                  {"32 bits, colour", &colour32, OColor::Rgb(245, 245, 245)}};
    for (const auto& other : others) {
      OExactArea area;
      EXPECT_EQ(fill(*other.page, other.background, area), code) << picture.name << ", " << other.name;
      ASSERT_EQ(area.points.size(), expected.points.size()) << picture.name << ", " << other.name;
      int differing = 0;
      for (size_t i = 0; i < area.points.size(); ++i)
        differing += area.points[i].x != expected.points[i].x || area.points[i].y != expected.points[i].y;
      EXPECT_EQ(differing, 0) << picture.name << ", " << other.name;
    }
  }
}

// A fill told to expect a solid blob gives the plain fill's answer and
// pixels (in another order) in grey and in 24-bit colour: blobs that it
// finds itself, solid or with holes, also against the image's edges; a long
// bar that runs out of its window; a ruled grid too sparse to give up on; a
// small blob; a start off the ink.
TEST(ImageViewTest, SolidFillTakesThePlainFillsPixels) {
  const struct {
    const char* name;
    int w, h, x, y;
    bool (*ink)(int x, int y);
    int32_t code;
  } pictures[] = {
      {"solid box", 700, 500, 50, 50, [](int x, int y) { return x >= 50 && x < 450 && y >= 50 && y < 350; }, -1},
      {"box with holes", 700, 500, 60, 55,
       [](int x, int y) { return x >= 50 && x < 450 && y >= 50 && y < 350 && (x % 12 >= 4 || y % 20 >= 8); }, -1},
      {"box over the edges", 400, 300, 200, 150, [](int x, int y) { return x % 97 != 50 || y % 10 < 5; }, -1},
      {"long bar", 2000, 60, 0, 20, [](int, int y) { return y >= 20 && y < 50; }, -1},
      {"ruled grid", 900, 900, 0, 0, [](int x, int y) { return x % 60 < 3 || y % 60 < 3; }, 0},
      {"small blob", 60, 60, 20, 20, [](int x, int y) { return x >= 20 && x < 30 && y >= 20 && y < 32; }, 0},
      {"paper", 60, 60, 5, 5, [](int, int) { return false; }, -3},
  };
  for (const auto& picture : pictures) {
    const int w = picture.w, h = picture.h;
    OPage grey(nullptr), colour(nullptr);
    grey.image->Create(ocr::kFormatGrey, nullptr, w, h, OColor::Grey(255));
    std::vector<uint8_t> bytes(static_cast<size_t>(ocr::StrideFor(w, 24)) * h);
    ASSERT_EQ(colour.image->CreateFromBuffer(w, h, bytes.data(), bytes.size(), 24), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const auto v = static_cast<uint8_t>(picture.ink(x, y) ? (x + y) % 50 : 240);
        grey.image->SetPixel(y, x, OColor::Grey(v));
        colour.image->SetPixel(y, x, OColor::Rgb(v, static_cast<uint8_t>(v / 2 + 100), v));
      }
    for (OPage* page : {&grey, &colour}) {
      ImageView view;
      ImageView::InitFromRect(ORect{0, 0, w - 1, h - 1}, page->image, view);
      view.background = page == &grey ? OColor::Grey(240) : OColor::Rgb(240, 220, 240);
      view.threshold = 60;
      ImageView::MeasureContrast(view);
      OExactArea plain, solid;
      EXPECT_EQ(ImageView::FillComponent(view, plain, 300, nullptr, 0, 0, false, picture.x, picture.y), picture.code)
          << picture.name;
      EXPECT_EQ(ImageView::FillComponent(view, solid, 300, nullptr, 0, 0, false, picture.x, picture.y, true),
                picture.code)
          << picture.name;
      auto sorted = [](std::vector<ocr::OPoint> points) {
        std::vector<std::pair<int, int>> out;
        for (const ocr::OPoint& p : points) out.emplace_back(p.y, p.x);
        std::sort(out.begin(), out.end());
        return out;
      };
      EXPECT_TRUE(sorted(solid.points) == sorted(plain.points))
          << picture.name << ": " << solid.points.size() << " pixels against " << plain.points.size();
      // The area answers for its pixels as the plain one does, around its box too.
      const ORect b = plain.box;
      int differing = 0;
      for (int y = b.top - 1; y <= b.bottom + 1; ++y)
        for (int x = b.left - 1; x <= b.right + 1; ++x)
          differing += solid.ContainsPixel({x, y}) != plain.ContainsPixel({x, y});
      EXPECT_EQ(differing, 0) << picture.name;
    }
  }
}

// A one-bit page and its grey copy hold the same levels: the background,
// its spread and the largest contrast come out the same over views whose
// edges fall inside a byte, over none, and over the whole page.
TEST(ImageViewTest, OneBitPageMeasuresAsItsGreyCopy) {
  OPage bits(nullptr), grey(nullptr);
  const int w = 45, h = 13;
  bits.image->Create(ocr::kFormatBilevel, nullptr, w, h, OColor::Grey(255));
  grey.image->Create(ocr::kFormatGrey, nullptr, w, h, OColor::Grey(255));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t v = (x * 5 + y * 3) % 7 < 2 ? 0 : 255;
      bits.image->SetPixel(y, x, OColor::Grey(v));
      grey.image->SetPixel(y, x, OColor::Grey(v));
    }
  const ORect rects[] = {
      // top, left, right, bottom; the background leaves out the last column and row
      {2, 3, 13, 9},     // both ends inside a byte
      {0, 8, 24, 12},    // whole bytes
      {1, 17, 19, 11},   // inside one byte
      {4, 30, 44, 5},    // one row to the end of the page
      {3, 9, 8, 7},      // no columns at all
      {-3, -5, 60, 20},  // beyond the page
  };
  for (const ORect& r : rects) {
    ImageView a, b;
    ImageView::InitFromRect(r, bits.image, a);
    ImageView::InitFromRect(r, grey.image, b);
    ImageView::EstimateBackground(&bits, &a);
    ImageView::EstimateBackground(&grey, &b);
    EXPECT_EQ(a.background.blue, b.background.blue) << r.left << "," << r.top;
    EXPECT_EQ(a.threshold, b.threshold) << r.left << "," << r.top;
    ImageView::MeasureContrast(a);
    ImageView::MeasureContrast(b);
    EXPECT_EQ(a.maxContrast, b.maxContrast) << r.left << "," << r.top;
  }
  // Over the whole page: a white page with black in it.
  ImageView::EstimateBackground(&bits, nullptr);
  ImageView::EstimateBackground(&grey, nullptr);
  EXPECT_EQ(bits.background.blue, 255);
  EXPECT_EQ(grey.background.blue, 255);
  EXPECT_EQ(bits.contrastThreshold, grey.contrastThreshold);
  ImageView whole;
  ImageView::InitFromRect(ORect{0, 0, w - 1, h - 1}, bits.image, whole);
  whole.background = bits.background;
  ImageView::MeasureContrast(whole);
  EXPECT_EQ(whole.maxContrast, 255);
}

// Colour pages are measured from their rows: the largest contrast must be
// the pixel-by-pixel one for either depth, a colour or a grey reference,
// views inside, across and beyond the page, and none at all.
TEST(ImageViewTest, ColourContrastIsThePixelByPixelOne) {
  const int w = 23, h = 9;
  const OColor references[] = {OColor::Rgb(240, 200, 90), OColor::Grey(180)};
  const ORect rects[] = {
      {1, 2, 20, 7},    // top, left, right, bottom: inside
      {0, 0, 22, 8},    // the whole page
      {3, 15, 40, 30},  // beyond its right and bottom
      {2, 9, 8, 5},     // no columns at all
  };
  for (const int bpp : {24, 32}) {
    std::vector<uint8_t> bytes(static_cast<size_t>(ocr::StrideFor(w, bpp)) * h);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 37 + i / 5 * 11) % 256);
    OPage page(nullptr);
    OImage& image = *page.image;
    ASSERT_EQ(image.CreateFromBuffer(w, h, bytes.data(), bytes.size(), bpp), 0);
    for (const OColor& reference : references) {
      for (const ORect& r : rects) {
        double expected = -1.0;
        for (int y = std::max(r.top, 0); y <= std::min(r.bottom, h - 1); ++y)
          for (int x = std::max(r.left, 0); x <= std::min(r.right, w - 1); ++x)
            expected = std::max<double>(expected, ocr::GrayDistance(image.GetPixel(x, y), reference));
        ImageView view;
        ImageView::InitFromRect(r, page.image, view);
        view.background = reference;
        ImageView::MeasureContrast(view);
        EXPECT_EQ(view.maxContrast, expected)
            << bpp << " bits, " << int{reference.kind} << ", " << r.left << "," << r.top;
      }
    }
  }
}

// 24- and 32-bit rows are counted straight from the rows: the background
// and its spread come out as from the same colours read one by one through
// a palette, for paper whose one channel dominates and paper of even
// channels, over the whole page and over a view.
TEST(ImageViewTest, ColourBackgroundFromRowsAsFromPixels) {
  const int w = 37, h = 29;
  const OColor papers[] = {OColor::Rgb(60, 120, 230), OColor::Rgb(200, 200, 200), OColor::Rgb(230, 200, 150)};
  for (const OColor& paper : papers) {
    // Forty colours: the paper with a little noise, and some ink.
    std::vector<OColor> palette;
    for (int i = 0; i < 40; ++i) {
      const int n = i % 7 - 3, ink = i >= 32 ? 120 : 0;
      auto level = [&](int v) { return static_cast<uint8_t>(std::clamp(v + n * (i % 3 + 1) - ink, 0, 255)); };
      palette.push_back(OColor::Rgb(level(paper.red), level(paper.green), level(paper.blue)));
    }
    std::vector<uint8_t> indices(static_cast<size_t>(ocr::StrideFor(w, 8)) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) indices[y * ocr::StrideFor(w, 8) + x] = static_cast<uint8_t>((x * 7 + y * 13) % 40);
    OPage reference(nullptr);
    ASSERT_EQ(reference.image->CreateFromBuffer(w, h, indices.data(), indices.size(), 8), 0);
    reference.image->format = ocr::kFormatColour;  // the indices name palette colours
    reference.image->palette = palette;
    for (const int bpp : {24, 32}) {
      const int stride = ocr::StrideFor(w, bpp), step = bpp / 8;
      std::vector<uint8_t> bytes(static_cast<size_t>(stride) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const OColor c = palette[indices[y * ocr::StrideFor(w, 8) + x]];
          uint8_t* p = &bytes[y * stride + x * step];
          p[0] = c.blue;
          p[1] = c.green;
          p[2] = c.red;
        }
      OPage page(nullptr);
      ASSERT_EQ(page.image->CreateFromBuffer(w, h, bytes.data(), bytes.size(), bpp), 0);
      ImageView::EstimateBackground(&page, nullptr);
      ImageView::EstimateBackground(&reference, nullptr);
      ImageView view, referenceView;
      ImageView::InitFromRect(ORect{3, 5, 30, 20}, page.image, view);
      ImageView::InitFromRect(ORect{3, 5, 30, 20}, reference.image, referenceView);
      ImageView::EstimateBackground(&page, &view);
      ImageView::EstimateBackground(&reference, &referenceView);
      const std::pair<OColor, double> got[] = {{page.background, page.contrastThreshold},
                                               {view.background, view.threshold}};
      const std::pair<OColor, double> want[] = {{reference.background, reference.contrastThreshold},
                                                {referenceView.background, referenceView.threshold}};
      for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(testing::Message() << bpp << " bits, paper " << int{paper.red} << (i ? ", view" : ", page"));
        EXPECT_EQ(got[i].first.kind, ocr::kColorRgb);
        EXPECT_TRUE(got[i].first.SameChannels(want[i].first));
        EXPECT_EQ(got[i].second, want[i].second);
      }
    }
  }
}

}  // namespace
