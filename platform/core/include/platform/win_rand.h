// The C library's random generator as the Windows run-time implements it
// (x = x * 214013 + 2531011; value = (x >> 16) & 0x7FFF), one generator for
// the process, under a lock. Code that draws digits for names the program
// shows or writes uses it, so sequences match for a given seed.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kRandMax = 32767;

// Reseeds the process-wide generator.
void SeedRand(uint32_t seed);
// The next value, 0..kRandMax.
int Rand();

// A seed taken from the process-wide clock's wall time in seconds (so tests
// that set the clock get a known sequence).
uint32_t TimeSeed();

// The same generator as a value, for code that keeps its own sequence.
class WinRand {
 public:
  explicit WinRand(uint32_t seed = 1) : state_(seed) {}
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_;
};

}  // namespace platform
