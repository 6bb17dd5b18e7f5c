// Page rendering and page images written to files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "images/image_export.h"
#include "images/region_rendering.h"
#include "page_walk_helper.h"
#include "platform/files.h"

namespace {

// One empty page of w x h points.
std::string EmptyPage(const std::string& box) {
  // Objects are numbered in the order they are added, and the references 2 0 R, 3 0 R and 4 0 R
  // rely on that order. Adding one in between means renumbering them all, and Build takes the
  // number of the catalog.
  pdfl_test::PdfBuilder b;
  b.Add("<< /Type /Catalog /Pages 2 0 R >>");
  b.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Add("<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents 4 0 R >>");
  b.AddStream("<< >>", "");
  return b.Build(1);
}

// Runs the command through the shell and gathers its standard output, a line or a full buffer at a
// time. Standard error is caught only if the command redirects it. The exit status is dropped, and
// a pipe that cannot be opened gives an empty string, so callers must check the text itself.
std::string Command(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

// Members are destroyed in reverse order, so document_ goes first, then the folder holding its
// file, then the session. Keep session_ at the top.
class RenderTest : public ::testing::Test {
 protected:
  bool Open(const std::string& box) { return walk_test::OpenBytes(document_, dir_, "page.pdf", EmptyPage(box)); }
  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  engine::PDFDocument document_;
};

TEST_F(RenderTest, PageRendersWhiteAtWholePixels) {
  // At 300 dpi, 595 points are 595 * 300 / 72 = 2479.2 pixels and 842 points are 3508.3; the
  // fractions are dropped.
  ASSERT_TRUE(Open("[0 0 595 842]"));
  engine::RenderRequest request;
  request.dpi = 300;
  imagekit::Image image;
  ASSERT_TRUE(engine::RenderPageToImage(document_.GetPDDoc(), 0, request, &document_, &image));
  EXPECT_EQ(image.Width(), 2479);
  EXPECT_EQ(image.Height(), 3508);
  EXPECT_TRUE(image.GetPixelColor(1000, 1000).SameColour(imagekit::Rgb::Of(255, 255, 255)));
}

TEST_F(RenderTest, NoPictureForAnEmptyBoxOrBeyondTheCap) {
  ASSERT_TRUE(Open("[0 0 0 842]"));
  engine::RenderRequest request;
  imagekit::Image image;
  EXPECT_FALSE(engine::RenderPageToImage(document_.GetPDDoc(), 0, request, &document_, &image));
  // Without a limit a rendering still stays within the pixel cap.
  engine::PDFDocument big;
  ASSERT_TRUE(walk_test::OpenBytes(big, dir_, "big.pdf", EmptyPage("[0 0 14400 14400]")));
  // 14400 points at 72 dpi are 14400 pixels a side, 207,360,000 in all. A pixelLimit of 0 lifts
  // only the request's own limit, so the refusal counted below comes from the cap.
  request.dpi = 72;
  request.pixelLimit = 0;
  EXPECT_FALSE(engine::RenderPageToImage(big.GetPDDoc(), 0, request, &big, &image));
  EXPECT_EQ(big.GetStatistic("render.beyondLimit"), 1);
}

TEST_F(RenderTest, PageImagesFallInResolutionToFitTheLimit) {
  platform::TempFolder folder("images-");
  ASSERT_TRUE(folder.ok());
  // The middle page would need 12000 x 12000 = 144,000,000 pixels at 300 dpi, but 3840 x 3840 =
  // 14,745,600 at 96 dpi, which fits the limit of 25,000,000. Its file records 3840 / 22 = 174
  // dpi.
  struct Case {
    const char* box;
    bool ok;
    int pixels;  // width and height of the file
    int dpi;     // recorded in the file
  } cases[] = {
      {"[0 0 595 842]", true, 2479, 300},
      {"[0 0 2880 2880]", true, 3840, 174},  // 40 inches: 96 dpi, claims 22 inches
      {"[0 0 14400 14400]", false, 0, 0},    // 200 inches: beyond the limit even at 72 dpi
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    engine::PDFDocument document;
    ASSERT_TRUE(walk_test::OpenBytes(document, dir_, "export.pdf", EmptyPage(c.box)));
    engine::PageExportRequest request;
    request.folder = platform::Utf8ToUtf16(folder.path());
    request.kind = engine::kPagePng;
    request.ranges = {engine::PageRange{1, 1}};
    request.pixelLimit = 25'000'000;
    std::u16string first;
    ASSERT_EQ(engine::ExportPagesToImages(&document, request, &first), c.ok);
    if (!c.ok) continue;
    const std::string path = platform::Utf16ToUtf8(first);
    // The name joins the document's name, without its extension, and the page number padded to
    // four digits.
    EXPECT_NE(path.find("export_0001.png"), std::string::npos);
    // pngcheck reads the file as any PNG reader would.
    const std::string report = Command("pngcheck -v '" + path + "' 2>&1");
    ASSERT_NE(report.find("No errors detected"), std::string::npos) << report;
    EXPECT_NE(report.find(std::to_string(c.pixels) + " x "), std::string::npos) << report;
    // PNG stores its resolution in pixels per metre: 300 dpi is 300 / 0.0254 = 11811 and 174 dpi
    // is 6850. A difference of one either way is accepted, as the rounding may differ.
    const int perMetre = static_cast<int>(c.dpi / 0.0254 + 0.5);
    EXPECT_TRUE(report.find(std::to_string(perMetre)) != std::string::npos ||
                report.find(std::to_string(perMetre - 1)) != std::string::npos ||
                report.find(std::to_string(perMetre + 1)) != std::string::npos)
        << report;
  }
}

TEST_F(RenderTest, ADrawingGivenUpIsNotTriedAgainAtAnotherResolution) {
  ASSERT_TRUE(walk_test::OpenBytes(document_, dir_, "slow.pdf", pdfl_test::PagesPdf({walk_test::ManySquares(300)})));
  // A budget of a billionth of a second makes the drawing give up. It stays in force to the end of
  // the test, so the export further down runs under it too.
  walk_test::ScopedPageDrawSeconds budget(1e-9);
  engine::RenderRequest request;
  bool gaveUp = false;
  request.gaveUp = &gaveUp;
  imagekit::Image image;
  EXPECT_FALSE(engine::RenderPageToImage(document_.GetPDDoc(), 0, request, &document_, &image));
  EXPECT_TRUE(gaveUp);
  EXPECT_EQ(document_.GetStatistic(engine::kRenderGaveUpCounter), 1);
  // Giving up has its own counter and does not count as a failed rendering.
  EXPECT_EQ(document_.GetStatistic("render.failed"), 0);

  platform::TempFolder folder("images-");
  ASSERT_TRUE(folder.ok());
  engine::PageExportRequest exportRequest;
  exportRequest.folder = platform::Utf8ToUtf16(folder.path());
  exportRequest.kind = engine::kPagePng;
  exportRequest.ranges = {engine::PageRange{1, 1}};
  exportRequest.pixelLimit = 25'000'000;
  std::u16string first;
  // The counter stood at 1 after the direct rendering, so 2 means the export drew once and did not
  // step down through its resolutions.
  EXPECT_FALSE(engine::ExportPagesToImages(&document_, exportRequest, &first));
  EXPECT_EQ(document_.GetStatistic(engine::kRenderGaveUpCounter), 2) << "one more drawing, not one per resolution";
}

TEST(ImageFileTest, NamesAndWrites) {
  engine::PDF_IMAGE_DATA record;
  record.imageId = 7;
  // The folder text is put before the name as it stands, so it must bring its own separator. An
  // unknown kind, such as 9, or a null record gives an empty name.
  EXPECT_EQ(engine::GetImageFileName(nullptr, &record, engine::kImagePng, u"out/"), u"out/7.png");
  EXPECT_EQ(engine::GetImageFileName(nullptr, &record, engine::kImageRawDib, u""), u"7.dib");
  EXPECT_TRUE(engine::GetImageFileName(nullptr, &record, 9, u"x").empty());
  EXPECT_TRUE(engine::GetImageFileName(nullptr, nullptr, engine::kImagePng, u"x").empty());

  platform::TempFolder folder("images-");
  const std::string path = folder.path() + "/a.png";
  // The bytes are written as given, whatever the extension says: these three are no PNG. The last
  // check shows that a missing folder is not created.
  EXPECT_TRUE(engine::WriteImageFile(platform::Utf8ToUtf16(path), {1, 2, 3}));
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(path, bytes));
  EXPECT_EQ(bytes, std::string("\x01\x02\x03", 3));
  EXPECT_FALSE(engine::WriteImageFile(platform::Utf8ToUtf16(folder.path() + "/missing/a.png"), {1}));
}

}  // namespace

namespace {

// The crop corners come in 16.16 page points, as the preview gives them: a
// crop over almost the whole page keeps everything (read as whole points
// they overflowed and emptied the page), a crop of the left half keeps the
// left square.
TEST_F(RenderTest, CropAreaRemovesWhatLiesOutside) {
  // The two squares span 10 to 30 and 150 to 170 points across, so a crop at 100 points parts them
  // without cutting either.
  const std::string pdf = pdfl_test::SinglePagePdf("1 0 0 rg 10 10 20 20 re f 150 10 20 20 re f", "<< >>");
  ASSERT_TRUE(walk_test::OpenBytes(document_, dir_, "crop.pdf", pdf));
  PDPage page = PDDocAcquirePage(document_.GetPDDoc(), 0);
  ::ASFixedMatrix flipped, full;
  PDPageGetFlippedMatrix(page, &flipped);
  PDPageRelease(page);
  const ::ASFixedMatrix yFlip{fixedOne, 0, 0, -fixedOne, 0, 0};
  ASFixedMatrixConcat(&full, &yFlip, &flipped);
  const ::ASFixedMatrix pageMatrix{fixedOne, 0, 0, -fixedOne, 0, 0};
  // The corners may come in either vertical order: the second case starts at y = 98 and ends at y
  // = 2. There 198 * fixedOne is already 12,976,128, which shows how large these values get.
  const struct {
    platform::POINT first, second;
    int kept;
  } cases[] = {
      {{0, 0}, {100 * fixedOne, 100 * fixedOne}, 1},
      {{2 * fixedOne, 98 * fixedOne}, {198 * fixedOne, 2 * fixedOne}, 2},  // as the preview draws it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    // The document serves both cases, so the objects of the walk before must go first or they
    // would be counted again.
    document_.GetPageDomain().DeleteAll();
    walk_test::WalkPage(document_, 0);
    document_.SetCropArea(true, &c.first, &c.second);
    engine::ApplyCropArea(&document_, full, pageMatrix, 1.0);
    auto& domain = document_.GetPageDomain();
    int left = 0;
    for (int i = 0; i < domain.GetCount(); ++i) {
      // Objects can stay in the list with only their deleted flag set, so GetCount alone would not
      // tell what the crop kept.
      if (auto* o = domain.GetAt(i); o && !o->deleted) {
        ++left;
        // Bounds are in twips, 20 to a point: 2000 is the crop edge at 100 points. The left square
        // ends near 600, while the right one starts near 3000 and would fail here.
        if (c.kept == 1) {
          EXPECT_LT(pagemodel::QuadBounds(o->quad).right, 2000);
        }
      }
    }
    EXPECT_EQ(left, c.kept);
  }
}

}  // namespace
