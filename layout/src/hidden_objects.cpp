/*
 * Rids a domain of content that is drawn twice or lies hidden: repeated text runs, accents drawn
 * apart from their letters, blanks under other text, and objects below opaque ones; a last pass
 * links similar outline shapes. The passes are separate and share no state but the domain. Those
 * that remove objects first mark them as deleted and compact the domain only at the end, so
 * indexes and run pointers stay usable meanwhile. RemoveObjectsUnder leaves the compacting to its
 * caller.
 */
#include "layout/hidden_objects.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "layout/accent_table.h"
#include "pagemodel/image.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;
using internal::AsNestedDomain;
using internal::AsRun;
using internal::AsShape;

namespace {

using internal::WellFormed;

bool SameFontName(const PDFTextRun& a, const PDFTextRun& b) {
  // Two runs without a font match each other, but never a run that has one.
  if (!a.font || !b.font) return a.font == b.font;
  return std::strcmp(a.font->GetName(), b.font->GetName()) == 0;
}

bool SameStyle(const TextStyle& a, const TextStyle& b) {
  return a.underline == b.underline && a.strike == b.strike && a.shadow == b.shadow &&
         a.subscript == b.subscript && a.superscript == b.superscript &&
         a.shadowColour == b.shadowColour && a.shadowOffsetX == b.shadowOffsetX &&
         a.shadowOffsetY == b.shadowOffsetY && a.colour == b.colour && a.filled == b.filled &&
         a.stroked == b.stroked && a.graphicText == b.graphicText &&
         a.syntheticBold == b.syntheticBold && a.syntheticItalic == b.syntheticItalic &&
         a.smallCaps == b.smallCaps;
}

bool SameTextMatrix(const PDFTextRun& a, const PDFTextRun& b) {
  return a.textMatrix.a == b.textMatrix.a && a.textMatrix.b == b.textMatrix.b &&
         a.textMatrix.c == b.textMatrix.c && a.textMatrix.d == b.textMatrix.d;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

// What becomes of a pair of copies with the same text; true when A is gone
// and its group ends.
enum class PairOutcome { kNext, kBDeleted, kADeleted };

// Decides one pair, with a the earlier copy. The tests go from strict to loose: an identical copy,
// then one on the same baseline, then a small offset read as shadow or bold. bCleared is only ever
// set to true, so the caller must start it at false.
PairOutcome CompareCopies(PDFTextRun* a, PDFTextRun* b, PageModelDocument* doc, int* exact,
                          bool* bCleared) {
  if (a->unmapped != b->unmapped || !WellFormed(a->box) || !WellFormed(b->box) ||
      !RectsOverlap(a->box, b->box) || !SameFontName(*a, *b))
    return PairOutcome::kNext;
  if (a->IsSameQuad(b) && SameStyle(a->style, b->style)) {
    a->MarkDeleted();
    ++*exact;
    return PairOutcome::kADeleted;
  }
  if (!SameTextMatrix(*a, *b)) return PairOutcome::kNext;
  if (a->direction == kLeftToRight && b->direction == kLeftToRight &&
      a->originY == b->originY && std::abs(a->originX - b->originX) <= 10) {
    // A stroke pass followed by a fill pass: one run drawn both ways.
    if (a->style.stroked && !a->style.filled) {
      // Only the fill is missing from a, so it takes over b's fill colour before b is dropped.
      a->style.filled = 1;
      a->fillColor = b->fillColor;
      a->style.graphicText = 1;
      CountStatistic(doc, "duplicates.strokeThenFill");
    } else {
      CountStatistic(doc, "duplicates.sameBaseline");
    }
    b->MarkDeleted();
    *bCleared = true;
    return PairOutcome::kBDeleted;
  }
  if (a->next == b || a->prev == b || a->IsWhiteSpace(false)) return PairOutcome::kNext;
  if (a->fontBoxValid && b->fontBoxValid &&
      !RectsOverlap(QuadBounds(a->fontBoxTwips), QuadBounds(b->fontBoxTwips)))
    return PairOutcome::kNext;
  const int dx = a->originX - b->originX, dy = a->originY - b->originY;
  // The offset must stay below a fifth of the type size: at 240 twips the limit is 48, so 47
  // passes and 48 does not.
  const int limit = a->sizeTwips / 5;
  if (std::abs(dx) >= limit || std::abs(dy) >= limit) return PairOutcome::kNext;
  // b stays in place and a lives on only as colour and offset, in EMU (20 twips become 12700).
  // When both offsets are 0, neither bold nor shadow is switched on, yet a still goes.
  b->style.shadowColour = a->style.colour;
  b->style.shadowOffsetX = dx * 635;
  b->style.shadowOffsetY = dy * 635;
  if (dx != 0 || dy != 0) {
    if (a->style.colour == b->style.colour && a->fillAlpha == b->fillAlpha) {
      b->style.syntheticBold = 1;
      CountStatistic(doc, "duplicates.simulatedBold");
    } else {
      // RemoveDuplicateRuns leaves out runs that already have a shadow, so b leaves the comparison
      // as soon as it gets one. A simulated bold run stays in and can meet further copies.
      b->style.shadow = 1;
      *bCleared = true;
      CountStatistic(doc, "duplicates.shadow");
    }
  }
  a->MarkDeleted();
  return PairOutcome::kADeleted;
}

// The corners of an opaque filled rectangle among the shape's segments, when
// the shape is one.
bool OpaqueRectangle(const PDFShape& shape, POINT corners[4]) {
  // Only geometry is tested here; opacity is the caller's check. The corners count only when the
  // rectangle is complete at the last segment and broken is still 0, because broken goes up with
  // each finished or unusable part.
  int count = 0;
  const PathSegment* seg = shape.GetSegments(&count);
  std::vector<POINT> points;
  int broken = 0;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const PathSegment& s = seg[i];
    const bool last = i == count - 1;
    switch (s.kind) {
      case kMoveTo:
        points.assign(1, s.twips[0]);
        break;
      case kLineTo:
        if (points.size() < 4) {
          points.push_back(s.twips[0]);
        } else if (!SamePoint(s.twips[0], points[0])) {
          // A fifth point is accepted only where it returns to the start.
          ++broken;
          points.clear();
        }
        break;
      case kRectSegment:
        if (last && broken == 0) {
          for (int k = 0; k < 4; ++k) corners[k] = s.twips[k];
          found = true;
        }
        ++broken;
        break;
      case kClosePath:
        if (points.size() >= 4 && last && broken == 0) {
          const POINT* p = points.data();
          // A rectangle may start along either axis. The points (0,0), (100,0), (100,50), (0,50)
          // pass as horizontalFirst: equal y, equal x, equal y, and x back at 0.
          const bool horizontalFirst =
              p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
          const bool verticalFirst =
              p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
          if (horizontalFirst || verticalFirst) {
            for (int k = 0; k < 4; ++k) corners[k] = p[k];
            found = true;
          }
        }
        ++broken;
        points.clear();
        break;
      default:
        ++broken;
        points.clear();
    }
  }
  return found;
}

}  // namespace

void RemoveDuplicateRuns(PDFObjectDomain& domain) {
  PageModelDocument* doc = domain.GetDocument();
  std::vector<PDFTextRun*> runs;
  for (PDFTextRun* r : domain.GetSortedRuns(kRunsByText))
    if (!r->style.shadow && !r->unmapped && !r->synthetic && !r->deleted && !r->text.empty())
      runs.push_back(r);
  int exact = 0;
  // Runs of one text follow each other. Copies interact only when their
  // boxes overlap (CompareCopies leaves other pairs alone), so in a large
  // group each run meets only those whose box lies near its own, in the
  // order of the group. Texts and boxes do not change here.
  constexpr size_t kSmallGroup = 16;
  struct Member {
    RECT box;
    size_t index;
  };
  std::vector<Member> members;
  std::vector<size_t> near;
  for (size_t g = 0; g < runs.size();) {
    size_t end = g + 1;
    while (end < runs.size() && runs[end]->text == runs[g]->text) ++end;
    // Compares run i with a later copy j; true when run i went.
    auto meet = [&](size_t i, size_t j) {
      PDFTextRun* b = runs[j];
      // Cleared earlier, either as a deleted copy or as a run that received a shadow.
      if (!b) return false;
      bool bCleared = false;
      const PairOutcome outcome = CompareCopies(runs[i], b, doc, &exact, &bCleared);
      if (bCleared) runs[j] = nullptr;
      if (outcome != PairOutcome::kADeleted) return false;
      runs[i] = nullptr;
      return true;
    };
    // Small groups are compared pair by pair; the sorted list below is worth building only for
    // larger ones.
    if (end - g <= kSmallGroup) {
      for (size_t i = g; i < end; ++i) {
        if (!runs[i]) continue;
        for (size_t j = i + 1; j < end; ++j)
          if (meet(i, j)) break;
      }
      g = end;
      continue;
    }
    members.clear();
    long long widest = 0;
    for (size_t i = g; i < end; ++i) {
      const RECT& box = runs[i]->box;
      // Leaving out malformed boxes changes nothing, since CompareCopies passes over such pairs.
      if (!WellFormed(box)) continue;
      members.push_back(Member{box, i});
      widest = std::max(widest, static_cast<long long>(box.right) - box.left);
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& x, const Member& y) { return x.box.left < y.box.left; });
    for (size_t i = g; i < end; ++i) {
      PDFTextRun* a = runs[i];
      if (!a || !WellFormed(a->box)) continue;
      const RECT box = a->box;
      // A box that reaches this one starts at most widest before it. For a box from 500 to 600 and
      // widest 120, starts from 378 to 602 are looked at, including a margin of 2; long long keeps
      // the sums from overflowing.
      const long long from = static_cast<long long>(box.left) - widest - 2;
      const long long to = static_cast<long long>(box.right) + 2;
      auto first = std::lower_bound(members.begin(), members.end(), from,
                                    [](const Member& x, long long v) { return x.box.left < v; });
      near.clear();
      for (auto it = first; it != members.end() && it->box.left <= to; ++it) {
        // Only later copies count, so a pair is not met twice, as in the small groups.
        if (it->index <= i || it->box.right + 2LL < box.left) continue;
        if (it->box.top > box.bottom + 2LL || it->box.bottom + 2LL < box.top) continue;
        near.push_back(it->index);
      }
      // The window is ordered by left edge, but the outcome depends on which copy is met first, so
      // group order is restored.
      std::sort(near.begin(), near.end());
      for (size_t j : near)
        if (meet(i, j)) break;
    }
    g = end;
  }
  CountStatistic(doc, "duplicates.exact", exact);
  domain.Compact();
}

int ComposeAccents(PDFObjectDomain& domain) {
  const int n = domain.GetCount();
  // The single characters by the left edge of their box: an accent meets
  // only those whose box can overlap its own, instead of every object of the
  // page. Text is only replaced here, never lengthened, so the list holds.
  struct Single {
    long long left;
    int index;
  };
  std::vector<Single> singles;
  long long widest = 0;
  for (int i = 0; i < n; ++i) {
    const PDFTextRun* r = AsRun(domain.GetAt(i));
    if (!r || r->deleted || r->text.size() != 1) continue;
    singles.push_back(Single{r->box.left, i});
    widest = std::max(widest, static_cast<long long>(r->box.right) - r->box.left);
  }
  std::stable_sort(singles.begin(), singles.end(),
                   [](const Single& x, const Single& y) { return x.left < y.left; });
  std::vector<int> near;
  for (int i = 0; i < n; ++i) {
    PDFTextRun* a = AsRun(domain.GetAt(i));
    if (!a || a->deleted || a->text.size() != 1) continue;
    const AccentComposition* rows = FindAccentRows(a->text[0]);
    if (!rows) continue;
    const AccentComposition* end = kAccentCompositionTable + kAccentCompositionCount;
    // Boxes overlap only when b starts no later than a ends and ends no
    // earlier than a starts (zero-width boxes count one twip wide).
    const long long from = static_cast<long long>(a->box.left) - widest - 2;
    const long long to = static_cast<long long>(a->box.right) + 2;
    auto first = std::lower_bound(singles.begin(), singles.end(), from,
                                  [](const Single& x, long long v) { return x.left < v; });
    near.clear();
    for (auto it = first; it != singles.end() && it->left <= to; ++it) near.push_back(it->index);
    // Back to object order, so that the first fitting letter in the domain takes the accent, not
    // the leftmost.
    std::sort(near.begin(), near.end());
    for (size_t k = 0; k < near.size() && !a->deleted; ++k) {
      PDFTextRun* b = AsRun(domain.GetAt(near[k]));
      if (!b || b == a || b->deleted || b->text.size() != 1) continue;
      RECT overlap;
      if (!RectsOverlap(a->box, b->box, &overlap)) continue;
      // The scan relies on the rows of one accent standing together with ascending bases: it stops
      // at the first base not below the letter.
      const AccentComposition* row = rows;
      while (row != end && row->accent == rows->accent && row->base < b->text[0]) ++row;
      if (row == end || row->accent != rows->accent || row->base != b->text[0]) continue;
      const double covered = RectArea(overlap);
      if (covered <= 0) continue;
      // Covering 60 percent of either box is enough. An accent of 40 by 20 has an area of 800, so
      // an overlap of 500 passes its 480 even over a letter of 100 by 150.
      if (covered >= 0.6 * RectArea(a->box) || covered >= 0.6 * RectArea(b->box)) {
        // The letter keeps its run and its place in the list, so a further accent is looked up
        // against the composed character.
        b->text[0] = row->composed;
        a->MarkDeleted();
        CountStatistic(domain.GetDocument(), "accents.composed");
      }
    }
  }
  return domain.Compact();
}

bool RemoveCoveredSpaces(PDFObjectDomain& domain) {
  for (int i = 0; i < domain.GetCount(); ++i)
    if (PDFObjectDomain* nested = AsNestedDomain(domain.GetAt(i)))
      if (!nested->deleted) RemoveCoveredSpaces(*nested);
  const std::vector<PDFTextRun*> runs = domain.GetSortedRuns(kRunsByLine);
  size_t lineStart = 0;
  for (size_t k = 0; k < runs.size(); ++k) {
    PDFTextRun* s = runs[k];
    // This has to come before the skip below. Otherwise a line opening with visible text would
    // keep the previous line's start, and the search for its blanks would end at once.
    if (k > 0 && s->originY != runs[k - 1]->originY) lineStart = k;
    // A glyph without text is a blank too: a mark drawn over its letter (no
    // advance of its own, or set back over the letter) would otherwise part
    // the word it belongs to. One with a place of its own stays a blank.
    if (s->deleted || !s->IsWhiteSpace(true)) continue;
    for (size_t t = lineStart; t < runs.size() && runs[t]->originY == s->originY; ++t) {
      PDFTextRun* other = runs[t];
      if (other == s || other->deleted) continue;
      // Containment either way is enough, and other may be blank too. Of two blanks on one spot
      // only the first goes, because deleted runs are passed over.
      if (Inside(other->box, s->box) || Inside(s->box, other->box)) {
        s->MarkDeleted();
        break;
      }
      RECT overlap;
      if (!RectsOverlap(s->box, other->box, &overlap)) continue;
      const double a = RectArea(overlap), at = RectArea(other->box), as = RectArea(s->box);
      if (a < 0.8 * at && a < 0.9 * as)
        CountStatistic(domain.GetDocument(), "covered.partialOverlap");
      if (a >= 0.75 * at || a >= 0.75 * as) {
        s->MarkDeleted();
        break;
      }
    }
  }
  domain.Compact();
  // Tells whether the domain had runs, not whether a blank was removed.
  return !runs.empty();
}

int RemoveObjectsUnder(PDFObjectDomain& domain, const Quad& cover, int coverZ) {
  const RECT coverBox = QuadBounds(cover);
  int removed = 0;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    // The strict z comparison leaves out the cover itself and objects level with it; the box
    // overlap is a quick test ahead of the exact one.
    if (!o || o->deleted || o->zOrder >= coverZ || !RectsOverlap(o->box, coverBox)) continue;
    const PDFTextRun* run = AsRun(o);
    // Text is judged by its font box where that is valid, and with 10 passed to QuadInsideQuad in
    // place of 0.
    const Quad& q = run && run->fontBoxValid ? run->fontBoxTwips : o->quad;
    if (QuadInsideQuad(cover, q.p, run ? 10 : 0)) {
      // Only marked, because RemoveHiddenObjects is walking the same domain by index and compacts
      // after its loop.
      o->MarkDeleted();
      ++removed;
    }
  }
  return removed;
}

int RemoveHiddenObjects(PDFObjectDomain& domain) {
  int removed = 0;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* c = domain.GetAt(i);
    // An object already hidden by an earlier cover no longer hides others.
    if (!c || c->deleted || !c->IsOpaque()) continue;
    if (c->GetType() == kTypeImage) {
      removed += RemoveObjectsUnder(domain, c->quad, c->zOrder);
    } else if (PDFShape* shape = AsShape(c)) {
      if (shape->HasOverlappingSubpaths()) continue;
      POINT p[4];
      if (!OpaqueRectangle(*shape, p)) continue;
      // Two neighbouring sides suffice for a rectangle. Both must reach 150, so a bar of 100 by
      // 5000 hides nothing; images have no such limit.
      if (PointDistance(p[0].x, p[0].y, p[1].x, p[1].y) < 150 ||
          PointDistance(p[1].x, p[1].y, p[2].x, p[2].y) < 150)
        continue;
      removed += RemoveObjectsUnder(domain, Quad{{p[0], p[1], p[2], p[3]}}, c->zOrder);
    }
  }
  CountStatistic(domain.GetDocument(), "hidden.removed", removed);
  return domain.Compact();
}

void ChainSimilarShapes(PDFObjectDomain& domain) {
  if (!domain.chainShapes) return;
  PDFShape* r = nullptr;
  int total = 0;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted) continue;
    PDFShape* s = AsShape(o);
    if (!s) {
      if (PDFObjectDomain* nested = AsNestedDomain(o)) ChainSimilarShapes(*nested);
      // Any other live object between two shapes ends the chain; deleted ones were skipped above
      // and do not.
      r = nullptr;
      continue;
    }
    const int points = s->CountPoints();
    // A chain holds at most 8000 points: with 7900 so far, a shape of 150 starts a new chain,
    // whose count begins at 150.
    const bool alike =
        r && !r->IsFilled() && r->paintOp == s->paintOp && r->lineWidth == s->lineWidth &&
        r->fillAlpha == s->fillAlpha && r->strokeAlpha == s->strokeAlpha &&
        r->fillColor == s->fillColor && r->strokeColor == s->strokeColor &&
        !r->GetFillImage() && !s->GetFillImage() &&
        ((r->graphicState.IsDefault() && s->graphicState.IsDefault()) ||
         r->graphicState == s->graphicState) &&
        total + points <= 8000;
    if (alike) {
      if (r->next) CountStatistic(domain.GetDocument(), "shapes.relinked");
      r->LinkNext(s);
      total += points;
    } else {
      total = points;
    }
    r = s;
  }
}

}  // namespace layout
