// The page analysis on rendered pages of known layout: every truth text
// block covered by text regions, pictures found as pictures, no text region
// in the margins, columns read one after the other; on grey, colour and
// 1-bit pages, on copies degraded by ImageMagick, and on tilted pages
// after deskewing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "imagekit/image.h"
#include "localise.h"
#include "platform/files.h"
#include "render.h"

namespace {

using ocr_render::Kind;

// Small pages keep the test quick (under the sanitizers too); a letter page
// at 100 dpi is too small for the low-resolution rules, so it is read as a
// scan of that resolution.
constexpr int kDpi = 100;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

ocr_render::Page Render(const std::string& layout, double tilt = 0) {
  ocr_render::Page page;
  std::string error;
  EXPECT_TRUE(ocr_render::RenderLayout(layout, kDpi, tilt, page, error)) << error;
  return page;
}

int PictureCount(const ocr_render::LocaliseResult& r) {
  int n = 0;
  for (const auto& f : r.regions) n += f.kind == Kind::kPicture;
  return n;
}

void ExpectMatches(const ocr_render::Page& truth, const ocr_render::LocaliseResult& found, double gate,
                   const std::string& what) {
  const ocr_render::RegionScore s = ocr_render::ScoreRegions(truth.regions, found.regions);
  EXPECT_GE(s.MinTextIoU(), gate) << what;
  EXPECT_GE(s.MinPictureIoU(), gate) << what;
  EXPECT_EQ(s.strayText, 0) << what;
  EXPECT_TRUE(s.readingOrder) << what;
  int truthPictures = 0;
  for (const auto& t : truth.regions) truthPictures += t.kind == Kind::kPicture;
  EXPECT_EQ(PictureCount(found), truthPictures) << what;
}

TEST(RenderedLayouts, EveryLayoutIsDividedAsDrawn) {
  for (const std::string& layout : ocr_render::LayoutNames()) {
    const ocr_render::Page page = Render(layout);
    ocr_render::LocaliseResult found;
    std::string error;
    ASSERT_TRUE(ocr_render::LocalisePage(page, false, found, error)) << error;
    ExpectMatches(page, found, 0.8, layout);
    // The region boxes themselves, white margins and all, stay close too
    // (a one-line block with its margins is much larger than its ink).
    EXPECT_GE(ocr_render::ScoreRegions(page.regions, found.regions).MinTextBoxIoU(), 0.4) << layout;
  }
}

TEST(RenderedLayouts, ColourAndOneBitPagesAndDegradedCopies) {
  platform::TempFolder folder("ocr-render-");
  ASSERT_TRUE(folder.ok());
  // Each layout with one kind of damage, so that every kind is met.
  const struct {
    const char* layout;
    const char* mode;
    const char* damage;  // ImageMagick options, or none
    const char* suffix;
  } cases[] = {
      {"two-column", "colour", nullptr, ".png"},
      {"picture", "mono", nullptr, ".png"},
      {"one-column", "grey", "-blur 0x1", ".png"},
      {"two-column", "grey", "-attenuate 0.5 +noise Gaussian", ".png"},
      {"picture", "grey", "-quality 75", ".jpg"},
      {"framed", "grey", "-blur 0x0.7 -threshold 50% -type bilevel", ".png"},
      {"footnotes", "grey", "-blur 0x1", ".png"},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.layout) + " " + c.mode + " " + (c.damage ? c.damage : "clean");
    const ocr_render::Page page = Render(c.layout);
    const std::string png = folder.path() + "/" + c.layout + "-" + c.mode + ".png";
    std::string error;
    ASSERT_TRUE(ocr_render::WritePng(page, c.mode, png, error)) << error;
    std::string input = png;
    if (c.damage) {
      input = folder.path() + "/damaged" + c.suffix;
      ASSERT_EQ(Shell("MAGICK_THREAD_LIMIT=1 convert " + Quote(png) + " " + c.damage + " -density " +
                      std::to_string(kDpi) + " -units PixelsPerInch " + Quote(input)),
                0)
          << "ImageMagick's convert failed: " << what;
    }
    ocr_render::LocaliseResult found;
    ASSERT_TRUE(ocr_render::LocalisePng(input, false, found, error)) << error;
    ExpectMatches(page, found, c.damage ? 0.85 : 0.8, what);
  }
}

TEST(RenderedLayouts, TiltedPagesAreStraightenedAndThenDivided) {
  const ocr_render::Page upright = Render("two-column");
  const struct {
    double tilt;
    bool oneBit;
    bool straightened;
  } cases[] = {{0.5, false, true}, {-2, true, true}, {5, false, true}, {0.1, false, false}};
  for (const auto& c : cases) {
    ocr_render::Page page = Render("two-column", c.tilt);
    if (c.oneBit)
      for (uint8_t& v : page.grey) v = v < 128 ? 0 : 255;
    ocr_render::LocaliseResult found;
    std::string error;
    ASSERT_TRUE(ocr_render::LocalisePage(page, true, found, error)) << error;
    const std::string what = std::to_string(c.tilt) + (c.oneBit ? " one-bit" : " grey");
    if (!c.straightened) {
      EXPECT_EQ(found.angle, 0) << what;
      continue;
    }
    EXPECT_NEAR(found.angle, c.tilt, 0.15) << what;
    // Straightened, the page is divided as the upright one is.
    ExpectMatches(upright, found, 0.8, what);
  }
}

// Rendered tables, words in every cell: each ruled one is one table region
// whose cells and spans match the drawing; a plain box and specks are no
// table, and the text inside the box is found.
TEST(RenderedLayouts, TablesAreFoundCellByCell) {
  constexpr int kTableDpi = 200;  // 1-pixel rules need a finer page than the others
  for (const std::string& layout : ocr_render::TableLayoutNames()) {
    SCOPED_TRACE(layout);
    ocr_render::Page page;
    std::string error;
    ASSERT_TRUE(ocr_render::RenderLayout(layout, kTableDpi, 0, page, error)) << error;
    ocr_render::LocaliseResult found;
    ASSERT_TRUE(ocr_render::LocalisePage(page, false, found, error)) << error;
    const ocr_render::TruthRegion* truthTable = nullptr;
    for (const auto& t : page.regions)
      if (t.kind == Kind::kTable) truthTable = &t;
    std::vector<const ocr_render::FoundRegion*> tables;
    for (const auto& f : found.regions)
      if (f.kind == Kind::kTable) tables.push_back(&f);
    const ocr_render::RegionScore text = ocr_render::ScoreRegions(page.regions, found.regions);
    EXPECT_GE(text.MinTextIoU(), 0.8);
    if (!truthTable) {
      EXPECT_TRUE(tables.empty());
      continue;
    }
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0]->cells.size(), page.cells.size());
    for (const ocr_render::TruthCell& t : page.cells) {
      const ocr_render::TruthCell* best = nullptr;
      double bestIoU = 0;
      for (const auto& c : tables[0]->cells)
        if (ocr_render::IoU(c.box, t.box) > bestIoU) {
          bestIoU = ocr_render::IoU(c.box, t.box);
          best = &c;
        }
      ASSERT_NE(best, nullptr);
      EXPECT_GE(bestIoU, 0.8) << t.box.left << "," << t.box.top;
      EXPECT_EQ(best->columnSpan, t.columnSpan) << t.box.left << "," << t.box.top;
      EXPECT_EQ(best->rowSpan, t.rowSpan) << t.box.left << "," << t.box.top;
    }
  }
}

TEST(RenderTools, WritePagesWithTruthAndScoreThem) {
  platform::TempFolder folder("ocr-render-");
  ASSERT_TRUE(folder.ok());
  const std::string png = folder.path() + "/page.png", tsv = folder.path() + "/page.tsv";
  EXPECT_NE(Shell(std::string(OCR_RENDER) + " no-such-layout " + Quote(png) + " " + Quote(tsv)), 0);
  EXPECT_NE(Shell(std::string(OCR_RENDER) + " rules " + Quote(png) + " " + Quote(tsv) + " --mode sepia"), 0);
  std::ifstream none(png);
  EXPECT_FALSE(none.good());  // a failed run leaves no page behind

  ASSERT_EQ(Shell(std::string(OCR_RENDER) + " two-column " + Quote(png) + " " + Quote(tsv) + " --dpi 100 --mode mono"),
            0);
  std::ifstream in(png, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  imagekit::Image image;
  ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), imagekit::ImageType::Unknown));
  EXPECT_EQ(image.Bpp(), 1);
  EXPECT_EQ(image.XDpi(), 100);
  EXPECT_EQ(image.Width(), 850);

  std::ifstream truthFile(tsv);
  const std::string truthText((std::istreambuf_iterator<char>(truthFile)), std::istreambuf_iterator<char>());
  const ocr_render::Page drawn = Render("two-column");
  size_t lines = 0, characters = 0;
  for (size_t at = 0; (at = truthText.find('\n', at)) != std::string::npos; ++at) {
    lines += truthText.compare(at + 1, 5, "line\t") == 0;
    characters += truthText.compare(at + 1, 5, "char\t") == 0;
  }
  EXPECT_EQ(lines, drawn.lines.size());
  EXPECT_EQ(characters, drawn.characters.size());
  EXPECT_GT(drawn.lines.size(), 60u);  // a heading and two columns of text

  std::vector<ocr_render::TruthRegion> truth;
  std::string error;
  ASSERT_TRUE(ocr_render::ReadTruth(tsv, truth, error)) << error;
  ASSERT_EQ(truth.size(), 3u);  // heading, two columns; lines and characters are not regions
  EXPECT_LT(truth[1].box.right, truth[2].box.left);

  const std::string out = folder.path() + "/regions.txt";
  ASSERT_EQ(std::system(
                (std::string(OCR_REGIONS) + " --truth " + Quote(tsv) + " " + Quote(png) + " > " + Quote(out)).c_str()),
            0);
  std::ifstream report(out);
  const std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("reading_order\tok"), std::string::npos) << text;
  EXPECT_NE(Shell(std::string(OCR_REGIONS) + " " + Quote(tsv)), 0);  // not an image

  // A table's truth holds the table and one line per cell with its spans.
  ASSERT_EQ(Shell(std::string(OCR_RENDER) + " table-header " + Quote(png) + " " + Quote(tsv) + " --dpi 100"), 0);
  ASSERT_TRUE(ocr_render::ReadTruth(tsv, truth, error)) << error;
  ASSERT_EQ(truth.size(), 2u);
  EXPECT_EQ(truth[1].kind, Kind::kTable);
  std::ifstream tableTruth(tsv);
  const std::string tableText((std::istreambuf_iterator<char>(tableTruth)), std::istreambuf_iterator<char>());
  EXPECT_NE(tableText.find("\t2\t1\n"), std::string::npos) << "the header cell spans two columns";

  std::ofstream(tsv) << "kind\ttop\tleft\tright\tbottom\torder\nchart\t1\t2\t3\t4\t0\n";
  EXPECT_FALSE(ocr_render::ReadTruth(tsv, truth, error));
  EXPECT_NE(error.find("bad truth line"), std::string::npos);
}

TEST(RegionScore, CoverageOrderAndStrays) {
  using ocr_render::Box;
  const std::vector<ocr_render::TruthRegion> truth = {{Kind::kText, Box{0, 0, 99, 99}, 0},
                                                      {Kind::kText, Box{0, 200, 299, 99}, 1},
                                                      {Kind::kPicture, Box{200, 0, 99, 299}, 0}};
  auto region = [](Kind k, Box b) { return ocr_render::FoundRegion{k, b, b}; };
  // The first block found in two halves, the second whole, a stray in the margin.
  std::vector<ocr_render::FoundRegion> found = {
      region(Kind::kText, Box{0, 0, 99, 49}), region(Kind::kText, Box{50, 0, 99, 99}),
      region(Kind::kText, Box{0, 200, 299, 99}), region(Kind::kText, Box{150, 400, 450, 160}),
      region(Kind::kPicture, Box{200, 0, 99, 249})};
  ocr_render::RegionScore s = ocr_render::ScoreRegions(truth, found);
  EXPECT_DOUBLE_EQ(s.textIoU[0], 1.0);
  EXPECT_DOUBLE_EQ(s.textIoU[1], 1.0);
  EXPECT_DOUBLE_EQ(s.pictureIoU[0], 0.5);
  EXPECT_EQ(s.strayText, 1);
  EXPECT_TRUE(s.readingOrder);
  std::swap(found[0], found[2]);
  s = ocr_render::ScoreRegions(truth, found);
  EXPECT_FALSE(s.readingOrder);
  // A block nobody found scores 0.
  s = ocr_render::ScoreRegions(truth, {});
  EXPECT_EQ(s.MinTextIoU(), 0.0);
  EXPECT_EQ(s.MinPictureIoU(), 0.0);
}

}  // namespace
