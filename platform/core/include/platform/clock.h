// The clocks the program reads: wall time (for dates in logs and documents)
// and a monotonic high-resolution counter (for elapsed times). Both come from
// one process-wide Clock that tests replace, so outputs can be compared byte
// for byte.
#pragma once

#include <cstdint>

namespace platform {

// A broken-down date and time.
struct DateTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int day_of_week = 4;  // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t WallMicroseconds() const = 0;
  // The wall time in the local time zone.
  virtual DateTime LocalNow() const;
  // The wall time in UTC.
  virtual DateTime UtcNow() const;
  // A counter that only grows, and how many counts make a second (never 0).
  virtual uint64_t Ticks() const = 0;
  virtual uint64_t TicksPerSecond() const = 0;
};

// The clock of the operating system (CLOCK_REALTIME, CLOCK_MONOTONIC).
class SystemClock : public Clock {
 public:
  int64_t WallMicroseconds() const override;
  uint64_t Ticks() const override;
  uint64_t TicksPerSecond() const override;
};

// A clock that tests set by hand.
class ManualClock : public Clock {
 public:
  int64_t WallMicroseconds() const override { return wall_us_; }
  DateTime LocalNow() const override;
  uint64_t Ticks() const override { return ticks_; }
  uint64_t TicksPerSecond() const override { return ticks_per_second_; }

  void SetWallMicroseconds(int64_t us) { wall_us_ = us; }
  // When set, LocalNow answers this value instead of converting the wall time.
  void SetLocalNow(const DateTime& local) { local_ = local, has_local_ = true; }
  void SetTicks(uint64_t ticks) { ticks_ = ticks; }
  void AdvanceTicks(uint64_t ticks) { ticks_ += ticks; }
  void SetTicksPerSecond(uint64_t per_second) { ticks_per_second_ = per_second ? per_second : 1; }

 private:
  int64_t wall_us_ = 0;
  DateTime local_;
  bool has_local_ = false;
  uint64_t ticks_ = 0;
  uint64_t ticks_per_second_ = 1000000;
};

// The process-wide clock; the system clock unless a test set another.
const Clock& GetClock();
// Replaces the process-wide clock (null restores the system clock). The
// caller keeps `clock` alive while it is set.
void SetClock(const Clock* clock);

DateTime ToLocalDateTime(int64_t wall_microseconds);
DateTime ToUtcDateTime(int64_t wall_microseconds);

// Microseconds in a tick difference, without overflow for any difference.
uint64_t TicksToMicroseconds(uint64_t ticks, uint64_t ticks_per_second);

}  // namespace platform
