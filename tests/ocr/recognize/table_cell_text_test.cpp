// Rendered tables read end to end as the plug-in reads a page: the page
// analysis finds the table and its cells, the recognition task reads every
// cell as a text region of its own and the block analysis sets its words,
// and the text of each cell is compared with what was set in it (the
// character error rate, every run of blanks one space). The plain box is
// read the same way: a frame whose inside is a text region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "ocr/model/document.h"
#include "ocr/blocks/text_block_analysis.h"
#include "ocr/segment/localization.h"
#include "ocr/model/page.h"
#include "ocr/segment/table_probe_analyzer.h"
#include "ocr/recognize/recognition_task.h"
#include "localise.h"
#include "render.h"

namespace ocr {
namespace {

using testing::Levenshtein;

// The region's text as the text output writes it, each run of blanks and
// line ends one space.
std::u16string RegionText(const PageRegion& region) {
  std::u16string out;
  auto blank = [&] {
    if (!out.empty() && out.back() != u' ') out += u' ';
  };
  for (const TextLine& line : region.lines) {
    for (const CharRecord& c : line.characters) {
      if ((c.kind == kCharRecognised || c.kind == kCharUnrecognised) && c.code != 0 && c.code != u' ')
        out += c.code;
      else if (c.kind == kCharSpace || c.kind == kCharTab || c.kind == kCharLineBreak)
        blank();
    }
    blank();
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

// The characters set inside `box`, in setting order, with a space where
// the pen moved on by a word space or to the next line.
std::u16string TruthText(const ocr_render::Page& page, const ocr_render::Box& box, int dpi) {
  std::u16string out;
  const ocr_render::Box* last = nullptr;
  for (size_t i = 0; i < page.characters.size(); ++i) {
    const ocr_render::Box& c = page.characters[i];
    const int x = (c.left + c.right) / 2, y = (c.top + c.bottom) / 2;
    if (x < box.left || x > box.right || y < box.top || y > box.bottom) continue;
    if (last && (c.left - last->right > dpi / 32 || c.right < last->left)) out += u' ';
    out += static_cast<char16_t>(static_cast<unsigned char>(page.characterCodes[i]));
    last = &c;
  }
  return out;
}

ocr_render::Box PixelBox(const ORectD& r, double dpi) {
  return ocr_render::Box{static_cast<int>(r.top * dpi + 0.5), static_cast<int>(r.left * dpi + 0.5),
                         static_cast<int>(r.right * dpi + 0.5), static_cast<int>(r.bottom * dpi + 0.5)};
}

// Renders `layout`, localises it and recognises it on a page of `document`.
OPage* ReadLayout(ODocument& document, const std::string& layout, int dpi, ocr_render::Page& drawn) {
  std::string error;
  EXPECT_TRUE(ocr_render::RenderLayout(layout, dpi, 0, drawn, error)) << error;
  OPage* page = document.AddPage();
  ocr_render::LoadPage(drawn, *page);
  testing::KeepListener keep;
  OLocalizePageTask localise(AnalyzerTableProbe());
  localise.page = page;
  localise.listener = &keep;
  EXPECT_EQ(LocalizeRegions(localise), 0);
  page->status = kPageLocalized;
  // As the plug-in reads a page: a block read well enough goes through the
  // block analysis, which makes one element of each character.
  std::unique_ptr<ORecognitionTask> task(NewPageRecognitionTask(*page, &keep));
  task->wellRecognized = [](const PageRegion& region) { return IsWellRecognizedBlock(region); };
  task->analyzeBlock = [](ORecognitionTask* owner, PageRegion& region) { AnalyzeTextBlock(owner, region); };
  task->Start();
  task->Wait(-1);
  EXPECT_EQ(page->status, kPageRecognized) << layout;
  return page;
}

struct CellTally {
  size_t distance = 0, length = 0;
  void Add(const std::u16string& got, const std::u16string& truth, const std::string& what) {
    distance += Levenshtein(got, truth);
    length += truth.size();
    if (got != truth)
      std::printf("%s\n  set  %s\n  read %s\n", what.c_str(), std::string(truth.begin(), truth.end()).c_str(),
                  std::string(got.begin(), got.end()).c_str());
  }
  double Cer() const { return length ? 100.0 * distance / length : 100.0; }
};

TEST(TableCellText, EveryCellOfARenderedTableIsReadAsItsOwnText) {
  // One page: three rows of cells of one line each, the header's first cell
  // spanning two columns, under a paragraph.
  ODocument document(std::make_unique<testing::TwoCores>());
  testing::BuildFixturePack(
      document, {{testing::kSerifRegular, u"Times New Roman", 0, 2}, {testing::kSansRegular, u"Arial", 0, 11}}, 2);
  constexpr int kDpi = 300;
  ocr_render::Page drawn;
  OPage* page = ReadLayout(document, "table-header", kDpi, drawn);
  const PageRegion* table = nullptr;
  for (const PageRegion* r : page->regions)
    if (r->kind == kRegionTable && r->table) table = r;
  ASSERT_NE(table, nullptr);
  CellTally cells;
  for (const ocr_render::TruthCell& t : drawn.cells) {
    const RegionTableCell* best = nullptr;
    double bestIoU = 0;
    for (const RegionTableRow& row : table->table->rows)
      for (const RegionTableCell& cell : row.cells) {
        const double v = ocr_render::IoU(PixelBox(cell.firstBox, kDpi), t.box);
        if (v > bestIoU) {
          bestIoU = v;
          best = &cell;
        }
      }
    ASSERT_NE(best, nullptr);
    ASSERT_NE(best->region, nullptr);
    cells.Add(RegionText(*best->region), TruthText(drawn, t.box, kDpi),
              "cell at " + std::to_string(t.box.left) + "," + std::to_string(t.box.top));
  }
  std::printf("table cells: text CER %.2f %% over %zu characters\n", cells.Cer(), cells.length);
  EXPECT_LE(cells.Cer(), 3.0);
}

TEST(TableCellText, TheInsideOfAPlainBoxIsRead) {
  ODocument document(std::make_unique<testing::TwoCores>());
  testing::BuildFixturePack(document, {{testing::kSerifRegular, u"Times New Roman", 0, 2}}, 1);
  constexpr int kDpi = 300;
  ocr_render::Page drawn;
  OPage* page = ReadLayout(document, "box", kDpi, drawn);
  ASSERT_EQ(drawn.regions.size(), 1u);
  const ocr_render::Box& inside = drawn.regions[0].box;
  std::u16string got;
  for (const PageRegion* r : page->regions) {
    EXPECT_NE(r->kind, kRegionTable);
    if (r->kind != kRegionText) continue;
    // The text regions lie inside the frame, clear of its rules.
    const ocr_render::Box b = PixelBox(r->box, kDpi);
    EXPECT_GT(b.left, inside.left - 0.3 * kDpi);
    EXPECT_GT(b.top, inside.top - 0.3 * kDpi);
    got += (got.empty() ? u"" : u" ") + RegionText(*r);
  }
  CellTally text;
  text.Add(got, TruthText(drawn, drawn.regions[0].box, kDpi), "box");
  std::printf("box: text CER %.2f %% over %zu characters\n", text.Cer(), text.length);
  EXPECT_LE(text.Cer(), 3.0);
}

}  // namespace
}  // namespace ocr
