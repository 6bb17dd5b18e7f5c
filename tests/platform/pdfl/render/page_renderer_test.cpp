#include "pdfl/render/page_renderer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>

#include "pdf_builder.h"
#include "render_test_support.h"

namespace pdfl::render {
namespace {

using testing::FixturePath;
using testing::Image;
using testing::ScratchFolder;

constexpr char kShapes[] = "shapes_text_image.pdf";      // 3 Letter pages
constexpr char kRotations[] = "rotations_and_crop.pdf";  // /Rotate 0, 90, 180, 270, then a crop box

std::vector<std::uint8_t> RenderToBuffer(PageRenderer& renderer, const RenderRequest& request) {
  std::vector<std::uint8_t> buffer(renderer.RequiredBufferSize(request), 0x5A);
  renderer.Render(request, buffer.data(), buffer.size());
  return buffer;
}

Image RenderImage(PageRenderer& renderer, const RenderRequest& request) {
  return testing::FromBuffer(RenderToBuffer(renderer, request), request);
}

Image RenderWholePage(PageRenderer& renderer, int page_index, double dpi,
                      PixelFormat format = PixelFormat::kRgb24, ContentKinds kinds = {}) {
  RenderRequest request = WholePageRequest(page_index, renderer.Geometry(page_index), dpi);
  request.format = format;
  request.kinds = kinds;
  return RenderImage(renderer, request);
}

// pdftoppm's rendering of the crop box of one page (1-based); `extra` adds options.
Image Pdftoppm(const std::string& pdf, int page, int dpi, bool grey, const std::string& extra = {}) {
  const std::string program = testing::FindProgram("pdftoppm");
  if (program.empty()) {
    ADD_FAILURE() << "pdftoppm (poppler-utils) is needed to check renderings";
    return {};
  }
  ScratchFolder folder;
  const std::string command = "'" + program + "' -cropbox -singlefile -r " + std::to_string(dpi) + " -f " +
                              std::to_string(page) + " -l " + std::to_string(page) + (grey ? " -gray " : " ") +
                              extra + " '" + pdf + "' '" + folder.File("page") + "'";
  EXPECT_EQ(testing::Run(command), 0) << command;
  return testing::ReadPnm(folder.File(grey ? "page.pgm" : "page.ppm"));
}

// Fails unless `action` throws a RenderError with `code`.
template <typename Action>
void ExpectRenderError(RenderErrorCode code, Action action) {
  try {
    action();
    ADD_FAILURE() << "no error";
  } catch (const RenderError& e) {
    EXPECT_EQ(e.code(), code) << e.what();
    EXPECT_STRNE(e.what(), "");
  }
}

TEST(PageRendererTest, MatchesPdftoppmInSizeAndPixels) {
  struct Case {
    const char* file;
    int page_index;
    int dpi;
    bool grey;
    int width;
    int height;
    bool smoothing = true;
  };
  const Case cases[] = {
      {kShapes, 0, 300, false, 2550, 3300},
      {kShapes, 0, 300, true, 2550, 3300},
      {kShapes, 0, 144, false, 1224, 1584, false},
      {kRotations, 0, 300, false, 1200, 600},
      {kRotations, 1, 300, false, 600, 1200},  // /Rotate 90
      {kRotations, 2, 300, false, 1200, 600},  // /Rotate 180
      {kRotations, 3, 300, false, 600, 1200},  // /Rotate 270
      {kRotations, 4, 300, false, 900, 375},   // crop box [36 36 252 126] inside a 288 x 144 media box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page_index + 1) + (c.grey ? " grey" : "") +
                 (c.smoothing ? "" : " not smoothed"));
    auto renderer = PageRenderer::Open(FixturePath(c.file));
    RenderRequest request = WholePageRequest(c.page_index, renderer->Geometry(c.page_index), c.dpi);
    request.format = c.grey ? PixelFormat::kGrey8 : PixelFormat::kRgb24;
    request.smoothing = c.smoothing;
    const Image ours = RenderImage(*renderer, request);
    const Image theirs =
        Pdftoppm(FixturePath(c.file), c.page_index + 1, c.dpi, c.grey, c.smoothing ? "" : "-aa no -aaVector no");
    EXPECT_EQ(ours.width, c.width);
    EXPECT_EQ(ours.height, c.height);
    ASSERT_EQ(theirs.width, ours.width);
    ASSERT_EQ(theirs.height, ours.height);
    // The same rasteriser with the same matrix: at most stray pixels differ.
    EXPECT_LT(testing::ShareDiffering(ours, theirs, 16), 0.0001);
    EXPECT_GT(testing::InkedPixels(ours, 0, 0, ours.width, ours.height), 1000) << "the page is not blank";
  }
}

TEST(PageRendererTest, RegionsHoldExactlyTheirPartOfThePage) {
  auto renderer = PageRenderer::Open(FixturePath(kShapes));
  const Image page = RenderWholePage(*renderer, 0, 100);
  ASSERT_EQ(page.width, 850);
  ASSERT_EQ(page.height, 1100);
  struct Case {
    int left, top, width, height;
  };
  const Case cases[] = {
      {101, 203, 333, 149},   // odd sizes inside the page
      {0, 0, 1, 1},
      {700, 1000, 300, 300},  // reaches past the right and bottom edges
      {-50, -20, 100, 60},    // starts above and left of the page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " " + std::to_string(c.width) + " x " +
                 std::to_string(c.height));
    RenderRequest request = WholePageRequest(0, renderer->Geometry(0), 100);
    request.left = c.left;
    request.top = c.top;
    request.width = c.width;
    request.height = c.height;
    const Image region = RenderImage(*renderer, request);
    ASSERT_EQ(region.width, c.width);
    ASSERT_EQ(region.height, c.height);
    // Inside the page: the same pixels as the whole page; outside: white.
    const int inside_left = std::max(0, -c.left), inside_top = std::max(0, -c.top);
    const int inside_width = std::min(c.left + c.width, page.width) - std::max(c.left, 0);
    const int inside_height = std::min(c.top + c.height, page.height) - std::max(c.top, 0);
    const Image inside = testing::Crop(region, inside_left, inside_top, inside_width, inside_height);
    const Image expected = testing::Crop(page, c.left + inside_left, c.top + inside_top, inside_width, inside_height);
    ASSERT_GT(inside.pixels.size(), 0u);
    EXPECT_LT(testing::ShareDiffering(inside, expected, 8), 0.001);
    Image outside_marked = region;
    for (int y = 0; y < region.height; ++y) {
      for (int x = 0; x < region.width; ++x) {
        const int page_x = c.left + x, page_y = c.top + y;
        if (page_x >= 0 && page_y >= 0 && page_x < page.width && page_y < page.height) {
          std::fill_n(&outside_marked.pixels[(static_cast<size_t>(y) * region.width + x) * 3], 3, 255);
        }
      }
    }
    EXPECT_EQ(testing::InkedPixels(outside_marked, 0, 0, region.width, region.height), 0) << "ink off the page";
  }
  // Fractional scales and offsets still give exactly the size asked for.
  for (double dpi : {97.3, 33.33, 301.7}) {
    SCOPED_TRACE(dpi);
    RenderRequest request = WholePageRequest(0, renderer->Geometry(0), dpi);
    request.matrix.e += 0.37;
    request.matrix.f -= 0.61;
    const Image image = RenderImage(*renderer, request);
    EXPECT_GT(testing::InkedPixels(image, 0, 0, image.width, image.height), 1000);
  }

  // The same slice from pdftoppm.
  RenderRequest request = WholePageRequest(0, renderer->Geometry(0), 100);
  request.left = 101;
  request.top = 203;
  request.width = 333;
  request.height = 149;
  const Image theirs = Pdftoppm(FixturePath(kShapes), 1, 100, false, "-x 101 -y 203 -W 333 -H 149");
  const Image ours = RenderImage(*renderer, request);
  ASSERT_EQ(theirs.width, 333);
  ASSERT_EQ(theirs.height, 149);
  EXPECT_LT(testing::ShareDiffering(ours, theirs, 16), 0.001);
}

TEST(PageRendererTest, FilterDropsOnlyTheExcludedKinds) {
  // Areas of the fixture's pages in points (y up); at 72 dpi a point is a pixel.
  struct Area {
    const char* name;
    int left, bottom, right, top;
  };
  const Area rect{"blue rectangle", 74, 502, 270, 648};
  const Area line{"red line", 330, 530, 530, 630};
  const Area text{"text", 72, 375, 200, 420};
  const Area image{"inline image", 322, 332, 518, 428};
  const Area after_image{"rectangle after the image", 74, 102, 220, 198};
  const Area shading{"shading", 322, 102, 538, 198};
  const Area flat_text{"upright text", 72, 645, 200, 690};
  const Area turned_text{"turned text", 410, 195, 455, 265};

  ContentKinds no_text;
  no_text.text = false;
  ContentKinds no_images;
  no_images.images = false;
  ContentKinds no_paths;
  no_paths.paths_and_shadings = false;
  ContentKinds images_only;
  images_only.text = images_only.paths_and_shadings = false;
  ContentKinds turned_text_only = no_text;
  turned_text_only.rotated_text_only = true;

  struct Case {
    const char* name;
    int page_index;
    ContentKinds kinds;
    std::vector<Area> inked;
    std::vector<Area> blank;
  };
  const Case cases[] = {
      {"everything", 0, {}, {rect, line, text, image, after_image, shading}, {}},
      {"no text", 0, no_text, {rect, line, image, after_image, shading}, {text}},
      {"no images", 0, no_images, {rect, line, text, after_image, shading}, {image}},
      {"no paths or shadings", 0, no_paths, {text, image}, {rect, line, after_image, shading}},
      {"images only", 0, images_only, {image}, {rect, line, text, after_image, shading}},
      {"turned text only", 2, turned_text_only, {turned_text}, {flat_text}},
      {"no text, turned or not", 2, no_text, {}, {flat_text, turned_text}},
  };
  auto renderer = PageRenderer::Open(FixturePath(kShapes));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image page = RenderWholePage(*renderer, c.page_index, 72, PixelFormat::kRgb24, c.kinds);
    for (const Area& area : c.inked) {
      EXPECT_GT(testing::InkedPixels(page, area.left, 792 - area.top, area.right, 792 - area.bottom), 50)
          << area.name << " should be drawn";
    }
    for (const Area& area : c.blank) {
      EXPECT_EQ(testing::InkedPixels(page, area.left, 792 - area.top, area.right, 792 - area.bottom), 0)
          << area.name << " should be left out";
    }
  }
}

TEST(PageRendererTest, WhatAnElementDrawsOnItsBehalfFollowsThatElement) {
  // Page 1: a red image under a soft mask drawn by a rectangle fill, which
  // lets the left half through. Page 2: a square filled with a tiling
  // pattern whose cells are green images. Page 3: a Type 3 glyph whose
  // procedure paints a square stencil mask, as bitmap fonts do.
  ContentKinds no_text;
  no_text.text = false;
  ContentKinds no_images;
  no_images.images = false;
  ContentKinds no_paths;
  no_paths.paths_and_shadings = false;
  struct Case {
    const char* name;
    int page_index;
    ContentKinds kinds;
    int left_half_ink;   // inked pixels in the page's left half (200 x 200 page)
    int right_half_ink;  // and in its right half
  };
  const Case cases[] = {
      {"masked image", 0, {}, 20000, 0},
      {"masked image, no paths: the mask is not a path", 0, no_paths, 20000, 0},
      {"masked image, no images", 0, no_images, 0, 0},
      {"pattern fill", 1, {}, 4050, 4050},
      {"pattern fill, no images: the cells belong to the fill", 1, no_images, 4050, 4050},
      {"pattern fill, no paths", 1, no_paths, 0, 0},
      {"Type 3 glyph", 2, {}, 5000, 5000},
      {"Type 3 glyph, no images: its stencil belongs to the text", 2, no_images, 5000, 5000},
      {"Type 3 glyph, no paths", 2, no_paths, 5000, 5000},
      {"Type 3 glyph, no text", 2, no_text, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A renderer of its own, so no glyph cache carries over from another case.
    auto renderer = PageRenderer::Open(FixturePath("nested_drawing.pdf"));
    const Image page = RenderWholePage(*renderer, c.page_index, 72, PixelFormat::kRgb24, c.kinds);
    EXPECT_NEAR(testing::InkedPixels(page, 0, 0, 100, 200), c.left_half_ink, 250);
    EXPECT_NEAR(testing::InkedPixels(page, 100, 0, 200, 200), c.right_half_ink, 250);
  }
}

TEST(PageRendererTest, DroppedTextStillClipsWhatFollows) {
  // Page 2 paints red through the clip of an invisible (Tr 7) glyph; dropping
  // text must not let the red cover the whole page.
  auto renderer = PageRenderer::Open(FixturePath(kShapes));
  ContentKinds no_text;
  no_text.text = false;
  const Image full = RenderWholePage(*renderer, 1, 72);
  const Image without_text = RenderWholePage(*renderer, 1, 72, PixelFormat::kRgb24, no_text);
  EXPECT_EQ(testing::InkedPixels(full, 0, 0, 100, 90), 0);
  EXPECT_GT(testing::InkedPixels(full, 72, 260, 310, 500), 1000);
  EXPECT_EQ(without_text.pixels, full.pixels);
}

// Encrypts the shapes fixture with qpdf.
std::string Encrypt(const ScratchFolder& folder, const std::string& name, const std::string& user,
                    const std::string& owner, const std::string& key_and_options) {
  const std::string qpdf = testing::FindProgram("qpdf");
  if (qpdf.empty()) {
    ADD_FAILURE() << "qpdf is needed to make encrypted fixtures";
    return {};
  }
  const std::string out = folder.File(name);
  const std::string command = "'" + qpdf + "' --allow-weak-crypto --encrypt '" + user + "' '" + owner + "' " +
                              key_and_options + " -- '" + FixturePath(kShapes) + "' '" + out + "'";
  EXPECT_EQ(testing::Run(command), 0) << command;
  return out;
}

TEST(PageRendererTest, EncryptedFilesOpenWithTheirPasswordOnly) {
  ScratchFolder folder;
  auto plain = PageRenderer::Open(FixturePath(kShapes));
  const Image expected = RenderWholePage(*plain, 0, 36);
  struct Case {
    const char* name;
    const char* user;
    const char* key_and_options;
  };
  const Case cases[] = {
      {"aes256.pdf", "user-pw", "256"},
      {"aes128.pdf", "user-pw", "128 --use-aes=y"},
      {"rc4-128.pdf", "user-pw", "128 --use-aes=n"},
      {"rc4-40.pdf", "user-pw", "40"},
      {"owner-only.pdf", "", "256"},
      // Stored in PDFDocEncoding, given in UTF-8.
      {"pdfdoc-password.pdf", "p\xC3\xA4ssw\xC3\xB6rd", "128 --use-aes=y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Encrypt(folder, c.name, c.user, "owner-pw", c.key_and_options);
    for (const char* password : {c.user, "owner-pw"}) {
      auto renderer = PageRenderer::Open(path, password);
      ASSERT_EQ(renderer->PageCount(), 3);
      EXPECT_EQ(RenderWholePage(*renderer, 0, 36).pixels, expected.pixels) << "password " << password;
    }
    ExpectRenderError(RenderErrorCode::kBadPassword, [&] { PageRenderer::Open(path, "wrong"); });
    if (*c.user) ExpectRenderError(RenderErrorCode::kBadPassword, [&] { PageRenderer::Open(path); });
  }
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PageRendererTest, BrokenFilesGiveClearErrors) {
  ScratchFolder folder;
  const std::string shapes = ReadFile(FixturePath(kShapes));
  std::string garbage(4096, '\0');
  unsigned state = 12345;
  for (char& c : garbage) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  const std::pair<const char*, std::string> cases[] = {
      {"empty.pdf", ""},
      {"garbage.pdf", garbage},
      {"header-only.pdf", "%PDF-1.7\n"},
      {"cut-before-the-pages.pdf", shapes.substr(0, 60)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    WriteFile(folder.File(name), bytes);
    ExpectRenderError(RenderErrorCode::kOpenFailed, [&] { PageRenderer::Open(folder.File(name)); });
  }
  ExpectRenderError(RenderErrorCode::kOpenFailed, [&] { PageRenderer::Open(folder.File("missing.pdf")); });

  // Cut in the middle of a page's content: repaired and drawn as far as it
  // goes, or refused, but never a crash.
  for (size_t length : {shapes.size() / 3, shapes.size() / 2, shapes.size() - 40}) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    WriteFile(folder.File("cut.pdf"), shapes.substr(0, length));
    try {
      auto renderer = PageRenderer::Open(folder.File("cut.pdf"), {}, folder.path());
      for (int page = 0; page < renderer->PageCount(); ++page) RenderWholePage(*renderer, page, 20);
    } catch (const RenderError& e) {
      EXPECT_STRNE(e.what(), "");
    }
  }
}

TEST(PageRendererTest, DamagedContentIsDrawnAsFarAsItGoes) {
  // Unbalanced q/Q, a 1e30 scale, a missing font, unknown operators, a
  // truncated image, an inline image claiming 10^12 samples and a content
  // array with a missing stream.
  auto renderer = PageRenderer::Open(FixturePath("broken_content.pdf"));
  ASSERT_EQ(renderer->PageCount(), 2);
  for (int page = 0; page < 2; ++page) {
    for (double dpi : {72.0, 300.0}) {
      SCOPED_TRACE("page " + std::to_string(page + 1) + " at " + std::to_string(dpi));
      const Image image = RenderWholePage(*renderer, page, dpi);
      const int scale = static_cast<int>(dpi / 72);
      EXPECT_GT(testing::InkedPixels(image, 25 * scale, 135 * scale, 65 * scale, 175 * scale), 1000 * scale * scale)
          << "the blue square before the damage is drawn";
    }
  }
}

TEST(PageRendererTest, DrawingStopsInContentThatIsMostlyGarbage) {
  // Poppler reports and skips each unknown operator; a damaged stream can
  // hold millions, so the drawing ends after many, keeping what came before.
  std::string garbage;
  for (int i = 0; i < 30000; ++i) garbage += "zz ";
  ScratchFolder folder;
  const std::string path = folder.File("garbage.pdf");
  std::ofstream(path, std::ios::binary)
      << pdfl_test::SinglePagePdf("0 0 0 rg 10 10 80 80 re f\n" + garbage + "\n110 10 80 80 re f\n", "<< >>");
  auto renderer = PageRenderer::Open(path);
  const Image image = RenderWholePage(*renderer, 0, 72.0);
  EXPECT_GT(testing::InkedPixels(image, 10, 10, 90, 90), 6000) << "the square before the garbage";
  EXPECT_EQ(testing::InkedPixels(image, 110, 10, 190, 90), 0) << "the square after it";

  // A few unknown operators are no reason to stop.
  const std::string few = folder.File("few.pdf");
  std::ofstream(few, std::ios::binary)
      << pdfl_test::SinglePagePdf("0 0 0 rg 10 10 80 80 re f\nzz zz zz\n110 10 80 80 re f\n", "<< >>");
  EXPECT_GT(testing::InkedPixels(RenderWholePage(*PageRenderer::Open(few), 0, 72.0), 110, 10, 190, 90), 6000);
}

TEST(PageRendererTest, InputsThatHungTheDrawingEndQuickly) {
  // Found by the fuzzer: damaged MMR data in a JBIG2 image (drawn from a
  // form) loops poppler's decoder without end; a JBIG2 image stream taken
  // as the page's contents decodes to gigabytes of garbage operators. Each
  // page is drawn in a child so that a hang fails the test.
  for (const char* name : {"jbig2-mmr-loop-form.pdf", "jbig2-stream-as-page-contents.pdf"}) {
    SCOPED_TRACE(name);
    const std::string file = std::string(ORVANT_TEST_DATA_DIR) + "/platform/pdfl/core/fuzz-corpus/" + name;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int drawn = 0;
      try {
        auto renderer = PageRenderer::Open(file);
        for (int page = 0; page < renderer->PageCount(); ++page) {
          RenderWholePage(*renderer, page, 72.0);
          ++drawn;
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
      }
      _exit(drawn > 0 ? 0 : 3);
    }
    int status = 0;
    for (int tenths = 0; tenths < 600 && waitpid(child, &status, WNOHANG) == 0; ++tenths) usleep(100000);
    if (waitpid(child, &status, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "the render did not end within a minute";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no page was drawn";
  }
}

TEST(PageRendererTest, ADrawingEndsPastItsTimeOrWhenItsStopCheckSaysSo) {
  std::string squares;
  for (int i = 0; i < 2000; ++i) squares += "0 0 0 rg 10 10 80 80 re f\n";
  ScratchFolder folder;
  const std::string path = folder.File("squares.pdf");
  std::ofstream(path, std::ios::binary) << pdfl_test::SinglePagePdf(squares, "<< >>");
  auto renderer = PageRenderer::Open(path);
  const RenderRequest page = WholePageRequest(0, renderer->Geometry(0), 72);
  struct Case {
    const char* name;
    double seconds;
    bool stop;
    RenderErrorCode error;
  } cases[] = {
      {"past its time", 1e-9, false, RenderErrorCode::kTimedOut},
      {"stopped", 0, true, RenderErrorCode::kStopped},
      {"stopped within its time", 60, true, RenderErrorCode::kStopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderRequest request = page;
    request.seconds = c.seconds;
    if (c.stop) request.should_stop = [] { return true; };
    std::vector<std::uint8_t> buffer(renderer->RequiredBufferSize(request), 0x5A);
    ExpectRenderError(c.error, [&] { renderer->Render(request, buffer.data(), buffer.size()); });
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(buffer.size(), 0x5A)) << "nothing written";
    // The next drawing of the same renderer is whole again.
    EXPECT_GT(testing::InkedPixels(RenderImage(*renderer, page), 10, 10, 90, 90), 6000);
  }
}

// A Flate stream of `rows` rows, each `row` repeated.
std::string DeflatedRows(const std::string& row, int rows) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, 1), Z_OK);
  std::string out;
  std::vector<unsigned char> chunk(1 << 16);
  for (int y = 0; y < rows; ++y) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    z.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == rows ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
  }
  deflateEnd(&z);
  return out;
}

TEST(PageRendererTest, ImagesOfBillionsOfPixelsAreDrawnAtTheirSizeOnThePage) {
  // Each image fills the page (200 x 100), its left half dark and its right
  // half light. Such images are thinned before Splash scales them (which
  // reads every pixel, uninterrupted): the picture must not change.
  const int side = 20000, grey_side = 10000;
  const std::string dark_light_bits = std::string(side / 16, '\x00') + std::string(side / 16, '\xFF');
  const std::string dark_light_bytes = std::string(grey_side / 2, '\x00') + std::string(grey_side / 2, '\xFF');
  const std::string size = " /Width " + std::to_string(side) + " /Height " + std::to_string(side);
  const std::string grey_size = " /Width " + std::to_string(grey_side) + " /Height " + std::to_string(grey_side);
  struct Case {
    const char* name;
    std::string dict;
    std::string data;
    const char* content;
  } cases[] = {
      {"1-bit grey", "<< /Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 1" + size +
                         " /Filter /FlateDecode >>",
       DeflatedRows(dark_light_bits, side), "q 200 0 0 100 0 0 cm /Im Do Q"},
      {"stencil mask", "<< /Type /XObject /Subtype /Image /ImageMask true" + size + " /Filter /FlateDecode >>",
       DeflatedRows(dark_light_bits, side), "q 0 g 200 0 0 100 0 0 cm /Im Do Q"},
      {"8-bit grey", "<< /Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8" + grey_size +
                         " /Filter /FlateDecode >>",
       DeflatedRows(dark_light_bytes, grey_side), "q 200 0 0 100 0 0 cm /Im Do Q"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("image.pdf");
    std::ofstream(path, std::ios::binary)
        << pdfl_test::SinglePagePdf(c.content, "<< /XObject << /Im 5 0 R >> >>",
                                    {pdfl_test::Stream(c.dict, c.data)});
    auto renderer = PageRenderer::Open(path);
    const Image image = RenderWholePage(*renderer, 0, 144);
    EXPECT_EQ(testing::InkedPixels(image, 4, 4, 196, 196), 192 * 192) << "the dark half";
    EXPECT_EQ(testing::InkedPixels(image, 204, 4, 396, 196), 0) << "the light half";
  }
}

TEST(PageRendererTest, ScansDrawnLargerKeepTheirStrokesSharp) {
  // A 200 dpi scan on a page drawn at 300 dpi: 200 x 100 pixels on a page of
  // 72 x 36 points, with a stroke one pixel wide at column 50 and one two
  // pixels wide at columns 100 and 101. Each stroke must come out as dark
  // as the scan has it and where the scan has it; a bilinear blend greys a
  // thin stroke, and Splash's own shifts the picture by a third of a pixel.
  // Images of many levels are enlarged with a softer kernel, which greys a
  // stroke of one pixel a little more.
  std::string bits(25, '\xFF'), bytes(200, '\xFF'), rgb(600, '\xFF');
  for (const int x : {50, 100, 101}) {
    bits[static_cast<std::size_t>(x / 8)] = static_cast<char>(bits[static_cast<std::size_t>(x / 8)] & ~(0x80 >> (x % 8)));
    bytes[static_cast<std::size_t>(x)] = '\0';
    rgb.replace(static_cast<std::size_t>(x) * 3, 3, 3, '\0');
  }
  const std::string size = " /Width 200 /Height 100 /Filter /FlateDecode >>";
  struct Case {
    const char* name;
    std::string dict;
    std::string row;
    PixelFormat format;
    int thin_core;  // the thin stroke's darkest level at most
  } cases[] = {
      {"1-bit grey", "<< /Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 1" + size, bits,
       PixelFormat::kGrey8, 25},
      {"8-bit grey", "<< /Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8" + size, bytes,
       PixelFormat::kGrey8, 48},
      {"RGB", "<< /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB /BitsPerComponent 8" + size, rgb,
       PixelFormat::kRgb24, 48},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("scan.pdf");
    std::ofstream(path, std::ios::binary)
        << pdfl_test::SinglePagePdf("q 72 0 0 36 0 0 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
                                    {pdfl_test::Stream(c.dict, DeflatedRows(c.row, 100))});
    auto renderer = PageRenderer::Open(path);
    const Image page = RenderWholePage(*renderer, 0, 300, c.format);
    const int row = page.height - 75;  // the image lies in the page's bottom left corner
    const auto level = [&](int x) { return static_cast<int>(page.At(x, row)[0]); };
    // The thin stroke covers device columns 75 to 76.5: its core is dark.
    EXPECT_LE(std::min(level(75), level(76)), c.thin_core);
    // The wide one covers 150 to 153, centred on column 151: black there,
    // the same on either side (the drawing is not shifted), paper beyond.
    EXPECT_LE(level(151), 8);
    for (const int k : {1, 2}) EXPECT_NEAR(level(151 - k), level(151 + k), 2) << k;
    for (const int x : {72, 79, 147, 155}) EXPECT_EQ(level(x), 255) << x;
  }
}

TEST(PageRendererTest, ScansDrawnSmallerKeepTheirInkWhereverItFalls) {
  // A 400 dpi scan on a page drawn at 300 dpi: 400 x 100 pixels on 72 x 18
  // points. Its left half holds strokes one pixel wide at every
  // phase against the device pixels, its right half alternate ink and
  // paper columns. Each stroke must keep its ink, three quarters of a
  // black device pixel, and the stripes must come out an even middle grey:
  // averaging whole-pixel boxes of varying size makes a stroke a black
  // pixel or a half-grey one by where it falls, and the stripes black,
  // white and grey.
  const std::vector<int> strokes{40, 61, 82, 103, 124};
  std::string bits(50, '\xFF'), bytes(400, '\xFF'), rgb(1200, '\xFF');
  auto ink = [&](int x) {
    bits[static_cast<std::size_t>(x / 8)] = static_cast<char>(bits[static_cast<std::size_t>(x / 8)] & ~(0x80 >> (x % 8)));
    bytes[static_cast<std::size_t>(x)] = '\0';
    rgb.replace(static_cast<std::size_t>(x) * 3, 3, 3, '\0');
  };
  for (const int x : strokes) ink(x);
  for (int x = 200; x < 400; x += 2) ink(x);
  const std::string size = " /Width 400 /Height 100 /Filter /FlateDecode >>";
  struct Case {
    const char* name;
    std::string dict;
    std::string row;
    PixelFormat format;
  } cases[] = {
      {"1-bit grey", "<< /Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 1" + size, bits,
       PixelFormat::kGrey8},
      {"8-bit grey", "<< /Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8" + size, bytes,
       PixelFormat::kGrey8},
      {"RGB", "<< /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB /BitsPerComponent 8" + size, rgb,
       PixelFormat::kRgb24},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("scan.pdf");
    std::ofstream(path, std::ios::binary)
        << pdfl_test::SinglePagePdf("q 72 0 0 18 0 0 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
                                    {pdfl_test::Stream(c.dict, DeflatedRows(c.row, 100))});
    auto renderer = PageRenderer::Open(path);
    const Image page = RenderWholePage(*renderer, 0, 300, c.format);
    const int row = page.height - 37;  // the image lies in the page's bottom left corner
    const auto level = [&](int x) { return static_cast<int>(page.At(x, row)[0]); };
    for (const int stroke : strokes) {
      const int at = stroke * 3 / 4;
      int sum = 0;
      for (int x = at - 2; x <= at + 2; ++x) sum += 255 - level(x);
      EXPECT_NEAR(sum, 191, 4) << "stroke at " << stroke;
    }
    for (int x = 151; x < 299; ++x) EXPECT_NEAR(level(x), 128, 66) << x;
  }
}

TEST(PageRendererTest, DisagreeingReadersRenderFromAPrivateRepairedCopy) {
  struct Case {
    const char* file;
    int page_count;
    PageBox crop_box;
  };
  const Case cases[] = {
      // The page tree claims 3 pages and holds 1: poppler believes the
      // count, qpdf counts the pages.
      {"wrong_page_count.pdf", 1, {0, 0, 144, 144}},
      // A crop box reaching above the media box: poppler takes the media
      // box's full height instead of the overlap.
      {"crop_box_beyond_media_box.pdf", 1, {36, 36, 252, 144}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchFolder temp_root;
    auto renderer = PageRenderer::Open(FixturePath(c.file), {}, temp_root.path());
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(temp_root.path())) folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u);
    struct stat info {};
    ASSERT_EQ(stat(folders[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ASSERT_EQ(renderer->PageCount(), c.page_count);
    const PageBox box = renderer->Geometry(0).crop_box;
    EXPECT_EQ(box.left, c.crop_box.left);
    EXPECT_EQ(box.bottom, c.crop_box.bottom);
    EXPECT_EQ(box.right, c.crop_box.right);
    EXPECT_EQ(box.top, c.crop_box.top);
    const Image page = RenderWholePage(*renderer, 0, 72);
    EXPECT_EQ(page.width, static_cast<int>(box.Width()));
    EXPECT_EQ(page.height, static_cast<int>(box.Height()));
    EXPECT_GT(testing::InkedPixels(page, 0, 0, page.width, page.height), 1000) << "the content is drawn";

    renderer.reset();
    EXPECT_TRUE(std::filesystem::is_empty(temp_root.path())) << "the copy is removed at close";
  }

  // The overlap is drawn as pdftoppm draws the top of its taller box.
  auto renderer = PageRenderer::Open(FixturePath("crop_box_beyond_media_box.pdf"));
  const Image ours = RenderWholePage(*renderer, 0, 300);
  const Image theirs = Pdftoppm(FixturePath("crop_box_beyond_media_box.pdf"), 1, 300, false, "-x 0 -y 0 -W 900 -H 450");
  ASSERT_EQ(ours.width, 900);
  ASSERT_EQ(ours.height, 450);
  EXPECT_LT(testing::ShareDiffering(ours, theirs, 16), 0.001);

  // Files both readers agree on are read in place.
  ScratchFolder temp_root;
  auto agreeing = PageRenderer::Open(FixturePath(kShapes), {}, temp_root.path());
  EXPECT_TRUE(std::filesystem::is_empty(temp_root.path()));
}

TEST(PageRendererTest, RequestsAreCheckedBeforeAnythingIsDrawn) {
  auto renderer = PageRenderer::Open(FixturePath(kShapes));
  const RenderRequest page = WholePageRequest(0, renderer->Geometry(0), 72);
  auto with = [&](auto change) {
    RenderRequest request = page;
    change(request);
    return request;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    RenderRequest request;
    std::optional<RenderErrorCode> error;  // none: accepted
  };
  const Case cases[] = {
      {"at the pixel cap", with([](RenderRequest& r) { r.width = r.height = 5000; }), std::nullopt},
      {"one row past the cap", with([](RenderRequest& r) { r.width = 5000, r.height = 5001; }),
       RenderErrorCode::kTooLarge},
      {"wide and flat past the cap", with([](RenderRequest& r) { r.width = 25'000'001, r.height = 1; }),
       RenderErrorCode::kTooLarge},
      {"whose 32-bit product wraps", with([](RenderRequest& r) { r.width = r.height = 65536; }),
       RenderErrorCode::kTooLarge},
      {"empty", with([](RenderRequest& r) { r.width = 0; }), RenderErrorCode::kBadRequest},
      {"negative", with([](RenderRequest& r) { r.height = -3; }), RenderErrorCode::kBadRequest},
      {"no such page", with([](RenderRequest& r) { r.page_index = 3; }), RenderErrorCode::kPageOutOfRange},
      {"negative page", with([](RenderRequest& r) { r.page_index = -1; }), RenderErrorCode::kPageOutOfRange},
      {"singular matrix", with([](RenderRequest& r) { r.matrix = {1, 0, 0, 0, 0, 0}; }),
       RenderErrorCode::kBadRequest},
      {"not a number", with([&](RenderRequest& r) { r.matrix.e = nan; }), RenderErrorCode::kBadRequest},
      {"page far from the region", with([](RenderRequest& r) { r.left = 2'000'000'000; }),
       RenderErrorCode::kBadRequest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.error) {
      EXPECT_EQ(renderer->RequiredBufferSize(c.request), BufferSize(c.request.width, c.request.height, c.request.format));
      continue;
    }
    ExpectRenderError(*c.error, [&] { renderer->RequiredBufferSize(c.request); });
    std::vector<std::uint8_t> buffer(64, 0x5A);
    ExpectRenderError(*c.error, [&] { renderer->Render(c.request, buffer.data(), buffer.size()); });
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(64, 0x5A)) << "nothing written";
  }

  // A buffer one byte short is refused and left alone.
  std::vector<std::uint8_t> short_buffer(renderer->RequiredBufferSize(page) - 1, 0x5A);
  ExpectRenderError(RenderErrorCode::kBadRequest,
                    [&] { renderer->Render(page, short_buffer.data(), short_buffer.size()); });
  EXPECT_EQ(short_buffer, std::vector<std::uint8_t>(short_buffer.size(), 0x5A));
  ExpectRenderError(RenderErrorCode::kBadRequest, [&] { renderer->Render(page, nullptr, 1 << 30); });
}

TEST(PageRendererTest, WritesEveryPixelAndNoPadding) {
  auto renderer = PageRenderer::Open(FixturePath(kRotations));
  for (PixelFormat format : {PixelFormat::kRgb24, PixelFormat::kGrey8}) {
    // 5 pixels a row leaves padding in both formats; the area is blank page.
    RenderRequest request = WholePageRequest(0, renderer->Geometry(0), 72);
    request.format = format;
    request.left = 200;
    request.top = 2;
    request.width = 5;
    request.height = 3;
    const std::vector<std::uint8_t> buffer = RenderToBuffer(*renderer, request);
    const size_t stride = RowStride(5, format), row_bytes = format == PixelFormat::kRgb24 ? 15 : 5;
    for (size_t i = 0; i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], i % stride < row_bytes ? 0xFF : 0x5A) << "byte " << i;
    }
  }
}

TEST(PageRendererTest, RenderersOnSeparateThreadsAgree) {
  auto renderer = PageRenderer::Open(FixturePath(kShapes));
  const Image expected = RenderWholePage(*renderer, 0, 50);
  std::vector<Image> results(4);
  std::vector<std::thread> threads;
  for (Image& result : results) {
    threads.emplace_back([&result] {
      try {
        auto own = PageRenderer::Open(FixturePath(kShapes));
        for (int i = 0; i < 3; ++i) result = RenderWholePage(*own, 0, 50);
      } catch (const RenderError&) {
        result = {};
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const Image& result : results) EXPECT_EQ(result.pixels, expected.pixels);
}

}  // namespace
}  // namespace pdfl::render
