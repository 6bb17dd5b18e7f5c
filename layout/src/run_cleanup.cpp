#include "layout/run_cleanup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "layout/combining_marks.h"
#include "pagemodel/table.h"
#include "pass_util.h"
#include "word_gap.h"

namespace layout {

using namespace pagemodel;
using internal::AsNestedDomain;
using internal::AsRun;

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A surrogate that is not half of a valid pair cannot be written.
bool IsLoneSurrogateText(const std::u16string& t) {
  if (t.size() == 1) return IsHighSurrogate(t[0]) || IsLowSurrogate(t[0]);
  if (t.size() == 2 && (IsHighSurrogate(t[0]) || IsLowSurrogate(t[0])))
    return !(IsHighSurrogate(t[0]) && IsLowSurrogate(t[1]));
  return false;
}

// Runs a per-domain step on the domain, its nested domains and, when asked,
// the content of every table cell.
template <typename Step>
void ForEachDomain(PDFObjectDomain& domain, bool cells, const Step& step) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted) continue;
    if (PDFObjectDomain* nested = AsNestedDomain(o)) {
      ForEachDomain(*nested, cells, step);
    } else if (cells && o->GetType() == kTypeTable) {
      auto* table = static_cast<PDFTable*>(o);
      for (int c = 0; c < table->GetCellCount(); ++c)
        ForEachDomain(*table->GetCell(c)->GetContentDomain(), cells, step);
    }
  }
  step(domain);
}

// A word gap inside a chain of the content stream that one space run can
// bridge. Keeping the pieces linked keeps the line whole for the region and
// line passes, which would otherwise see a line piece of its own after every
// gap wider than half the glyph before it. Wider gaps than three spaces after
// the new space would lose it again to RemoveNarrowSpaces.
bool IsSpacedWordGap(const PDFTextRun& run, const PDFTextRun& next, int gap) {
  return internal::IsWordGap(run, next, gap) && gap <= 4 * internal::WordSpace(run, next);
}

// The gap from the end of run's ink to the start of next, along the run's
// direction; false for other directions.
bool GapBetween(const PDFTextRun& run, const PDFTextRun& next, int* gap) {
  const int length = internal::RunLength(run);
  int d, c, e;
  switch (run.direction) {
    case kLeftToRight: d = next.originX, c = run.originX, e = length; break;
    case kTopToBottom: d = next.originY, c = run.originY, e = length; break;
    case kBottomToTop: d = next.originY, c = run.originY, e = -length; break;
    default: return false;
  }
  *gap = d - c - e + run.spacingAfter;
  return true;
}

bool GapToNext(const PDFTextRun& run, int* gap) { return GapBetween(run, *run.NextRun(), gap); }

// Whether a mark lies on run's line, within an em of its ink: a mark linked
// to a letter far off belongs to other text.
bool IsNearby(const PDFTextRun& run, const PDFTextRun& mark) {
  const int em = std::max(run.sizeTwips, mark.sizeTwips);
  const int along = internal::Along(mark) - internal::Along(run);
  const int length = std::abs(internal::RunLength(run));
  return run.direction == mark.direction && std::abs(internal::Across(mark) - internal::Across(run)) <= em &&
         std::abs(along) <= length + em;
}

// The letter the pen last left before run in its chain: run itself, or the
// nearest run before it that is not marks alone; null when there is none.
const PDFTextRun* PenRunAtOrBefore(const PDFTextRun* run) {
  while (run && IsCombiningMarkRun(*run)) run = run->PrevRun();
  return run;
}

// Letter spacing shows between letters; blanks, and punctuation such as the
// dots of a formula's ellipsis, are set apart for their own reasons.
bool IsLetterLike(const PDFTextRun& r) {
  if (r.text.empty() || r.IsWhiteSpace(true)) return false;
  const char16_t c = r.text[0];
  if (c >= 0x2000 && c <= 0x206F) return false;  // general punctuation
  return c >= 0x80 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z');
}

struct RunGap {
  int gap = 0;     // from the end of the run's ink to its next run
  int beyond = 0;  // what the gap holds beyond the letter spacing around it
};

// Letter-spaced text (character spacing, or TJ offsets between all glyphs)
// moves every glyph apart by about the same amount, which is no word break.
// Such spacing only matters from half a space on, where it would pass for a
// word break, and below a full space (wider, the glyphs are rather words,
// leader dots or columns of their own). Three or more gaps of that kind in
// a row between letters, blanks aside, are letter spacing; fewer are more
// likely words of one letter ("the 9 o'clock").
void MeasureChainGaps(const PDFTextRun* head,
                      std::unordered_map<const PDFTextRun*, RunGap>* out) {
  struct Pair {
    const PDFTextRun* run;
    int gap;
    bool blank;    // a blank on either side
    bool spacing;  // between letters, as wide as letter spacing can be
  };
  std::vector<Pair> pairs;
  for (const PDFTextRun* r = head; r->NextRun(); r = r->NextRun()) {
    int g = 0;
    if (!GapToNext(*r, &g)) continue;
    const PDFTextRun& n = *r->NextRun();
    const int space = internal::WordSpace(*r, n);
    pairs.push_back({r, g, r->IsWhiteSpace(true) || n.IsWhiteSpace(true),
                     IsLetterLike(*r) && IsLetterLike(n) && 2 * g >= space && g < space});
  }
  for (const Pair& p : pairs) (*out)[p.run] = RunGap{p.gap, p.gap};
  constexpr std::size_t kMinSpacedGaps = 3;
  for (std::size_t k = 0; k < pairs.size();) {
    if (!pairs[k].spacing) {
      ++k;
      continue;
    }
    // A stretch of similar spacing gaps, blanks passed over.
    const int first = pairs[k].gap, tolerance = std::max(5, first / 10);
    std::vector<std::size_t> stretch;
    std::size_t j = k;
    for (; j < pairs.size(); ++j) {
      if (pairs[j].blank) continue;
      if (!pairs[j].spacing || std::abs(pairs[j].gap - first) > tolerance) break;
      stretch.push_back(j);
    }
    if (stretch.size() >= kMinSpacedGaps) {
      int spacing = INT_MAX;
      for (std::size_t i : stretch) spacing = std::min(spacing, pairs[i].gap);
      for (std::size_t i : stretch) (*out)[pairs[i].run].beyond = pairs[i].gap - spacing;
    }
    k = std::max(j, k + 1);
  }
}

template <typename Visit>
void ForEachChainHead(PDFObjectDomain& domain, const Visit& visit) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFTextRun* r = AsRun(domain.GetAt(i));
    if (r && !r->deleted && !r->prev) visit(r);
  }
}

}  // namespace

void ComputeRunGaps(PDFObjectDomain& domain) {
  // Gaps and letter spacing are measured on the chains as the content walk
  // left them, before any space run is put in.
  std::unordered_map<const PDFTextRun*, RunGap> gaps;
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFTextRun* head = AsRun(domain.GetAt(i));
    if (head && !head->deleted && !head->prev) MeasureChainGaps(head, &gaps);
  }

  // After a run of marks, the gap from the letter before them; measured
  // before any stored gap changes below.
  struct PenGap {
    const PDFTextRun* pen;
    int ink;  // the pen letter's length without its spacing
    int gap;
  };
  std::unordered_map<const PDFTextRun*, PenGap> acrossMarks;
  for (const auto& [run, unused] : gaps) {
    const PDFTextRun* next = run->NextRun();
    if (!IsCombiningMarkRun(*run) || !next || IsCombiningMarkRun(*next)) continue;
    const PDFTextRun* pen = PenRunAtOrBefore(run);
    int across = 0;
    if (pen && IsNearby(*pen, *run) && GapBetween(*pen, *next, &across))
      acrossMarks[run] = {pen, internal::RunLength(*pen) - pen->spacingAfter, across};
  }

  const int count = domain.GetCount();  // space runs made here are appended
  for (int i = 0; i < count; ++i) {
    PDFTextRun* run = AsRun(domain.GetAt(i));
    if (!run || run->deleted) continue;
    const auto found = gaps.find(run);
    if (found == gaps.end()) continue;
    const RunGap gap = found->second;
    PDFTextRun* next = run->NextRun();
    if (!next) continue;
    // Around combining marks the gap is the pen's, from the letter before
    // the marks to the letter after them. A shaper places a vowel sign drawn
    // as a glyph of its own by its anchor over the letter, wherever the pen
    // stands: one over the next letter of the same word would otherwise open
    // a word gap before it, and one over the last letter of a word would
    // hide the gap after.
    if (IsCombiningMarkRun(*next) && IsNearby(*run, *next)) {
      run->spacingAfter = gap.gap;
      continue;
    }
    int ink = internal::RunLength(*run) - run->spacingAfter;
    int beyond = gap.beyond;
    const PDFTextRun* pen = run;
    if (const auto marks = acrossMarks.find(run); marks != acrossMarks.end()) {
      pen = marks->second.pen;
      ink = marks->second.ink;
      beyond = marks->second.gap;
    }
    // Only what a gap holds beyond the letter spacing can be a word break or
    // a break of the line. The space run starts where the run's ink ends, so
    // it is made while the stored gap still holds only the spacing inside
    // the quad.
    if (IsSpacedWordGap(*pen, *next, beyond) && internal::AddSpaceRun(domain, run, next))
      continue;
    if (ink / 2 < beyond)
      run->UnlinkNext();
    else
      run->spacingAfter = gap.gap;
  }
}

int RemoveNarrowSpaces(PDFObjectDomain& domain) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFTextRun* run = AsRun(domain.GetAt(i));
    if (!run || run->deleted || run->unmapped || run->text != u" ") continue;
    if (run->spacingAfter > 3 * run->spaceWidthTwips) run->MarkDeleted();
  }
  return domain.Compact();
}

int TrimTrailingGaps(PDFObjectDomain& domain) {
  int trimmed = 0;
  ForEachDomain(domain, false, [&trimmed](PDFObjectDomain& d) {
    ForEachChainHead(d, [&trimmed](PDFTextRun* head) {
      if (head->direction != kLeftToRight) return;
      PDFTextRun* last = head->LastRun();
      const int b = last->spacingAfter;
      const int w = last->quad.p[1].x - last->quad.p[0].x - b;
      if (b <= 0 || w <= 0) return;
      last->spacingAfter = 0;
      last->quad.p[1].x -= b;
      last->quad.p[2].x = last->quad.p[3].x + w;
      last->UpdateBBoxFromQuad();
      last->ComputeLineBox();
      ++trimmed;
    });
  });
  return trimmed;
}

int RemoveLeadingSpaces(PDFObjectDomain& domain) {
  int before = 0;
  ForEachDomain(domain, true, [&domain, &before](PDFObjectDomain& d) {
    ForEachChainHead(d, [](PDFTextRun* head) {
      for (PDFTextRun* r = head; r && r->IsWhiteSpace(false);) {
        PDFTextRun* next = r->NextRun();
        r->MarkDeleted();
        r = next;
      }
    });
    const int count = d.Compact();
    if (&d == &domain) before = count;
  });
  return before;
}

int RemoveTrailingSpaces(PDFObjectDomain& domain) {
  int before = 0;
  ForEachDomain(domain, true, [&domain, &before](PDFObjectDomain& d) {
    ForEachChainHead(d, [](PDFTextRun* head) {
      for (PDFTextRun* r = head->LastRun(); r && r->IsWhiteSpace(false);) {
        PDFTextRun* prev = r->PrevRun();
        r->MarkDeleted();
        r = prev;
      }
    });
    const int count = d.Compact();
    if (&d == &domain) before = count;
  });
  return before;
}

int CountUnmappedRuns(const PDFObjectDomain& domain) {
  int n = 0;
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted) continue;
    if (o->GetType() == kTypeDomain)
      n += CountUnmappedRuns(*static_cast<const PDFObjectDomain*>(o));
    else if (o->GetType() == kTypeTextRun && static_cast<const PDFTextRun*>(o)->unmapped)
      ++n;
  }
  return n;
}

void RetryUnicodeMapping(PDFObjectDomain& domain) {
  ForEachDomain(domain, false, [](PDFObjectDomain& d) {
    for (int i = 0; i < d.GetCount(); ++i) {
      PDFTextRun* run = AsRun(d.GetAt(i));
      if (!run || run->deleted || !run->unmapped) continue;
      const auto* font = dynamic_cast<const UnicodeMappingFont*>(run->font);
      if (!font) continue;
      std::u16string text;
      bool stillUnmapped = false;
      if (!font->GetUnicodeForCode(run->charCode, &text, &stillUnmapped) || text.empty())
        continue;
      bool smallCaps = false;
      std::u16string normalised = font->NormalizeUnicodeText(text, &smallCaps);
      if (!normalised.empty()) text = std::move(normalised);
      if (smallCaps) run->style.smallCaps = 1;
      // A valid surrogate pair is a real character beyond the BMP and stays;
      // a lone half cannot be written and becomes a space.
      if (IsLoneSurrogateText(text)) {
        text.assign(1, u' ');
        stillUnmapped = true;
      }
      run->text = std::move(text);
      run->unmapped = stillUnmapped ? 1 : 0;
    }
  });
}

void MarkUnmappedChains(PDFObjectDomain&) {}

}  // namespace layout
