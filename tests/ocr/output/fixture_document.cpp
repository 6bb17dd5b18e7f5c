/*
 * Fills a caller's document with pages and regions by hand, with no recognition run behind them. A
 * page has to exist first, because the region helpers attach to it and use its resolution to turn
 * inches into pixels. Region boxes stay in inches, while baselines and character boxes are in
 * pixels. The table helper borrows the text helper for its cells and then takes each text region
 * off the page again.
 */
#include "fixture_document.h"

namespace ocr_test {

using ocr::ORectD;

ocr::OPage* AddFixturePage(ocr::ODocument& document, int width, int height, int dpi) {
  ocr::OPage* page = document.AddPage();
  page->image->Create(ocr::kFormatColour, nullptr, width, height, ocr::OColor::Rgb(255, 255, 255));
  // Both bounds are also tested against the page size, so a page smaller than the block gets just
  // the part that fits. SetPixel takes the row before the column.
  for (int y = 10; y < 30 && y < height; ++y)
    for (int x = 20; x < 60 && x < width; ++x) page->image->SetPixel(y, x, ocr::OColor::Rgb(200, 20, 20));
  page->dpiX = dpi;
  page->dpiY = dpi;
  page->status = ocr::kPageRecognized;
  return page;
}

ocr::PageRegion* AddTextRegion(ocr::OPage* page, const ORectD& box, const std::vector<FixtureLine>& lines,
                               const std::vector<ocr::TextStyle>& styles) {
  ocr::PageRegion* region = page->AddRegion(nullptr);
  region->kind = ocr::kRegionText;
  region->box = box;
  region->styles = styles;
  ocr::TextParagraph paragraph;
  paragraph.linePitch = 14;
  // One paragraph is stored whatever the lines say, so a line's paragraph index must stay 0 to
  // name an existing one.
  region->paragraphs.push_back(paragraph);
  // A box starting at 1.0 inch on a 100 dpi page gives 100, so characters start at x = 100, 110,
  // 120 and so on.
  const double left = box.left * page->GetDpiX();
  for (const FixtureLine& fixture : lines) {
    ocr::TextLine line;
    line.baseLine = fixture.baseLine;
    line.paragraphIndex = fixture.paragraph;
    double x = left;
    for (char16_t ch : fixture.text) {
      // Spaces and line breaks are told by their kind alone; their code keeps its default.
      ocr::CharRecord c(ch == u' ' ? ocr::kCharSpace : ch == u'\n' ? ocr::kCharLineBreak : ocr::kCharRecognised);
      if (c.kind == ocr::kCharRecognised) c.code = ch;
      c.styleIndex = fixture.style;
      // The order is top, left, right, bottom. A width of 9 in a step of 10 leaves one pixel
      // between neighbours.
      c.box = ORectD{fixture.baseLine - 20, x, x + 9, fixture.baseLine};
      x += 10;
      line.characters.push_back(c);
    }
    region->lines.push_back(line);
  }
  return region;
}

ocr::PageRegion* AddPictureRegion(ocr::OPage* page, const ORectD& box) {
  ocr::PageRegion* region = page->AddRegion(nullptr);
  region->kind = ocr::kRegionPicture;
  region->box = box;
  return region;
}

ocr::PageRegion* AddTableRegion(ocr::OPage* page, const std::vector<std::u16string>& cells, double top, double left,
                                double cellWidth, double height) {
  ocr::PageRegion* region = page->AddRegion(nullptr);
  region->kind = ocr::kRegionTable;
  region->box = ORectD{top, left, left + cellWidth * cells.size(), top + height};
  auto* table = new ocr::RegionTable;
  table->firstBox = region->box;
  table->secondBox = region->box;
  ocr::RegionTableRow row;
  row.box = region->box;
  for (size_t i = 0; i < cells.size(); ++i) {
    ocr::RegionTableCell cell;
    // With left 1.0 and cellWidth 2.0, the second cell runs from 3.0 to 5.0, which is also the
    // right edge of the whole table.
    cell.firstBox = ORectD{top, left + cellWidth * i, left + cellWidth * (i + 1), top + height};
    cell.thirdBox = cell.firstBox;
    // The cell's own text region, owned by the cell.
    ocr::PageRegion* text = AddTextRegion(page, cell.firstBox, {{cells[i], 0, (top + height - 0.1) * page->GetDpiY()}});
    // AddTextRegion has just appended the region to the page, so it is still the last entry.
    // Without this the page would list the cell's text a second time as a region of its own.
    page->regions.pop_back();
    text->page = page;
    cell.region = text;
    row.cells.push_back(std::move(cell));
  }
  table->rows.push_back(std::move(row));
  region->table.reset(table);
  return region;
}

void BuildFixtureDocument(ocr::ODocument& document) {
  ocr::OPage* page = AddFixturePage(document, 850, 1100, 100);
  ocr::TextStyle body;
  ocr::TextStyle title;
  title.family = 2;
  title.bold = 255;
  title.size = 14.6;
  // The title line asks for style 1, so the title style must come second in the list.
  AddTextRegion(page, ORectD{1.0, 1.0, 7.5, 1.6}, {{u"Title\n", 1, 120}, {u"Hello \u2018quoted\u2019 (x)", 0, 150}},
                {body, title});
  AddTextRegion(page, ORectD{2.0, 1.0, 7.5, 2.6}, {{u"\u2022 First item", 0, 220}, {u"\u2022 Second item", 0, 240}});
  AddPictureRegion(page, ORectD{0.1, 0.2, 0.6, 0.3});
  AddTableRegion(page, {u"A1", u"B1 "}, 4.0, 1.0, 2.0, 0.5);
  ocr::OPage* second = AddFixturePage(document, 850, 1100, 100);
  AddTextRegion(second, ORectD{1.0, 1.0, 7.5, 1.6}, {{u"Page two", 0, 120}});
}

}  // namespace ocr_test
