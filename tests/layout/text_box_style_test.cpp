/*
 * Checks how a domain's text box style is set, reported and fitted to its content. SetTextBoxStyle
 * turns a domain into a styled box, GetTextBoxInfo reads back its edges, colours and insets, and
 * FitTextBoxesToContent rewrites the insets from the runs inside. Style and runs must both be in
 * place before the fit, which measures what the box holds at that moment.
 */
#include "layout/text_box_style.h"

#include <gtest/gtest.h>

#include "layoutkit/fake_document.h"
#include "layoutkit/geometry_text.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;
using layoutkit::Text;

RECT Inner(const MSWordTextBox& b) {
  return RECT{b.innerLeft, b.innerTop, b.innerRight, b.innerBottom};
}

TEST(TextBoxStyle, InnerRectangleLiesInsideTheLineExceptForSpreadsheets) {
  struct Case {
    int outputType;
    // The 15-twip line moves each edge in by 8, just over half its width: 1000 becomes 1008 and
    // 3000 becomes 2992.
    const char* inner;
  } cases[] = {{kOutputEpub, "1008 1008 2992 1992"}, {kOutputSpreadsheet, "1000 1000 3000 2000"}};
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(c.outputType);
    PDFObjectDomain box;
    box.SetDocument(&doc);
    box.quad = RectToQuad(RECT{1000, 1000, 3000, 2000});
    layout::SetTextBoxStyle(box, true, 0x0000FF, 15, true, 0x00FF00, false, kNoColour, 0, 0);
    MSWordTextBox info;
    layout::GetTextBoxInfo(box, &info);
    EXPECT_EQ(Text(Inner(info)), c.inner) << c.outputType;
    EXPECT_EQ(Text(RECT{info.left, info.top, info.right, info.bottom}), "1000 1000 3000 2000");
    EXPECT_TRUE(info.lineOn);
    EXPECT_EQ(info.lineWidth, 15);
    EXPECT_EQ(info.fillColor, 0x00FF00u);
  }
}

TEST(TextBoxStyle, PlainDomainReportsNoStyleWhateverItsFieldsHold) {
  layoutkit::PageBuilder page;
  PDFObjectDomain* d = page.AddDomain(RECT{100, 100, 900, 400});
  page.AddRun(u"Text", 200, 300, 240, d);
  // Written straight into the fields, without SetTextBoxStyle, so the domain stays plain and none
  // of these values may reach the report.
  d->textBox.lineOn = true;
  d->textBox.lineWidth = 40;
  d->textBox.fillColour = 0x123456;
  d->textBox.insetLeft = 9;
  MSWordTextBox info;
  layout::GetTextBoxInfo(*d, &info);
  EXPECT_FALSE(info.lineOn);
  EXPECT_EQ(info.lineColor, kNoColor);
  EXPECT_EQ(info.fillColor, kNoColor);
  EXPECT_EQ(info.shadowColor, kNoColor);
  EXPECT_EQ(info.lineWidth, 0);
  EXPECT_EQ(info.insetLeft, 0);
  EXPECT_EQ(Text(Inner(info)), Text(RECT{info.left, info.top, info.right, info.bottom}));
}

TEST(TextBoxStyle, InsetsFollowTheContentWithinCaps) {
  // Box inner rectangle (1000, 1000, 5000, 3000) without a line.
  struct Case {
    int x, baseline;
    // An inset is the gap from box edge to text, held between 0 and 144 at the sides, 72 at top
    // and bottom. At x 1050 the left gap is 50; at x 800 it is -200 and becomes 0.
    const char* insets;  // left top right bottom
  } cases[] = {
      {1200, 1500, "144 72 144 72"},  // far inside: capped
      {1050, 1200, "50 8 144 72"},    // near the top-left corner
      {800, 3100, "0 72 144 0"},      // overflowing left and bottom
  };
  for (const Case& c : cases) {
    layoutkit::PageBuilder page;
    PDFObjectDomain* box = page.AddDomain(RECT{1000, 1000, 5000, 3000});
    box->quad = RectToQuad(RECT{1000, 1000, 5000, 3000});
    layout::SetTextBoxStyle(*box, false, kNoColour, 0, false, kNoColour, false, kNoColour, 0, 0);
    page.AddRun(u"ab", c.x, c.baseline, 240, box);
    layout::FitTextBoxesToContent(page.Page());
    const TextBoxStyle& s = box->textBox;
    EXPECT_EQ(Text(RECT{s.insetLeft, s.insetTop, s.insetRight, s.insetBottom}), c.insets)
        << c.x << " " << c.baseline;
  }
}

TEST(TextBoxStyle, EmptyBoxKeepsItsInsets) {
  layoutkit::PageBuilder page;
  PDFObjectDomain* box = page.AddDomain(RECT{1000, 1000, 5000, 3000});
  layout::SetTextBoxStyle(*box, false, kNoColour, 0, false, kNoColour, false, kNoColour, 0, 0);
  // Neither 0 nor the cap of 144, so a recomputed inset would show.
  box->textBox.insetLeft = 33;
  layout::FitTextBoxesToContent(page.Page());
  EXPECT_EQ(box->textBox.insetLeft, 33);
}

}  // namespace
