/*
 * Stacks the text lines of a block, table cell or main flow from top to bottom, parts those that
 * overlap, and fills the white between them with empty spacer runs. FitToPage walks nested domains
 * and cells, picks a rectangle where lines are to be built and hands it to BuildFlowingLines,
 * which sorts, measures, clamps and separates the lines before adding spacers. The steps share the
 * line extents of each chain's first run and edit them in place through a list of pointers. That
 * list must run top down, since neighbours are compared, and gaps and heights are derived once the
 * edges have settled.
 */
#include "layout/flowing_lines.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "cell_util.h"
#include "layout/main_flow.h"
#include "layout/text_box_style.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

// Spacer lines of small text use a standard line instead.
constexpr int kMinSpacerMeasure = 160;
// The three defaults replace a line's own step, size and baseline offset together, so the baseline
// (192 below the top) stays inside the 240 step.
constexpr int kDefaultSpacerStep = 240;
constexpr int kDefaultSpacerSize = 200;
constexpr int kDefaultSpacerBaseline = 192;
constexpr ASFixed kFullStretch = 100 * kFixedOne;

// Expects a to come before b in the list. Edges that just touch do not count as overlapping.
bool Overlapping(const FLOWING_LINE_DESC* a, const FLOWING_LINE_DESC* b) {
  return b->top < a->bottom;
}

// Keeps a line's edges inside the area, counting each edge that had to move. The left limit is 0
// rather than rect.left, so a line may start left of the area.
void ClampLine(FLOWING_LINE_DESC* d, const RECT& rect, PageModelDocument* doc) {
  auto clamp = [doc](int* v, bool raise, int limit) {
    if (raise ? *v < limit : *v > limit) {
      *v = limit;
      CountStatistic(doc, "flow.clamped");
    }
  };
  clamp(&d->top, true, rect.top);
  clamp(&d->innerTop, true, rect.top);
  clamp(&d->bottom, false, rect.bottom - 1);
  clamp(&d->innerBottom, false, rect.bottom - 1);
  clamp(&d->left, true, 0);
  // The text edges are held to the line edges, so these must have been clamped first.
  clamp(&d->textLeft, true, d->left);
  clamp(&d->right, false, rect.right - 1);
  clamp(&d->textRight, false, d->right);
}

// Looks at three lines at a time and corrects the middle one when its top reaches above the line
// before or its bottom below the line after. The baseline tests limit this to lines whose letters
// are in the right order. Fewer than three lines are left as they are.
void FixOrdering(std::vector<FLOWING_LINE_DESC*>& lines) {
  const int n = static_cast<int>(lines.size());
  for (int k = 0; k + 2 < n; ++k) {
    FLOWING_LINE_DESC* a = lines[k];
    FLOWING_LINE_DESC* b = lines[k + 1];
    FLOWING_LINE_DESC* c = lines[k + 2];
    if (b->top <= a->top && a->innerBottom < b->baseline) {
      b->top = a->innerBottom;
      b->innerTop = std::max(b->innerTop, b->top);
    }
    if (c->bottom <= b->bottom && b->baseline < c->innerTop) {
      b->bottom = c->innerTop;
      b->innerBottom = std::min(b->innerBottom, b->bottom);
    }
  }
}

// Overlapping lines give up the room between their outer and inner edges in
// proportion to their sizes, then a twip at a time.
void SeparateProportionally(std::vector<FLOWING_LINE_DESC*>& lines) {
  const size_t n = lines.size();
  bool changed = true;
  while (changed) {
    changed = false;
    std::vector<char> shrinkBottom(n, 0), shrinkTop(n, 0);
    for (size_t k = 0; k + 1 < n; ++k) {
      FLOWING_LINE_DESC* a = lines[k];
      FLOWING_LINE_DESC* b = lines[k + 1];
      if (!Overlapping(a, b)) continue;
      // A line gives way here only while it has at least a twip between its outer and inner edge.
      if (a->innerBottom <= a->bottom - 1) {
        a->adjusted = 1;
        shrinkBottom[k] = 1;
      }
      if (b->top + 1 <= b->innerTop) {
        b->adjusted = 1;
        shrinkTop[k + 1] = 1;
      }
    }
    for (size_t k = 0; k + 1 < n; ++k) {
      FLOWING_LINE_DESC* a = lines[k];
      FLOWING_LINE_DESC* b = lines[k + 1];
      const int overlap = a->bottom - b->top;
      const int sizes = a->size + b->size;
      // Size-0 text gives no proportion to share by.
      if (!shrinkBottom[k] || !shrinkTop[k + 1] || overlap <= 0 || sizes <= 0) continue;
      // With an overlap of 75 and sizes 200 and 100, x is 0.25: the upper line gives 50 and the
      // lower 25, each capped by its own slack.
      const double x = static_cast<double>(overlap) / sizes;
      const int fromA = std::min(static_cast<int>(x * a->size), a->bottom - a->innerBottom);
      const int fromB = std::min(static_cast<int>(x * b->size), b->innerTop - b->top);
      if (fromA > 0) {
        a->bottom -= fromA;
        // Clearing the flag keeps the twip step below from cutting this edge again in the same
        // round.
        shrinkBottom[k] = 0;
        changed = true;
      }
      if (fromB > 0) {
        b->top += fromB;
        shrinkTop[k + 1] = 0;
        changed = true;
      }
    }
    // Serves the edges the sharing passed over, as when only one line of a pair has slack or a
    // share rounds to zero. Each change uses up slack, so the rounds come to an end.
    for (size_t k = 0; k < n; ++k) {
      FLOWING_LINE_DESC* d = lines[k];
      if (shrinkTop[k] && d->top + 1 <= d->innerTop) {
        ++d->top;
        changed = true;
      }
      if (shrinkBottom[k] && d->bottom - 1 >= d->innerBottom) {
        --d->bottom;
        changed = true;
      }
    }
  }
}

void SeparateHard(std::vector<FLOWING_LINE_DESC*>& lines) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
      if (!Overlapping(lines[k], lines[k + 1])) continue;
      for (FLOWING_LINE_DESC* d : {lines[k], lines[k + 1]}) {
        d->adjusted = 1;
        if (d->bottom - d->top > 5) {
          d->top += 4;
          d->bottom -= 1;
          changed = true;
        }
      }
    }
  }
}

// Gives height back to adjusted lines in the same 4 and 1 twip steps, only where both gaps have
// room, so no new overlap arises. The last line is not grown, having no line below to measure
// against.
void Reexpand(std::vector<FLOWING_LINE_DESC*>& lines, int areaTop) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
      FLOWING_LINE_DESC* d = lines[k];
      if (!d->adjusted) continue;
      const int above = d->top - (k == 0 ? areaTop : lines[k - 1]->bottom);
      const int below = lines[k + 1]->top - d->bottom;
      if (above >= 4 && below >= 1) {
        d->top -= 4;
        d->bottom += 1;
        changed = true;
      }
    }
  }
}

// Joins an adjusted line to the one above when less than 5 twips part them. At a gap of 3 or 4 the
// bottom also drops a twip, pushing the next line's top down if they would collide. A negative gap
// is closed too, by lowering the top.
void CloseSmallGaps(std::vector<FLOWING_LINE_DESC*>& lines) {
  for (size_t k = 1; k < lines.size(); ++k) {
    FLOWING_LINE_DESC* d = lines[k];
    if (!d->adjusted) continue;
    const int gap = d->top - lines[k - 1]->bottom;
    if (gap >= 5) continue;
    if (gap > 2) {
      d->bottom += 1;
      if (k + 1 < lines.size() && lines[k + 1]->top < d->bottom) lines[k + 1]->top += 1;
    }
    d->top = lines[k - 1]->bottom;
  }
}

// Makes count spacers of height step from top down; returns how many it made.
int AddSpacers(PDFObjectDomain& domain, const FLOWING_LINE_DESC& line, int left, int top,
               int count, int step, int baselineOffset, int size) {
  for (int i = 0; i < count; ++i) {
    const int t = top + i * step;
    PDFTextRun* s =
        MakeSpacerRun(*line.run, left, t, line.right, t + step, t + baselineOffset, size);
    if (!s) return i;
    // A run the domain does not take still belongs to this function and is freed here.
    if (!domain.Add(s)) {
      delete s;
      return i;
    }
  }
  return count;
}

void AddSpacerLines(PDFObjectDomain& domain, std::vector<FLOWING_LINE_DESC*>& lines,
                    const RECT& rect) {
  for (size_t k = 0; k < lines.size(); ++k) {
    FLOWING_LINE_DESC* d = lines[k];
    int size = d->run->sizeTwips;
    int step = d->height;
    int offset = d->baseline - d->top;
    // Either measure being too small replaces all three. Afterwards step is at least 160, so the
    // divisions below cannot be by zero.
    if (size < kMinSpacerMeasure || step < kMinSpacerMeasure) {
      step = kDefaultSpacerStep;
      size = kDefaultSpacerSize;
      offset = kDefaultSpacerBaseline;
    }
    // The odd remainder goes above the spacers so that they end at the first line's top: a room of
    // 500 with step 240 leaves 20, then two spacers.
    if (k == 0) {
      const int room = d->top - rect.top;
      if (room > 0)
        AddSpacers(domain, *d, rect.left, rect.top + room % step, room / step, step, offset,
                   size);
    }
    const int count = d->gapAfter / step;
    d->gapAfter %= step;
    const int made =
        AddSpacers(domain, *d, d->left, d->bottom + d->gapAfter, count, step, offset, size);
    // Spacers that could not be made return their height to the gap, so the total distance to the
    // next line is kept.
    d->gapAfter += step * (count - made);
  }
}

}  // namespace

// A domain without a document is not flowing. Any nonzero layout mode counts, whatever the output
// type.
bool IsFlowingLayout(const PDFObjectDomain& domain) {
  const PageModelDocument* doc = domain.GetDocument();
  if (!doc) return false;
  const int type = doc->GetOutputType();
  return doc->GetLayoutMode() != 0 || type == kOutputText || type == kOutputEpub ||
         type == kOutputMobi;
}

// Clones the model so the spacer keeps its other properties, then overwrites text, geometry and
// size. The caller owns the result, which is null when the clone or its extents could not be made.
PDFTextRun* MakeSpacerRun(const PDFTextRun& model, int left, int top, int right, int bottom,
                          int baseline, int size) {
  std::unique_ptr<PDFTextRun> s(static_cast<PDFTextRun*>(model.Clone()));
  if (!s) return nullptr;
  auto desc = std::unique_ptr<FLOWING_LINE_DESC>(new (std::nothrow) FLOWING_LINE_DESC);
  if (!desc) return nullptr;
  s->text.clear();
  s->attached.clear();
  s->originX = left;
  s->originY = baseline;
  s->quad.p[0] = POINT{left, bottom};
  s->quad.p[1] = POINT{right, bottom};
  s->quad.p[2] = POINT{right, top};
  s->quad.p[3] = POINT{left, top};
  s->lineBox = s->quad;
  s->lineBoxValid = 1;
  for (POINT& p : s->fontBoxTwips.p) p = POINT{left, baseline};
  s->UpdateBBoxFromQuad();
  s->sizeTwips = size;
  s->stretch = kFullStretch;
  s->direction = kLeftToRight;
  s->spacingAfter = 0;
  s->unmapped = 0;
  s->synthetic = 1;
  desc->left = desc->textLeft = left;
  desc->right = desc->textRight = right;
  desc->top = desc->innerTop = top;
  desc->bottom = desc->innerBottom = bottom;
  desc->baseline = desc->baseline2 = baseline;
  desc->height = bottom - top;
  // Four fifths of the way down: 192 for a height of 240.
  desc->lowerPoint = top + 4 * desc->height / 5;
  desc->gapAfter = 0;
  desc->size = desc->textSize = size;
  // A plain pointer back to the run, which takes ownership of the extents just below.
  desc->run = s.get();
  s->lineExtents = std::move(desc);
  return s.release();
}

// The order matters: slack is shared out before any hard cut, and the last two passes act on lines
// the two separating passes marked as adjusted. Heights and gaps are not refreshed here, so the
// caller must derive them.
void ResolveLineOverlaps(std::vector<FLOWING_LINE_DESC*>& lines, int areaTop) {
  FixOrdering(lines);
  SeparateProportionally(lines);
  SeparateHard(lines);
  Reexpand(lines, areaTop);
  CloseSmallGaps(lines);
}

void BuildFlowingLines(PDFObjectDomain& domain, const RECT& rect) {
  const bool flowing = IsFlowingLayout(domain);
  PageModelDocument* doc = domain.GetDocument();
  RemoveEmptyRunsIfFlowing(domain);
  // Extents left from laying out the blocks this flow was merged from do
  // not compare: a block's first line keeps all the room above its letters
  // (a line's pitch and more for a tall vowelled font) and would sort after
  // a heading standing in that room. The lines are sorted where they stand
  // and measured afresh below.
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFTextRun* r = internal::AsRun(domain.GetAt(i));
    if (r && !r->deleted && !r->prev && !r->IsGraphicText()) r->lineExtents.reset();
  }
  domain.SortObjects();

  std::vector<FLOWING_LINE_DESC*> lines;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFTextRun* r = internal::AsRun(domain.GetAt(i));
    if (!r || r->deleted || r->prev || r->IsGraphicText()) continue;
    FLOWING_LINE_DESC* d = r->ComputeLineExtents(flowing);
    // A run without extents takes no part in the stacking, so its neighbours are spaced as if it
    // were absent.
    if (!d) {
      CountStatistic(doc, "flow.notHorizontal");
      continue;
    }
    ClampLine(d, rect, doc);
    lines.push_back(d);
  }
  if (lines.empty()) return;
  lines.back()->lastLine = 1;
  ResolveLineOverlaps(lines, rect.top);
  // Clamping and separation moved the edges, so these values are worked out from the final ones.
  // The last line gets no gap and hence no spacers below it.
  for (size_t k = 0; k < lines.size(); ++k) {
    FLOWING_LINE_DESC* d = lines[k];
    d->gapAfter = k + 1 < lines.size() ? lines[k + 1]->top - d->bottom : 0;
    d->height = d->bottom - d->top;
    d->lowerPoint = d->top + 4 * d->height / 5;
  }
  AddSpacerLines(domain, lines, rect);
}

// Lines are built only with asGroup set: in the box's own area when asTextBox is set too,
// otherwise in rect. With neither flag the domain is only searched for nested content. A group
// without a rectangle returns at once, leaving its nested content unvisited.
void FitToPage(PDFObjectDomain& domain, bool asTextBox, bool asGroup, const RECT* rect) {
  RECT working{};
  bool haveWorking = false;
  if (asTextBox) {
    if (domain.IsTextBox()) {
      MSWordTextBox info;
      GetTextBoxInfo(domain, &info);
      working = RECT{info.innerLeft, info.innerTop, info.innerRight, info.innerBottom};
      // A box whose lines are already laid out keeps them.
      if (domain.HasFlowingLines()) return;
    } else {
      domain.UpdateBounds(true);
      domain.GetQuadRect(&working);
    }
    haveWorking = true;
  } else if (asGroup) {
    if (!rect) return;
    working = *rect;
    haveWorking = true;
  }
  if (asGroup && haveWorking) {
    BuildFlowingLines(domain, working);
    // The spacers were added after the last sort, so the domain is sorted again to put them
    // between their lines.
    domain.SortObjects();
    domain.UpdateBounds(true);
  }
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (!o || o->prev) continue;
    if (PDFTable* table = internal::AsTable(o)) {
      internal::ForEachCellWithContent(*table, [](PDFObjectDomain& cell, const RECT& r) {
        FitToPage(cell, false, true, &r);
      });
    } else if (PDFObjectDomain* nested = internal::AsNestedDomain(o)) {
      // The caller's rectangle is passed down, not the working one. A main flow uses it, a stacked
      // block replaces it with its own area, and other domains just hand it on.
      if (nested->IsMainFlow())
        FitToPage(*nested, false, true, rect);
      else if (nested->IsSingleLine(nullptr))
        FitToPage(*nested, true, true, rect);
      else
        FitToPage(*nested, false, false, rect);
    }
  }
}

}  // namespace layout
