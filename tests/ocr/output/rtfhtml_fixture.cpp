/*
 * Builds recognised documents in memory, so that exports can be tested without running
 * recognition. MakeDocument adds pages through AddFixturePage, which paints the image and then
 * adds a text and a picture region; a test that wants a table calls AddTableRegion itself. Region
 * boxes are in inches, while thirdBox and the character boxes are in pixels worked out from the
 * page's dpi, so the dpi must be set before text regions are added.
 */
#include "rtfhtml_fixture.h"

namespace rtfhtml_fixture {

using namespace ocr;

// The returned reference points into region.lines, so adding another line to the region can
// invalidate it.
TextLine& AddLine(PageRegion& region, const std::vector<Run>& runs, int32_t paragraph, double top, bool endsParagraph) {
  TextLine line;
  line.paragraphIndex = paragraph;
  const double left = region.thirdBox.left;
  double x = left;
  for (const Run& run : runs) {
    for (char16_t c : run.text) {
      CharRecord ch(c == u' ' ? kCharSpace : kCharRecognised);
      // A space carries code 0; only its kind tells that it is one.
      ch.code = c == u' ' ? 0 : c;
      ch.styleIndex = run.style;
      ch.box = {top, x, x + 10, top + 20};
      x += 12;
      line.characters.push_back(ch);
    }
  }
  // Characters are 10 pixels wide and 12 apart: five of them from 50 end at 108, but the line box
  // reaches 110. The break added below has no width.
  line.box = {top, left, x, top + 20};
  if (endsParagraph) {
    CharRecord brk(kCharLineBreak);
    brk.styleIndex = runs.empty() ? 0 : runs.back().style;
    brk.box = {top, x, x, top + 20};
    line.characters.push_back(brk);
  }
  region.lines.push_back(line);
  return region.lines.back();
}

namespace {

PageRegion* NewTextRegion(OPage& page, PageRegion* region, const ORectD& box, int32_t paragraphs) {
  region->kind = kRegionText;
  region->box = box;
  // The order is top, left, right, bottom. At 100 dpi {0.5, 0.5, 8.0, 3.0} inches become {50, 50,
  // 800, 300}.
  region->thirdBox = {box.top * page.dpiY, box.left * page.dpiX, box.right * page.dpiX, box.bottom * page.dpiY};
  for (int32_t i = 0; i < paragraphs; ++i) {
    TextParagraph p;
    p.linePitch = 14;
    p.alignment = 1;
    p.leftIndent = 0;
    // Inches to points: a region from 0.5 to 8.0 gives 7.5 * 72 = 540.
    p.rightEdge = (box.right - box.left) * 72;
    p.spaceAfter = 6;
    p.firstLineIndent = 0;
    region->paragraphs.push_back(p);
  }
  return region;
}

}  // namespace

PageRegion* AddTextRegion(OPage& page, const ORectD& box, int32_t paragraphs) {
  return NewTextRegion(page, page.AddRegion(), box, paragraphs);
}

PageRegion* AddTableRegion(OPage& page) {
  PageRegion* region = page.AddRegion();
  region->kind = kRegionTable;
  const ORectD box{6.0, 0.5, 6.5, 8.0};
  region->box = box;
  auto* table = new RegionTable;
  table->firstBox = box;
  table->secondBox = box;
  const double rowHeight = 0.4;
  const double columnWidth = 2.0;
  const char16_t* const texts[4][3] = {
      {u"Region", u"Q1", u"Q2"}, {nullptr, u"North", u"South"}, {u"Total", u"12", u"15"}, {u"", u"", u""}};
  for (int r = 0; r < 4; ++r) {
    RegionTableRow row;
    row.box = {box.top + r * rowHeight, box.left, box.right, box.top + (r + 1) * rowHeight};
    int column = 0;
    for (int c = 0; c < 3; ++c) {
      if (texts[r][c] == nullptr) {
        // A null text stores no cell but still uses up a column, so the second row has two cells,
        // in columns 1 and 2. An empty text does make a cell, with hasText 0 and no region.
        ++column;  // the cell above spans into this row
        continue;
      }
      RegionTableCell cell;
      const double left = box.left + column * columnWidth;
      // The spanning first cell runs one row further down, from 6.0 to 6.8 inches.
      cell.firstBox = {row.box.top, left, left + columnWidth, row.box.bottom + (r == 0 && c == 0 ? rowHeight : 0)};
      cell.thirdBox = cell.firstBox;
      cell.rowSpan = r == 0 && c == 0 ? 2 : 1;
      cell.leftInset = cell.rightInset = cell.topInset = cell.bottomInset = 2;
      cell.gridRow = cell.firstRow = r;
      cell.gridColumn = cell.firstColumn = column;
      // The last row and column are exclusive: the spanning cell has firstRow 0 and lastRow 2.
      cell.lastRow = r + cell.rowSpan;
      cell.lastColumn = column + 1;
      const std::u16string text = texts[r][c];
      cell.hasText = text.empty() ? 0 : 255;
      if (!text.empty()) {
        // The cell's region is made without AddRegion and is reached through the cell.
        cell.region = NewTextRegion(page, new PageRegion(&page), cell.firstBox, 1);
        cell.region->styles = {TextStyle()};
        AddLine(*cell.region, {{text, 0}}, 0, cell.region->thirdBox.top + 5);
      }
      row.cells.push_back(std::move(cell));
      ++column;
    }
    table->rows.push_back(std::move(row));
  }
  region->table.reset(table);
  return region;
}

Fixture MakeDocument(int pages) {
  Fixture f;
  f.document = std::make_unique<ODocument>();
  for (int i = 0; i < pages; ++i) {
    OPage* page = AddFixturePage(*f.document);
    // With `pages` at 0 the pointer stays null.
    if (i == 0) f.page = page;
  }
  return f;
}

OPage* AddFixturePage(ODocument& document) {
  OPage* page = document.AddPage();
  page->dpiX = 100;
  page->dpiY = 100;
  page->image->Create(kFormatColour, nullptr, 850, 1100, OColor::Rgb(255, 255, 255));
  // A picture: a blue square with a red bar.
  for (int32_t y = 350; y < 500; ++y) {
    for (int32_t x = 60; x < 300; ++x) {
      page->image->SetPixel(y, x, y < 380 ? OColor::Rgb(200, 0, 0) : OColor::Rgb(20, 40, 160));
    }
  }
  page->status = kPageRecognized;

  PageRegion* text = AddTextRegion(*page, {0.5, 0.5, 8.0, 3.0}, 4);
  TextStyle regular;
  regular.size = 12;
  TextStyle heading;
  heading.bold = 255;
  heading.family = 2;
  heading.size = 16;
  TextStyle red;
  red.italic = 255;
  red.size = 12;
  red.textColour = OColor::Rgb(200, 0, 0);
  // The order matters: runs name their style by its index here, 0 regular, 1 heading, 2 red.
  text->styles = {regular, heading, red};

  AddLine(*text, {{kHeading, 1}}, 0, 55);
  AddLine(*text, {{kBodyText, 0}, {kRedWord, 2}}, 1, 90);
  const struct {
    const char16_t* item;
    int32_t paragraph;
    double top;
  } items[] = {{kFirstItem, 2, 130}, {kSecondItem, 3, 160}};
  for (const auto& [item, paragraph, top] : items) {
    // The marker is part of the line's characters, as recognition would read it, so exports have
    // to drop it in favour of a real list item.
    TextLine& line = AddLine(*text, {{std::u16string(u". ") + item, 0}}, paragraph, top);
    line.numbering.kind = 1;
    line.numbering.delimiter = u'.';
    line.numberingValue = 2;
  }

  PageRegion* picture = page->AddRegion();
  picture->kind = kRegionPicture;
  // At 100 dpi this is exactly the painted area, x 60 to 300 and y 350 to 500.
  picture->box = {3.5, 0.6, 3.0, 5.0};
  return page;
}

}  // namespace rtfhtml_fixture
