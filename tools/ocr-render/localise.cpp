/*
 * Runs deskew, region localisation and the reading-order sort on one page and hands the regions
 * back as pixel boxes. LocalisePng and LocalisePage differ only in how they fill an ocr::OPage;
 * both then go through Analyse, which does the work and the timing. The page's resolution has to
 * be set before that, because region boxes are scaled by it to reach pixels. The ink of the
 * analysed image serves twice: its rows give the sort a line count for each text region, and it
 * yields the tight box reported beside each region.
 */
#include "localise.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

#include "imagekit/image.h"
#include "ocr/segment/autorotation.h"
#include "ocr/segment/localization.h"
#include "ocr/segment/table_probe_analyzer.h"
#include "ocr/model/page.h"
#include "ocr/model/reading_order.h"

namespace ocr_render {
namespace {

// Keeps the task's final state instead of letting it go: the tool owns it.
class KeepListener : public ocr::OProgressHandler {
 public:
  void OnStarted(ocr::OTask*) override {}
  void OnProgress(double, ocr::OTask*) override {}
  int32_t OnFinished(int32_t, ocr::OTask*) override { return ocr::kKeepState; }
};

// The ink of a page: darker than the middle between paper and the darkest pixel.
class InkTest {
 public:
  explicit InkTest(const ocr::OImage& image) : image_(image) {
    int darkest = 255;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) darkest = std::min<int>(darkest, Grey(x, y));
    // With black text the middle is (255 + 0) / 2 = 127; with a darkest grey of 55 it is 155. On a
    // blank page it is 255, and as Ink asks for strictly darker, no pixel counts as ink.
    middle_ = (255 + darkest) / 2;
  }
  bool Ink(int x, int y) const { return Grey(x, y) < middle_; }
  // The box of the ink inside `b`, or `b` itself when it holds none.
  Box Trim(const Box& b) const {
    Box ink;
    // Box edges are inclusive and may lie outside the image, so both loops are clipped to it
    // before any pixel is read.
    for (int y = std::max(b.top, 0); y <= std::min(b.bottom, image_.height - 1); ++y)
      for (int x = std::max(b.left, 0); x <= std::min(b.right, image_.width - 1); ++x) {
        if (!Ink(x, y)) continue;
        // A box whose right is less than its left counts as empty, and the code relies on a
        // default Box being so. The first ink pixel therefore replaces it instead of being merged
        // with it.
        if (ink.right < ink.left) {
          ink = Box{y, x, x, y};
        } else {
          ink = Box{std::min(ink.top, y), std::min(ink.left, x), std::max(ink.right, x), std::max(ink.bottom, y)};
        }
      }
    return ink.right < ink.left ? b : ink;
  }
  // Rows with ink, counted as runs: the text lines recognition would find.
  int LineCount(const Box& b) const {
    // Ink in rows 10 to 20 and again in rows 30 to 40 gives two runs, so 2. Text side by side in
    // the same rows counts once.
    int lines = 0;
    bool in = false;
    for (int y = std::max(b.top, 0); y <= std::min(b.bottom, image_.height - 1); ++y) {
      bool any = false;
      for (int x = std::max(b.left, 0); x <= std::min(b.right, image_.width - 1) && !any; ++x) any = Ink(x, y);
      if (any && !in) ++lines;
      in = any;
    }
    return lines;
  }

 private:
  int Grey(int x, int y) const { return image_.GetPixel(x, y).ToGray(); }
  const ocr::OImage& image_;
  int middle_ = 128;
};

// Region boxes are in inches, so a left edge of 1.5 at 300 dpi becomes pixel 450. Box is filled in
// the order top, left, right, bottom.
Box PixelBox(const ocr::ORectD& box, const ocr::OPage& page) {
  const double dx = page.GetDpiX(), dy = page.GetDpiY();
  return Box{static_cast<int>(std::lround(box.top * dy)), static_cast<int>(std::lround(box.left * dx)),
             static_cast<int>(std::lround(box.right * dx)), static_cast<int>(std::lround(box.bottom * dy))};
}

Box PixelBox(const ocr::PageRegion& r, const ocr::OPage& page) { return PixelBox(r.box, page); }

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool Analyse(ocr::OPage& page, bool deskew, LocaliseResult& result) {
  // Declared before the tasks that hold its address, so that it outlives them.
  KeepListener keep;
  auto start = std::chrono::steady_clock::now();
  if (deskew) {
    ocr::OAutorotePageTask rotate;
    rotate.page = &page;
    rotate.listener = &keep;
    rotate.Run();
    result.angle = rotate.appliedAngle;
  }
  // Also set without deskew, when it measures next to nothing.
  result.deskewMs = Since(start);
  start = std::chrono::steady_clock::now();
  ocr::OLocalizePageTask task(ocr::AnalyzerTableProbe());
  task.page = &page;
  task.listener = &keep;
  // Leaves before result.regions is touched, though angle and deskewMs are set by now.
  if (ocr::LocalizeRegions(task) != 0) return false;
  result.localiseMs = Since(start);
  // The sort orders text regions by their lines, which recognition makes;
  // the ink rows of each region stand in for them here.
  const InkTest ink(*page.image);
  for (ocr::PageRegion* r : page.regions)
    if (r->kind == ocr::kRegionText) r->lines.resize(ink.LineCount(PixelBox(*r, page)));
  ocr::ReadingOrderParams order;
  ocr::SortRegionsReadingOrder(&page, order);
  result.regions.clear();
  for (const ocr::PageRegion* r : page.regions) {
    // Other kinds are dropped only after the sort, so they still take part in it.
    if (r->kind != ocr::kRegionText && r->kind != ocr::kRegionPicture && r->kind != ocr::kRegionTable) continue;
    FoundRegion f;
    f.kind = r->kind == ocr::kRegionText ? Kind::kText : r->kind == ocr::kRegionPicture ? Kind::kPicture : Kind::kTable;
    f.box = PixelBox(*r, page);
    // Only a region that carries a table gets cells; their boxes are scaled like the region's own.
    if (r->table.get()) {
      for (const auto& row : r->table.get()->rows)
        for (const auto& cell : row.cells) f.cells.push_back({PixelBox(cell.firstBox, page), cell.columnSpan, cell.rowSpan});
    }
    f.inkBox = ink.Trim(f.box);
    result.regions.push_back(f);
  }
  return true;
}

}  // namespace

bool LocalisePng(const std::string& path, bool deskew, LocaliseResult& result, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration. A file that cannot
  // be opened leaves `bytes` empty and ends in the decode error below.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  imagekit::Image picture;
  if (bytes.empty() || !picture.Decode(bytes.data(), bytes.size(), imagekit::ImageType::Unknown)) {
    error = "cannot decode " + path;
    return false;
  }
  ocr::OPage page(nullptr);
  if (page.image->LoadFromKitImage(picture) != 0) {
    error = "unusable image " + path;
    return false;
  }
  page.dpiX = picture.XDpi();
  page.dpiY = picture.YDpi();
  if (!Analyse(page, deskew, result)) {
    error = "localisation cancelled";
    return false;
  }
  return true;
}

void LoadPage(const Page& source, ocr::OPage& page) {
  page.image->Create(ocr::kFormatGrey, nullptr, source.width, source.height, ocr::OColor::Grey(255));
  // Copied row by row through Row(y), so the target's rows need not lie next to each other as the
  // source's do.
  for (int y = 0; y < source.height; ++y)
    std::copy_n(source.grey.data() + static_cast<size_t>(y) * source.width, source.width, page.image->Row(y));
  page.dpiX = page.dpiY = source.dpi;
}

bool LocalisePage(const Page& source, bool deskew, LocaliseResult& result, std::string& error) {
  ocr::OPage page(nullptr);
  LoadPage(source, page);
  if (!Analyse(page, deskew, result)) {
    error = "localisation cancelled";
    return false;
  }
  return true;
}

}  // namespace ocr_render
