/*
 * Checks how loose border pieces on a page become a table. The first test draws a grid piece by
 * piece with words and a picture on the page, runs DetectMWordTables, and compares what went into
 * the cells with what stayed on the page. The second checks the helpers that sort a linked list of
 * rules by shape. The last two hand a ready one-cell table to FinishTable and check when it is
 * accepted, which depends on the text it would hold and on the last argument.
 */
#include "layout/word_tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;

constexpr int kT = 10;  // border thickness

// right and bottom are edges, not sizes, unlike the width and height of RuleSegment.
struct Piece {
  int x, y, right, bottom;
};

// A 2 x 2 table (columns at 1000, 3000, 5000; rows at 1000, 2000, 3000)
// printed border piece by border piece, corners as small squares, the
// outer corners drawn twice.
std::vector<Piece> TwoByTwo(bool extraCellInSecondRow) {
  auto corner = [](int x, int y) { return Piece{x, y, x + kT, y + kT}; };
  // A piece starts after its left corner square and stops where the next one begins: top(1000,
  // 3000, 1000) covers x 1010 to 3000, y 1000 to 1010. Sides do the same downwards, so pieces
  // touch without overlapping.
  auto top = [](int x1, int x2, int y) { return Piece{x1 + kT, y, x2, y + kT}; };
  auto side = [](int x, int y1, int y2) { return Piece{x, y1 + kT, x + kT, y2}; };
  std::vector<Piece> p = {
      corner(1000, 1000), corner(1000, 1000), top(1000, 3000, 1000), corner(3000, 1000),
      top(3000, 5000, 1000), corner(5000, 1000), corner(5000, 1000),
      side(1000, 1000, 2000), side(3000, 1000, 2000), side(5000, 1000, 2000),
      corner(1000, 2000), top(1000, 3000, 2000), corner(3000, 2000)};
  // A corner at 4000 splits the second row's top border, giving that row three top pieces against
  // two in the first. No side is drawn at 4000.
  if (extraCellInSecondRow) {
    p.push_back(top(3000, 4000, 2000));
    p.push_back(corner(4000, 2000));
    p.push_back(top(4000, 5000, 2000));
  } else {
    p.push_back(top(3000, 5000, 2000));
  }
  const std::vector<Piece> rest = {
      corner(5000, 2000), side(1000, 2000, 3000), side(3000, 2000, 3000), corner(1000, 3000),
      corner(1000, 3000), top(1000, 3000, 3000), corner(3000, 3000), top(3000, 5000, 3000),
      side(5000, 2000, 3000), corner(5000, 3000), corner(5000, 3000)};
  p.insert(p.end(), rest.begin(), rest.end());
  return p;
}

// Looks at the domain's own objects without descending into table cells.
int Count(const PDFObjectDomain& d, int type) {
  int n = 0;
  for (int i = 0; i < d.GetCount(); ++i)
    if (d.GetAt(i)->GetType() == type) ++n;
  return n;
}

TEST(WordTables, BorderPiecesInPrintOrderBecomeATable) {
  struct Case {
    const char* name;
    bool extraCell;
    int outputType;
    int tables;
    int imagesLeft;  // of the picture on the border between two cells
  } cases[] = {
      {"two by two", false, kOutputEpub, 1, 1},
      {"spreadsheet drops what lies in no cell", false, kOutputSpreadsheet, 1, 0},
      {"second row with another cell count", true, kOutputEpub, 0, 1},
  };
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc(c.outputType);
    layoutkit::PageBuilder page(12240, 15840, &doc);
    const std::vector<Piece> pieces = TwoByTwo(c.extraCell);
    // The vector's order becomes the drawing order, so rearranging TwoByTwo changes what the
    // detector is given.
    for (const Piece& p : pieces) page.AddRect(RECT{p.x, p.y, p.right, p.bottom}, 0);
    page.AddLine(u"a1", 1500, 1600);
    page.AddLine(u"b1", 3500, 1600);
    page.AddLine(u"a2", 1500, 2600);
    page.AddLine(u"b2", 3500, 2600);
    page.AddLine(u"outside", 6000, 1600);
    // The picture spans x 2950 to 3060 across the border at 3000, so neither cell contains it.
    page.AddImage(RECT{2950, 1300, 3060, 1400});
    const int made = layout::DetectMWordTables(page.Page());
    EXPECT_EQ(made, c.tables) << c.name;
    EXPECT_EQ(Count(page.Page(), kTypeTable), c.tables) << c.name;
    EXPECT_EQ(Count(page.Page(), kTypeImage), c.imagesLeft) << c.name;
    if (c.tables) {
      PDFTable* table = page.LastTable();
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(table->GetCellCount(), 4);
      for (int i = 0; i < table->GetCellCount(); ++i)
        EXPECT_GT(table->GetCell(i)->GetContentDomain()->CountPlainTextChars(), 0) << i;
      // The border pieces are gone from the drawing; the text outside stays.
      EXPECT_EQ(Count(page.Page(), kTypeShape), 0) << c.name;
      // Only "outside" is left, 7 characters, for the spreadsheet too: there the picture is
      // dropped but this text is not.
      EXPECT_EQ(page.Page().CountPlainTextChars(), 7) << c.name;
    } else {
      // A refused grid must leave the page as it was, with every piece still a shape and all 4 * 2
      // + 7 = 15 characters in place.
      EXPECT_EQ(Count(page.Page(), kTypeShape), static_cast<int>(pieces.size())) << c.name;
      EXPECT_EQ(page.Page().CountPlainTextChars(), 15) << c.name;
    }
  }
}

TEST(WordTables, RuleClassesAndShortPairs) {
  RuleSegment a, b, h, v, box;
  a.x = b.x = 100;
  a.y = 200;
  b.y = 190;
  a.width = a.height = b.width = b.height = 10;
  h.width = 151;
  h.height = 10;
  v.width = 10;
  v.height = 151;
  box.width = box.height = 151;
  EXPECT_TRUE(layout::IsShortPair(&a, &b));  // b ends where a starts
  // b now ends at 195, five short of a's top at 200, so the two no longer meet.
  b.y = 185;
  EXPECT_FALSE(layout::IsShortPair(&a, &b));
  a.next = &h;
  h.next = &v;
  v.next = &box;
  // Each call classifies the rule under the cursor and moves on. The box and the end of the list
  // share one value, so the fifth call, made with no rule left, returns the same as the fourth.
  RuleSegment* cursor = &a;
  EXPECT_EQ(layout::NextRuleClass(&cursor), layout::kRuleShort);
  EXPECT_EQ(layout::NextRuleClass(&cursor), layout::kRuleHorizontal);
  EXPECT_EQ(layout::NextRuleClass(&cursor), layout::kRuleVertical);
  EXPECT_EQ(layout::NextRuleClass(&cursor), layout::kRuleBoxOrEnd);
  EXPECT_EQ(layout::NextRuleClass(&cursor), layout::kRuleBoxOrEnd);
  EXPECT_EQ(cursor, nullptr);
}

}  // namespace

namespace {

RuleSegment Rule(int x, int y, int w, int h) {
  RuleSegment r;
  r.x = x;
  r.y = y;
  r.width = w;
  r.height = h;
  return r;
}

// A one-cell table of the ruling-line recogniser around (1000, 1000) -
// (3000, 2000).
PDFTable* OneCell() {
  // Static, because the setters receive addresses that must stay valid after this function
  // returns.
  static const RuleSegment corner = Rule(1000, 1000, 10, 10), top = Rule(1010, 1000, 1990, 10),
                           left = Rule(1000, 1010, 10, 990), right = Rule(3000, 1010, 10, 990),
                           bottom = Rule(1010, 2000, 1990, 10);
  auto* t = new PDFTable;
  t->AddCell(0, 0);
  t->SetCellLeadingRules(&corner, &corner);
  t->SetCellTopBorder(&top);
  t->SetCellLeftBorder(&left);
  t->SetCellRightBorder(&right);
  t->SetCellBottomBorder(&bottom);
  return t;
}

TEST(WordTables, RecognisedTablesNeedMoreThanFiveCharacters) {
  struct Case {
    const char16_t* text;
    bool kept;
  } cases[] = {{u"five!", false}, {u"six ch", true}};
  for (const Case& c : cases) {
    layoutkit::FakeDocument doc;
    layoutkit::PageBuilder page(12240, 15840, &doc);
    page.AddLine(c.text, 1500, 1600);
    // The limit counts the space: "six ch" has six characters and passes, while "five!" has five.
    // A kept table takes the text off the page's own count; a refused one leaves all five
    // characters there.
    EXPECT_EQ(layout::FinishTable(page.Page(), OneCell(), nullptr, true), c.kept);
    EXPECT_EQ(Count(page.Page(), kTypeTable), c.kept ? 1 : 0);
    EXPECT_EQ(page.Page().CountPlainTextChars(), c.kept ? 0 : 5);
  }
}

TEST(WordTables, WordTableWithoutTextIsStillBuilt) {
  layoutkit::FakeDocument doc;
  layoutkit::PageBuilder page(12240, 15840, &doc);
  // With false as the last argument the character minimum does not apply, so even an empty cell
  // makes a table.
  EXPECT_TRUE(layout::FinishTable(page.Page(), OneCell(), nullptr, false));
  EXPECT_EQ(Count(page.Page(), kTypeTable), 1);
}

}  // namespace
