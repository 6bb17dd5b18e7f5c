#include "layout/anchoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "layout/flowing_lines.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;

class Anchoring : public ::testing::Test {
 protected:
  // Three lines "one", "two", "three" at baselines 2000, 2300, 2600 (tops
  // 1808, 2108, 2408), and, when spacer is set, a fourth line after a gap
  // that is filled with spacer lines.
  // With x, the three lines start there, and a fourth line runs across the
  // page under them.
  void MakeFlow(bool spacer = false, int x = 1000) {
    flow_ = page_.AddDomain(RECT{0, 0, 12240, 15840});
    flow_->SetDocument(&doc_);
    flow_->mainFlow = 1;
    page_.AddLine(u"one", x, 2000, 240, flow_);
    page_.AddLine(u"two", x, 2300, 240, flow_);
    page_.AddLine(u"three", x, 2600, 240, flow_);
    if (spacer) page_.AddLine(u"four", x, 3400, 240, flow_);
    if (x != 1000) page_.AddLine(u"a line across the page under the others", 1000, 2900, 240, flow_);
    layout::BuildFlowingLines(*flow_, RECT{720, 1808, 11520, 15000});
    flow_->SortObjects();  // spacer lines into reading order, as page fitting leaves them
  }

  // The text of the line an object is anchored to, or "page".
  std::string Where(const PDFObject* o) const {
    for (int i = 0; i < flow_->GetCount(); ++i) {
      auto* head = static_cast<PDFTextRun*>(flow_->GetAt(i));
      if (head->prev) continue;
      std::string text;
      bool found = false;
      for (PDFTextRun* r = head; r; r = r->NextRun()) {
        for (char16_t c : r->text) text += static_cast<char>(c);
        if (std::find(r->attached.begin(), r->attached.end(), o) != r->attached.end())
          found = true;
      }
      if (found) return text.empty() ? "spacer" : text;
    }
    return o->consumed ? "lost" : "page";
  }

  layoutkit::FakeDocument doc_;
  layoutkit::PageBuilder page_{12240, 15840, &doc_};
  PDFObjectDomain* flow_ = nullptr;
};

TEST_F(Anchoring, PicturesTravelWithTheLineBesideThem) {
  MakeFlow();
  PDFImage* above = page_.AddImage(RECT{6000, 1000, 7000, 1500});
  PDFImage* third = page_.AddImage(RECT{6000, 2450, 7000, 3000});
  PDFImage* thirdToo = page_.AddImage(RECT{8000, 2500, 9000, 3000});
  layout::ReflowText(page_.Page(), false, true);
  EXPECT_EQ(Where(above), "page");
  EXPECT_EQ(Where(third), "three");
  EXPECT_EQ(Where(thirdToo), "three");
  // Both hang on one empty run appended to the line.
  int emptyAnchors = 0;
  for (int i = 0; i < flow_->GetCount(); ++i) {
    auto* r = static_cast<PDFTextRun*>(flow_->GetAt(i));
    if (!r->attached.empty()) {
      ++emptyAnchors;
      EXPECT_TRUE(r->text.empty());
      EXPECT_EQ(r->attached.size(), 2u);
    }
  }
  EXPECT_EQ(emptyAnchors, 1);
}

TEST_F(Anchoring, AnOverlappingObjectDrawnLaterKeepsBothAtPageLevel) {
  MakeFlow();
  PDFImage* image = page_.AddImage(RECT{6000, 2450, 7000, 3000});
  PDFShape* rect = page_.AddRect(RECT{5500, 1000, 6500, 2500}, 0x00FF00);
  layout::ReflowText(page_.Page(), false, true);
  EXPECT_EQ(Where(rect), "page");
  EXPECT_EQ(Where(image), "page");
}

// A block of text has no drawing order of its own: it is weighed where its
// runs were drawn. A label printed over a picture drawn before it keeps its
// own line; one drawn under the picture goes with it, so that the picture
// still covers it.
TEST_F(Anchoring, ALabelOverAPictureIsWeighedByItsRuns) {
  struct Case {
    bool labelFirst;
    const char* where;
  } cases[] = {{false, "three"}, {true, "one"}};
  for (const Case& c : cases) {
    page_.Page().DeleteAll();
    MakeFlow();
    PDFImage* picture = nullptr;
    if (!c.labelFirst) picture = page_.AddImage(RECT{1000, 1900, 4000, 3000});
    PDFObjectDomain* label = page_.AddDomain(RECT{1200, 2450, 2500, 2700});
    page_.AddLine(u"label", 1200, 2600, 240, label);
    label->zOrder = -1;
    if (c.labelFirst) picture = page_.AddImage(RECT{1000, 1900, 4000, 3000});
    layout::ReflowText(page_.Page(), false, true);
    EXPECT_EQ(Where(picture), "one") << c.labelFirst;
    EXPECT_EQ(Where(label), c.where) << c.labelFirst;
  }
}

// A row is read from the left: a block wholly left of a line of the flow
// (a borderless table's name beside its description), its middle level
// with that line, goes with the line before, and so is read before the
// line. Beside the first line there is no line before; a block to the
// right, or one reaching into the line, stays with the line.
TEST_F(Anchoring, ABlockLeftOfALineIsReadBeforeIt) {
  struct Case {
    const char* name;
    int x, baseline;
    const char16_t* text;
    const char* where;
  } cases[] = {
      {"left of the second line", 1000, 2300, u"name", "one"},
      {"left of the first line", 1000, 2000, u"name", "one"},
      {"right of the second line", 5200, 2300, u"name", "two"},
      {"reaching into the second line", 1000, 2300, u"a name long enough to reach into the line", "two"},
      {"left, its middle below the line", 1000, 2500, u"name", "two"},
  };
  for (const Case& c : cases) {
    page_.Page().DeleteAll();
    MakeFlow(false, 4500);
    PDFObjectDomain* block = page_.AddDomain(RECT{0, 0, 12240, 15840});
    block->SetDocument(&doc_);
    page_.AddLine(c.text, c.x, c.baseline, 240, block);
    block->UpdateBounds(false);
    layout::ReflowText(page_.Page(), false, true);
    EXPECT_EQ(Where(block), c.where) << c.name;
  }
}

// A book reads a column beside the flow whole, in page order, though the
// white between them is narrower than a gutter of the page. A line of its
// own under that column, wholly beside the flow's text and level with one
// of its lines (the column's last line, a note under it), ends the column
// and stays with it instead of cutting into the flow. With no
// column over it (a note in the margin), or on a Word page, which places
// what it anchors where the page shows it, the line is anchored at the
// flow's line beside it.
TEST_F(Anchoring, ALineUnderAColumnBesideTheFlowStaysWithTheColumn) {
  struct Case {
    const char* name;
    int output;
    bool column;
    const char* where;
  } cases[] = {
      {"book, under a column", kOutputEpub, true, "page"},
      {"book, beside the flow alone", kOutputEpub, false, "flow line f"},
      {"Word, under a column", kOutputWord, true, "flow line f"},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(c.output);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    flow_ = page.AddDomain(RECT{0, 0, 12240, 15840});
    flow_->SetDocument(&doc);
    flow_->mainFlow = 1;
    for (int k = 0; k < 6; ++k)
      page.AddRun(u"flow line " + std::u16string(1, u'a' + k), 1000, 2000 + 300 * k, 240, flow_)->quad =
          RectToQuad(RECT{1000, 1808 + 300 * k, 5800, 2060 + 300 * k});
    layout::BuildFlowingLines(*flow_, RECT{720, 1808, 11520, 15000});
    flow_->SortObjects();
    // The page fitting widens the flow's lines to the margins, over the
    // column beside them.
    for (int i = 0; i < flow_->GetCount(); ++i) static_cast<PDFTextRun*>(flow_->GetAt(i))->lineExtents->right = 11520;
    if (c.column) {
      PDFObjectDomain* column = page.AddDomain(RECT{6100, 1808, 11200, 2960});
      column->SetDocument(&doc);
      for (int k = 0; k < 4; ++k)
        page.AddRun(u"column", 6100, 2000 + 300 * k, 240, column)->quad =
            RectToQuad(RECT{6100, 1808 + 300 * k, 11200, 2060 + 300 * k});
      column->UpdateBounds(false);
    }
    PDFObjectDomain* line = page.AddDomain(RECT{6100, 3308, 9000, 3560});
    line->SetDocument(&doc);
    page.AddRun(u"a line under the column", 6100, 3500, 240, line);
    line->UpdateBounds(false);
    layout::ReflowText(page.Page(), false, true);
    EXPECT_EQ(Where(line), c.where) << c.name;
  }
  flow_ = nullptr;
}

TEST_F(Anchoring, SpacerLinesAnchorOnlyWhenEmptyLinesAreNotSkipped) {
  struct Case {
    bool skip;
    const char* where;
  } cases[] = {{true, "three"}, {false, "spacer"}};
  for (const Case& c : cases) {
    page_.Page().DeleteAll();  // the flow too
    MakeFlow(true);
    PDFImage* image = page_.AddImage(RECT{6000, 3000, 7000, 3100});
    layout::ReflowText(page_.Page(), false, c.skip);
    EXPECT_EQ(Where(image), c.where) << c.skip;
  }
}

TEST_F(Anchoring, BackgroundPicturesStayBehindThePage) {
  MakeFlow();
  PDFImage* behind = page_.AddImage(RECT{6000, 2450, 7000, 3000});
  behind->background = 1;
  PDFImage* beside = page_.AddImage(RECT{8000, 2500, 9000, 3000});
  layout::ReflowText(page_.Page(), false, true);
  EXPECT_EQ(Where(behind), "page");
  EXPECT_EQ(Where(beside), "three");
}

TEST_F(Anchoring, WithoutAFlowNothingChanges) {
  MakeFlow();
  flow_->mainFlow = 0;
  PDFImage* image = page_.AddImage(RECT{6000, 2450, 7000, 3000});
  const int count = flow_->GetCount();
  layout::ReflowText(page_.Page(), false, true);
  EXPECT_EQ(Where(image), "page");
  EXPECT_EQ(flow_->GetCount(), count);
}

}  // namespace
