/*
 * Keeps one slot per place under a single lock: Hand fills a slot once and wakes the waiters,
 * Before blocks until the preceding slot is filled.
 */
#include "conversion/table_handover.h"

namespace engine {

TableHandover::TableHandover(int places) : slots_(places > 0 ? static_cast<std::size_t>(places) : 0) {}

std::optional<layout::PageEndTable> TableHandover::Before(int place) {
  // A place equal to the slot count passes, as the slot read is place - 1.
  if (place <= 0 || place > static_cast<int>(slots_.size())) return std::nullopt;
  std::unique_lock<std::mutex> guard(lock_);
  Slot& slot = slots_[static_cast<std::size_t>(place - 1)];
  handed_.wait(guard, [&] { return slot.handed; });
  return slot.table;
}

void TableHandover::Hand(int place, const std::optional<layout::PageEndTable>& table) {
  if (place < 0 || place >= static_cast<int>(slots_.size())) return;
  std::lock_guard<std::mutex> guard(lock_);
  Slot& slot = slots_[static_cast<std::size_t>(place)];
  // Keeps a table already handed over from being replaced by the empty hand-over of
  // HandOverOnExit.
  if (slot.handed) return;
  slot.handed = true;
  slot.table = table;
  handed_.notify_all();
}

}  // namespace engine
