// The OCR plug-in bridge against a fake plug-in (tests/support/fake_ocr_plugin):
// page images of the listed pages in a private folder, the record the plug-in
// gets, its progress and failures; and the scanned-document tests over the
// page analysis of small PDFs made here.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/scoped_env.h"
#include "conversion/conversion_driver.h"
#include "images/region_rendering.h"
#include "plugin/ocr_bridge.h"
#include "plugin/ocr_page_prefetch.h"
#include "imagekit/image.h"
#include "page_walk_helper.h"
#include "pdf_builder.h"
#include "platform/text_codec.h"
#include "plugin/ocr_bridge.h"
#include "plugin/ocr_page_prefetch.h"

namespace {

using test_support::ScopedEnv;

struct TestPage {
  // Measured in points. The default size is the one the page contents below are written for: their
  // images are scaled to exactly 200 x 100.
  int width = 200, height = 100;
  std::string content;
  std::string resources = "<< >>";
};

// Pages of their own sizes; every page may use /Gray (a 2 x 2 grey image),
// /Colour (a 2 x 2 colour image) and /F1 (Helvetica).
std::string BuildPdf(const std::vector<TestPage>& pages, const std::string& info = "") {
  // Pages name their parent and the tree lists its pages, so one side needs a number before it is
  // written. The catalogue and the tree are reserved here and filled in once the page numbers are
  // known.
  pdfl_test::PdfBuilder b;
  const int catalog = b.Reserve();
  const int tree = b.Reserve();
  const int grey =
      b.AddStream("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                  std::string("\x20\xe0\xe0\x20", 4));
  // Four pixels of three bytes make 12. The length has to be given because the data contains zero
  // bytes, and a string made from the bare literal would end at the first of them.
  const int colour =
      b.AddStream("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                  std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 12));
  const std::string resources = "<< /XObject << /Gray " + std::to_string(grey) + " 0 R /Colour " +
                                std::to_string(colour) +
                                " 0 R >> /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  std::string kids;
  for (const TestPage& p : pages) {
    const int content = b.AddStream("<< >>", p.content);
    kids += std::to_string(b.Add("<< /Type /Page /Parent " + std::to_string(tree) + " 0 R /MediaBox [0 0 " +
                                 std::to_string(p.width) + " " + std::to_string(p.height) + "] /Resources " +
                                 resources + " /Contents " + std::to_string(content) + " 0 R >>")) +
            " 0 R ";
  }
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
  b.Set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  // The document information is reached through the trailer and not through the catalogue, so it
  // is passed to Build as an extra trailer entry. Without info the trailer has no such entry at
  // all.
  return info.empty() ? b.Build(catalog) : b.Build(catalog, "/Info " + std::to_string(b.Add(info)) + " 0 R");
}

// An image fills the unit square, and the matrix stretches it to 200 x 100, so on a page of the
// default size no margin is left. The scanned-document tests depend on this full cover.
const char kGreyPage[] = "q 200 0 0 100 0 0 cm /Gray Do Q";
const char kColourPage[] = "q 200 0 0 100 0 0 cm /Colour Do Q";
const char kTextPage[] = "BT /F1 12 Tf 20 60 Td (A line of real text on the page) Tj ET";
const char kDrawingPage[] = "0 0 1 rg 20 20 60 40 re f 1 0 0 rg 120 20 60 40 re f";

std::vector<std::string> ReadLines(const std::string& path) {
  // A file that does not exist gives no lines and no error. That is what tests rely on when the
  // plug-in should not have run and so wrote no log.
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasLineStartingWith(const std::vector<std::string>& lines, const std::string& start) {
  // Searching backwards from position 0 can match nowhere but at the start, so a long line is not
  // scanned. Matching the start alone lets a test leave out the rest of a log line.
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted to keep failure messages stable.
  std::sort(names.begin(), names.end());
  return names;
}

// A document whose context finds the fake plug-in, as the converter's finds
// the real one.
struct PluginDocument : engine::PDFDocument {
  PluginDocument() {
    // The lookup captures this and reads the library path and the availability when it is called,
    // so a test may change both after construction. For the same reason an object of this type
    // must not be copied or moved.
    context.plugins = [this](engine::PluginUse use) -> std::optional<engine::PluginLocation> {
      uses.push_back(use);
      if (!available) return std::nullopt;
      return engine::PluginLocation{dll, u"/plugin-data"};
    };
    SetConversionContext(&context);
  }
  engine::ConversionContext context;
  std::u16string dll = platform::Utf8ToUtf16(FAKE_OCR_PLUGIN);
  bool available = true;
  std::vector<engine::PluginUse> uses;
};

struct Progress {
  std::vector<std::string> reports;  // "kind:done/total"
  bool refuseOcr = false;
  // A static function with the object passed as self, because the callback is a plain function
  // pointer with a context argument.
  static bool Report(void* self, int done, int total, int kind) {
    auto* p = static_cast<Progress*>(self);
    p->reports.push_back(std::to_string(kind) + ":" + std::to_string(done) + "/" + std::to_string(total));
    // A false answer asks the caller to stop. It is given for kind 1 alone, the plug-in's
    // progress, so that refusing does not disturb the reports of other work.
    return !(kind == 1 && p->refuseOcr);
  }
};

class OcrBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder for page images is kept apart from the test's own files. The documents and the
    // log lie next to it, so an empty tmp_ means that the run has cleaned up after itself.
    tmp_ = dir_.path() + "/tmp";
    std::filesystem::create_directory(tmp_);
    log_ = dir_.path() + "/plugin.log";
  }
  std::string Output() const { return dir_.path() + "/book.epub"; }

  walk_test::Session session_;
  pdfl_test::TempDir dir_;
  std::string tmp_, log_;
  ScopedEnv tmpdir_{"TMPDIR", nullptr};
  ScopedEnv logEnv_{"FAKE_OCR_LOG", nullptr};
};

// Pages 1..8 are 72 points wide and 72 + 36 * (n - 1) points high: at
// 300 dpi, 300 pixels wide and 300 + 150 * (n - 1) high.
std::string EightPagesOfTheirOwnHeight() {
  std::vector<TestPage> pages;
  // The height identifies the page in its image: page 5 is 300 + 150 * 4 = 900 pixels high and
  // page 8 is 300 + 150 * 7 = 1350. A mix-up of position and page number therefore shows as a
  // wrong height.
  for (int n = 1; n <= 8; ++n) pages.push_back({72, 72 + 36 * (n - 1), kDrawingPage});
  return BuildPdf(pages);
}

TEST_F(OcrBridgeTest, PageImageCallbackRendersTheListedPageIntoTheRunsFolder) {
  engine::PDFDocument doc;
  ASSERT_TRUE(walk_test::OpenBytes(doc, dir_, "eight.pdf", EightPagesOfTheirOwnHeight()));
  Progress progress;
  doc.SetProgressCallback(&Progress::Report, &progress);
  // The list holds zero-based page numbers, and the callback is asked for positions in it:
  // position 1 means entry 7, the eighth page.
  const std::vector<int> pages{4, 7};
  engine::OcrRun run;
  run.document = &doc;
  run.pages = &pages;
  run.folder = platform::Utf8ToUtf16(tmp_);

  struct Case {
    const char* name;
    bool withContext;
    int position;
    int length;
    int expectedHeight;  // 0: no page
  };
  const Case cases[] = {
      {"position 0 of [4, 7] is page 5", true, 0, 1024, 900},
      {"position 1 is page 8", true, 1, 1024, 1350},
      {"past the list", true, 2, 1024, 0},
      {"before the list", true, -1, 1024, 0},
      {"no context", false, 0, 1024, 0},
      {"a path longer than the buffer", true, 0, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer starts full of x and without a terminator. If the callback gave up without
    // writing anything, the path read below would be 1024 characters long and not empty.
    std::u16string buffer(1024, u'x');
    const bool answer =
        engine::RenderPageForOcr(c.withContext ? &run : nullptr, buffer.data(), c.length, c.position, 0) != 0;
    EXPECT_EQ(answer, c.expectedHeight != 0);
    // No stale characters: the answer is a terminated path or nothing.
    const std::u16string path = buffer.substr(0, buffer.find(u'\0'));
    // Strictly less, because the terminator has to fit as well. The row with length 8 shows that a
    // path which is too long is refused and not cut short.
    EXPECT_LT(path.size(), static_cast<std::size_t>(c.length));
    if (c.expectedHeight == 0) {
      EXPECT_TRUE(path.empty());
      // This also covers the short buffer, where the request is good but the path cannot be
      // returned: the caller could never find a file left there to delete it.
      EXPECT_TRUE(Entries(tmp_).empty()) << "a page that was not handed over stays behind";
      continue;
    }
    const std::string file = platform::Utf16ToUtf8(path);
    EXPECT_EQ(file.rfind(tmp_ + "/", 0), 0u) << file;
    std::string bytes = pdfl_test::ReadFile(file);
    // A PNG file starts with one byte outside ASCII and then these three letters, hence the
    // comparison from index 1.
    ASSERT_EQ(bytes.compare(1, 3, "PNG"), 0);
    imagekit::Image image;
    ASSERT_TRUE(
        image.Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), imagekit::ImageType::Png));
    EXPECT_EQ(image.Width(), 300);
    EXPECT_EQ(image.Height(), c.expectedHeight);
    // Deleting the file falls to whoever receives the path. Here it also gives the next row an
    // empty folder to start from.
    std::remove(file.c_str());
  }
  // The export's own page reports stay inside the callback.
  EXPECT_TRUE(progress.reports.empty());
}

// A scan page: one grey JPEG at 300 dpi covering the page (from img2pdf,
// 251 x 357 pixels, so the page is 60.24 x 85.68 points, a size that the
// 16.16 scale does not turn back into whole pixels). Its page image for OCR holds the
// scan's own pixels, as ImageMagick decodes the JPEG: no resampling, no
// smoothing, no shift.
TEST_F(OcrBridgeTest, PageImageOfAScanPageHoldsTheScansOwnPixels) {
  const std::string jpeg = dir_.path() + "/scan.jpg", pdf = dir_.path() + "/scan.pdf";
  const std::string reference = dir_.path() + "/scan.pgm";
  // Three steps, chained so that a failing one stops the rest: a JPEG of random noise, a PDF that
  // embeds this JPEG without encoding it again, and the JPEG decoded to raw grey values as the
  // reference. Neighbouring pixels of noise differ, so a shift by one pixel or slight smoothing
  // cannot go unnoticed as it would on a flat area.
  const std::string make = "convert -size 251x357 xc:gray60 +noise Random -colorspace Gray -type Grayscale "
                           "-density 300 -units PixelsPerInch -quality 85 '" + jpeg + "' && img2pdf -o '" + pdf +
                           "' '" + jpeg + "' && convert '" + jpeg + "' -depth 8 '" + reference + "'";
  ASSERT_EQ(std::system(make.c_str()), 0) << "needs ImageMagick and img2pdf";
  // The decoded scan: a binary PGM with a plain header.
  std::istringstream pgm(pdfl_test::ReadFile(reference));
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  pgm >> magic >> width >> height >> maxValue;
  // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace in
  // general could swallow pixel values that happen to look like spaces.
  pgm.get();
  ASSERT_EQ(magic, "P5");
  // A maximum of 255 means one byte per pixel, which the size of the buffer below assumes.
  ASSERT_EQ(maxValue, 255);
  std::string scan(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), '\0');
  ASSERT_TRUE(pgm.read(scan.data(), static_cast<std::streamsize>(scan.size())));

  engine::PDFDocument doc;
  ASSERT_TRUE(walk_test::OpenBytes(doc, dir_, "scan-copy.pdf", pdfl_test::ReadFile(pdf)));
  const std::vector<int> pages{0};
  engine::OcrRun run;
  run.document = &doc;
  run.pages = &pages;
  run.folder = platform::Utf8ToUtf16(tmp_);
  std::u16string buffer(1024, u'\0');
  // The scan is grey, so asking for a colour image has to give the same values, with the three
  // channels equal.
  for (const bool grey : {true, false}) {
    SCOPED_TRACE(grey ? "grey" : "colour");
    ASSERT_TRUE(engine::RenderPageForOcr(&run, buffer.data(), 1024, 0, grey ? 1 : 0));
    const std::string file = platform::Utf16ToUtf8(buffer.substr(0, buffer.find(u'\0')));
    const std::string bytes = pdfl_test::ReadFile(file);
    std::remove(file.c_str());
    imagekit::Image image;
    ASSERT_TRUE(
        image.Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), imagekit::ImageType::Png));
    ASSERT_EQ(image.Width(), width);
    ASSERT_EQ(image.Height(), height);
    int differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const imagekit::Rgb c = image.GetPixelColor(x, y);
        // Char may be signed, so without the cast values from 128 upwards would turn negative and
        // never match. The pixels are stored row by row from the top.
        const int expected = static_cast<std::uint8_t>(scan[static_cast<std::size_t>(y) * width + x]);
        // Differences are counted and checked once after the loops, since 251 x 357 pixels could
        // otherwise report almost 90,000 failures.
        if (c.red != expected || c.green != expected || c.blue != expected) ++differing;
      }
    EXPECT_EQ(differing, 0) << "of " << width * height << " pixels";
  }
}

// Asks for the page at place as the plug-in does; the file's bytes, or
// "" when no path came back. The file is removed, as the plug-in does.
std::string AskPage(engine::OcrRun& run, int place, bool grey, std::string* path = nullptr) {
  std::u16string buffer(1024, u'x');
  // The path is filled in only when a page came back, so after a refusal the caller's string keeps
  // its old value.
  if (!engine::RenderPageForOcr(&run, buffer.data(), 1024, place, grey ? 1 : 0)) return {};
  const std::string file = platform::Utf16ToUtf8(buffer.substr(0, buffer.find(u'\0')));
  if (path) *path = file;
  std::string bytes = pdfl_test::ReadFile(file);
  std::remove(file.c_str());
  return bytes;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The length is compared first because the subtraction is unsigned: for a text shorter than the
  // ending it would wrap round to a huge position and compare would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The plug-in asks for its pages in order; each next one is drawn while it
// reads, and is byte for byte the file a request draws.
TEST_F(OcrBridgeTest, PagesDrawnAheadAreTheFilesARequestDraws) {
  engine::PDFDocument doc;
  ASSERT_TRUE(walk_test::OpenBytes(doc, dir_, "eight.pdf", EightPagesOfTheirOwnHeight()));
  // The list is not in ascending order and its last entry is the first page. Drawing ahead
  // therefore has to follow the places of the list, not count up page numbers.
  const std::vector<int> pages{4, 7, 0};
  for (const bool grey : {false, true}) {
    SCOPED_TRACE(grey ? "grey" : "colour");
    engine::OcrRun plain;
    plain.document = &doc;
    plain.pages = &pages;
    plain.folder = platform::Utf8ToUtf16(tmp_);
    std::vector<std::string> drawn;
    // The same requests without a prefetch give the reference files, drawn from the same document
    // with the same settings.
    for (int place = 0; place < 3; ++place) drawn.push_back(AskPage(plain, place, grey));

    // The counters belong to the document and both colour rounds share it, so they are cleared for
    // the three pages counted below to be those of this round.
    doc.ResetStatistics();
    engine::OcrRun run = plain;
    {
      engine::OcrPagePrefetch prefetch(doc, run.folder, pages);
      run.prefetch = &prefetch;
      // Only the first place is started by hand. The later ones have to be started by the requests
      // themselves, which is why all three paths can end in the marker.
      prefetch.Start(0, grey);
      for (int place = 0; place < 3; ++place) {
        std::string path;
        const std::string bytes = AskPage(run, place, grey, &path);
        EXPECT_TRUE(EndsWith(path, "-ahead.png")) << path;
        EXPECT_FALSE(bytes.empty());
        // Compared inside EXPECT_TRUE so that a mismatch does not print two whole PNG files into
        // the test output.
        EXPECT_TRUE(bytes == drawn[static_cast<std::size_t>(place)]) << "place " << place;
      }
    }
    EXPECT_EQ(doc.GetStatistic("ocr.pagesAhead"), 3);
    EXPECT_TRUE(Entries(tmp_).empty());
  }
}

// One row is one way in which the page drawn ahead and the page then asked for can relate. Both
// the place and the colour mode have to agree for the drawn page to be used.
struct AheadCase {
  const char* name;
  int start;          // the place drawn ahead
  bool startGrey;
  int ask;            // the place asked for; -1: none, the run ends
  bool askGrey;
  bool ahead;         // the answer is the page drawn ahead
  bool drawnFirst;    // the page drawn ahead is in its file before anything else happens
};

// Waits (10 s at most) for a page drawn ahead to be in its file.
bool PageDrawnAheadIn(const std::string& folder) {
  // Polls 1000 times at intervals of 10 ms. A fixed wait would be too short on a slow machine and
  // wasted time on a fast one.
  for (int i = 0; i < 1000; ++i) {
    for (const std::string& name : Entries(folder))
      if (EndsWith(name, "-ahead.png")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// What was drawn ahead and is not what the plug-in asks for goes, and the
// page is drawn on request; the end of the run, even while a page is being
// drawn, leaves no file and no thread behind.
TEST_F(OcrBridgeTest, APageDrawnAheadThatIsNotAskedForIsDropped) {
  engine::PDFDocument doc;
  ASSERT_TRUE(walk_test::OpenBytes(doc, dir_, "eight.pdf", EightPagesOfTheirOwnHeight()));
  const std::vector<int> pages{4, 7, 0};
  // Several situations appear twice, once with the drawing possibly still under way and once with
  // the file finished, because dropping a page takes a different course in the two. Place 3 is one
  // past the end of the list, so starting there must draw nothing and leave the run able to end.
  const AheadCase cases[] = {
      {"asked for in order", 1, false, 1, false, true, false},
      {"asked for in order, drawn", 1, false, 1, false, true, true},
      {"asked for out of order", 1, false, 2, false, false, false},
      {"asked for out of order, drawn", 1, false, 2, false, false, true},
      {"asked for in other colours, drawn", 0, true, 0, false, false, true},
      {"never asked for, drawn", 2, false, -1, false, false, true},
      {"the run ends at once", 0, false, -1, false, false, false},
      {"past the list", 3, false, -1, false, false, false},
  };
  for (const AheadCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::OcrRun run;
    run.document = &doc;
    run.pages = &pages;
    run.folder = platform::Utf8ToUtf16(tmp_);
    std::string path;
    {
      engine::OcrPagePrefetch prefetch(doc, run.folder, pages);
      run.prefetch = &prefetch;
      prefetch.Start(c.start, c.startGrey);
      // Without this wait it is up to the scheduler whether the request or the end of the run
      // meets a page in progress or a finished one.
      if (c.drawnFirst) ASSERT_TRUE(PageDrawnAheadIn(tmp_));
      if (c.ask >= 0) {
        // A page has to come back even where the one drawn ahead is thrown away. The suffix of its
        // path then tells which of the two it was.
        EXPECT_FALSE(AskPage(run, c.ask, c.askGrey, &path).empty());
        EXPECT_EQ(EndsWith(path, "-ahead.png"), c.ahead) << path;
      }
    }
    // Checked after the inner block, since the prefetch removes what is left when it is destroyed;
    // inside the block a file could still lawfully be there.
    EXPECT_TRUE(Entries(tmp_).empty()) << (Entries(tmp_).empty() ? "" : Entries(tmp_)[0]);
  }
}

// A page that cannot be drawn fails on request as it does without a page
// drawn ahead, and is counted once.
TEST_F(OcrBridgeTest, APageThatCannotBeDrawnAheadIsDrawnOnRequest) {
  engine::PDFDocument doc;
  // 200 inches square: beyond the pixel limit even at 72 dpi.
  ASSERT_TRUE(walk_test::OpenBytes(doc, dir_, "huge.pdf", BuildPdf({{14400, 14400, kDrawingPage}})));
  const std::vector<int> pages{0};
  engine::OcrRun run;
  run.document = &doc;
  run.pages = &pages;
  run.folder = platform::Utf8ToUtf16(tmp_);
  EXPECT_TRUE(AskPage(run, 0, true).empty());
  // How often the renderer counts one failing page is not fixed here. The number is measured
  // without a prefetch and has to come out the same with one, so a failed attempt ahead must not
  // be counted on top of the request.
  const int alone = doc.GetStatistic("render.beyondLimit");
  EXPECT_GT(alone, 0);
  doc.ResetStatistics();
  {
    engine::OcrPagePrefetch prefetch(doc, run.folder, pages);
    run.prefetch = &prefetch;
    prefetch.Start(0, true);
    EXPECT_TRUE(AskPage(run, 0, true).empty());
  }
  EXPECT_EQ(doc.GetStatistic("render.beyondLimit"), alone);
  EXPECT_EQ(doc.GetStatistic("ocr.pageNotRendered"), 1);
  // A page counts as drawn ahead when it is handed over, not when it is started, so the failed
  // attempt leaves this at zero.
  EXPECT_EQ(doc.GetStatistic("ocr.pagesAhead"), 0);
  EXPECT_TRUE(Entries(tmp_).empty());
}

// A page past the renderer's budget is drawn once, whether ahead or on
// request; the plug-in gets a white page in its place (it would end its run
// at a missing one) and the user a notice.
TEST_F(OcrBridgeTest, APageThatTakesTooLongGoesWhiteWithANotice) {
  // A billionth of a second is used up at once by the page of many squares. The page with two
  // rectangles still gets through under the same budget, as the notices at the end name page 1
  // alone.
  walk_test::ScopedPageDrawSeconds budget(1e-9);
  const std::string pdf = BuildPdf({{200, 100, walk_test::ManySquares(300)}, {200, 100, kDrawingPage}});
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "drawn ahead" : "drawn on request");
    engine::PDFDocument doc;
    ASSERT_TRUE(walk_test::OpenBytes(doc, dir_, "slow.pdf", pdf));
    const std::vector<int> pages{0};
    engine::OcrRun run;
    run.document = &doc;
    run.pages = &pages;
    run.folder = platform::Utf8ToUtf16(tmp_);
    // Held in an optional so that both rounds share the code below. It is declared after the run
    // that points at it and is used only in the second round.
    std::optional<engine::OcrPagePrefetch> prefetch;
    if (ahead) {
      prefetch.emplace(doc, run.folder, pages);
      run.prefetch = &*prefetch;
      prefetch->Start(0, true);
    }
    const std::string bytes = AskPage(run, 0, true);
    // Ends the drawing thread before counters and folder are looked at, so nothing can change them
    // in the meantime.
    prefetch.reset();
    imagekit::Image page;
    ASSERT_TRUE(page.Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                            imagekit::ImageType::Png));
    // 200 x 100 points at 300 dpi are 833.33 x 416.67 pixels, and the fractions are cut off. The
    // white page keeps the full size of the page it stands for.
    EXPECT_EQ(page.Width(), 833);
    EXPECT_EQ(page.Height(), 416);
    EXPECT_TRUE(page.GetPixelColor(100, 380).SameColour(imagekit::Rgb::Of(255, 255, 255)));
    // The list of pages given up counts from 1, as users do, while the pages handed to the run
    // count from zero. The counter next to it shows that the page was given up once and not tried
    // again on request.
    EXPECT_EQ(run.pagesGivenUp, std::vector<int>{1});
    EXPECT_EQ(doc.GetStatistic(engine::kRenderGaveUpCounter), 1);
    EXPECT_TRUE(Entries(tmp_).empty());
  }

  // The whole run goes on to the next page, and the conversion's notice
  // names the page left out.
  ScopedEnv log("FAKE_OCR_LOG", log_.c_str());
  ScopedEnv tmpdir("TMPDIR", tmp_.c_str());
  PluginDocument doc;
  ASSERT_TRUE(walk_test::OpenBytes(doc, dir_, "slow.pdf", pdf));
  std::vector<std::string> notices;
  doc.context.notice = [&](int page, const std::string& what) {
    notices.push_back(std::to_string(page) + ": " + what);
  };
  doc.SetOutputType(pagemodel::kOutputEpub);
  EXPECT_EQ(engine::RunOcrOnDocument(doc, platform::Utf8ToUtf16(Output()), {0, 1}, true), engine::OcrProblem::kNone);
  const std::vector<std::string> lines = ReadLines(log_);
  // Both pages appear in the log, so the white page did not end the plug-in's run. Its size is
  // that of a normal page, which leaves the plug-in nothing to tell it apart by.
  EXPECT_TRUE(HasLineStartingWith(lines, "page 0 833x416")) << Joined(lines);
  EXPECT_TRUE(HasLineStartingWith(lines, "page 1 833x416")) << Joined(lines);
  // One notice for one page: the second page was drawn in full and is not mentioned.
  EXPECT_EQ(notices,
            std::vector<std::string>{"1: the page took too long to draw; it was left out of the recognised text"});
  EXPECT_TRUE(Entries(tmp_).empty());
}

struct RunCase {
  const char* name;
  int outputType;
  bool images;
  int optionBits;
  int ocrMode;
  bool available;
  bool missingLibrary;
  bool fail;
  bool refuseProgress;
  engine::OcrProblem result;
  int format;          // -1: the plug-in is not run
  std::string output;  // "" when none is written
};

TEST_F(OcrBridgeTest, RunHandsTheListedPagesToThePluginAndKeepsItsVerdict) {
  ScopedEnv log("FAKE_OCR_LOG", log_.c_str());
  ScopedEnv tmpdir("TMPDIR", tmp_.c_str());
  using Problem = engine::OcrProblem;
  constexpr Problem kRead = Problem::kNone;
  // Rows with format -1 must be turned away before the plug-in is run. The failing and the stopped
  // row get as far as running it and then have to end without an output file.
  const RunCase cases[] = {
      {"EPUB", pagemodel::kOutputEpub, true, 0, 0, true, false, false, false, kRead, 5,
       "fake ocr output format 5 pages 2"},
      {"Mobi", pagemodel::kOutputMobi, true, 16, 1, true, false, false, false, kRead, 6,
       "fake ocr output format 6 pages 2"},
      {"Word", pagemodel::kOutputWord, true, 0, 0, true, false, false, false, kRead, 7,
       "fake ocr output format 7 pages 2"},
      {"RTF", pagemodel::kOutputRtf, true, 0, 0, true, false, false, false, kRead, 2,
       "fake ocr output format 2 pages 2"},
      {"no images", pagemodel::kOutputEpub, false, 4, 0, true, false, false, false, kRead, 5,
       "fake ocr output format 5 pages 2"},
      {"plug-in fails", pagemodel::kOutputEpub, true, 0, 0, true, false, true, false, Problem::kRecognition, 5, ""},
      {"stopped", pagemodel::kOutputEpub, true, 0, 0, true, false, false, true, Problem::kRecognition, 5, ""},
      {"mode never", pagemodel::kOutputEpub, true, 0, 2, true, false, false, false, Problem::kRecognition, -1, ""},
      {"no plug-in", pagemodel::kOutputEpub, true, 0, 0, false, false, false, false, Problem::kPluginMissing, -1, ""},
      {"library missing", pagemodel::kOutputEpub, true, 0, 0, true, true, false, false, Problem::kPluginMissing, -1, ""},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The log and the output are shared by the rows, so both are deleted first. Otherwise a row
    // whose plug-in never runs would find the lines of the row before it.
    std::remove(log_.c_str());
    std::remove(Output().c_str());
    // A null value takes the place of "1" for rows that should not fail, so a setting from the
    // environment of the test run cannot leak in.
    ScopedEnv fail("FAKE_OCR_FAIL", c.fail ? "1" : nullptr);
    PluginDocument doc;
    ASSERT_TRUE(walk_test::OpenBytes(doc, dir_, "scan.pdf",
                                     BuildPdf({{200, 100, kGreyPage}, {200, 100, kColourPage}, {200, 100, kGreyPage}},
                                              "<< /Title (Scanned letters) /Author (A. Writer) >>")));
    doc.available = c.available;
    if (c.missingLibrary) doc.dll = platform::Utf8ToUtf16(dir_.path() + "/none.so");
    engine::ConversionOptions options;
    options.images = c.images;
    options.optionBits = c.optionBits;
    options.ocrMode = c.ocrMode;
    doc.SetConversionOptions(options);
    doc.SetOutputType(c.outputType);
    Progress progress;
    progress.refuseOcr = c.refuseProgress;
    doc.SetProgressCallback(&Progress::Report, &progress);

    // Pages 0 and 2 are the two grey ones of the three. The colour page between them is left out
    // of the list, so a run over the whole document would show as pages=3.
    EXPECT_EQ(engine::RunOcrOnDocument(doc, platform::Utf8ToUtf16(Output()), {0, 2}, true), c.result);
    const std::vector<std::string> lines = ReadLines(log_);
    if (c.format < 0) {
      EXPECT_FALSE(HasLineStartingWith(lines, "run ")) << lines.size();
      // With mode 2 the run is refused before the plug-in is even looked for, so no use is
      // recorded. With a missing library the location was asked for once and the file was then not
      // there.
      EXPECT_EQ(doc.uses.size(), c.ocrMode == 2 ? 0u : 1u);
      continue;
    }
    EXPECT_EQ(doc.uses, std::vector<engine::PluginUse>{engine::PluginUse::kDocument});
    // Leaving images out sets bit 2 on top of the caller's option bits: the "no images" row gives
    // 4 | 2 = 6, while the Mobi row keeps its 16.
    const std::string bits = std::to_string(c.optionBits | (c.images ? 0 : 2));
    EXPECT_TRUE(HasLineStartingWith(
        lines, "run format=" + std::to_string(c.format) + " pages=2 grey=1 images=" + std::to_string(c.images) +
                   " options=" + bits + " rotation=1 libDir=/plugin-data/ source=" + dir_.path() +
                   "/scan.pdf title=Scanned letters author=A. Writer"))
        << (lines.empty() ? "" : lines[0]);
    // Both listed pages came as images of the whole page, 300 dpi, from a
    // folder only this user can enter, which the run removed.
    EXPECT_TRUE(HasLineStartingWith(lines, "page 0 833x416 folderMode=700")) << Joined(lines);
    // Progress is reported after a page, so refusing the first report stops the plug-in before it
    // asks for the second page.
    EXPECT_EQ(HasLineStartingWith(lines, "page 1 833x416 folderMode=700"), !c.refuseProgress) << Joined(lines);
    EXPECT_TRUE(Entries(tmp_).empty());
    if (c.output.empty()) {
      EXPECT_FALSE(std::filesystem::exists(Output()));
    } else {
      EXPECT_EQ(pdfl_test::ReadFile(Output()), c.output);
    }
    // The plug-in's progress reaches the caller as kind 1 of 1000; the
    // pages it renders report nothing of their own.
    const std::vector<std::string> expected = c.refuseProgress ? std::vector<std::string>{"1:500/1000"}
                                                               : std::vector<std::string>{"1:500/1000", "1:1000/1000"};
    // Two pages share 1000 steps, which gives 500 after the first and 1000 after the second. A
    // refused report is the last one.
    EXPECT_EQ(progress.reports, expected);
    const bool read = c.result == kRead;
    // What the plug-in says about its text counts only if the run succeeded. After a failed or
    // stopped run these counters stay at zero, even though pages had been read.
    EXPECT_EQ(doc.GetStatistic("ocr.recognisedChars"), read ? 42 : 0);
    EXPECT_EQ(doc.GetStatistic("ocr.suspicionClass.3"), read ? 1 : 0);
    // A stopped run counts as failed but not as timed out; the latter is set only in the row where
    // the plug-in itself reports failure.
    EXPECT_EQ(doc.GetStatistic("ocr.failed"), read ? 0 : 1);
    EXPECT_EQ(doc.GetStatistic("ocr.timedOut"), c.fail ? 1 : 0);
  }
}

TEST_F(OcrBridgeTest, ALibraryThatCannotServeSaysWhy) {
  ScopedEnv log("FAKE_OCR_LOG", log_.c_str());
  ScopedEnv tmpdir("TMPDIR", tmp_.c_str());
  const std::string text = dir_.Write("text.so", "not a library");
  const std::string locked = dir_.Write("locked.so", "x");
  // Mode 0 takes away reading from everyone except root. That is why the last row depends on the
  // effective user: root can open the file and finds that it is no library.
  chmod(locked.c_str(), 0);
  const std::string fifo = dir_.path() + "/fifo.so";
  // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here. If
  // the check opened the file before looking at its type, this test would hang and not fail.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  using Problem = engine::OcrProblem;
  const struct {
    std::string library;
    Problem problem;
  } kCases[] = {
      {dir_.path() + "/none.so", Problem::kPluginMissing},
      {text, Problem::kPluginDamaged},
      // No reader may wait on it.
      {fifo, Problem::kPluginDamaged},
      // A library, but not one with the plug-in's entry point.
      {"/lib/x86_64-linux-gnu/libm.so.6", Problem::kPluginWrongVersion},
      {locked, geteuid() == 0 ? Problem::kPluginDamaged : Problem::kPluginUnreadable},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.library);
    PluginDocument doc;
    ASSERT_TRUE(walk_test::OpenBytes(doc, dir_, "scan.pdf", BuildPdf({{200, 100, kGreyPage}}, "<< >>")));
    // Set after the document was made, which works because the lookup reads the path when the run
    // asks for it.
    doc.dll = platform::Utf8ToUtf16(c.library);
    EXPECT_EQ(engine::RunOcrOnDocument(doc, platform::Utf8ToUtf16(Output()), {0}, true), c.problem);
    EXPECT_FALSE(std::filesystem::exists(Output()));
  }
}

TEST_F(OcrBridgeTest, PagesAskedOutsideTheListGetNoPath) {
  ScopedEnv log("FAKE_OCR_LOG", log_.c_str());
  ScopedEnv tmpdir("TMPDIR", tmp_.c_str());
  // Makes the fake plug-in ask for positions 2 and -1 besides its regular pages. The list has two
  // entries, so these are the nearest positions on either side of it.
  ScopedEnv outside("FAKE_OCR_ASK_OUTSIDE", "1");
  PluginDocument doc;
  ASSERT_TRUE(walk_test::OpenBytes(doc, dir_, "eight.pdf", EightPagesOfTheirOwnHeight()));
  EXPECT_EQ(engine::RunOcrOnDocument(doc, platform::Utf8ToUtf16(Output()), {4, 7}, false), engine::OcrProblem::kNone);
  const std::vector<std::string> lines = ReadLines(log_);
  EXPECT_TRUE(HasLineStartingWith(lines, "outside 2 answer=0 empty=1"));
  EXPECT_TRUE(HasLineStartingWith(lines, "outside -1 answer=0 empty=1"));
  // The heights 900 and 1350 belong to pages 5 and 8, so the refused requests did not shift the
  // positions of the regular ones.
  EXPECT_TRUE(HasLineStartingWith(lines, "page 0 300x900 "));
  EXPECT_TRUE(HasLineStartingWith(lines, "page 1 300x1350 "));
  EXPECT_EQ(doc.GetStatistic("ocr.pageOutsideList"), 2);
}

struct ScannedCase {
  const char* name;
  std::vector<TestPage> pages;
  std::string info;
  bool scanned, imageScanned;
};

TEST_F(OcrBridgeTest, ScannedTestsReadThePagesOfTheConversion) {
  const std::string xerox = "<< /Creator (Xerox WorkCentre 7855) >>";
  // Empty pages do not make a scan by themselves but do not spoil one either, whereas a single
  // page with text does. Colour images count as a scan but not as an image scan. The scanner's
  // name in Creator is matched with its capitals, as the lower-case row shows, and helps only
  // while the page has no text.
  const ScannedCase cases[] = {
      {"two empty pages", {{200, 100, ""}, {200, 100, ""}}, "", false, false},
      {"an empty page and a grey page image", {{200, 100, ""}, {200, 100, kGreyPage}}, "", true, true},
      {"colour page images", {{200, 100, kColourPage}, {200, 100, kColourPage}}, "", true, false},
      {"a page image and a text page", {{200, 100, kGreyPage}, {200, 100, kTextPage}}, "", false, false},
      {"an image on part of the page", {{200, 100, "q 60 0 0 40 0 0 cm /Gray Do Q"}}, "", false, false},
      {"a scanner's drawing without text", {{200, 100, kDrawingPage}}, xerox, true, true},
      {"a scanner's page with text", {{200, 100, kTextPage}}, xerox, false, false},
      {"another creator's drawing", {{200, 100, kDrawingPage}}, "<< /Creator (xerox workcentre 7855) >>", false, false},
  };
  for (const ScannedCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine::PDFDocument doc;
    ASSERT_TRUE(walk_test::OpenBytes(doc, dir_, "in.pdf", BuildPdf(c.pages, c.info)));
    int runs = 0;
    bool grey = false;
    engine::ConversionSeams seams;
    // Stands in for the plug-in and records the call. Answering false means that no recognised
    // text was made, so the conversion goes on in its ordinary way and still has to succeed.
    seams.runOcr = [&](const std::u16string&, const std::vector<int>&, bool g) {
      ++runs;
      grey = g;
      return false;
    };
    engine::DocumentConverter converter(doc, seams);
    // The range has to take in every page: a scan is ruled out by a text page that stands second
    // in one of the rows.
    const engine::PageRange all{1, 0};
    ASSERT_TRUE(converter.ConvertToEpub(platform::Utf8ToUtf16(Output()), 1, &all));
    // Asked after the conversion, because the answers rest on what the conversion saw while
    // reading its pages.
    EXPECT_EQ(engine::IsScannedDocument(doc), c.scanned);
    EXPECT_EQ(engine::IsImageScannedDocument(doc), c.imageScanned);
    // In the automatic mode the plug-in runs exactly for scanned documents,
    // with grey pages for grey scans.
    EXPECT_EQ(runs, c.scanned ? 1 : 0);
    // Without a run the flag keeps its initial false, so the expected value joins both conditions.
    // A colour scan does run, but with grey off.
    EXPECT_EQ(grey, c.scanned && c.imageScanned);
  }
}

}  // namespace
