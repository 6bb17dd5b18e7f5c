// Pages too rich in drawings reach the book as one picture of the page
// behind their text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../support/book_checks.h"
#include "conversion/conversion_driver.h"
#include "conversion/page_analysis.h"
#include "images/region_rendering.h"
#include "imagekit/image.h"
#include "page_walk_helper.h"
#include "platform/text_codec.h"

namespace {

// A red band over the top fifth of a 200 x 100 page, `dots` small blue
// rectangles below it and one line of text between them.
std::string DrawnPage(int dots) {
  std::string content = "1 0 0 rg 0 80 200 20 re f 0 0 1 rg\n";
  for (int i = 0; i < dots; ++i)
    content += std::to_string(10 + 3 * (i % 60)) + " " + std::to_string(5 + i / 60) + " 1 0.5 re f\n";
  content += "0 g BT /F1 10 Tf 20 70 Td (Drawn page text) Tj ET";
  return pdfl_test::SinglePagePdf(content,
                                  "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>");
}

// The same drawing on a page of 5000 x 5000 points: beyond the pixel cap
// even at 150 dpi.
std::string HugeDrawnPage(int dots) {
  std::string content = "0 0 1 rg\n";
  for (int i = 0; i < dots; ++i)
    content += std::to_string(10 + 3 * (i % 60)) + " " + std::to_string(5 + i / 60) + " 1 0.5 re f\n";
  pdfl_test::PdfBuilder b;
  b.Add("<< /Type /Catalog /Pages 2 0 R >>");
  b.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 5000 5000] /Contents 4 0 R >>");
  b.AddStream("<< >>", content);
  return b.Build(1);
}

using book_checks::Capture;

class RasterFallbackTest : public ::testing::Test {
 protected:
  // Converts the page into a book; the pictures the book holds.
  std::vector<std::string> Convert(int dots) {
    engine::PDFDocument document;
    EXPECT_TRUE(walk_test::OpenBytes(document, dir_, "drawn.pdf", DrawnPage(dots)));
    engine::DocumentConverter converter(document);
    const engine::PageRange all{1, 0};
    EXPECT_TRUE(converter.ConvertToEpub(platform::Utf8ToUtf16(Book()), 1, &all));
    fallbacks_ = document.GetStatistic("page.rasterFallback");
    std::vector<std::string> pictures;
    const std::string names = Capture("unzip -Z1 '" + Book() + "'");
    EXPECT_FALSE(names.empty()) << "unzip reads the book";
    std::size_t start = 0;
    for (std::size_t end; (end = names.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string name = names.substr(start, end - start);
      for (const char* ext : {".png", ".jpg", ".jpeg"})
        if (name.size() > 5 && name.compare(name.size() - std::string(ext).size(), std::string::npos, ext) == 0)
          pictures.push_back(name);
    }
    return pictures;
  }
  // Analyses the first page of `pdf` for an EPUB book into document.
  void AnalyseFirstPage(engine::PDFDocument& document, engine::PageAnalyzer& analyzer, const std::string& pdf) {
    ASSERT_TRUE(walk_test::OpenBytes(document, dir_, "page.pdf", pdf));
    document.SetOutputType(pagemodel::kOutputEpub);
    int width = 0, height = 0;
    const engine::Margins defaults = engine::DefaultMargins(pagemodel::kOutputEpub, 0);
    engine::Margins margins;
    ASSERT_TRUE(analyzer.AnalyzePage(0, &width, &height, &defaults, &margins));
  }
  // The objects of the page domain of that kind.
  static int Count(engine::PDFDocument& document, int type) {
    int count = 0;
    auto& page = document.GetPageDomain();
    for (int i = 0; i < page.GetCount(); ++i) {
      const pagemodel::PDFObject* o = page.GetAt(i);
      if (o && !o->deleted && o->GetType() == type) ++count;
    }
    return count;
  }
  std::string Book() const { return dir_.path() + "/drawn.epub"; }
  std::string Text() const { return Capture("unzip -p '" + Book() + "' '*html'"); }

  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  int fallbacks_ = 0;
};

TEST_F(RasterFallbackTest, PageRichInDrawingsBecomesOnePictureBehindItsText) {
  const std::vector<std::string> pictures = Convert(3600);
  EXPECT_EQ(fallbacks_, 1);
  ASSERT_EQ(pictures.size(), 1u);
  // The text stays text.
  const std::string text = Text();
  EXPECT_NE(text.find("Drawn page text"), std::string::npos) << text;

  // The picture is the whole page, upright: the red band on top, the blue
  // dots below.
  const std::string bytes = Capture("unzip -p '" + Book() + "' '" + pictures[0] + "'");
  imagekit::Image picture;
  ASSERT_TRUE(
      picture.Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), imagekit::ImageType::Unknown));
  EXPECT_NEAR(picture.Width(), 2 * picture.Height(), 2);
  const imagekit::Rgb top = picture.GetPixelColor(picture.Width() / 2, picture.Height() / 20);
  EXPECT_GT(top.red, 200);
  EXPECT_LT(top.blue, 60);
  const imagekit::Rgb bottom = picture.GetPixelColor(picture.Width() / 2, picture.Height() * 19 / 20);
  EXPECT_LT(bottom.red, 200);
}

TEST_F(RasterFallbackTest, PageWithFewDrawingsKeepsThemAsDrawings) {
  EXPECT_TRUE(Convert(100).empty());
  EXPECT_EQ(fallbacks_, 0);
  EXPECT_NE(Text().find("Drawn page text"), std::string::npos);
}

TEST_F(RasterFallbackTest, PageBeyondThePixelCapKeepsItsDrawings) {
  // Neither 300 nor 150 dpi fits in 25,000,000 pixels: no picture is made
  // and the drawings stay as they were.
  engine::PDFDocument document;
  engine::PageAnalyzer analyzer(document);
  AnalyseFirstPage(document, analyzer, HugeDrawnPage(3600));
  EXPECT_EQ(document.GetStatistic("page.rasterFallback"), 1);
  EXPECT_EQ(document.GetStatistic("page.rasterFallbackFailed"), 1);
  EXPECT_EQ(document.GetStatistic("render.beyondLimit"), 2);
  EXPECT_EQ(Count(document, pagemodel::kTypeShape), 3600);
  EXPECT_EQ(Count(document, pagemodel::kTypeImage), 0);
}

TEST_F(RasterFallbackTest, PageThatTakesTooLongToDrawKeepsItsDrawingsWithANote) {
  engine::PDFDocument document;
  engine::PageAnalyzer analyzer(document);
  {
    walk_test::ScopedPageDrawSeconds budget(1e-9);
    AnalyseFirstPage(document, analyzer, DrawnPage(3600));
  }
  // Given up once: a lower resolution is not tried.
  EXPECT_EQ(document.GetStatistic(engine::kRenderGaveUpCounter), 1);
  EXPECT_EQ(document.GetStatistic("page.rasterFallbackFailed"), 1);
  EXPECT_EQ(Count(document, pagemodel::kTypeShape), 3601);
  EXPECT_EQ(analyzer.TakePageNotes(),
            std::vector<std::string>{"the page took too long to draw; its drawings were kept as separate objects"});
}

}  // namespace
