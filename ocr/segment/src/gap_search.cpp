#include "ocr/segment/gap_search.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "rect_measures.h"

namespace ocr {
namespace {

using segment_internal::Height;
using segment_internal::Same;
using segment_internal::Width;

bool Meets(const ORect& a, const ORect& b) {
  ORect i = a;
  ORect::Intersect(i, b);
  return ORect::IsValid(i);
}

// Counts background pixels along a line: a run starts at the first one, grows
// at each one right after the previous, and a background pixel after a gap
// of other pixels drops the count to 0 without starting a new run.
struct RunCounter {
  int32_t count = 0;
  int32_t previous = -2;
  // True once the count reaches `need`; `start` keeps where the run began.
  bool Step(bool background, int32_t at, int32_t need, int32_t& start) {
    if (!background) return false;
    if (count == 0) {
      count = 1;
      start = at;
    } else if (previous == at - 1) {
      ++count;
    } else {
      count = 0;
    }
    previous = at;
    return count >= need;
  }
};

// Walks lines outward from a rule: an ink line takes one back from the
// counter, and the test holds once the counter reaches the threshold.
class BlankLines {
 public:
  explicit BlankLines(int32_t threshold) : threshold_(threshold) {}
  bool Line(bool hasInk) {
    if (hasInk && counter_ > 0) --counter_;
    if (counter_ >= threshold_) return true;
    ++counter_;
    return false;
  }

 private:
  int32_t threshold_;
  int32_t counter_ = 0;
};

void Clamp(ORect& b, int32_t w, int32_t h) {
  b.left = std::max(b.left, 1);
  b.top = std::max(b.top, 1);
  b.right = std::min(b.right, w - 1);
  b.bottom = std::min(b.bottom, h - 1);
}

// The rows of the dots in columns x0..x1 of `b`, as [top, bottom] runs of
// rows holding ink; empty when a run is taller than `dot` (not a dot).
std::vector<std::pair<int32_t, int32_t>> DotRows(const PageInk& ink, const ORect& b, int32_t x0, int32_t x1,
                                                 int32_t dot) {
  std::vector<std::pair<int32_t, int32_t>> rows;
  int32_t start = -1;
  for (int32_t y = b.top; y <= b.bottom; ++y) {
    const bool on = y < b.bottom && ink.RowHasInk(y, x0, x1);
    if (on && start < 0) start = y;
    if (!on && start >= 0) {
      if (y - start > dot) return {};
      rows.emplace_back(start, y - 1);
      start = -1;
    }
  }
  return rows;
}

// How many dots of `a` have a dot of `b` beside them on the same rows.
int32_t SharedRows(const std::vector<std::pair<int32_t, int32_t>>& a,
                   const std::vector<std::pair<int32_t, int32_t>>& b) {
  int32_t shared = 0;
  size_t j = 0;
  for (const auto& r : a) {
    while (j < b.size() && b[j].second < r.first) ++j;
    if (j < b.size() && b[j].first <= r.second) ++shared;
  }
  return shared;
}

// Marks the blank columns of `b` (`inked` from b.left on) that lie beside
// a leader: a contents line's dots line up from line to line, so each dot
// stands in a narrow stretch of ink columns of its own, with blank columns
// around it as wide as a column gap. A narrow stretch of dots (ink runs no
// taller than `dot`) with the next such stretch holding dots on at least
// two of the same rows is a leader; the blanks on both sides of it do not
// part the block, or a title and its page number become two blocks and the
// dots between them, too narrow to be a block, are lost.
std::vector<bool> LeaderBlanks(const PageInk& ink, const ORect& b, const std::vector<bool>& inked, int32_t dot) {
  const int32_t end = b.left + static_cast<int32_t>(inked.size()) - 1;
  std::vector<bool> bridged(inked.size(), false);
  struct Stretch {
    int32_t x0, x1;
    std::vector<std::pair<int32_t, int32_t>> dots;
    bool leader = false;
  };
  std::vector<Stretch> stretches;
  for (int32_t x = b.left; x <= end; ++x) {
    if (!inked[static_cast<size_t>(x - b.left)]) continue;
    if (!stretches.empty() && stretches.back().x1 == x - 1) {
      stretches.back().x1 = x;
    } else {
      stretches.push_back({x, x, {}, false});
    }
  }
  for (Stretch& st : stretches)
    if (st.x1 - st.x0 < dot) st.dots = DotRows(ink, b, st.x0, st.x1, dot);
  for (size_t i = 0; i + 1 < stretches.size(); ++i) {
    Stretch &a = stretches[i], &c = stretches[i + 1];
    if (a.dots.size() >= 2 && c.dots.size() >= 2 && SharedRows(a.dots, c.dots) >= 2) a.leader = c.leader = true;
  }
  for (size_t i = 0; i < stretches.size(); ++i) {
    if (!stretches[i].leader) continue;
    const int32_t from = i > 0 ? stretches[i - 1].x1 + 1 : b.left;
    const int32_t to = i + 1 < stretches.size() ? stretches[i + 1].x0 - 1 : end;
    for (int32_t x = from; x <= to; ++x) bridged[static_cast<size_t>(x - b.left)] = true;
  }
  return bridged;
}

// Of the character height: the gap that parts a low block's columns.
constexpr double kLowBlockGap = 2.7;

// Whether every line of ink in `p` (rows with ink, between blank rows)
// has ink on its rows within `reach` columns left of `p`: each line then
// runs on across the gap.
bool ContinuesLines(const PageInk& ink, const ORect& p, int32_t reach) {
  const int32_t x0 = std::max(p.left, 0), x1 = std::min(p.right, ink.Width() - 1);
  const int32_t l0 = std::max(p.left - reach, 0), l1 = std::max(p.left - 1, 0);
  bool lines = false, inLine = false, continued = false;
  for (int32_t y = std::max(p.top, 0); y <= std::min(p.bottom, ink.Height()); ++y) {
    const bool on = y < std::min(p.bottom, ink.Height()) && ink.RowHasInk(y, x0, x1);
    if (on) {
      if (!inLine) continued = false;
      inLine = lines = true;
      continued = continued || ink.RowHasInk(y, l0, l1);
    } else if (inLine) {
      if (!continued) return false;
      inLine = false;
    }
  }
  return lines;
}

// A tall block's columns part at a narrow gap, which the words of its
// longest lines also leave where no other line reaches (the long comments
// of a code listing); each word then became a region of its own, read at
// the end of the page. A piece each of whose lines goes on from the piece
// on its left, across less than the gap that parts a low block's columns,
// is the rest of those lines, not a column: it goes back to that piece.
void JoinLineTails(const PageInk& ink, RectList& pieces, size_t first, double hc) {
  const int32_t reach = static_cast<int32_t>(kLowBlockGap * hc);
  RectList joined(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(first));
  for (size_t i = first; i < pieces.size(); ++i) {
    const ORect& p = pieces[i];
    if (i > first && p.left - joined.back().right < reach && ContinuesLines(ink, p, reach)) {
      ORect& left = joined.back();
      left.right = std::max(left.right, p.right);
      left.top = std::min(left.top, p.top);
      left.bottom = std::max(left.bottom, p.bottom);
      continue;
    }
    joined.push_back(p);
  }
  pieces.swap(joined);
}

// Print on the rows of horizontal rule `rule` within block `b`, more than a
// quarter of Hc to its left or right: the rule then ends or starts a line of
// text (a heading drawn out with a long dash) and separates nothing; cutting
// the block at its rows would drop that line. Letters cross those rows in
// many pixels; a speck of noise beside a rule, in fewer than Hc / 2, is none.
bool PrintBesideRule(const PageInk& ink, const ORect& rule, const ORect& b, double hc) {
  const int32_t margin = std::max(1, static_cast<int32_t>(hc / 4));
  const int32_t enough = std::max(1, static_cast<int32_t>(hc / 2));
  const int32_t left = std::max(b.left, 0), right = std::min(b.right, ink.Width() - 1);
  int32_t inked = 0;
  for (int32_t y = std::max(rule.top, 0); y <= std::min(rule.bottom, ink.Height() - 1); ++y) {
    for (int32_t x = left; x <= right; ++x) {
      if (x > rule.left - margin && x < rule.right + margin) continue;
      if (ink.Ink(x, y) && ++inked >= enough) return true;
    }
  }
  return false;
}

}  // namespace

bool FindRowGap(const PageInk& ink, const ORect& r, int32_t margin, int32_t startRow, int32_t startColumn,
                int32_t& column, int32_t& row) {
  const int32_t need = Height(r) / 2;
  int32_t sequence = 0;
  for (int32_t y = std::max(r.top + margin, startRow + 1); y < r.bottom - margin; ++y) {
    RunCounter run;
    bool gap = false;
    for (int32_t x = std::max(r.left, startColumn + 1); x < r.right && !gap; ++x)
      gap = run.Step(ink.Background(x, y), x, need, column);
    if (!gap) {
      sequence = 0;
      continue;
    }
    if (sequence == 0) row = y;
    if (++sequence >= 5) return true;
  }
  return false;
}

bool FindColumnGap(const PageInk& ink, const ORect& r, int32_t margin, int32_t startColumn, int32_t startRow,
                   int32_t& column, int32_t& row) {
  const int32_t need = Width(r) / 2;
  for (int32_t x = std::max(r.left + margin, startColumn + 1); x < r.right - margin; ++x) {
    RunCounter run;
    for (int32_t y = std::max(r.top + 1, startRow + 1); y < r.bottom; ++y) {
      if (run.Step(ink.Background(x, y), y, need, row)) {
        column = x;
        return true;
      }
    }
  }
  return false;
}

bool HasBlankColumnLeft(const PageInk& ink, const ORect& v, const ORect& b, double hc) {
  const int32_t lo = std::max(v.left - static_cast<int32_t>(hc), std::max(b.left, 0));
  const int32_t top = std::max(b.top, 0), bottom = std::min(b.bottom, ink.Height() - 1) - 1;
  BlankLines test(1);
  for (int32_t x = std::max(v.left - 1, 0); x >= lo; --x)
    if (test.Line(ink.ColumnHasInk(x, top, bottom))) return true;
  return false;
}

bool HasBlankColumnRight(const PageInk& ink, const ORect& v, const ORect& b, double hc) {
  const int32_t w = ink.Width();
  const int32_t hi = std::min({v.right + static_cast<int32_t>(hc), b.right, w - 1});
  const int32_t top = std::max(b.top, 0), bottom = std::min(b.bottom, ink.Height() - 1) - 1;
  BlankLines test(1);
  for (int32_t x = std::min(v.right + 1, w - 1); x <= hi; ++x)
    if (test.Line(ink.ColumnHasInk(x, top, bottom))) return true;
  return false;
}

bool HasBlankRowAbove(const PageInk& ink, const ORect& hr, const ORect& b, double hc) {
  const int32_t lo = std::max(hr.top - static_cast<int32_t>(hc), std::max(b.top, 0));
  const int32_t left = std::max(b.left, 0), right = std::min(b.right, ink.Width() - 1);
  BlankLines test(2);
  for (int32_t y = std::max(hr.top - 1, 0); y > lo; --y)
    if (test.Line(ink.RowHasInk(y, left, right))) return true;
  return false;
}

bool HasBlankRowBelow(const PageInk& ink, const ORect& hr, const ORect& b, double hc) {
  const int32_t h = ink.Height();
  const int32_t end = std::min({hr.bottom + static_cast<int32_t>(hc), b.bottom, h - 1});
  const int32_t left = std::max(b.left, 0), right = std::min(b.right, ink.Width() - 1);
  BlankLines test(2);
  for (int32_t y = std::min(hr.bottom + 1, h - 1); y < end; ++y)
    if (test.Line(ink.RowHasInk(y, left, right))) return true;
  return false;
}

uint8_t SplitAtVerticalRules(const PageInk& ink, const RectList& rules, RectList& blocks, RectList& out, double hc) {
  if (rules.empty()) {
    out.insert(out.end(), blocks.begin(), blocks.end());
    return 0;
  }
  uint8_t changed = 0;
  for (ORect b : blocks) {
    bool again = true;
    while (again) {
      again = false;
      for (const ORect& v : rules) {
        const int32_t gx = (v.left + v.right) / 2;
        if (!Meets(b, v) || b.right < b.left || gx < b.left || gx > b.right) continue;
        if (gx < (b.left + b.right) / 2 && HasBlankColumnLeft(ink, v, b, hc)) {
          if (v.left - 2 >= b.left && b.bottom >= b.top) {
            out.push_back({b.top, b.left, v.left - 2, b.bottom});
            changed = 255;
            b.left = v.right + 2;
            again = true;
            break;
          }
        } else if (HasBlankColumnRight(ink, v, b, hc) && b.right >= v.right + 2 && b.bottom >= b.top) {
          out.push_back({b.top, v.right + 2, b.right, b.bottom});
          changed = 255;
          b.right = v.left - 2;
          again = true;
          break;
        }
      }
    }
    out.push_back(b);
  }
  return changed;
}

uint8_t SplitAtHorizontalRules(const PageInk& ink, const RectList& rules, RectList& blocks, RectList& out, double hc) {
  if (rules.empty()) {
    out.insert(out.end(), blocks.begin(), blocks.end());
    return 0;
  }
  const int32_t d = static_cast<int32_t>(hc);
  uint8_t changed = 0;
  for (ORect b : blocks) {
    bool again = true;
    while (again) {
      again = false;
      for (const ORect& r : rules) {
        const int32_t thickness = Height(r);
        if (hc < thickness && thickness < 2 * hc) continue;  // as thick as a line of text
        const int32_t gy = (r.top + r.bottom) / 2;
        if (!Meets(b, r) || b.right < b.left || gy < b.top || gy > b.bottom) continue;
        if (PrintBesideRule(ink, r, b, hc)) continue;
        if (gy < (b.top + b.bottom) / 2 && HasBlankRowAbove(ink, r, b, hc)) {
          if (b.right >= b.left && r.top - d >= b.top) {
            out.push_back({b.top, b.left, b.right, r.top - d});
            changed = 255;
            b.top = r.bottom + d;
            again = true;
            break;
          }
        } else if (HasBlankRowBelow(ink, r, b, hc) && b.right >= b.left && b.bottom >= r.bottom + d) {
          out.push_back({r.bottom + d, b.left, b.right, b.bottom});
          changed = 255;
          b.bottom = r.top - d;
          again = true;
          break;
        }
      }
    }
    out.push_back(b);
  }
  return changed;
}

uint8_t SplitIntoColumns(const PageInk& ink, RectList& blocks, RectList& out, double hc, int32_t pass) {
  const int32_t w = ink.Width(), h = ink.Height();
  uint8_t changed = 0;
  for (ORect& b : blocks) {
    if (Width(b) < 0.5 * hc) continue;
    const size_t firstPiece = out.size();
    const uint8_t cutBefore = changed;
    const int32_t hb = Height(b);
    int32_t gap;
    if (7 * hc > hb)
      gap = pass == 0 ? w / 16 : static_cast<int32_t>(std::floor(10 * hc + 0.5));
    else
      gap = static_cast<int32_t>(std::floor(hb < 20 * hc ? hc * kLowBlockGap + 0.5 : hc * 0.6 + 0.5));
    Clamp(b, w, h);
    const int32_t last = std::min(b.right + 1, w - 1);
    const int32_t end = std::min(b.right + static_cast<int32_t>(std::floor(hc + 0.5)), w - 1);
    if (end < b.left) {
      out.push_back(b);
      continue;
    }
    const int32_t reach = static_cast<int32_t>(std::floor(hc / 3 + 0.5));
    std::vector<bool> inked(static_cast<size_t>(end - b.left + 1));
    for (int32_t x = b.left; x <= end; ++x) inked[static_cast<size_t>(x - b.left)] = ink.ColumnHasInk(x, b.top, b.bottom - 1);
    const std::vector<bool> leader = LeaderBlanks(ink, b, inked, reach);
    bool in = false, emitted = false;
    int32_t s = b.left, e = b.right, j = 0, k = 0;
    // The start of a first piece too narrow to stand as a column: a column
    // of list bullets or item numbers hanging in the indent, kept with the
    // text they start instead of being dropped.
    int32_t hanging = -1;
    for (int32_t x = b.left; x <= end; ++x) {
      if (inked[static_cast<size_t>(x - b.left)]) {
        if (!in) s = hanging >= 0 ? hanging : k == 0 ? x - 1 : std::max(x - 1, b.left);
        in = true;
        j = 0;
        e = std::min({x + 5, x + reach, w - 1});
      } else if (in && !leader[static_cast<size_t>(x - b.left)]) {
        ++j;
      }
      const ORect piece{b.top, s, e, b.bottom};
      if (x == last) {
        if (k > 0 && e - s > hc) {
          if (!Same(piece, b)) {
            out.push_back(piece);
            changed = 255;
          }
          emitted = true;
          break;
        }
        if (k == 0 && e - s > hc && (s != b.left || e != b.right)) {
          out.push_back(piece);
          changed = 255;
          emitted = true;
          break;
        }
      }
      if (j >= gap) {
        if (e - s >= 1.2 * hc && s >= 0 && e > 0 && !Same(piece, b)) {
          out.push_back({b.top, s == 0 ? 1 : s, e, b.bottom});
          ++k;
          changed = 255;
          emitted = true;
          hanging = -1;
        } else if (k == 0 && hanging < 0) {
          hanging = s;
        }
        in = false;
        s = e = -1;
        j = 0;
      }
    }
    if (!emitted) out.push_back(b);
    if (out.size() - firstPiece > 1 && hb >= 20 * hc) {  // parted at the narrow gap
      JoinLineTails(ink, out, firstPiece, hc);
      // Joined whole again, the block was not cut after all.
      if (out.size() - firstPiece == 1 && Same(out.back(), b) && !cutBefore) changed = 0;
    }
  }
  return changed;
}

uint8_t SplitIntoRowBands(const PageInk& ink, RectList& blocks, RectList& out, double hc) {
  const int32_t w = ink.Width(), h = ink.Height();
  uint8_t changed = 0;
  for (ORect& b : blocks) {
    if (Height(b) < 5 * hc || Width(b) < 2 * hc) {
      out.push_back(b);
      continue;
    }
    Clamp(b, w, h);
    const int32_t last = std::min(b.bottom + 1, h - 1);
    const int32_t end = std::min(b.bottom + static_cast<int32_t>(std::floor(1.5 * hc)), h);
    const int32_t reach = static_cast<int32_t>(std::floor(hc / 3 + 0.5));
    bool in = false, emitted = false;
    int32_t s = b.top, e = b.bottom, j = 0;
    for (int32_t y = b.top; y < end; ++y) {
      if (ink.RowHasInk(y, b.left, b.right)) {
        if (in) {
          if (j > 0) --j;
          e = std::min({y + 5, y + reach, h - 1});
        } else {
          s = std::max(y - 1, b.top);
          in = true;
          j = 0;
        }
      } else if (in) {
        ++j;
      }
      const ORect band{s, b.left, b.right, e};
      if (y == last && emitted && e - s > 1.5 * hc) {
        if (!Same(band, b)) {
          out.push_back(band);
          changed = 255;
        }
        break;
      }
      if (j >= 1.3 * hc) {
        if (e - s >= 1.5 * hc && s > 0 && e > 0 && !Same(band, b)) {
          out.push_back(band);
          changed = 255;
          emitted = true;
          y = e;
          in = false;
          s = -1;
        }
        j = 0;
        e = -1;
      }
    }
    if (!emitted) out.push_back(b);
  }
  return changed;
}

void CutTextLeftOf(const PageInk& ink, const ORect& b, ORect& a, RectList& out, int32_t d2, int32_t d1, uint8_t& cut) {
  int32_t blank = 0;
  for (int32_t i = b.left; i >= std::max(b.left - d2 - 1, 0); --i) {
    blank = ink.ColumnHasInk(i, a.top, a.bottom) ? 0 : blank + 1;
    if (blank == d1 && i - a.left > d2) {
      out.push_back({a.top, a.left, i, a.bottom});
      cut = 255;
      a.left = i + 1;
      return;
    }
  }
}

void CutTextRightOf(const PageInk& ink, const ORect& b, ORect& a, RectList& out, int32_t d2, int32_t d1, uint8_t& cut) {
  int32_t blank = 0;
  for (int32_t i = b.right; i <= std::min(ink.Width() - 1, b.right + d2 + 1); ++i) {
    blank = ink.ColumnHasInk(i, a.top, a.bottom) ? 0 : blank + 1;
    if (blank == d1 && a.right - i > d2) {
      out.push_back({a.top, i, a.right, a.bottom});
      cut = 255;
      a.right = i - 1;
      return;
    }
  }
}

void CutTextAbove(const PageInk& ink, const ORect& b, ORect& a, RectList& out, int32_t d2, int32_t d1, uint8_t& cut) {
  int32_t blank = 0;
  for (int32_t i = b.top; i >= std::max(b.top - d2 - 1, 0); --i) {
    blank = ink.RowHasInk(i, a.left, a.right - 1) ? 0 : blank + 1;
    if (blank == d1 && i - a.top > d2 / 2) {
      out.push_back({a.top, a.left, a.right, i});
      cut = 255;
      a.top = i + 1;
      return;
    }
  }
}

void CutTextBelow(const PageInk& ink, const ORect& b, ORect& a, RectList& out, int32_t d2, int32_t d1, uint8_t& cut) {
  int32_t blank = 0;
  for (int32_t i = b.bottom; i <= std::min(ink.Height() - 1, b.bottom + d2 + 1); ++i) {
    blank = ink.RowHasInk(i, a.left, a.right - 1) ? 0 : blank + 1;
    if (blank == d1 && a.bottom - i > d2 / 2) {
      out.push_back({i, a.left, a.right, a.bottom});
      cut = 255;
      a.bottom = i - 1;
      return;
    }
  }
}

}  // namespace ocr
