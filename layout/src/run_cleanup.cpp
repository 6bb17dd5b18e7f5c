#include "layout/run_cleanup.h"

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

template <typename Visit>
void ForEachChainHead(PDFObjectDomain& domain, const Visit& visit) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFTextRun* r = AsRun(domain.GetAt(i));
    if (r && !r->deleted && !r->prev) visit(r);
  }
}

}  // namespace

void ComputeRunGaps(PDFObjectDomain& domain) {
  const int count = domain.GetCount();  // space runs made here are appended
  for (int i = 0; i < count; ++i) {
    PDFTextRun* run = AsRun(domain.GetAt(i));
    if (!run || run->deleted) continue;
    PDFTextRun* next = run->NextRun();
    if (!next) continue;
    const int length = internal::RunLength(*run);
    int d, c, e;
    switch (run->direction) {
      case kLeftToRight: d = next->originX, c = run->originX, e = length; break;
      case kTopToBottom: d = next->originY, c = run->originY, e = length; break;
      case kBottomToTop: d = next->originY, c = run->originY, e = -length; break;
      default: continue;
    }
    const int g = d - c - e + run->spacingAfter;
    // The space run starts where the run's ink ends, so it is made while
    // the stored gap still holds only the spacing inside the quad.
    if (IsSpacedWordGap(*run, *next, g) && internal::AddSpaceRun(domain, run, next)) continue;
    if ((length - run->spacingAfter) / 2 < g)
      run->UnlinkNext();
    else
      run->spacingAfter = g;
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
