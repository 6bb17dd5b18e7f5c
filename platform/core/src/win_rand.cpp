#include "platform/win_rand.h"

#include <mutex>

#include "platform/clock.h"

namespace platform {
namespace {

std::mutex g_randLock;
WinRand g_rand;  // seed 1 until seeded, as the C library starts

}  // namespace

void SeedRand(uint32_t seed) {
  std::lock_guard<std::mutex> hold(g_randLock);
  g_rand = WinRand(seed);
}

int Rand() {
  std::lock_guard<std::mutex> hold(g_randLock);
  return g_rand.Next();
}

uint32_t TimeSeed() {
  return static_cast<uint32_t>(GetClock().WallMicroseconds() / 1000000);
}

}  // namespace platform
