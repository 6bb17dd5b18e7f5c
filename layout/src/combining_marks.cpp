#include "layout/combining_marks.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "pass_util.h"
#include "platform/unicode_properties.h"

namespace layout {

using namespace pagemodel;
using internal::RunLength;

namespace {

// The Quran's pause signs (small high ligatures) are non-spacing marks that
// stand between words, after a space: they belong to no letter.
bool IsPauseSign(char16_t c) { return c >= 0x06D6 && c <= 0x06DC; }

bool IsMark(char16_t c) { return platform::unicode::IsNonSpacingMark(c) && !IsPauseSign(c); }

// A horizontal run that can carry a mark: a drawn letter.
bool IsHost(const PDFTextRun& r) {
  return !r.deleted && r.direction == kLeftToRight && !r.IsGraphicText() && !r.text.empty() && !r.IsWhiteSpace(true) &&
         !std::all_of(r.text.begin(), r.text.end(), platform::unicode::IsNonSpacingMark);
}

int InkRight(const PDFTextRun& r) { return r.originX + std::max(0, RunLength(r) - r.spacingAfter); }

// Where in the host's text the mark goes: after the letter its centre lies
// over (a run may hold several), and after the marks that letter has.
size_t InsertionPoint(const PDFTextRun& host, int centre) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < host.text.size(); ++i)
    if (!IsMark(host.text[i])) letters.push_back(i);
  const int width = std::max(1, InkRight(host) - host.originX);
  const int at = std::clamp((centre - host.originX) * static_cast<int>(letters.size()) / width, 0,
                            static_cast<int>(letters.size()) - 1);
  size_t end = letters[static_cast<size_t>(at)] + 1;
  while (end < host.text.size() && IsMark(host.text[end])) ++end;
  return end;
}

bool IsRightToLeft(const PDFTextRun& r) {
  return std::any_of(r.text.begin(), r.text.end(), [](char16_t c) { return platform::unicode::IsRightToLeft(c); });
}

// Whether the mark can sit on h: its origin over h's ink or within a quarter
// em of it, and within an em of h's baseline.
bool CanCarry(const PDFTextRun& h, const PDFTextRun& mark) {
  const int em = std::max(h.sizeTwips, mark.sizeTwips);
  return IsHost(h) && std::abs(h.originY - mark.originY) <= em && mark.originX >= h.originX - em / 4 &&
         mark.originX <= InkRight(h) + em / 4;
}

}  // namespace

bool IsCombiningMarkRun(const PDFTextRun& r) {
  return !r.text.empty() && std::all_of(r.text.begin(), r.text.end(), IsMark);
}

int AttachCombiningMarks(PDFObjectDomain& domain) {
  const std::vector<PDFTextRun*> order = domain.GetSortedRuns(kRunsByContentOrder);
  std::vector<size_t> marks;
  std::vector<PDFTextRun*> hosts;
  for (size_t i = 0; i < order.size(); ++i) {
    PDFTextRun* r = order[i];
    if (r->deleted || r->direction != kLeftToRight) continue;
    if (IsCombiningMarkRun(*r)) {
      marks.push_back(i);
    } else if (IsHost(*r)) {
      hosts.push_back(r);
    }
  }
  if (marks.empty() || hosts.empty()) return 0;
  std::sort(hosts.begin(), hosts.end(),
            [](const PDFTextRun* a, const PDFTextRun* b) { return a->originY < b->originY; });
  const int tallest = (*std::max_element(hosts.begin(), hosts.end(), [](const PDFTextRun* a, const PDFTextRun* b) {
                        return a->sizeTwips < b->sizeTwips;
                      }))->sizeTwips;
  // The letters each mark comes between in the content stream, when they
  // could carry it. A shaper writes a letter's marks either after it (in
  // reading order) or before it (a right-to-left shaper's visual order); the
  // right-to-left marks only one neighbour could carry tell which, for those
  // both could.
  struct Neighbours {
    PDFTextRun *prev = nullptr, *next = nullptr;
  };
  std::vector<Neighbours> around(marks.size());
  int follow = 0, lead = 0;
  for (size_t k = 0; k < marks.size(); ++k) {
    const size_t index = marks[k];
    size_t n = index + 1, p = index;
    while (n < order.size() && IsCombiningMarkRun(*order[n])) ++n;
    while (p > 0 && IsCombiningMarkRun(*order[p - 1])) --p;
    PDFTextRun* mark = order[index];
    if (n < order.size() && IsRightToLeft(*order[n]) && CanCarry(*order[n], *mark)) around[k].next = order[n];
    if (p > 0 && CanCarry(*order[p - 1], *mark)) around[k].prev = order[p - 1];
    follow += around[k].prev && !around[k].next && IsRightToLeft(*around[k].prev);
    lead += around[k].next && !around[k].prev;
  }
  int moved = 0;
  for (size_t k = 0; k < marks.size(); ++k) {
    PDFTextRun* mark = order[marks[k]];
    const Neighbours& nb = around[k];
    PDFTextRun* best = nb.next && nb.prev ? (follow > lead ? nb.prev : nb.next) : nb.next ? nb.next : nb.prev;
    // Otherwise the letter whose ink the mark lies over, nearest in height.
    const int centre = (mark->originX + std::max(mark->originX, InkRight(*mark))) / 2;
    int bestRise = best ? -1 : INT_MAX;
    auto from = std::lower_bound(hosts.begin(), hosts.end(), mark->originY - tallest,
                                 [](const PDFTextRun* h, int y) { return h->originY < y; });
    for (auto it = from; it != hosts.end() && (*it)->originY <= mark->originY + tallest; ++it) {
      PDFTextRun* h = *it;
      const int rise = std::abs(h->originY - mark->originY);
      if (rise > std::max(h->sizeTwips, mark->sizeTwips) || rise >= bestRise) continue;
      if (centre < h->originX || centre > InkRight(*h)) continue;
      best = h;
      bestRise = rise;
    }
    if (!best) continue;
    best->text.insert(InsertionPoint(*best, centre), mark->text);
    // A chain of marks leaves its neighbours linked as they were.
    PDFTextRun* after = mark->NextRun();
    PDFTextRun* prior = mark->PrevRun();
    mark->MarkDeleted();
    if (prior && after) prior->LinkNext(after);
    ++moved;
  }
  if (moved) {
    CountStatistic(domain.GetDocument(), "merge.combiningMarks", moved);
    domain.Compact();
  }
  return moved;
}

}  // namespace layout
