/*
 * Reads /DW2 and /W2 of the descendant CIDFont once, in the constructor, and then answers each
 * query from the collected ranges or, failing those, from the defaults. A /W2 array mixes two
 * entry shapes, told apart by whether the second element is an array. Reading stops at the first
 * entry that fits neither shape, and the ranges collected before it stay in use.
 */
#include "pdfl/resources/cid_vertical_metrics.h"

#include <cmath>

#include "object_access.h"
#include "pdfl/resources/font_dict.h"

namespace pdfl::resources {
namespace {

using internal::Get;
using internal::IsNumber;
using internal::NumberOr;

bool CidNumber(QPDFObjectHandle obj, std::uint32_t* out) {
  if (!IsNumber(obj)) return false;
  const double v = obj.getNumericValue();
  // The negated form also rejects NaN, and the upper bound keeps the cast to 32 bits defined.
  if (!(v >= 0 && v <= 4294967295.0)) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e9; }

}  // namespace

CidVerticalMetrics::CidVerticalMetrics(QPDFObjectHandle font) {
  QPDFObjectHandle cid_font = FontDescendant(font);
  double dw2[2];
  // /DW2 lists vy before w1y; the two defaults are replaced together or not at all.
  if (internal::NumberArray(Get(cid_font, "/DW2"), dw2, 2) && Finite(dw2[0]) && Finite(dw2[1])) {
    default_vy_ = dw2[0];
    default_w1y_ = dw2[1];
  }
  QPDFObjectHandle w2 = Get(cid_font, "/W2");
  try {
    if (!w2.isArray()) return;
    const int n = w2.getArrayNItems();
    for (int i = 0; i + 1 < n;) {
      std::uint32_t first = 0, last = 0;
      if (!CidNumber(w2.getArrayItem(i), &first)) break;
      QPDFObjectHandle next = w2.getArrayItem(i + 1);
      if (next.isArray()) {
        // c [w1y vx vy  w1y vx vy ...]: one triple per CID from c on.
        Range r{first, first, {}};
        const int m = next.getArrayNItems();
        for (int j = 0; j + 2 < m; j += 3) {
          // NAN stands in for an element that is not a number, so the Finite test below ends the
          // list there.
          const double w1y = NumberOr(next.getArrayItem(j), NAN), vx = NumberOr(next.getArrayItem(j + 1), NAN),
                       vy = NumberOr(next.getArrayItem(j + 2), NAN);
          if (!Finite(w1y) || !Finite(vx) || !Finite(vy)) break;
          r.metrics.push_back({w1y, vx, vy});
        }
        if (!r.metrics.empty()) {
          r.last = first + static_cast<std::uint32_t>(r.metrics.size() - 1);
          // The sum above wraps when the list runs past the largest 32-bit CID; such a range is
          // dropped.
          if (r.last >= first) ranges_.push_back(std::move(r));
        }
        i += 2;
      } else if (i + 4 < n && CidNumber(next, &last) && last >= first) {
        // cfirst clast w1y vx vy: one triple for the whole range.
        const double w1y = NumberOr(w2.getArrayItem(i + 2), NAN), vx = NumberOr(w2.getArrayItem(i + 3), NAN),
                     vy = NumberOr(w2.getArrayItem(i + 4), NAN);
        if (!Finite(w1y) || !Finite(vx) || !Finite(vy)) break;
        ranges_.push_back({first, last, {{w1y, vx, vy}}});
        i += 5;
      } else {
        break;
      }
    }
  } catch (const std::exception&) {
    // A damaged array: the entries read so far hold.
  }
}

CidVerticalMetrics::Metrics CidVerticalMetrics::For(std::uint32_t cid, double horizontalWidth) const {
  for (const Range& r : ranges_) {
    if (cid < r.first || cid > r.last) continue;
    return r.metrics.size() == 1 ? r.metrics[0] : r.metrics[cid - r.first];
  }
  // With a width of 1000 the default vx is 500.
  return {default_w1y_, horizontalWidth / 2, default_vy_};
}

}  // namespace pdfl::resources
