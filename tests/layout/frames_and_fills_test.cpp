/*
 * Checks how stroked frames and filled rectangles turn into properties of the objects they
 * surround. Each case draws its shapes on a fresh page and runs one detection pass over it. The
 * frame tests then look at both sides of the result, the properties that were set and the shapes
 * that were used up or left; the fill test reads only the cell's background colour. Refused cases
 * sit beside accepted ones, so the limits are pinned from both sides.
 */
#include "layout/frames_and_fills.h"

#include <gtest/gtest.h>

#include "layout/word_tables.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/geometry_text.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;

// Four stroked lines along the box's centre lines.
void AddFrame(layoutkit::PageBuilder& page, const RECT& c, int width, COLORREF colour = 0) {
  page.AddRule(c.left, c.top, c.right, c.top, width, colour);
  page.AddRule(c.right, c.top, c.right, c.bottom, width, colour);
  page.AddRule(c.left, c.bottom, c.right, c.bottom, width, colour);
  page.AddRule(c.left, c.top, c.left, c.bottom, width, colour);
}

// Looks only at the domain's direct children and returns the first match, so a text box nested in
// another domain is not found. Null means there is none.
PDFObjectDomain* FindTextBox(const PDFObjectDomain& d) {
  for (int i = 0; i < d.GetCount(); ++i)
    if (d.GetAt(i)->GetType() == kTypeDomain &&
        static_cast<PDFObjectDomain*>(d.GetAt(i))->IsTextBox())
      return static_cast<PDFObjectDomain*>(d.GetAt(i));
  return nullptr;
}

// Direct children only: a shape that had moved into a text box would no longer be counted here.
int CountShapes(const PDFObjectDomain& d) {
  int n = 0;
  for (int i = 0; i < d.GetCount(); ++i)
    if (d.GetAt(i)->GetType() == kTypeShape) ++n;
  return n;
}

TEST(Frames, FramedTextBecomesATextBox) {
  struct Case {
    const char* name;
    bool fill;
    int lines;  // 0 none, 1 a paragraph, 2 two lines side by side
    bool made;
  } cases[] = {
      {"filled frame around a paragraph", true, 1, true},
      {"bare frame around a paragraph", false, 1, true},
      {"frame without text", true, 0, false},
      {"frame around lines side by side", false, 2, false},
  };
  const RECT centre{1000, 1000, 5000, 3000};
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    if (c.fill) page.AddRect(centre, 0x00FFFF);
    AddFrame(page, centre, 15);
    if (c.lines >= 1) {
      page.AddLine(u"first line", 1200, 1600);
      page.AddLine(u"second line", 1200, 1900);
    }
    // Baseline 1650 falls between the 1600 and 1900 of the lines at the left, so the text no
    // longer reads as a single paragraph.
    if (c.lines == 2) page.AddLine(u"beside", 3800, 1650);
    layout::DetectMWordTextBoxes(page.Page(), false);
    PDFObjectDomain* box = FindTextBox(page.Page());
    EXPECT_EQ(box != nullptr, c.made) << c.name;
    if (!box) {
      // A refused frame leaves its shapes on the page: four rules, plus the fill rectangle as a
      // fifth when there is one.
      EXPECT_EQ(CountShapes(page.Page()), c.fill ? 5 : 4) << c.name;
      continue;
    }
    EXPECT_EQ(box->textBox.lineWidth, 15) << c.name;
    EXPECT_EQ(box->textBox.fillOn, c.fill) << c.name;
    if (c.fill) {
      EXPECT_EQ(box->textBox.fillColour, 0x00FFFFu);
    }
    // "first line" has 10 characters and "second line" 11, spaces included. Zero on the page
    // itself shows that the text was moved into the box, not copied.
    EXPECT_EQ(box->CountPlainTextChars(), 21) << c.name;
    EXPECT_EQ(page.Page().CountPlainTextChars(), 0) << c.name;
    EXPECT_EQ(CountShapes(page.Page()), 0) << c.name;  // the frame's lines are used up
  }
}

TEST(Frames, APictureInsideAFrameTakesItAsItsBorder) {
  struct Case {
    const char* name;
    RECT centre;
    RECT picture;
    bool framed;
  } cases[] = {
      {"picture fills the frame", {1000, 1000, 3000, 3000}, {1010, 1010, 2990, 2990}, true},
      {"picture far inside", {1000, 1000, 3000, 3000}, {1200, 1200, 2800, 2800}, false},
      {"frame too small", {1000, 1000, 1180, 1180}, {1010, 1010, 1170, 1170}, false},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    PDFImage* image = page.AddImage(c.picture);
    AddFrame(page, c.centre, 15, 0x0000FF);
    EXPECT_EQ(layout::DetectMWordTextBoxes(page.Page(), true), c.framed ? 1 : 0) << c.name;
    EXPECT_EQ(CountShapes(page.Page()), c.framed ? 0 : 4) << c.name;
    if (c.framed) {
      EXPECT_EQ(image->strokeColor, 0x0000FFu);
      // Rules are measured in twips and the picture's border in EMU, 635 to the twip, so 15
      // becomes 9525.
      EXPECT_EQ(image->lineWidth, 15 * 635);
    }
    EXPECT_EQ(FindTextBox(page.Page()), nullptr) << c.name;
  }
}

TEST(Fills, StackedPiecesOfOneColourBecomeTheBackground) {
  struct Case {
    const char* name;
    RECT upper, lower;
    COLORREF background;
  } cases[] = {
      {"two pieces reaching the edges", {1002, 1002, 3000, 1500}, {1002, 1500, 3000, 1996},
       0x00FF00},
      {"falling short at the bottom", {1002, 1002, 3000, 1500}, {1002, 1500, 3000, 1990},
       kNoColour},
      {"pieces of other widths", {1002, 1002, 3000, 1500}, {1002, 1500, 2900, 1996}, kNoColour},
  };
  for (const Case& c : cases) {
    layoutkit::PageBuilder page;
    PDFObjectDomain* cell = page.AddDomain(RECT{1000, 1000, 3000, 2000});
    page.AddRect(c.upper, 0x00FF00, kNoColour, cell);
    page.AddRect(c.lower, 0x00FF00, kNoColour, cell);
    // A gap of 4 at the bottom (2000 - 1996) still counts as reaching the edge, a gap of 10 (2000
    // - 1990) does not. In the last case the pieces are 1998 and 1898 wide.
    layout::DetectDomainFill(*cell, RECT{1000, 1000, 3000, 2000});
    EXPECT_EQ(cell->backgroundColour, c.background) << c.name;
  }
}

}  // namespace
