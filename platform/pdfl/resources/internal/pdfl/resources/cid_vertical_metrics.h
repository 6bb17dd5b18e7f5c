// The vertical metrics of a CIDFont for writing mode 1: each CID's vertical
// advance and the position vector from its horizontal origin to its
// vertical one, from /W2 and /DW2 of the descendant font.
#pragma once

#include <cstdint>
#include <vector>

#include <qpdf/QPDFObjectHandle.hh>

namespace pdfl::resources {

class CidVerticalMetrics {
 public:
  struct Metrics {
    double w1y;  // vertical advance, thousandths (negative: down the page)
    double vx;   // position vector, thousandths
    double vy;
  };

  CidVerticalMetrics() = default;
  // font is the Type0 font; a missing or broken /W2 leaves every CID on /DW2
  // (default [880 -1000]).
  explicit CidVerticalMetrics(QPDFObjectHandle font);

  // horizontalWidth is the CID's /W width: the default position vector
  // puts the vertical origin half of it to the right.
  Metrics For(std::uint32_t cid, double horizontalWidth) const;

 private:
  struct Range {
    std::uint32_t first, last;
    std::vector<Metrics> metrics;  // one per CID, or a single entry for the range
  };
  double default_vy_ = 880;
  double default_w1y_ = -1000;
  std::vector<Range> ranges_;  // in the array's order; the first match holds
};

}  // namespace pdfl::resources
