#pragma once
// JBIG2Decode: embedded JBIG2 streams, with the shared /JBIG2Globals segments.

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "pdfl/filters/decoded_image.h"

namespace pdfl::filters {

// The seconds a damaged JBIG2 stream may hold the decoder, and the budgets
// below, are scaled by this. The fuzz build gives up ten times sooner: its
// inputs are small, a sound image decodes there well within the fifth of a
// second left, and the decoder runs in a child whose coverage the fuzzer never
// sees, so the product's seconds would only make every damaged stream cost
// seconds of the fuzzer's time.
#ifdef ORVANT_FUZZ_LIMITS
constexpr double kJbig2TimeScale = 0.1;
#else
constexpr double kJbig2TimeScale = 1.0;
#endif

// Time for JBIG2 streams the decoder cannot finish. A damaged stream holds
// the decoder for its whole time limit, and nothing else would bound what
// many of them cost together: each stream that fails spends its time from
// the budgets it is given, and once one of them is spent the next streams
// are refused at once. Shared by threads.
class Jbig2Budget {
 public:
  explicit Jbig2Budget(double seconds) : left_(seconds) {}
  double Left() const {
    std::lock_guard<std::mutex> guard(lock_);
    return left_;
  }
  void Spend(double seconds) {
    std::lock_guard<std::mutex> guard(lock_);
    left_ -= seconds;
  }
  void Reset(double seconds) {
    std::lock_guard<std::mutex> guard(lock_);
    left_ = seconds;
  }

 private:
  mutable std::mutex lock_;
  double left_;
};

struct Jbig2Params {
  // The image's /Width and /Height: the rows are laid out with this width.
  int width = 0;
  int height = 0;
  // The decoded /JBIG2Globals stream, or null.
  const std::uint8_t* globals = nullptr;
  std::size_t globalsSize = 0;
  std::uint64_t maxPixels = kDefaultMaxPixels;
  // The page's and the document's budgets for streams that fail (either may
  // be null).
  Jbig2Budget* pageBudget = nullptr;
  Jbig2Budget* documentBudget = nullptr;
};

// One 1-bit component in DeviceGray sense: 0 is black (the filter inverts
// JBIG2's 1-is-black). Rows the data does not cover are white.
DecodedImage DecodeJbig2(const std::uint8_t* data, std::size_t size, const Jbig2Params& params);

}  // namespace pdfl::filters
