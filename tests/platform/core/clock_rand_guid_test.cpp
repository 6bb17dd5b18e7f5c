/*
 * Checks the pseudo-random sequence, the clock and the identifiers of the platform library,
 * largely against fixed values. SetClock and SetGuidSource replace a source that the free
 * functions share, so each test that injects one passes null at its end to keep it from reaching
 * later tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform/clock.h"
#include "platform/guid.h"
#include "platform/win_rand.h"

namespace platform {
namespace {

TEST(WinRand, MatchesTheWindowsSequence) {
  // The first values of the Windows C library for seed 1 and seed 0.
  WinRand one(1);
  const int want_one[] = {41, 18467, 6334, 26500, 19169};
  for (int v : want_one) EXPECT_EQ(one.Next(), v);
  WinRand zero(0);
  EXPECT_EQ(zero.Next(), 38);
  EXPECT_EQ(zero.Next(), 7719);

  // The shared generator follows the same sequence as a WinRand object with the same seed.
  SeedRand(1);
  for (int v : want_one) EXPECT_EQ(Rand(), v);
}

TEST(WinRand, TimeSeedFollowsTheInjectedClock) {
  ManualClock clock;
  // One microsecond short of the next second: the seed drops the fraction and does not round.
  clock.SetWallMicroseconds(int64_t{1362492127} * 1000000 + 999999);
  SetClock(&clock);
  EXPECT_EQ(TimeSeed(), 1362492127u);
  SetClock(nullptr);
}

TEST(Clock, TicksToMicrosecondsNeverOverflows) {
  // In the 25-hour case, multiplying the ticks by 1000000 first would give 9e19, beyond the 1.8e19
  // that 64 bits hold. A rate of 0 gives 0 instead of a division by zero.
  struct Case { uint64_t ticks, per_second, want; };
  const Case cases[] = {
      {412, 1000000, 412},
      {1000000000, 1000000000, 1000000},
      {uint64_t{90000} * 1000000000, 1000000000, uint64_t{90000} * 1000000},  // 25 h in ns
      {~uint64_t{0}, 1000000000, 18446744073709551u},
      {5, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TicksToMicroseconds(c.ticks, c.per_second), c.want) << c.ticks;
}

TEST(Clock, UtcAndLocalBreakDown) {
  const int64_t t = int64_t{1362492127} * 1000000 + 250000;  // 2013-03-05 14:02:07.25 UTC
  const DateTime utc = ToUtcDateTime(t);
  EXPECT_EQ(utc.year, 2013);
  EXPECT_EQ(utc.month, 3);
  EXPECT_EQ(utc.day, 5);
  EXPECT_EQ(utc.hour, 14);
  EXPECT_EQ(utc.minute, 2);
  EXPECT_EQ(utc.second, 7);
  EXPECT_EQ(utc.millisecond, 250);
  // Days count from Sunday as 0, so this is a Tuesday.
  EXPECT_EQ(utc.day_of_week, 2);

  const uint64_t a = GetClock().Ticks();
  EXPECT_GE(GetClock().Ticks(), a);
  EXPECT_GT(GetClock().TicksPerSecond(), 0u);
}

TEST(Guid, InjectedSourceAndText) {
  Guid fixed;
  fixed.data1 = 0x0123ABCD;
  fixed.data2 = 0x4567;
  fixed.data3 = 0x89EF;
  const uint8_t tail[8] = {0xA0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF};
  std::copy(tail, tail + 8, fixed.data4);
  // The source refers to the local variable, so it has to be removed before the test returns.
  SetGuidSource([&] { return fixed; });
  EXPECT_EQ(GuidToString(NewGuid()), u"{0123ABCD-4567-89EF-A001-0203040506FF}");
  EXPECT_EQ(GuidToString(NewGuid(), false), u"0123ABCD-4567-89EF-A001-0203040506FF");
  SetGuidSource(nullptr);

  const Guid a = NewGuid(), b = NewGuid();
  EXPECT_NE(a, b);
  // Generated identifiers carry version 4, and the check below finds the standard variant in the
  // top two bits.
  EXPECT_EQ(a.data3 >> 12, 4);
  EXPECT_EQ(a.data4[0] & 0xC0, 0x80);
}

}  // namespace
}  // namespace platform
