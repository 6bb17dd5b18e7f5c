/*
 * Checks a page set that is filled from text such as "8, 1-3" or edited page by page, and read
 * back as ranges, as text or by asking for a page. Parsing yields sorted ranges with overlaps
 * merged, and the editing calls work on the set that is already there. Text that does not parse
 * leaves the set empty.
 */
#include "app/page_range_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/text_codec.h"

namespace app {
namespace {

struct ParseCase {
  const char16_t* text;
  bool valid;
  std::vector<PageRange> ranges;
};

TEST(PageRangeListTest, ParseTable) {
  // Overlapping ranges merge but touching ones do not: "8, 1-3, 2-6" gives 1-6 and 8, while "1-3,
  // 4-6" stays as two. Spaces vanish even between digits, so "1 2" is page 12. The largest page is
  // 2147483647, and one more makes the text invalid.
  const ParseCase cases[] = {
      {u"5", true, {{5, 5}}},
      {u"  2 - 4  ", true, {{2, 4}}},
      {u"8, 1-3, 2-6", true, {{1, 6}, {8, 8}}},
      {u"1-3, 4-6", true, {{1, 3}, {4, 6}}},
      {u"1-10,2-3", true, {{1, 10}}},
      {u"1 2", true, {{12, 12}}},
      {u"0", true, {{0, 0}}},
      {u"2147483647", true, {{2147483647, 2147483647}}},
      {u"3-1", false, {}},
      {u"1-2-3", false, {}},
      {u"-4", false, {}},
      {u"4-", false, {}},
      {u"1,,2", false, {}},
      {u",", false, {}},
      {u"1,", false, {}},
      {u"1--2", false, {}},
      {u"", false, {}},
      {u"   ", false, {}},
      {u"a", false, {}},
      {u"1;2", false, {}},
      {u"2147483648", false, {}},
      {u"99999999999", false, {}},
      {u"1-99999999999", false, {}},
  };
  for (const ParseCase& c : cases) {
    PageRangeList list;
    list.Parse(u"7");  // a set that an invalid text must clear
    EXPECT_EQ(list.Parse(c.text), c.valid) << "text '" << platform::Utf16ToUtf8(c.text) << "'";
    EXPECT_EQ(list.Ranges(), c.ranges);
  }
}

TEST(PageRangeListTest, ContainsAndToString) {
  PageRangeList list;
  ASSERT_TRUE(list.Parse(u"7, 1-5"));
  EXPECT_EQ(list.ToString(), u"1-5, 7");
  for (int page : {1, 3, 5, 7}) EXPECT_TRUE(list.Contains(page)) << page;
  // Page 6 lies in the gap between 1-5 and 7, and 0 and 8 lie just outside the set.
  for (int page : {0, 6, 8}) EXPECT_FALSE(list.Contains(page)) << page;
  EXPECT_EQ(PageRangeList().ToString(), u"");
}

TEST(PageRangeListTest, EditingPageByPage) {
  PageRangeList list;
  list.SetRange(2, 6);
  // Removing a page inside a range splits it, while removing a first or last page, as below,
  // shortens it.
  list.RemovePage(4);
  EXPECT_EQ(list.Ranges(), (std::vector<PageRange>{{2, 3}, {5, 6}}));
  list.RemovePage(2);
  list.RemovePage(6);
  EXPECT_EQ(list.Ranges(), (std::vector<PageRange>{{3, 3}, {5, 5}}));
  list.AddPage(4);
  EXPECT_EQ(list.Ranges(), (std::vector<PageRange>{{3, 3}, {4, 4}, {5, 5}}));
  list.AddPage(5);  // already there: merged, not doubled
  EXPECT_EQ(list.ToString(), u"3, 4, 5");

  // On an empty set the text begins with ',' and does not parse.
  PageRangeList empty;
  empty.AddPage(3);
  EXPECT_EQ(empty.Count(), 0);
}

}  // namespace
}  // namespace app
