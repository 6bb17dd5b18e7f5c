#include "conversion/table_handover.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using engine::HandOverOnExit;
using engine::TableHandover;
using layout::PageEndTable;

// Pages analysed on threads that start in any order: each page sees the
// table of the page just before it in book order, none sooner.
TEST(TableHandover, EachPageSeesThePageBefore) {
  constexpr int kPlaces = 8;
  TableHandover handover(kPlaces);
  std::vector<std::vector<int>> seen(kPlaces);
  std::vector<std::thread> threads;
  for (int place = kPlaces - 1; place >= 0; --place)
    threads.emplace_back([&, place] {
      const HandOverOnExit exit(&handover, place);
      const std::optional<PageEndTable> before = handover.Before(place);
      if (before) seen[static_cast<std::size_t>(place)] = before->edges;
      // Every third page ends without a table; its successor sees none.
      if (place % 3 != 2) handover.Hand(place, PageEndTable{{place, place + 1, place + 2}});
    });
  for (std::thread& t : threads) t.join();
  for (int place = 0; place < kPlaces; ++place) {
    const std::vector<int> want =
        place == 0 || (place - 1) % 3 == 2 ? std::vector<int>{} : std::vector<int>{place - 1, place, place + 1};
    EXPECT_EQ(seen[static_cast<std::size_t>(place)], want) << place;
  }
}

// A page hands over once: what it hands first stands, and a page whose
// analysis fails hands nothing on leaving, so the next one need not wait.
TEST(TableHandover, FirstHandOverStandsAndFailuresHandNothing) {
  TableHandover handover(3);
  EXPECT_FALSE(handover.Before(0).has_value());
  {
    const HandOverOnExit exit(&handover, 0);
    handover.Hand(0, PageEndTable{{1, 2, 3}});
  }
  const std::optional<PageEndTable> first = handover.Before(1);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->edges, (std::vector<int>{1, 2, 3}));
  try {
    const HandOverOnExit exit(&handover, 1);
    throw std::runtime_error("page failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(handover.Before(2).has_value());
  // Places outside the conversion are no one's.
  handover.Hand(7, PageEndTable{{1, 2, 3}});
  EXPECT_FALSE(handover.Before(9).has_value());
}

}  // namespace
