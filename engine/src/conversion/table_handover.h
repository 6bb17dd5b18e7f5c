// The tables that close pages, handed from each page to the next in book
// order. Pages are analysed on several threads, each place by whichever
// analyser takes it; a page's table passes wait here for the page before to
// hand over, so every page sees the same table before it whatever the
// threads do.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "layout/continued_tables.h"

namespace engine {

class TableHandover {
 public:
  // places: the pages of the conversion, in book order.
  explicit TableHandover(int places);

  // The table that closed the page before place; waits until that page has
  // handed over. Nothing before the first place.
  std::optional<layout::PageEndTable> Before(int place);
  // The page at place hands over; only its first hand-over counts (a page
  // that fails, or is analysed without its table passes, hands nothing).
  void Hand(int place, const std::optional<layout::PageEndTable>& table);

 private:
  struct Slot {
    bool handed = false;
    std::optional<layout::PageEndTable> table;
  };
  std::mutex lock_;
  std::condition_variable handed_;
  std::vector<Slot> slots_;
};

// Hands nothing for a place on leaving its analysis, whichever way it is
// left, unless the page handed over already: the next page must not wait
// for ever.
class HandOverOnExit {
 public:
  HandOverOnExit(TableHandover* handover, int place) : handover_(handover), place_(place) {}
  ~HandOverOnExit() {
    if (handover_) handover_->Hand(place_, std::nullopt);
  }
  HandOverOnExit(const HandOverOnExit&) = delete;
  HandOverOnExit& operator=(const HandOverOnExit&) = delete;

 private:
  TableHandover* handover_;
  int place_;
};

}  // namespace engine
