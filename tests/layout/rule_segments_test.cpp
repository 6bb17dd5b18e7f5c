/*
 * Draws small pages with the page builder, turns their strokes and fills into lists of
 * axis-parallel rules, and compares those lists as text. Collection comes first in the page tests;
 * merging or flushing then works on the collected list, and the drawn shapes are checked to see
 * whether their segments survived. Each rule is a box given by its top-left corner, width and
 * height in twips, so a stroke's position is shifted by half its thickness. The frame test skips
 * collection and feeds hand-made rules straight to the frame check.
 */
#include "layout/rule_segments.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layoutkit/geometry_text.h"
#include "layoutkit/page_builder.h"

namespace {

using namespace pagemodel;
using layout::CollectRuleSegments;
using layout::RuleList;
using layoutkit::PageBuilder;

// Prints the rules as "x y width height" in list order, so comparing the result with a vector
// checks order as well as geometry. Rules marked removed are skipped even while they are still
// linked, so a mark alone makes an entry vanish from this text.
std::vector<std::string> Rules(const RuleList& list) {
  std::vector<std::string> out;
  for (const RuleSegment* r = list.first; r; r = r->next)
    if (!r->removed)
      out.push_back(std::to_string(r->x) + " " + std::to_string(r->y) + " " +
                    std::to_string(r->width) + " " + std::to_string(r->height));
  return out;
}

// Fills slots 1 to 3 with the three points in argument order. Slot 0 is not written here, although
// pointCount is 4 and so counts it.
PathSegment Curve(int x1, int y1, int x2, int y2, int x3, int y3) {
  PathSegment s;
  s.kind = kCurveTo;
  s.pointCount = 4;
  s.twips[1] = {x1, y1};
  s.twips[2] = {x2, y2};
  s.twips[3] = {x3, y3};
  return s;
}

struct CollectCase {
  const char* name;
  std::function<void(PageBuilder&)> draw;
  bool thinLinesOnly;
  bool dropBoxes;
  std::vector<std::string> rules;
};

TEST(RuleSegments, CollectsAxisParallelPieces) {
  const CollectCase cases[] = {
      {"one-point line is 20 twips thick, centred",
       [](PageBuilder& b) { b.AddRule(100, 500, 1100, 500, 20); }, false, false,
       {"100 490 1000 20"}},
      {"vertical line", [](PageBuilder& b) { b.AddRule(300, 100, 300, 400, 10); }, false, false,
       {"295 100 10 300"}},
      {"dashed line gives nothing",
       [](PageBuilder& b) {
         PDFShape* s = b.AddRule(100, 500, 1100, 500, 20);
         // Without the dash this would be the same line as in the first case and give "100 490
         // 1000 20"; the dash pattern alone makes the result empty.
         s->graphicState.dashCount = 2;
         s->graphicState.dashes[0] = s->graphicState.dashes[1] = 3 * kFixedOne;
       },
       false, false, {}},
      {"diagonal stroke discards the whole path",
       [](PageBuilder& b) {
         // The first leg, from (0,0) to (500,0), is horizontal and would qualify by itself, so the
         // empty result shows that one slanted leg rejects its neighbours too.
         b.AddPath({PageBuilder::MoveTo(0, 0), PageBuilder::LineTo(500, 0),
                    PageBuilder::LineTo(600, 100)},
                   kPaintStroke);
       },
       false, false, {}},
      {"a curve discards the whole path",
       [](PageBuilder& b) {
         b.AddPath({PageBuilder::MoveTo(0, 0), PageBuilder::LineTo(500, 0),
                    Curve(600, 0, 600, 100, 700, 100)},
                   kPaintStroke);
       },
       false, false, {}},
      {"filled bar", [](PageBuilder& b) { b.AddRect(RECT{100, 100, 300, 110}, 0); }, true,
       true, {"100 100 200 10"}},
      {"stroked box gives its four sides",
       [](PageBuilder& b) {
         PDFShape* s = b.AddRect(RECT{100, 100, 300, 200}, kNoColour, 0);
         // 635 line-width units make one twip, so the sides are 2 twips thick and centred on the
         // edges: the top edge at y 100 becomes y 99, height 2. Sides run from corner to corner
         // without covering the corner squares, and come in the order top, right, bottom, left.
         s->lineWidth = 2 * 635;
       },
       false, false, {"100 99 200 2", "299 100 2 100", "100 199 200 2", "99 100 2 100"}},
      {"thin lines only: a stroked box and a polyline give nothing",
       [](PageBuilder& b) {
         b.AddRect(RECT{100, 100, 300, 200}, kNoColour, 0);
         b.AddPath({PageBuilder::MoveTo(0, 0), PageBuilder::LineTo(500, 0),
                    PageBuilder::LineTo(500, 100)},
                   kPaintStroke);
       },
       true, false, {}},
      {"thin lines only drops tall bars", [](PageBuilder& b) { b.AddRect({0, 0, 10, 151}, 0); },
       true, false, {}},
      {"drop boxes drops what is both wide and tall",
       [](PageBuilder& b) {
         // The size limit lies between 150 and 151 twips, and both dimensions must exceed it: 151
         // by 151 is dropped, while the next box, 151 wide but 150 high, stays. The 49-twip space
         // between them keeps them separate rules.
         b.AddRect({0, 0, 151, 151}, 0);
         b.AddRect({0, 200, 151, 350}, 0);
       },
       false, true, {"0 200 151 150"}},
      {"a notched bar becomes three bars",
       [](PageBuilder& b) {
         // The outline has a notch from x 100 to 300, open at the top down to y 50. It is cut at
         // the notch's sides: the two full-height ends come first, then the 30-twip strip left
         // below the notch, from y 50 to 80.
         b.AddPath({PageBuilder::MoveTo(400, 0), PageBuilder::LineTo(300, 0),
                    PageBuilder::LineTo(300, 50), PageBuilder::LineTo(100, 50),
                    PageBuilder::LineTo(100, 0), PageBuilder::LineTo(0, 0),
                    PageBuilder::LineTo(0, 80), PageBuilder::LineTo(400, 80)},
                   kPaintFill);
       },
       false, false, {"0 0 100 80", "300 0 100 80", "100 50 200 30"}},
      {"a bar traced as a filled outline, and a mitred border piece, give their boxes",
       [](PageBuilder& b) {
         b.AddPath({PageBuilder::MoveTo(0, 0), PageBuilder::LineTo(0, 20),
                    PageBuilder::LineTo(900, 20), PageBuilder::LineTo(900, 0)},
                   kPaintFill);
         // The slanted ends are accepted here because they belong to a long flat piece; the rule
         // takes the longer edge, x 0 to 1000, rather than the shorter one from 20 to 980.
         b.AddPath({PageBuilder::MoveTo(0, 100), PageBuilder::LineTo(1000, 100),
                    PageBuilder::LineTo(980, 120), PageBuilder::LineTo(20, 120)},
                   kPaintFill);
       },
       false, false, {"0 0 900 20", "0 100 1000 20"}},
      {"a filled triangle is no bar", [](PageBuilder& b) {
         // This has the same 900 by 20 bounding box as the filled outline in the case above, so a
         // thin bounding box is not enough to make a bar.
         b.AddPath({PageBuilder::MoveTo(0, 0), PageBuilder::LineTo(900, 0),
                    PageBuilder::LineTo(0, 20)},
                   kPaintFill);
       },
       false, false, {}},
      {"two stacked pieces of one wide bar join",
       [](PageBuilder& b) {
         // The pieces are one twip apart, from 20 to 21, and still join; the result spans the gap,
         // giving height 40.
         b.AddRect({0, 0, 200, 20}, 0);
         b.AddRect({0, 21, 200, 40}, 0);
       },
       false, false, {"0 0 200 40"}},
      {"a box of five pieces joins",
       [](PageBuilder& b) {
         // No two of the middle pieces match the full width, so the box appears only once the
         // three side by side make a 300-wide band that fits between the top and bottom bars.
         b.AddRect({0, 0, 300, 10}, 0);
         b.AddRect({0, 10, 100, 50}, 0);
         b.AddRect({100, 10, 200, 50}, 0);
         b.AddRect({200, 10, 300, 50}, 0);
         b.AddRect({0, 50, 300, 60}, 0);
       },
       false, false, {"0 0 300 60"}},
      {"a tall bar of three pieces joins",
       [](PageBuilder& b) {
         b.AddRect({0, 0, 10, 200}, 0);
         // Its ends differ from its neighbours' by 1 and 3 twips, which is tolerated. The joined
         // bar takes the outermost ends, y 0 to 203.
         b.AddRect({10, 1, 20, 203}, 0);
         b.AddRect({20, 0, 30, 200}, 0);
       },
       false, false, {"0 0 30 203"}},
      {"a cell background with a border of its colour becomes the outer box",
       [](PageBuilder& b) {
         // The border strokes are centred on the fill's edges, so they reach 5 twips beyond it:
         // 100 to 400 becomes 95 to 405, and 100 to 300 becomes 95 to 305.
         b.AddRect({100, 100, 400, 300}, 0x00FF00);
         b.AddRule(100, 100, 100, 300, 10, 0x00FF00);
         b.AddRule(100, 100, 400, 100, 10, 0x00FF00);
         b.AddRule(400, 100, 400, 300, 10, 0x00FF00);
         b.AddRule(100, 300, 400, 300, 10, 0x00FF00);
       },
       false, false, {"95 95 310 210"}},
  };
  for (const CollectCase& c : cases) {
    SCOPED_TRACE(c.name);
    PageBuilder b;
    c.draw(b);
    RuleList list;
    // The call takes dropBoxes before thinLinesOnly, the reverse of their order in CollectCase;
    // both are bool, so the compiler would not catch a swap.
    CollectRuleSegments(b.Page(), &list, c.dropBoxes, c.thinLinesOnly, false);
    EXPECT_EQ(Rules(list), c.rules);
  }
}

TEST(RuleSegments, RootShapesComeFirstUnlessOwnObjectsOnly) {
  PageBuilder b;
  b.AddRule(0, 100, 500, 100, 2);
  PDFObjectDomain* region = b.AddDomain({0, 0, 1000, 1000});
  // The region needs its root set for the page's shapes to be found from it. The last argument of
  // the collect call decides whether those are included.
  region->SetRootDomain(&b.Page());
  b.AddRule(0, 200, 500, 200, 2, 0, region);
  RuleList all, own;
  CollectRuleSegments(*region, &all, false, false, false);
  CollectRuleSegments(*region, &own, false, false, true);
  EXPECT_EQ(Rules(all), (std::vector<std::string>{"0 99 500 2", "0 199 500 2"}));
  EXPECT_EQ(Rules(own), (std::vector<std::string>{"0 199 500 2"}));
}

// Only a rule that a pass consumes is erased from its drawing: neither the
// rules the caller does not want nor the pieces folded into a larger rule.
TEST(RuleSegments, DroppedAndFoldedRulesLeaveTheirShapesDrawn) {
  PageBuilder b;
  PDFShape* box = b.AddRect({0, 0, 400, 400}, 0);
  RuleList list;
  CollectRuleSegments(b.Page(), &list, true, true, false);
  EXPECT_TRUE(Rules(list).empty());
  EXPECT_FALSE(box->HasNoDrawingSegments());

  PageBuilder framed;
  std::vector<PDFShape*> shapes{framed.AddRect({100, 100, 400, 300}, 0x00FF00),
                                framed.AddRule(100, 100, 100, 300, 10, 0x00FF00),
                                framed.AddRule(100, 100, 400, 100, 10, 0x00FF00),
                                framed.AddRule(400, 100, 400, 300, 10, 0x00FF00),
                                framed.AddRule(100, 300, 400, 300, 10, 0x00FF00)};
  RuleList folded;
  CollectRuleSegments(framed.Page(), &folded, false, false, false);
  ASSERT_EQ(Rules(folded).size(), 1u);
  // The background and its four borders are all remembered as sources of the folded rule, which is
  // how one rule can still lead back to every shape it came from.
  EXPECT_EQ(folded.first->sources.size(), 5u);
  for (PDFShape* s : shapes) EXPECT_FALSE(s->HasNoDrawingSegments());
}

TEST(RuleSegments, FlushingAConsumedRuleErasesItFromItsShape) {
  PageBuilder b;
  PDFShape* line = b.AddRule(0, 100, 500, 100, 2);
  PDFShape* bar = b.AddRect({0, 200, 500, 210}, 0);
  RuleList list;
  CollectRuleSegments(b.Page(), &list, false, false, false);
  ASSERT_EQ(Rules(list).size(), 2u);
  list.first->removed = 1;
  // Marking is done by the caller and erasing happens here. Since Rules already hides marked
  // entries, the checks on the two shapes are what show that the flush reached the drawing, and
  // reached the consumed line alone.
  layout::FlushRemovedRules(&list);
  EXPECT_EQ(Rules(list), (std::vector<std::string>{"0 200 500 10"}));
  EXPECT_TRUE(line->HasNoDrawingSegments());
  EXPECT_FALSE(bar->HasNoDrawingSegments());
}

TEST(RuleSegments, MergeCollinearJoinsPiecesAtMostThreeTwipsApart) {
  const struct {
    int gap;
    size_t rules;
  } cases[] = {{0, 1}, {3, 1}, {4, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    PageBuilder b;
    // With gap 3 the pieces cover 0 to 100, 103 to 203 and 206 to 306, so the merged rule is 300 +
    // 2 * 3 = 306 wide. With gap 4 all three stay apart.
    for (int i = 0; i < 3; ++i) b.AddRule(i * (100 + c.gap), 300, i * (100 + c.gap) + 100, 300, 2);
    RuleList list;
    CollectRuleSegments(b.Page(), &list, false, false, false);
    layout::MergeCollinearRules(&list);
    EXPECT_EQ(Rules(list).size(), c.rules);
    if (c.rules == 1) {
      EXPECT_EQ(Rules(list)[0], "0 299 " + std::to_string(300 + 2 * c.gap) + " 2");
      EXPECT_EQ(list.first->sources.size(), 3u);
    }
  }
}

TEST(RuleSegments, MergeCollinearJoinsColumnsAndKeepsColoursApart) {
  PageBuilder b;
  b.AddRule(50, 0, 50, 100, 2);
  b.AddRule(50, 101, 50, 200, 2);
  // This piece touches the one above it at y 200, closer than the one-twip gap that was just
  // bridged, so colour is the sole reason it stays separate.
  b.AddRule(50, 200, 50, 300, 2, 0x0000FF);
  RuleList list;
  CollectRuleSegments(b.Page(), &list, false, false, false);
  layout::MergeCollinearRules(&list);
  EXPECT_EQ(Rules(list), (std::vector<std::string>{"49 0 2 200", "49 200 2 100"}));
}

// A frame needs one rule for each side, equal in thickness and colour, with the horizontals ending
// on the verticals' centre lines. Each rejected case changes one of these conditions in the
// accepted box.
TEST(RuleSegments, FrameTest) {
  auto rule = [](int x, int y, int w, int h, COLORREF c = 0) {
    RuleSegment r;
    r.x = x, r.y = y, r.width = w, r.height = h, r.colour = c;
    return r;
  };
  const struct {
    const char* name;
    RuleSegment r[4];
    bool frame;
  } cases[] = {
      {"box of 10-twip sides, horizontals between the verticals' centre lines",
       {rule(95, 100, 10, 200), rule(100, 95, 300, 10), rule(395, 100, 10, 200),
        rule(100, 295, 300, 10)},
       true},
      {"one side thicker", {rule(95, 100, 10, 200), rule(100, 95, 300, 10),
                            rule(395, 100, 14, 200), rule(100, 295, 300, 10)},
       false},
      {"one side another colour", {rule(95, 100, 10, 200), rule(100, 95, 300, 10),
                                   rule(395, 100, 10, 200), rule(100, 295, 300, 10, 0xFF)},
       false},
      {"horizontals reaching the outer edges", {rule(95, 100, 10, 200), rule(95, 95, 310, 10),
                                                rule(395, 100, 10, 200), rule(95, 295, 310, 10)},
       false},
      {"two rules share a role", {rule(95, 100, 10, 200), rule(95, 100, 10, 200),
                                  rule(395, 100, 10, 200), rule(100, 295, 300, 10)},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases are const, so the rules are copied to give the check mutable pointers.
    RuleSegment r[4] = {c.r[0], c.r[1], c.r[2], c.r[3]};
    RuleSegment* p[4] = {&r[0], &r[1], &r[2], &r[3]};
    RECT outer{}, centre{};
    int thickness = 0;
    ASSERT_EQ(layout::IsRuleFrame(p, &outer, &centre, &thickness), c.frame);
    if (c.frame) {
      // The outer box runs from the left rule's x 95 to the right rule's far edge, 395 + 10 = 405;
      // the centre box lies half a thickness, 5 twips, inside it on every side.
      EXPECT_EQ(layoutkit::Text(outer), "95 95 405 305");
      EXPECT_EQ(layoutkit::Text(centre), "100 100 400 300");
      EXPECT_EQ(thickness, 10);
    }
  }
}

}  // namespace
