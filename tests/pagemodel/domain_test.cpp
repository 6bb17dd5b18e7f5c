/*
 * Checks how a page's object container behaves as objects are added, compacted, gathered by
 * rectangle, cloned, sorted, measured and removed. A test builds a page with PageBuilder, acts on
 * the domain that Page() returns or on one nested in it, and then looks at counts, owners, chain
 * links, bounds, statistics or a text dump. Text goes in as one run per character, linked through
 * next and prev, and many tests ask what becomes of those links when runs change place. Several
 * operations only mark or empty entries, so Compact() often has to run before the list is read
 * again. Coordinates grow to the right and down the page, so a run's top is a smaller y than its
 * baseline.
 */
#include <gtest/gtest.h>

#include "layoutkit/geometry_text.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "layoutkit/domain_dump.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"
#include "pagemodel/domain.h"
#include "pagemodel/shape.h"
#include "pagemodel/table.h"

namespace pagemodel {
namespace {

using layoutkit::PageBuilder;

TEST(PageDomain, IndexBounds) {
  PageBuilder page;
  PDFShape* s = page.AddRect(RECT{0, 0, 10, 10}, 0);
  PDFObjectDomain& d = page.Page();
  EXPECT_EQ(d.GetAt(-1), nullptr);
  EXPECT_EQ(d.GetAt(1), nullptr);
  EXPECT_EQ(d.GetAt(0), s);
  // Lives on the stack, which works only because both SetAt() calls refuse it: stray is destroyed
  // before page, so a page that had stored it would be left holding a dead pointer.
  PDFShape stray;
  EXPECT_EQ(d.SetAt(1, &stray), -1);
  EXPECT_EQ(d.SetAt(-1, &stray), -1);
  EXPECT_EQ(d.GetCount(), 1);
  EXPECT_EQ(d.GetAt(0), s);
  EXPECT_EQ(s->owner, &d);
}

TEST(PageDomain, CompactKeepsStyledBoxesAndTables) {
  struct Case {
    const char* name;
    int kind;  // 0 plain domain, 1 text box, 2 table, 3 deleted shape, 4 null slot
    bool kept;
  } cases[] = {
      {"empty domain", 0, false},  {"empty text box", 1, true}, {"empty table", 2, true},
      {"deleted shape", 3, false}, {"null slot", 4, false},
  };
  for (const Case& c : cases) {
    PageBuilder page;
    page.AddRect(RECT{0, 0, 10, 10}, 0);
    PDFObjectDomain& d = page.Page();
    if (c.kind == 0 || c.kind == 1) {
      PDFObjectDomain* nested = page.AddDomain(RECT{0, 0, 50, 50});
      // The flag is the only difference between kinds 0 and 1, so it alone decides whether an
      // empty nested domain survives.
      nested->isTextBox = c.kind == 1;
    } else if (c.kind == 2) {
      d.Add(new PDFTable);
    } else if (c.kind == 3) {
      page.AddRect(RECT{5, 5, 6, 6}, 0)->MarkDeleted();
    } else {
      d.Add(nullptr);
    }
    // Compact() answers 2 in all five cases while GetCount() drops to 1 in three of them, so the
    // return value must not be read as the number of objects left.
    EXPECT_EQ(d.Compact(), 2) << c.name;
    EXPECT_EQ(d.GetCount(), c.kept ? 2 : 1) << c.name;
  }
}

// Clip containers go before the objects they clip in content order; freeing
// a page in that order must not leave the objects holding a freed container.
TEST(PageDomain, ClipContainersOutliveTheObjectsTheyClip) {
  // Held by pointer so that the page can be destroyed in the middle of the test.
  auto page = std::make_unique<PageBuilder>();
  auto* clip = new PDFClipContainer;
  page->Page().Add(clip);
  PDFShape* shape = page->AddRect(RECT{0, 0, 10, 10}, 0);
  PDFShape* other = page->AddRect(RECT{0, 0, 20, 20}, 0);
  shape->SetClip(clip);
  other->SetClip(clip);
  // A pass drops the container while both shapes still hold it.
  clip->MarkDeleted();
  page->Page().Compact();
  EXPECT_EQ(page->Page().GetCount(), 2);
  // The two holds left are those of the shapes; the page's own went when its deleted entry was
  // compacted away.
  EXPECT_EQ(clip->GetRefCount(), 2);
  other->MarkDeleted();
  // Compacting the deleted shape away releases its hold, so the count goes from 2 to 1 and the
  // remaining shape still has a usable clip.
  page->Page().Compact();
  EXPECT_EQ(shape->GetClip(), clip);
  EXPECT_EQ(clip->GetRefCount(), 1);
  page.reset();  // the last holder frees the container
  // The first page had already dropped its container from the list. Here it is still listed, ahead
  // of the shape that holds it, when the page is destroyed at the end of the scope.
  PageBuilder second;
  auto* clip2 = new PDFClipContainer;
  second.Page().Add(clip2);
  second.AddRect(RECT{0, 0, 10, 10}, 0)->SetClip(clip2);
}

// Removing the middle of a-b-c does not join a to c: both neighbours end up with a null link, and
// the chain falls into two.
TEST(PageDomain, CompactLeavesNoDanglingChainLinks) {
  PageBuilder page;
  auto runs = page.AddLine(u"abc", 0, 500);
  runs[1]->MarkDeleted();
  page.Page().Compact();
  EXPECT_EQ(page.Page().GetCount(), 2);
  EXPECT_EQ(runs[0]->next, nullptr);
  EXPECT_EQ(runs[2]->prev, nullptr);
}

struct GatherCase {
  const char* name;
  RECT object;  // a filled rectangle, or a text run's line box when text is set
  bool text;
  bool wholeOnly;
  bool taken;
  // Counted apart from taken: an object can touch the rectangle and still be refused.
  bool overlapping;
};

TEST(PageDomain, GatherRules) {
  // Worked cases for an area of 1000..2000 both ways: text spanning 1500..2500 has 500 of its 1000
  // twips inside and is taken, at 1600..2600 only 400 are inside and it is refused. A shape with
  // the same half-inside box is refused, though one that sticks out by a single twip passes unless
  // wholeOnly is set. A box of zero height counts on the top edge but not on the bottom one.
  const RECT area{1000, 1000, 2000, 2000};
  const GatherCase cases[] = {
      {"exactly on the rectangle, whole only", {1000, 1000, 2000, 2000}, false, true, true, true},
      {"one twip out, whole only", {999, 1000, 2000, 2000}, false, true, false, true},
      {"one twip out", {999, 1000, 2000, 2000}, false, false, true, true},
      {"zero height on the top edge", {1200, 1000, 1300, 1000}, false, false, true, true},
      {"zero height on the bottom edge", {1200, 2000, 1300, 2000}, false, false, false, false},
      {"shape half inside", {1500, 1000, 2500, 1100}, false, false, false, true},
      {"text half inside by its line box", {1500, 1000, 2500, 1100}, true, false, true, true},
      {"text less than half inside", {1600, 1000, 2600, 1100}, true, false, false, true},
  };
  for (const GatherCase& c : cases) {
    PageBuilder page;
    PDFObject* o;
    if (c.text) {
      PDFTextRun* r = page.AddRun(u"x", c.object.left, c.object.bottom);
      // Box and valid flag are set by hand so that the run is judged by the case's rectangle and
      // not by the size of its one letter.
      r->fontBoxTwips = RectToQuad(c.object);  // the run's line quad
      r->fontBoxValid = 1;
      o = r;
    } else {
      o = page.AddRect(c.object, 0);
    }
    PDFObjectDomain target;
    GatherStats stats;
    stats.wholeOnly = c.wholeOnly;
    ASSERT_TRUE(page.Page().GatherObjectsInRect(GatherRequest{&target, area, &stats}));
    EXPECT_EQ(stats.taken, c.taken ? 1 : 0) << c.name;
    EXPECT_EQ(stats.overlapping, c.overlapping ? 1 : 0) << c.name;
    EXPECT_EQ(target.GetCount(), c.taken ? 1 : 0) << c.name;
    EXPECT_EQ(o->owner, c.taken ? &target : &page.Page()) << c.name;
    page.Page().Compact();
  }
}

TEST(PageDomain, GatherOptions) {
  PageBuilder page;
  PDFShape* low = page.AddRect(RECT{10, 10, 20, 20}, 0);  // z 0
  PDFShape* excluded = page.AddRect(RECT{10, 10, 20, 20}, 0);
  auto runs = page.AddLine(u"ab", 10, 100);
  PDFObjectDomain target;
  GatherStats stats;
  // The threshold itself is shut out: with 0, the rectangle at z 0 is refused. With the other
  // rectangle on the exclude list, only the two runs remain to be counted.
  stats.zThreshold = 0;
  PDFObject* const exclude[] = {excluded};
  stats.excluded = exclude;
  stats.excludedCount = 1;
  stats.countOnly = true;
  ASSERT_TRUE(page.Page().GatherObjectsInRect(GatherRequest{nullptr, RECT{0, 0, 500, 500}, &stats}));
  EXPECT_EQ(stats.taken, 2);
  EXPECT_EQ(stats.characters, 2);
  EXPECT_EQ(page.Page().GetCount(), 4);  // counting moves nothing
  // The exclude list stays set for the second gather, but INT_MIN opens every z-order, so it is
  // textOnly that now keeps the low rectangle on the page.
  stats.countOnly = false;
  stats.textOnly = true;
  stats.zThreshold = INT_MIN;
  ASSERT_TRUE(page.Page().GatherObjectsInRect(GatherRequest{&target, RECT{0, 0, 500, 500}, &stats}));
  EXPECT_EQ(target.GetCount(), 2);
  EXPECT_EQ(runs[0]->next, runs[1]);  // both moved, so the chain stays
  // The target takes over the page's width, and its quad becomes the requested rectangle, not the
  // tighter bounds of the two runs it received.
  EXPECT_EQ(target.pageWidth, 12240);
  EXPECT_EQ(layoutkit::Text(QuadBounds(target.quad)), "0 0 500 500");
  page.Page().Compact();
  EXPECT_EQ(low->owner, &page.Page());
  // A null target is accepted only while countOnly is set, and that was switched off above.
  EXPECT_FALSE(page.Page().GatherObjectsInRect(GatherRequest{nullptr, RECT{0, 0, 1, 1}, &stats}));
}

TEST(PageDomain, GatherCutsChainsThatNowCrossDomains) {
  PageBuilder page;
  auto runs = page.AddLine(u"ab", 10, 100);  // 'a' 10..130, 'b' 130..250
  PDFObjectDomain target;
  GatherStats stats;
  // The right edge at 130 is where 'a' ends and 'b' begins, so only 'a' is taken. Its link to 'b'
  // would then join two domains, so it is cut on both sides.
  page.Page().GatherObjectsInRect(GatherRequest{&target, RECT{0, 0, 130, 500}, &stats});
  EXPECT_EQ(target.GetCount(), 1);
  EXPECT_EQ(runs[0]->next, nullptr);
  EXPECT_EQ(runs[1]->prev, nullptr);
  page.Page().Compact();
}

// A page of text lines, shapes and a vertical run, built the same way for
// every gather compared below.
void BuildGatherPage(PageBuilder& page) {
  // Gives 36 lines of four runs, 144 runs in all, in three columns 3600 twips apart.
  for (int row = 0; row < 12; ++row)
    for (int col = 0; col < 3; ++col) page.AddLine(u"abcd", 800 + col * 3600, 1200 + row * 1100);
  page.AddRect(RECT{900, 900, 2000, 1300}, 0);
  page.AddRect(RECT{5000, 5000, 9000, 9000}, 0);
  page.AddRun(u"v", 8000, 3000)->direction = kTopToBottom;
  page.AddLine(u"wide", 800, 14000, 240);
}

// Several gathers in one pass put every object where gathering the
// rectangles one after another does, with the same counts: many regions,
// overlapping ones (the first takes an object inside both), an empty one,
// and each set of options.
TEST(PageDomain, GatherIntoManyRectsAsOneAfterAnother) {
  // Each of these 18 rectangles covers two text rows of one column: the first spans y 700..2800
  // and so holds the baselines 1200 and 2300.
  std::vector<RECT> rects;
  for (int row = 0; row < 6; ++row)
    for (int col = 0; col < 3; ++col)
      rects.push_back(RECT{600 + col * 3600, 700 + row * 2200, 3700 + col * 3600, 2800 + row * 2200});
  rects.push_back(RECT{0, 0, 12240, 15840});  // overlaps them all
  rects.push_back(RECT{500, 500, 400, 400});  // inverted
  // Holds the line at baseline 14000, but comes after the rectangle that covers the whole page.
  // When objects are moved that line is already gone by now; when they are only counted it is
  // there for both.
  rects.push_back(RECT{700, 13000, 1500, 14500});
  struct Options {
    const char* name;
    bool textOnly, wholeOnly, countOnly;
    int zThreshold;
  } options[] = {
      {"text only", true, false, false, -1},       {"everything", false, false, false, INT_MIN},
      {"whole only", false, true, false, INT_MIN}, {"above a z-order", false, false, false, 40},
      {"counting", false, false, true, INT_MIN},
  };
  for (const Options& o : options) {
    GatherStats opts;
    opts.textOnly = o.textOnly;
    opts.wholeOnly = o.wholeOnly;
    opts.countOnly = o.countOnly;
    opts.zThreshold = o.zThreshold;
    PageBuilder one, batch;
    BuildGatherPage(one);
    BuildGatherPage(batch);
    std::vector<std::unique_ptr<PDFObjectDomain>> oneTargets, batchTargets;
    // The single gathers read their options from their own stats, so each is seeded with opts. The
    // batch call gets the options once as an argument, and its stats start out plain. Both vectors
    // have their full size from the start, because the requests keep pointers to their elements.
    std::vector<GatherStats> oneStats(rects.size(), opts), batchStats(rects.size());
    std::vector<GatherRequest> requests;
    for (size_t k = 0; k < rects.size(); ++k) {
      oneTargets.emplace_back(new PDFObjectDomain);
      batchTargets.emplace_back(new PDFObjectDomain);
      // Runs at once, so each rectangle finds the page as the earlier ones left it. The batch
      // requests are only collected here and carried out together after the loop.
      ASSERT_TRUE(one.Page().GatherObjectsInRect(
          GatherRequest{o.countOnly ? nullptr : oneTargets[k].get(), rects[k], &oneStats[k]}));
      requests.push_back(GatherRequest{o.countOnly ? nullptr : batchTargets[k].get(), rects[k], &batchStats[k]});
    }
    ASSERT_TRUE(batch.Page().GatherObjectsInRects(opts, requests.data(), static_cast<int>(requests.size())));
    // Guards against a hollow pass: two gathers that took nothing at all would also agree.
    int takenSomewhere = 0;
    for (size_t k = 0; k < rects.size(); ++k) {
      EXPECT_EQ(layoutkit::DumpDomain(*batchTargets[k]), layoutkit::DumpDomain(*oneTargets[k]))
          << o.name << " rect " << k;
      const GatherStats& a = oneStats[k];
      const GatherStats& b = batchStats[k];
      EXPECT_EQ(std::vector<int>({b.taken, b.whollyInside, b.overlapping, b.characters, b.shapes}),
                std::vector<int>({a.taken, a.whollyInside, a.overlapping, a.characters, a.shapes}))
          << o.name << " rect " << k;
      takenSomewhere += a.taken;
    }
    EXPECT_GT(takenSomewhere, 0) << o.name;
    // Both pages are compacted before the comparison, so that the dumps show the objects left
    // behind and their order.
    one.Page().Compact();
    batch.Page().Compact();
    EXPECT_EQ(layoutkit::DumpDomain(batch.Page()), layoutkit::DumpDomain(one.Page())) << o.name;
  }
}

// One missing target refuses the whole batch before anything moves, although the first request by
// itself could have taken both runs.
TEST(PageDomain, GatherIntoRectsNeedsEveryTarget) {
  PageBuilder page;
  page.AddLine(u"ab", 100, 1000);
  PDFObjectDomain target;
  GatherRequest requests[] = {{&target, RECT{0, 0, 5000, 5000}, nullptr}, {nullptr, RECT{0, 0, 5000, 5000}, nullptr}};
  EXPECT_FALSE(page.Page().GatherObjectsInRects(GatherStats{}, requests, 2));
  EXPECT_EQ(page.Page().GetCount(), 2);  // nothing moved
}

TEST(PageDomain, CloneOfPageRootIsRerooted) {
  layoutkit::FakeDocument doc;
  PageBuilder page(12240, 15840, &doc);
  PDFObjectDomain* region = page.AddDomain(RECT{0, 0, 6000, 6000});
  PDFObjectDomain* inner = page.AddDomain(RECT{0, 0, 3000, 3000}, region);
  page.AddLine(u"abc", 100, 500, 240, inner);
  page.AddRect(RECT{0, 0, 10, 10}, 0);
  // Clone() hands over an object the caller must delete, hence the unique_ptr.
  std::unique_ptr<PDFObject> copy(page.Page().Clone());
  ASSERT_TRUE(copy);
  auto* root = static_cast<PDFObjectDomain*>(copy.get());
  EXPECT_TRUE(root->IsPageRoot());
  EXPECT_EQ(root->GetDocument(), &doc);
  auto* regionCopy = static_cast<PDFObjectDomain*>(root->GetAt(0));
  auto* innerCopy = static_cast<PDFObjectDomain*>(regionCopy->GetAt(0));
  // Nested copies must name the copied page as their root at every depth; a link back to the
  // source page would dangle once that page is freed.
  EXPECT_EQ(regionCopy->GetRootDomain(), root);
  EXPECT_EQ(innerCopy->GetRootDomain(), root);
  EXPECT_NE(innerCopy, inner);
  // The chain of the copy is linked in the same order.
  ASSERT_EQ(innerCopy->GetCount(), 3);
  // The links must lead to the copied runs; next pointers carried over from the source would tie
  // the two pages together.
  EXPECT_EQ(innerCopy->GetAt(0)->next, innerCopy->GetAt(1));
  EXPECT_EQ(innerCopy->GetAt(1)->next, innerCopy->GetAt(2));
  EXPECT_EQ(layoutkit::DumpDomain(*root), layoutkit::DumpDomain(page.Page()));
}

TEST(PageDomain, FailedCloneGivesNullNotAnEmptyDomain) {
  PageBuilder page;
  page.AddLine(u"abc", 100, 500);
  PDFImage* img = page.AddImage(RECT{0, 0, 100, 100});
  // The image comes after three runs that can be copied, so the failure strikes partway through
  // and the copies made by then must not show up in the result.
  img->record = nullptr;  // an image that cannot be copied
  EXPECT_EQ(page.Page().Clone(), nullptr);
  PDFObjectDomain copy;
  EXPECT_FALSE(copy.CopyFrom(&page.Page()));
  EXPECT_EQ(copy.GetCount(), 0);
}

// IsSingleLine() answers true when every chain has a line to itself. Baselines 1000 and 1400 pass,
// while 1000 and 990, ten twips apart at size 240, count as one line and fail.
TEST(PageDomain, ChainsOnSeparateLines) {
  struct Case {
    const char* name;
    int secondBaseline;
    int secondSize;
    bool separate;
  } cases[] = {
      {"next line", 1400, 240, true},
      {"same baseline", 1000, 240, false},
      {"raised by a little", 990, 240, false},
      {"well below", 1300, 240, true},
  };
  for (const Case& c : cases) {
    PageBuilder page;
    page.AddLine(u"ab", 100, 1000);
    page.AddLine(u"cd", 2000, c.secondBaseline, c.secondSize);
    EXPECT_EQ(page.Page().IsSingleLine(nullptr), c.separate) << c.name;
  }
  PageBuilder page;
  // Starts at a value that is no index, so that a call which never wrote it would show. The
  // expected 1 is the index of the first run, past the rectangle at 0.
  int first = -2;
  page.AddRect(RECT{0, 0, 5, 5}, 0);
  page.AddLine(u"ab", 100, 1000);
  EXPECT_TRUE(page.Page().IsSingleLine(&first));
  EXPECT_EQ(first, 1);
  // The run stands far below the other line, so it is its direction alone that turns the answer to
  // false.
  page.AddRun(u"v", 100, 3000)->direction = kTopToBottom;
  EXPECT_FALSE(page.Page().IsSingleLine(nullptr));
}

// Two lists that each keep their chains apart: the pairwise test of the two
// answers as the whole test of both together does.
TEST(PageDomain, ChainListsOnSeparateLines) {
  struct Case {
    const char* name;
    int secondX, secondBaseline;
    bool vertical;
    bool separate;
  } cases[] = {
      {"next line", 100, 1400, false, true},
      {"same baseline further on", 3000, 1000, false, false},
      {"raised by a little", 3000, 990, false, false},
      {"not horizontal", 100, 3000, true, false},
  };
  for (const Case& c : cases) {
    PageBuilder page;
    // The first list holds two lines, at 1000 and 5000, and in the passing case the second list
    // falls between them at 1400. Lists need not lie wholly above or below each other.
    auto a = page.AddLine(u"ab", 100, 1000);
    page.AddLine(u"cd", 100, 5000);
    auto b = page.AddLine(u"ef", c.secondX, c.secondBaseline);
    if (c.vertical) b[0]->direction = kTopToBottom;
    PDFObjectDomain& d = page.Page();
    std::vector<PDFObject*> first, second;
    // The first four entries are the runs of the two lines in the first list; the last two are the
    // line under test.
    for (int i = 0; i < d.GetCount(); ++i) (i < 4 ? first : second).push_back(d.GetAt(i));
    EXPECT_EQ(ChainListsOnSeparateLines(first.data(), 4, second.data(), 2), c.separate) << c.name;
    std::vector<PDFObject*> all = first;
    all.insert(all.end(), second.begin(), second.end());
    // Asks the same question of all six runs at once; the answer must match the pairwise one for
    // the shortcut to stand in for it.
    EXPECT_EQ(ChainsOnSeparateLines(all.data(), 6, false), c.separate) << c.name;
  }
}

TEST(PageDomain, ListsStackable) {
  PageBuilder page;
  auto a = page.AddLine(u"ab", 100, 1000);
  auto b = page.AddLine(u"cd", 100, 1400);
  auto same = page.AddLine(u"ef", 2000, 1000);
  PDFObject* la[] = {a[0], a[1]};
  PDFObject* lb[] = {b[0], b[1]};
  PDFObject* ls[] = {same[0], same[1]};
  EXPECT_TRUE(ListsStackable(la, 2, lb, 2));
  EXPECT_TRUE(ListsStackable(la, 2, ls, 2));  // the very same baseline is allowed
  // Five twips off the other baseline: too near to be a line of its own and no longer the
  // identical baseline that is let through.
  same[0]->originY = 1005;
  EXPECT_FALSE(ListsStackable(la, 2, ls, 2));
  // An empty list is refused, not treated as fitting anything.
  EXPECT_FALSE(ListsStackable(la, 2, nullptr, 0));
  // A chain that cannot be measured (too long a run) refuses the pair; the
  // variant for lists known to measure leaves that question out.
  PDFTextRun* unmeasured = page.AddRun(std::u16string(70, u'x'), 100, 3000);
  PDFObject* lu[] = {unmeasured};
  EXPECT_TRUE(ChainsMeasurable(la, 2));
  EXPECT_FALSE(ChainsMeasurable(lu, 1));
  EXPECT_FALSE(ListsStackable(la, 2, lu, 1));
  // True even though the second list cannot be measured, so a caller has to settle that with
  // ChainsMeasurable() first. The check of the lines themselves still applies, as the next pair
  // shows.
  EXPECT_TRUE(ListsStackableMeasured(la, 2, lu, 1));
  EXPECT_FALSE(ListsStackableMeasured(la, 2, ls, 2));
}

TEST(PageDomain, SortedRunsAndUnknownKind) {
  PageBuilder page;
  PDFTextRun* low = page.AddRun(u"b", 500, 2000);
  PDFTextRun* high = page.AddRun(u"a", 900, 1000);
  PDFTextRun* left = page.AddRun(u"c", 100, 1000);
  // An order that is none of the known kinds gives an empty list, not the runs unsorted.
  EXPECT_TRUE(page.Page().GetSortedRuns(8).empty());
  auto byLine = page.Page().GetSortedRuns(kRunsByLine);
  // By line, y decides and x breaks the tie between the two runs at 1000. By column, x decides:
  // 100, 500, 900. By text, the letters do: a, b, c.
  EXPECT_EQ(byLine, (std::vector<PDFTextRun*>{left, high, low}));
  auto byColumn = page.Page().GetSortedRuns(kRunsByColumn);
  EXPECT_EQ(byColumn, (std::vector<PDFTextRun*>{left, low, high}));
  auto byText = page.Page().GetSortedRuns(kRunsByText);
  EXPECT_EQ(byText, (std::vector<PDFTextRun*>{high, low, left}));
}

// An order asked for again is worked out again when a run moved between the
// two questions, though the list holds the same runs.
TEST(PageDomain, SortedRunsFollowAMovedRun) {
  PageBuilder page;
  std::vector<PDFTextRun*> runs;
  // The x positions repeat every seven runs, so many runs tie on x and the order among them rests
  // on y.
  for (int i = 0; i < 40; ++i) runs.push_back(page.AddRun(u"x", 100 + 97 * (i % 7), 1000 + 300 * i));
  const std::vector<PDFTextRun*> first = page.Page().GetSortedRuns(kRunsByColumn);
  EXPECT_EQ(page.Page().GetSortedRuns(kRunsByColumn), first);
  // Run 39 stood at x 488 (100 + 97 * 4) and now belongs in front. The list has the same length
  // and the same pointers as before, so a remembered order can be told to be stale only by looking
  // at positions.
  runs[39]->originX = 0;
  const std::vector<PDFTextRun*> moved = page.Page().GetSortedRuns(kRunsByColumn);
  EXPECT_EQ(moved.front(), runs[39]);
  std::vector<PDFTextRun*> expected = runs;
  std::stable_sort(expected.begin(), expected.end(), [](const PDFTextRun* a, const PDFTextRun* b) {
    return a->originX != b->originX ? a->originX < b->originX : a->originY < b->originY;
  });
  EXPECT_EQ(moved, expected);
}

TEST(PageDomain, SortObjectsLayoutOrder) {
  PageBuilder page;
  PDFTextRun* text2 = page.AddRun(u"b", 100, 2000);
  PDFTextRun* text1 = page.AddRun(u"a", 100, 1000);
  PDFObjectDomain* plain = page.AddDomain(RECT{0, 0, 100, 100});
  page.AddRect(RECT{0, 0, 1, 1}, 0, kNoColour, plain);  // keeps it from being compacted
  PDFObjectDomain* main = page.AddDomain(RECT{0, 0, 100, 100});
  page.AddRect(RECT{0, 0, 1, 1}, 0, kNoColour, main);
  main->mainFlow = 1;
  PDFImage* behind = page.AddImage(RECT{0, 0, 10, 10});
  behind->background = 1;
  PDFShape* shape = page.AddRect(RECT{0, 0, 10, 10}, 0);
  // Objects were added in nearly the reverse of the wanted order: shapes first, then the main flow
  // ahead of other domains, then text from the top down, and background images last.
  page.Page().SortObjects();
  const std::vector<PDFObject*> expected{shape, main, plain, text1, text2, behind};
  ASSERT_EQ(page.Page().GetCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(page.Page().GetAt(i), expected[i]) << i;
}

TEST(PageDomain, SortKeepsChainMembersAfterTheirHead) {
  PageBuilder page;
  auto runs = page.AddLine(u"ab", 100, 1000);
  PDFTextRun* before = page.AddRun(u"z", 50, 500);
  // The chain's second run sorts before its head by position alone.
  runs[1]->originY = 400;
  page.Page().SortObjects();
  EXPECT_EQ(page.Page().GetAt(0), before);
  EXPECT_EQ(page.Page().GetAt(1), runs[0]);
  EXPECT_EQ(page.Page().GetAt(2), runs[1]);
}

TEST(PageDomain, UpdateBoundsIgnoresImagesUnlessWide) {
  PageBuilder page;
  PDFObjectDomain* d = page.AddDomain(RECT{0, 0, 50, 50});
  page.AddImage(RECT{1000, 1000, 2000, 2000}, false, d);
  // With nothing but an image inside, the call succeeds and leaves the old bounds as they were.
  EXPECT_TRUE(d->UpdateBounds(false));
  EXPECT_EQ(layoutkit::Text(QuadBounds(d->quad)), "0 0 50 50");
  page.AddRun(u"ab", 1000, 1000, 240, d);
  d->UpdateBounds(false);
  // For baseline 1000 and size 240 the top is 1000 - 192, the bottom 1000 + 48, and the right edge
  // 1000 plus two advances of 120 and 5 more.
  EXPECT_EQ(layoutkit::Text(QuadBounds(d->quad)), "1000 808 1245 1048");
  // Starts inside out, so that the first object joined to it sets all four sides.
  RECT wide{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  d->AccumulateContentBounds(true, &wide, true);
  EXPECT_EQ(wide.bottom, 2000);
}

// The run bounds of two text domains joined give the bounds UpdateBounds
// finds for the merged domain; anything but text runs refuses them.
TEST(PageDomain, TextRunBoundsJoinAsTheMergedBlock) {
  PageBuilder page;
  PDFObjectDomain* a = page.AddDomain(RECT{0, 0, 50, 50});
  PDFObjectDomain* b = page.AddDomain(RECT{0, 0, 50, 50});
  page.AddLine(u"ab", 1000, 1000, 240, a);
  page.AddLine(u"longer line", 800, 1400, 300, b);
  b->GetAt(2)->deleted = 1;  // a deleted run adds nothing
  PDFTextRun* boxed = static_cast<PDFTextRun*>(b->GetAt(4));
  // Reaches down to 1500, lower than the rest of the line, so the final check of the bottom edge
  // can pass only if line boxes are taken into account.
  boxed->lineBox = RectToQuad(RECT{900, 1100, 1300, 1500});
  boxed->lineBoxValid = 1;
  RECT ra, rb;
  ASSERT_TRUE(a->GetTextRunBounds(&ra));
  ASSERT_TRUE(b->GetTextRunBounds(&rb));
  // Joined by hand from the two separate answers, before the runs are moved together; walking the
  // merged domain has to give the same rectangle.
  const RECT joined{std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
                    std::max(ra.bottom, rb.bottom)};
  // A count of -1 moves everything, which leaves b empty for the last check.
  b->MoveObjectsTo(a, -1);
  RECT walked;
  ASSERT_TRUE(a->GetTextRunBounds(&walked));
  EXPECT_EQ(layoutkit::Text(walked), layoutkit::Text(joined));
  EXPECT_TRUE(a->SetTextRunBounds(joined));
  // Kept before UpdateBounds() rewrites the quad, so that the shortcut can be compared with the
  // full walk.
  const std::string set = layoutkit::Text(QuadBounds(a->quad));
  a->UpdateBounds(false);
  EXPECT_EQ(set, layoutkit::Text(QuadBounds(a->quad)));
  EXPECT_EQ(QuadBounds(a->quad).bottom, 1500);  // the line box counts

  // Recognisable values, to show that a refused call leaves the caller's rectangle alone.
  RECT untouched{1, 2, 3, 4};
  page.AddImage(RECT{0, 0, 10, 10}, false, a);
  EXPECT_FALSE(a->GetTextRunBounds(&untouched));
  EXPECT_EQ(untouched.left, 1);
  b->MarkDeleted();
  // A domain without runs still succeeds, but with an inverted rectangle. Joined to another by min
  // and max it changes nothing, so callers need no special case for it.
  ASSERT_TRUE(b->GetTextRunBounds(&untouched));
  EXPECT_GT(untouched.left, untouched.right);
}

TEST(PageDomain, AssignLinksNeedsHalfTheBox) {
  PageBuilder page;
  PDFShape* half = page.AddRect(RECT{0, 0, 100, 100}, 0);
  PDFShape* less = page.AddRect(RECT{200, 0, 300, 100}, 0);
  // Covers 5000 of the first box's 10000 square twips, exactly half, which is enough. The next
  // link covers 49 of 100 across, 4900, and falls short.
  page.AddLink(RECT{0, 0, 100, 50}, "http://example.org/a");
  page.AddLink(RECT{200, 0, 249, 100}, "http://example.org/b");
  page.Page().AssignLinks();
  ASSERT_NE(half->linkTarget, nullptr);
  EXPECT_STREQ(half->linkTarget, "http://example.org/a");
  EXPECT_EQ(less->linkTarget, nullptr);
}

TEST(PageDomain, OwnersAndCrossDomainLinks) {
  layoutkit::FakeDocument doc;
  PageBuilder page(12240, 15840, &doc);
  auto runs = page.AddLine(u"abc", 0, 500);
  PDFObjectDomain* other = page.AddDomain(RECT{0, 0, 10, 10});
  // Emptying the slot lets go of the run without deleting it, so that it can be listed in the
  // other domain and not in both.
  page.Page().SetAt(2, nullptr);
  other->Add(runs[2]);
  // Has to come after the run is added: a plain nested domain that is still empty would be
  // compacted away.
  page.Page().Compact();
  EXPECT_EQ(page.Page().SetOwners(), 3);
  EXPECT_EQ(runs[2]->owner, other);
  // The link from b to c counts as one cut though both its ends are cleared; a to b lies within
  // the page and stays.
  EXPECT_EQ(page.Page().CutCrossDomainLinks(), 1);
  EXPECT_EQ(runs[1]->next, nullptr);
  EXPECT_EQ(runs[2]->prev, nullptr);
  EXPECT_EQ(runs[0]->next, runs[1]);
  EXPECT_EQ(doc.GetStatistic("domain.crossLinkCut"), 1);
}

TEST(PageDomain, MovingObjects) {
  PageBuilder page;
  page.AddRun(u"a", 0, 500);
  PDFShape* shape = page.AddRect(RECT{0, 0, 5, 5}, 0);
  PDFTextRun* graphic = page.AddRun(u"G", 0, 900);
  // A run flagged this way counts as non-text, so it leaves together with the shape and only the
  // ordinary run stays.
  graphic->style.graphicText = 1;
  PDFObjectDomain target;
  page.Page().MoveNonTextTo(&target);
  EXPECT_EQ(page.Page().GetCount(), 1);
  ASSERT_EQ(target.GetCount(), 2);
  EXPECT_EQ(target.GetAt(0), shape);
  PDFObjectDomain second;
  // A positive count takes that many objects from the front, and the source list shrinks at once,
  // with no Compact() needed.
  target.MoveObjectsTo(&second, 1);
  EXPECT_EQ(second.GetAt(0), shape);
  EXPECT_EQ(shape->owner, &second);
  EXPECT_EQ(target.GetCount(), 1);
}

TEST(PageDomain, TransformObjectsNumbersAndDropsOffPage) {
  PageBuilder page(1000, 1000);
  page.AddRect(RECT{100, 100, 200, 200}, 0);
  page.AddRect(RECT{5000, 100, 6000, 200}, 0);
  page.AddRect(RECT{300, 300, 400, 400}, 0);
  // All three rectangles are numbered before the one off the page is dropped. The survivor
  // therefore keeps z-order 2 at index 1, and z-orders must not be taken for indexes.
  EXPECT_EQ(page.Page().TransformObjects(nullptr), 3);
  ASSERT_EQ(page.Page().GetCount(), 2);
  EXPECT_EQ(page.Page().GetAt(1)->zOrder, 2);
}

TEST(PageDomain, Removals) {
  PageBuilder page;
  page.AddRect(RECT{0, 0, 100, 100}, 0);
  page.AddRect(RECT{50, 50, 300, 100}, 0);
  PDFObjectDomain* nested = page.AddDomain(RECT{0, 0, 10, 10});
  // A path that only moves and closes draws nothing, which is what makes a shape empty.
  page.AddPath({PageBuilder::MoveTo(1, 1), PageBuilder::Close()}, kPaintStroke, nested);
  page.AddImage(RECT{0, 0, 5, 5}, false, nested);
  page.AddRun(u"t", 0, 100, 240, nested);
  EXPECT_EQ(page.Page().RemoveEmptyShapes(), 1);
  EXPECT_EQ(nested->GetCount(), 3);  // marked, not yet compacted
  // Text inside a nested domain counts: the domain stays because it still holds a run, while its
  // image and the page's rectangles go.
  page.Page().KeepTextOnly();
  EXPECT_EQ(page.Page().GetCount(), 1);
  EXPECT_EQ(nested->GetCount(), 1);
  PageBuilder second;
  second.AddRect(RECT{0, 0, 100, 100}, 0);
  second.AddRect(RECT{50, 50, 300, 100}, 0);
  // Being partly outside is enough for removal: the second rectangle starts inside but runs to x
  // 300, past the limit of 200.
  second.Page().RemoveObjectsOutsideRect(0, 0, 200, 200);
  EXPECT_EQ(second.Page().GetCount(), 1);
}

// A walk that found no empty shape is skipped until something changes; every
// way a shape can become empty, or an empty one can come in, must still be
// seen by the next walk.
TEST(PageDomain, RemoveEmptyShapesSeesEveryLaterChange) {
  const std::vector<PathSegment> line{PageBuilder::MoveTo(0, 0), PageBuilder::LineTo(100, 0)};
  const std::vector<PathSegment> moveOnly{PageBuilder::MoveTo(1, 1), PageBuilder::Close()};
  enum Change { kCleared, kRewrittenInPlace, kEmptyAddedBelow, kNone };
  for (Change change : {kCleared, kRewrittenInPlace, kEmptyAddedBelow, kNone}) {
    SCOPED_TRACE(static_cast<int>(change));
    PageBuilder page;
    PDFObjectDomain* nested = page.AddDomain(RECT{0, 0, 200, 200});
    PDFShape* shape = page.AddPath(line, kPaintStroke, nested);
    page.AddRun(u"t", 0, 100, 240, nested);
    EXPECT_EQ(page.Page().RemoveEmptyShapes(), 0);
    // The repeated call must give the same answer when the walk is skipped.
    EXPECT_EQ(page.Page().RemoveEmptyShapes(), 0);
    PDFShape* expectGone = shape;
    if (change == kCleared) {
      shape->ClearSegments();
    } else if (change == kRewrittenInPlace) {
      // As the rule passes do when a line became an underline.
      int count = 0;
      // Writes past the shape's own interface, so the shape cannot notice the edit.
      // NoteShapeChange() must follow any such write, or the next walk would be skipped and the
      // shape, now two moves and no line, would be missed.
      auto* seg = const_cast<PathSegment*>(shape->GetSegments(&count));
      seg[1].kind = kMoveTo;
      NoteShapeChange();
    } else if (change == kEmptyAddedBelow) {
      // Added to the nested domain, so the change has to be noticed from the page above it.
      expectGone = page.AddPath(moveOnly, kPaintStroke, nested);
    } else {
      expectGone = nullptr;
    }
    EXPECT_EQ(page.Page().RemoveEmptyShapes(), expectGone ? 1 : 0);
    if (expectGone) {
      EXPECT_TRUE(expectGone->deleted);
    }
    // The original shape must survive in the cases where another shape, or none, was expected to
    // go.
    EXPECT_FALSE(shape != expectGone && shape->deleted);
  }
}

TEST(PageDomain, ShapeChangesOfAnotherThreadLeaveThisThreadsStampsStanding) {
  // Pages analysed on other threads change shapes all the time; a domain
  // found free of empty shapes here need not be walked again for that. A
  // domain checked on another thread is walked again here.
  PageBuilder page;
  page.AddRect(RECT{0, 0, 100, 100}, 0);
  EXPECT_EQ(page.Page().RemoveEmptyShapes(), 0);
  const std::uint64_t here = ShapeChangeCount();
  std::uint64_t there = 0;
  std::thread other([&] {
    NoteShapeChange();
    NoteShapeChange();
    there = ShapeChangeCount();
  });
  // Joining before there is read makes the other thread's write visible here without a race.
  other.join();
  EXPECT_EQ(ShapeChangeCount(), here);
  EXPECT_NE(there, here);
  // Two changes there must not land on here + 2 either, as they would with one counter shared by
  // all threads; a stamp from one thread must not pass for one from another.
  EXPECT_NE(there, here + 2);
}

TEST(PageDomain, ContentMargins) {
  PageBuilder page(12240, 15840);
  page.AddRun(u"ab", 1440, 1440);
  const RECT box{0, 0, 12240, 15840};
  RECT margins;
  page.Page().GetContentMargins(&box, &margins, nullptr);
  EXPECT_EQ(margins.left, 1440);
  EXPECT_EQ(margins.top, 1440 - 192);
  // The text ends at 1440 + 240 + 5 = 1685, which leaves 10555 on the right.
  EXPECT_EQ(margins.right, 12240 - (1440 + 240 + 5));
  EXPECT_EQ(margins.bottom, 15840 - (1440 + 48 + 20));
  const RECT insets{720, 720, 720, 720};
  page.Page().GetContentMargins(&box, &margins, &insets);
  EXPECT_EQ(margins.left, 720);
  // Insets act as an upper limit and are not subtracted: the right margin falls from 10555
  // straight to 720.
  EXPECT_EQ(margins.right, 720);
  PageBuilder empty;
  empty.Page().GetContentMargins(&box, &margins, nullptr);
  // A page without content reports zero margins, not the whole box.
  EXPECT_EQ(layoutkit::Text(margins), "0 0 0 0");
}

TEST(PageDomain, FlattenChainsNeverLosesOrDuplicatesEntries) {
  PageBuilder page;
  auto runs = page.AddLine(u"abc", 0, 500);
  PDFShape* shape = page.AddRect(RECT{0, 0, 5, 5}, 0);
  // The chain's middle run lives in another domain.
  PDFObjectDomain other;
  // Leaves the slots a, null, c and the shape, while a still links to the run that has gone
  // elsewhere. Flattening must not follow that link and pull the run back in.
  page.Page().SetAt(1, nullptr);
  other.Add(runs[1]);
  page.Page().FlattenChains();
  ASSERT_EQ(page.Page().GetCount(), 3);
  EXPECT_EQ(page.Page().GetAt(0), runs[0]);
  EXPECT_EQ(page.Page().GetAt(1), runs[2]);  // in chain order, the stranger skipped
  EXPECT_EQ(page.Page().GetAt(2), shape);
  // Takes the run out of the chain before its domain goes: other was declared after page and is
  // destroyed first, while the page's runs are still there.
  runs[1]->Unlink();
}

}  // namespace
}  // namespace pagemodel
