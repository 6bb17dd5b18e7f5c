#include "rtfhtml_fixture.h"

namespace rtfhtml_fixture {

using namespace ocr;

TextLine& AddLine(PageRegion& region, const std::vector<Run>& runs, int32_t paragraph, double top, bool endsParagraph) {
  TextLine line;
  line.paragraphIndex = paragraph;
  const double left = region.thirdBox.left;
  double x = left;
  for (const Run& run : runs) {
    for (char16_t c : run.text) {
      CharRecord ch(c == u' ' ? kCharSpace : kCharRecognised);
      ch.code = c == u' ' ? 0 : c;
      ch.styleIndex = run.style;
      ch.box = {top, x, x + 10, top + 20};
      x += 12;
      line.characters.push_back(ch);
    }
  }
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

PageRegion* AddTextRegion(OPage& page, const ORectD& box, int32_t paragraphs) {
  PageRegion* region = page.AddRegion();
  region->kind = kRegionText;
  region->box = box;
  region->thirdBox = {box.top * page.dpiY, box.left * page.dpiX, box.right * page.dpiX, box.bottom * page.dpiY};
  for (int32_t i = 0; i < paragraphs; ++i) {
    TextParagraph p;
    p.linePitch = 14;
    p.alignment = 1;
    p.leftIndent = 0;
    p.rightEdge = (box.right - box.left) * 72;
    p.spaceAfter = 6;
    p.firstLineIndent = 0;
    region->paragraphs.push_back(p);
  }
  return region;
}

Fixture MakeDocument(int pages) {
  Fixture f;
  f.document = std::make_unique<ODocument>();
  for (int i = 0; i < pages; ++i) {
    OPage* page = AddFixturePage(*f.document);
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
  text->styles = {regular, heading, red};

  AddLine(*text, {{kHeading, 1}}, 0, 55);
  AddLine(*text, {{kBodyText, 0}, {kRedWord, 2}}, 1, 90);
  const struct {
    const char16_t* item;
    int32_t paragraph;
    double top;
  } items[] = {{kFirstItem, 2, 130}, {kSecondItem, 3, 160}};
  for (const auto& [item, paragraph, top] : items) {
    TextLine& line = AddLine(*text, {{std::u16string(u". ") + item, 0}}, paragraph, top);
    line.numbering.kind = 1;
    line.numbering.delimiter = u'.';
    line.numberingValue = 2;
  }

  PageRegion* picture = page->AddRegion();
  picture->kind = kRegionPicture;
  picture->box = {3.5, 0.6, 3.0, 5.0};
  return page;
}

}  // namespace rtfhtml_fixture
