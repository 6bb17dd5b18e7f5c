/*
 * Supplies wall time and monotonic ticks through a replaceable process-wide clock, and splits wall
 * microseconds into calendar fields. GetClock reads one atomic pointer that SetClock swaps; null
 * restores the system clock. The pointer owns nothing, so a clock that is set must live as long as
 * callers may use it. For a calendar date, Seconds gives the C library its whole seconds and
 * FromTm adds the milliseconds.
 */
#include "platform/clock.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {

const SystemClock kSystemClock;
std::atomic<const Clock*> g_clock{&kSystemClock};

DateTime FromTm(const std::tm& tm, int64_t wall_microseconds) {
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  int64_t us = wall_microseconds % 1000000;
  if (us < 0) us += 1000000;
  d.millisecond = static_cast<int>(us / 1000);
  d.day_of_week = tm.tm_wday;
  return d;
}

// Rounds down, also before 1970, where plain division would round towards zero: -1 microsecond
// gives second -1, and FromTm then gives it millisecond 999.
time_t Seconds(int64_t wall_microseconds) {
  int64_t s = wall_microseconds / 1000000;
  if (wall_microseconds % 1000000 < 0) --s;
  return static_cast<time_t>(s);
}

}  // namespace

DateTime Clock::LocalNow() const { return ToLocalDateTime(WallMicroseconds()); }
DateTime Clock::UtcNow() const { return ToUtcDateTime(WallMicroseconds()); }

int64_t SystemClock::WallMicroseconds() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

uint64_t SystemClock::Ticks() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t SystemClock::TicksPerSecond() const { return 1000000000u; }

DateTime ManualClock::LocalNow() const {
  return has_local_ ? local_ : ToLocalDateTime(wall_us_);
}

const Clock& GetClock() { return *g_clock.load(); }

void SetClock(const Clock* clock) { g_clock.store(clock ? clock : &kSystemClock); }

DateTime ToLocalDateTime(int64_t wall_microseconds) {
  const time_t t = Seconds(wall_microseconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return FromTm(tm, wall_microseconds);
}

DateTime ToUtcDateTime(int64_t wall_microseconds) {
  const time_t t = Seconds(wall_microseconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return FromTm(tm, wall_microseconds);
}

// Rounds down; 2,500,000,000 ticks at 1,000,000,000 per second are 2 seconds and a rest of
// 500,000,000, so 2,500,000 microseconds.
uint64_t TicksToMicroseconds(uint64_t ticks, uint64_t ticks_per_second) {
  if (ticks_per_second == 0) return 0;
  // Whole seconds and the remainder apart, so the product never overflows.
  const uint64_t seconds = ticks / ticks_per_second;
  const uint64_t rest = ticks % ticks_per_second;
  return seconds * 1000000u + static_cast<uint64_t>((static_cast<unsigned __int128>(rest) * 1000000u) / ticks_per_second);
}

}  // namespace platform
