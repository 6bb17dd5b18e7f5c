#include "layout/runs_into_lines.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "layout/combining_marks.h"
#include "layout/rules_to_text.h"
#include "pagemodel/table.h"
#include "pagemodel/text_run_font.h"
#include "pass_util.h"
#include "word_gap.h"

namespace layout {

using namespace pagemodel;
using internal::AddSpaceRun;
using internal::Across;
using internal::Along;
using internal::LastChar;
using internal::RunLength;

namespace {

bool IsChainHead(const PDFTextRun* r) { return r && !r->deleted && !r->prev; }

RECT LineBoxOf(const PDFTextRun& r) {
  return QuadBounds(r.lineBoxValid ? r.lineBox : r.fontBoxTwips);
}

bool InScriptWindow(const PDFTextRun& t, const PDFTextRun& b, int d) {
  return b.sizeTwips >= t.sizeTwips / 2 && b.sizeTwips <= t.sizeTwips &&
         d >= t.sizeTwips / 9 && d <= t.sizeTwips * 6 / 10;
}

bool HasLetterOrDigit(const PDFTextRun& r) {
  for (char16_t c : r.text)
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
        (c >= 0xC0 && c < 0x2000 && c != 0xD7 && c != 0xF7) || (c >= 0x3040 && c < 0xFE00))
      return true;
  return false;
}

// The run whose baseline and size stand for t's line: t, or the nearest
// letter before it when t is a symbol or a script. An operator set off the
// base line ("*" from a math font in a listing) then neither lifts the text
// after it into a superscript nor reaches down to the listing's next line.
const PDFTextRun& LineBase(const PDFTextRun& t) {
  for (const PDFTextRun* r = &t; r; r = r->PrevRun())
    if (!r->style.subscript && !r->style.superscript && HasLetterOrDigit(*r)) return *r;
  return t;
}

// The checks a script candidate must pass besides size and distance: it
// does not hang below the line, and the line has ink before it.
bool ScriptPlausible(const PDFTextRun& t, const PDFTextRun& b, PageModelDocument* doc) {
  if (!t.IsWhiteSpace(false) && t.fontBoxValid && b.fontBoxValid &&
      LineBoxOf(b).top >= LineBoxOf(t).bottom) {
    CountStatistic(doc, "merge.scriptBelowLine");
    return false;
  }
  for (const PDFTextRun* r = &t; r; r = r->PrevRun())
    if (!r->IsWhiteSpace(false)) return true;
  CountStatistic(doc, "merge.scriptWithoutBase");
  return false;
}

// Every run of b's chain becomes a script of t's line: flagged by whether it
// lies higher, and given the line's size and baseline.
bool MakeScript(const PDFTextRun& t, PDFTextRun* b, PageModelDocument* doc) {
  const bool raised = Across(*b) < Across(t);
  for (PDFTextRun* r = b; r; r = r->NextRun()) {
    (raised ? r->style.superscript : r->style.subscript) = 1;
    r->size = t.size;
    r->widthScale = t.widthScale;
    r->sizeTwips = t.sizeTwips;
    r->originY = t.originY;
  }
  CountStatistic(doc, raised ? "merge.superscript" : "merge.subscript");
  return raised;
}

bool ChainHasScript(const PDFTextRun* b) {
  for (; b; b = b->NextRun())
    if (b->style.subscript || b->style.superscript) return true;
  return false;
}

bool IsToleranceWidener(char16_t c) {
  return c == u'-' || c == 0x2013 || c == u'@' || c == 0x03B1;
}

bool IsHorizontalText(const PDFTextRun& r) {
  return r.direction == kLeftToRight && !r.IsGraphicText();
}

// Whether the letters of the line starting at head are all equally wide
// (fonts embedded without the fixed-pitch flag), as runs of one letter show
// them or else as the font measures them.
bool LettersEvenlyWide(const PDFTextRun& head) {
  constexpr int kLettersJudged = 32;
  struct Spread {
    int letters = 0;
    double narrowest = 0, widest = 0;
    void Add(double w) {
      if (w <= 0 || letters >= kLettersJudged) return;
      narrowest = letters ? std::min(narrowest, w) : w;
      widest = letters ? std::max(widest, w) : w;
      ++letters;
    }
    bool Even() const { return widest <= narrowest * 1.1; }
  } placed, measured;
  for (const PDFTextRun* x = &head; x; x = x->NextRun()) {
    if (x->IsWhiteSpace(true)) continue;
    if (x->text.size() == 1) placed.Add(RunLength(*x) - x->spacingAfter);
    if (!x->font) continue;
    for (char16_t c : x->text) {
      if (c == u' ' || measured.letters >= kLettersJudged) continue;
      const char16_t one[2] = {c, 0};
      measured.Add(x->font->MeasureText(one, false, false));
    }
  }
  if (placed.letters >= 4) return placed.Even();
  return measured.letters >= 4 && measured.Even();
}

const PDFTextRun& HeadOf(const PDFTextRun& r) {
  const PDFTextRun* head = &r;
  while (head->PrevRun()) head = head->PrevRun();
  return *head;
}

// Whether the line holding r is set in a fixed-pitch font: r's font says so,
// or the line's letters are all equally wide.
bool IsFixedPitchLine(const PDFTextRun& r) {
  if (r.font && r.font->IsFixedPitch()) return true;
  return LettersEvenlyWide(HeadOf(r));
}

int InkEnd(const PDFTextRun& r) { return r.originX + RunLength(r) - r.spacingAfter; }

// The horizontal plain-text chain heads of a domain.
std::vector<const PDFTextRun*> HorizontalHeads(const PDFObjectDomain& domain) {
  std::vector<const PDFTextRun*> heads;
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFTextRun* r = internal::AsRun(domain.GetAt(i));
    if (IsChainHead(r) && IsHorizontalText(*r)) heads.push_back(r);
  }
  return heads;
}

// A gap wider than this many spaces, and than an em, may be a column
// gutter; narrower ones are word gaps, however stretched.
constexpr int kGutterSpaces = 3;
// Where the rows around it show the gutter, a gap wider than this many
// spaces is one: a justified line stretches its spaces less.
constexpr int kNarrowGutterSpaces = 2;
// A column's left edge shows in this many rows at least above and below.
constexpr int kColumnEdgeRows = 2;
// Rows further apart than this many run sizes are not neighbours.
constexpr int kNeighbourRowSizes = 3;
// A column holds lines at least this many run sizes wide.
constexpr int kColumnSizes = 8;
constexpr int kSameBaseline = 10;

// The lines of the domain's horizontal plain text, sorted by baseline, to ask
// whether a wide gap on one line is a strip that the lines next to it leave
// empty too: the gutter between two columns, which no line crosses.
class GutterFinder {
 public:
  // The rows are the whole page's: a narrow column beside a gutter (a
  // card's column of code, its descriptions in a region of their own) has
  // the columns beyond it on its side.
  explicit GutterFinder(const PDFObjectDomain& domain) {
    const PDFObjectDomain* root = domain.GetRootDomain();
    AddTree(root ? *root : domain);
    Sort();
  }

  // Whether the gap between last and next is wide enough to be asked
  // about: more than a stretched word space.
  static bool WideEnough(const PDFTextRun& last, const PDFTextRun& next) {
    return next.originX - InkEnd(last) > kNarrowGutterSpaces * SpaceOf(last, next);
  }

  bool IsGutter(const PDFTextRun& last, const PDFTextRun& next) const {
    const int size = std::max(last.sizeTwips, next.sizeTwips);
    const int space = SpaceOf(last, next);
    // At least an em, and more than a few of the text's spaces.
    const int gutter = std::max(kGutterSpaces * space, size);
    const int x0 = InkEnd(last), x1 = next.originX;
    if (size <= 0 || x1 - x0 <= kNarrowGutterSpaces * space) return false;
    // A long line of the left column may run up to the next column's text,
    // nearer than an em.
    if (x1 - x0 <= gutter) return StartsColumn(last, next);
    // Fixed-pitch text lines up its columns with spaces: code, listings and
    // tables typed out, each line read across. A column of code beside one
    // of prose is no such listing.
    if (IsFixedPitchLine(last) && IsFixedPitchLine(next)) return false;
    const int band = Band(size), reach = kNeighbourRowSizes * size, column = kColumnSizes * size;
    const Ink* above = RowBeside(next.originY, band, reach, -1);
    if (above && RowLeavesStrip(above->y, band, x0, x1, gutter, column)) return true;
    const Ink* below = RowBeside(next.originY, band, reach, 1);
    return below && RowLeavesStrip(below->y, band, x0, x1, gutter, column);
  }

  // Whether next, wider than a stretched word space after last, starts a
  // column: the rows before and after it, two at least on each side, leave
  // a hole wider than such a space, with text a column wide on both sides,
  // whose far side lines up with next's start to half a space. A justified
  // line's stretched spaces meet those of the lines around it by chance,
  // not row after row. It asks nothing of how wide the lines' own gaps are,
  // and so serves while words are still being joined into lines.
  bool StartsColumn(const PDFTextRun& last, const PDFTextRun& next) const {
    const int size = std::max(last.sizeTwips, next.sizeTwips);
    const int space = SpaceOf(last, next);
    if (size <= 0 || next.originX - InkEnd(last) <= kNarrowGutterSpaces * space) return false;
    if (IsFixedPitchLine(last) && IsFixedPitchLine(next)) return false;
    const int band = Band(size), reach = kNeighbourRowSizes * size, column = kColumnSizes * size;
    const int aligned = std::max(kSameBaseline, space / 2), hole = kNarrowGutterSpaces * space;
    // Row by row away from next's, while each is near enough to the last.
    const auto edgeRows = [&](int direction) {
      int rows = 0, y = next.originY;
      while (rows < kColumnEdgeRows) {
        const Ink* row = RowBeside(y, band, reach, direction);
        if (!row || !RowStartsColumnAt(row->y, band, next.originX, aligned, hole, column)) break;
        y = row->y;
        ++rows;
      }
      return rows;
    };
    return edgeRows(-1) >= kColumnEdgeRows && edgeRows(1) >= kColumnEdgeRows;
  }

 private:
  struct Ink {
    int y, left, right;
  };

  // A line of the nearest row above (direction < 0) or below the row on
  // baseline y, when within reach of it; null when none is.
  const Ink* RowBeside(int y, int band, int reach, int direction) const {
    if (direction < 0) {
      auto it = std::lower_bound(ink_.begin(), ink_.end(), y - band,
                                 [](const Ink& a, int v) { return a.y < v; });
      return it != ink_.begin() && y - (it - 1)->y <= reach ? &*(it - 1) : nullptr;
    }
    auto it = std::upper_bound(ink_.begin(), ink_.end(), y + band,
                               [](int v, const Ink& a) { return v < a.y; });
    return it != ink_.end() && it->y - y <= reach ? &*it : nullptr;
  }

  // A row takes in lines a quarter of an em off its baseline: the columns
  // of one grid drift apart by a little.
  static int Band(int size) { return std::max(kSameBaseline, size / 4); }

  // Each line counts as ink from its first to its last mark: the word gaps
  // inside a line, however stretched, are no holes.
  void Add(const PDFObjectDomain& domain) {
    for (const PDFTextRun* head : HorizontalHeads(domain)) {
      Ink ink{head->originY, INT_MAX, INT_MIN};
      for (const PDFTextRun* r = head; r; r = r->NextRun()) {
        if (r->IsWhiteSpace(true)) continue;
        ink.left = std::min(ink.left, r->originX);
        ink.right = std::max(ink.right, InkEnd(*r));
      }
      if (ink.left <= ink.right) ink_.push_back(ink);
    }
  }
  void AddTree(const PDFObjectDomain& domain) {
    Add(domain);
    for (int i = 0; i < domain.GetCount(); ++i) {
      const PDFObjectDomain* nested = internal::AsNestedDomain(const_cast<PDFObject*>(domain.GetAt(i)));
      if (nested && !nested->deleted) AddTree(*nested);
    }
  }
  void Sort() {
    std::stable_sort(ink_.begin(), ink_.end(),
                     [](const Ink& a, const Ink& b) { return a.y < b.y; });
  }

  // Whether some hole of the row on baseline y passes the test, given the
  // hole's ends (the end of the text left of it, the start of the text
  // right of it) and the row's.
  template <typename Test>
  bool AnyHole(int y, int band, Test test) const {
    int rowRight = INT_MIN;
    const std::vector<std::pair<int, int>> row = RowAt(y, band, &rowRight);
    if (row.empty()) return false;
    const int rowLeft = row.front().first;
    int covered = row.front().second;
    for (const auto& span : row) {
      if (span.first > covered && test(covered, span.first, rowLeft, rowRight)) return true;
      covered = std::max(covered, span.second);
    }
    return false;
  }

  // Whether the row on baseline y has a hole that overlaps [x0, x1] by more
  // than width, with text on each side as wide as a column and at least as
  // wide as the hole: the gutter between two columns. A term pushed to the
  // right margin, a number before a title or a value after its label stands
  // beside a gap wider than itself, or is narrower than any column.
  bool RowLeavesStrip(int y, int band, int x0, int x1, int width, int column) const {
    return AnyHole(y, band, [&](int from, int to, int rowLeft, int rowRight) {
      const int hole = to - from;
      return std::min(to, x1) - std::max(from, x0) > width && from - rowLeft >= std::max(hole, column) &&
             rowRight - to >= std::max(hole, column);
    });
  }

  // Whether the row on baseline y has a gutter (a hole wider than width
  // with text a column wide on both sides) whose far side starts at x,
  // within `aligned`.
  bool RowStartsColumnAt(int y, int band, int x, int aligned, int width, int column) const {
    return AnyHole(y, band, [&](int from, int to, int rowLeft, int rowRight) {
      return to - from > width && std::abs(to - x) <= aligned && from - rowLeft >= column && rowRight - to >= column;
    });
  }

  // The ink spans of the lines on baseline y, sorted from the left, and the
  // right end of the rightmost.
  std::vector<std::pair<int, int>> RowAt(int y, int band, int* rowRight) const {
    std::vector<std::pair<int, int>> row;
    auto it = std::lower_bound(ink_.begin(), ink_.end(), y - band,
                               [](const Ink& a, int v) { return a.y < v; });
    for (; it != ink_.end() && it->y <= y + band; ++it) {
      row.emplace_back(it->left, it->right);
      *rowRight = std::max(*rowRight, it->right);
    }
    std::sort(row.begin(), row.end());
    return row;
  }

  static int SpaceOf(const PDFTextRun& last, const PDFTextRun& next) {
    const int space = internal::WordSpace(last, next);
    return space > 0 ? space : std::max(last.sizeTwips, next.sizeTwips) / 4;
  }

  std::vector<Ink> ink_;
};

// One sweep of the merge over the runs of one direction, sorted along the
// direction.
void MergeSweep(PDFObjectDomain& domain, const std::vector<PDFTextRun*>& all, int dir,
                int sweep, std::unique_ptr<GutterFinder>& gutters) {
  PageModelDocument* doc = domain.GetDocument();
  const bool reversed = dir == kBottomToTop;
  // Only chain heads take part, and a sweep makes no new head: the others
  // are left out once instead of being stepped over for every head.
  std::vector<PDFTextRun*> runs;
  runs.reserve(all.size());
  for (PDFTextRun* r : all)
    if (IsChainHead(r)) runs.push_back(r);
  for (size_t i = 0; i < runs.size(); ++i) {
    PDFTextRun* a = runs[i];
    if (!IsChainHead(a)) continue;
    if (!a->next && a->IsWhiteSpace(false)) continue;  // a lone blank
    PDFTextRun* t = a->LastRun();  // moves on as runs are linked to it
    for (size_t j = i + 1; j < runs.size(); ++j) {
      PDFTextRun* b = runs[j];
      if (!IsChainHead(b)) continue;
      t = t->LastRun();
      const int len = RunLength(*t), g = t->spacingAfter;
      const int ink = reversed ? len + g : len - g;
      const int reach = sweep < 2 ? ink : len;
      int tolerance = 5;
      if (IsToleranceWidener(LastChar(*t)) || IsToleranceWidener(LastChar(*b))) tolerance = 25;
      if (LastChar(*t) == 0x2022) tolerance = std::min(t->sizeTwips, b->sizeTwips) / 4;
      int w = LastChar(*t) == u' ' ? reach * 100 / 100 : reach * 75 / 100;
      if (w < 0) w = 0;
      const int s = std::max(t->spaceWidthTwips, b->spaceWidthTwips);
      const int word = internal::WordSpace(*t, *b);
      const int at = Along(*t), bt = Along(*b);
      const int far = s < 144 ? 720 : 5 * s;
      int x, lower, upper, mid;
      bool touching;
      if (!reversed) {
        x = at + ink;
        const int p = at + reach;
        lower = p - std::min(s, w);
        upper = p + far;
        mid = p + word / 2;
        if (bt >= upper) break;  // sorted along: nothing later can reach
        if (bt < lower) continue;
        touching = bt < mid;
      } else {
        x = at - ink;
        const int p = at - reach;
        upper = p + std::min(s, w);
        lower = p - far;
        mid = p - word / 2;
        if (bt <= lower) break;
        if (bt > upper) continue;
        touching = bt > mid;
      }
      const int d = std::abs(Across(*t) - Across(*b));
      const int gap = reversed ? x - bt : bt - x;
      if (touching) {
        const PDFTextRun& base = dir == kLeftToRight && d > tolerance ? LineBase(*t) : *t;
        const int fromBase = std::abs(Across(base) - Across(*b));
        if (d <= tolerance || fromBase <= tolerance) {
          t->spacingAfter = gap;
          t->LinkNext(b);
        } else if (dir == kLeftToRight &&
InScriptWindow(base, *b, fromBase) &&
                   ScriptPlausible(*t, *b, doc)) {
          t->spacingAfter = gap;
          // Only a glyph smaller than the line's text is a script; one of
          // the text's size (an operator, a logo's shifted letter) is
          // raised or lowered in the line itself.
          if (b->sizeTwips < base.sizeTwips)
            MakeScript(base, b, doc);
          else
            CountStatistic(doc, "merge.shiftedInLine");
          t->LinkNext(b);
        }
        continue;
      }
      if (!reversed && sweep == 0) continue;
      // A script set a little apart from its letter (a subscript after an
      // italic letter, no correction between them), less than a space off:
      // a script of the line still, not the next word.
      if (dir == kLeftToRight && d > tolerance && gap < word && b->sizeTwips < t->sizeTwips &&
          !t->style.subscript && !t->style.superscript) {
        const PDFTextRun& base = LineBase(*t);
        const int fromBase = std::abs(Across(base) - Across(*b));
        if (InScriptWindow(base, *b, fromBase) && ScriptPlausible(*t, *b, doc)) {
          t->spacingAfter = gap;
          MakeScript(base, b, doc);
          t->LinkNext(b);
          continue;
        }
      }
      if (d <= tolerance) {
        // Two columns' lines on one baseline stay apart however close.
        if (dir == kLeftToRight && IsHorizontalText(*t) && IsHorizontalText(*b)) {
          if (GutterFinder::WideEnough(*t, *b)) {
            if (!gutters) gutters.reset(new GutterFinder(domain));
            if (gutters->StartsColumn(*t, *b)) continue;
          }
        }
        if (LastChar(*t) == u' ') {
          t->spacingAfter = gap;
          t->LinkNext(b);
        } else {
          AddSpaceRun(domain, t, b);
        }
        continue;
      }
      if (dir != kLeftToRight || !(t->style.subscript || t->style.superscript)) continue;
      if (!InScriptWindow(*t, *b, d)) continue;
      if (b->sizeTwips >= t->sizeTwips || ChainHasScript(b)) {
        CountStatistic(doc, "merge.scriptAfterScriptRefused");
        continue;
      }
      if (!ScriptPlausible(*t, *b, doc)) continue;
      const bool raised = MakeScript(*t, b, doc);
      if (PDFTextRun* space = AddSpaceRun(domain, t, b))
        (raised ? space->style.superscript : space->style.subscript) = 1;
    }
  }
}

}  // namespace

bool BlocksMeetAtGutter(const PDFObjectDomain& a, const PDFObjectDomain& b) {
  const std::vector<const PDFTextRun*> ha = HorizontalHeads(a), hb = HorizontalHeads(b);
  std::unique_ptr<GutterFinder> gutters;  // made only when two lines share a baseline
  for (const PDFTextRun* x : ha)
    for (const PDFTextRun* y : hb) {
      if (std::abs(x->originY - y->originY) > kSameBaseline) continue;
      const PDFTextRun* left = x->originX <= y->originX ? x : y;
      const PDFTextRun* right = left == x ? y : x;
      const PDFTextRun* last = left->LastRun();
      if (right->originX <= InkEnd(*last)) continue;
      if (!gutters) gutters.reset(new GutterFinder(a));
      if (gutters->IsGutter(*last, *right)) return true;
    }
  return false;
}

bool IsListingLine(const PDFTextRun& r) {
  // A listing's line numbers are often set in the text's own font.
  const PDFTextRun* start = &HeadOf(r);
  auto numberOnly = [](const PDFTextRun& x) {
    return std::all_of(x.text.begin(), x.text.end(),
                       [](char16_t c) { return c == u' ' || (c >= u'0' && c <= u'9'); });
  };
  while (start && numberOnly(*start)) start = start->NextRun();
  bool flagged = true, ink = false;
  for (const PDFTextRun* x = start; x && flagged; x = x->NextRun()) {
    if (x->IsWhiteSpace(true)) continue;
    ink = true;
    flagged = x->font && x->font->IsFixedPitch();
  }
  if (!ink) return false;
  if (flagged) return true;
  // A font that does not say it: its letters are all equally wide and its
  // space as wide as they are (a proportional font's space is about half).
  const PDFTextRun* x = start;
  while (x && (!x->font || x->IsWhiteSpace(true))) x = x->NextRun();
  if (!x) return false;
  const auto first = std::find_if(x->text.begin(), x->text.end(), [](char16_t c) { return c != u' '; });
  const char16_t space[2] = {u' ', 0}, letter[2] = {first == x->text.end() ? u'x' : *first, 0};
  const double s = x->font->MeasureText(space, false, false);
  const double l = x->font->MeasureText(letter, false, false);
  return l > 0 && std::abs(s - l) <= l / 10 && LettersEvenlyWide(*start);
}

void LinkRunsIntoLines(PDFObjectDomain& domain, bool skipBlank) {
  const std::vector<PDFTextRun*> runs = domain.GetSortedRuns(kRunsByContentOrder);
  PDFTextRun* current = nullptr;
  for (PDFTextRun* r : runs) {
    if (!IsChainHead(r)) continue;
    if (!current) {
      current = r;
      continue;
    }
    PDFTextRun* t = current->LastRun();
    const int len = RunLength(*t);
    const bool gapOk = t->spacingAfter <= 0 || t->spacingAfter < (len - t->spacingAfter) / 2;
    const bool blankOk = !skipBlank || (!t->IsWhiteSpace(false) && !r->IsWhiteSpace(false));
    if (r->zOrder == t->zOrder + 1 && r->direction == t->direction && gapOk && blankOk &&
        Across(*r) == Across(*t) && t->direction >= kLeftToRight &&
        t->direction <= kBottomToTop) {
      const int expected = t->direction == kBottomToTop ? Along(*t) - len : Along(*t) + len;
      const int along = Along(*r);
      if (along >= expected - len / 10 && along < expected + len / 10) {
        t->spacingAfter += along - expected;
        t->LinkNext(r);
      }
    }
    current = r;
  }
}

void MergeTextRuns(PDFObjectDomain& domain) {
  const struct {
    int dir, kind;
  } passes[] = {{kLeftToRight, kRunsByColumn},
                {kTopToBottom, kRunsDownByRow},
                {kBottomToTop, kRunsUpByRow}};
  std::unique_ptr<GutterFinder> gutters;  // made at the first wide gap
  for (const auto& p : passes) {
    const std::vector<PDFTextRun*> runs = domain.GetSortedRuns(p.kind);
    for (int sweep = 0; sweep < 3; ++sweep) MergeSweep(domain, runs, p.dir, sweep, gutters);
  }
}

void JoinChainsOnBaseline(PDFObjectDomain& domain, bool force) {
  PageModelDocument* doc = domain.GetDocument();
  if (!force && doc && doc->GetOutputType() == kOutputSpreadsheet) return;
  const std::vector<PDFTextRun*> all = domain.GetSortedRuns(kRunsByColumn);
  const GutterFinder gutters(domain);
  std::vector<PDFTextRun*> runs;
  bool changed = true;
  while (changed) {
    changed = false;
    // Horizontal heads only, listed once a pass: joining makes no new head.
    runs.clear();
    for (PDFTextRun* r : all)
      if (IsChainHead(r) && r->direction == kLeftToRight) runs.push_back(r);
    for (size_t i = 0; i < runs.size(); ++i) {
      if (!IsChainHead(runs[i])) continue;
      // The end of runs[i]'s chain, which only a join below moves.
      PDFTextRun* l = runs[i]->LastRun();
      for (size_t j = i + 1; j < runs.size(); ++j) {
        PDFTextRun* head = runs[j];
        if (!IsChainHead(head)) continue;
        const int gap = head->originX - (l->originX + RunLength(*l) - l->spacingAfter);
        if (gap < l->spaceWidthTwips / 2 || std::abs(l->originY - head->originY) > 10) continue;
        // Lines of two columns that share baselines stay apart.
        if (gutters.IsGutter(*l, *head)) continue;
        if (LastChar(*l) == u' ') {
          l->spacingAfter = gap;
          l->LinkNext(head);
        } else if (!AddSpaceRun(domain, l, head)) {
          continue;
        }
        l = runs[i]->LastRun();
        changed = true;
      }
    }
  }
}

void AttachRunsInsideLines(PDFObjectDomain& domain) {
  PageModelDocument* doc = domain.GetDocument();
  struct Line {
    PDFTextRun* head;
    int left, right, size;
    bool ink;
    int letters;
  };
  std::vector<Line> lines;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFTextRun* r = internal::AsRun(domain.GetAt(i));
    if (!IsChainHead(r) || !IsHorizontalText(*r)) continue;
    Line line{r, INT_MAX, INT_MIN, 0, false, 0};
    for (PDFTextRun* x = r; x; x = x->NextRun()) {
      line.letters += static_cast<int>(x->text.size());
      if (x->direction != kLeftToRight || x->IsGraphicText()) {
        line.ink = false;
        break;
      }
      if (x->IsWhiteSpace(true)) continue;
      line.ink = true;
      line.left = std::min(line.left, x->originX);
      line.right = std::max(line.right, InkEnd(*x));
      line.size = std::max(line.size, x->sizeTwips);
    }
    if (line.ink && line.size > 0) lines.push_back(line);
  }
  // Only a few raised or lowered letters: text on the line's own baseline
  // that overlaps it is drawn over it on purpose, not set into it.
  constexpr int kScriptLetters = 3;
  for (Line& c : lines) {
    if (!IsChainHead(c.head) || c.letters > kScriptLetters) continue;
    Line* best = nullptr;
    bool leading = false;
    int bestDistance = INT_MAX;
    for (Line& d : lines) {
      if (&d == &c || !IsChainHead(d.head) || d.head == c.head) continue;
      // Inside the line's span, or ending just before the line starts (a
      // footnote's mark before its text), no larger than the line's text,
      // and no further from its baseline than a script.
      const bool inside = c.left > d.left && c.left < d.right && c.right <= d.right + d.size;
      const bool before = c.left < d.left && c.right <= d.left && d.left - c.right <= d.size * 2 / 3;
      if (!inside && !before) continue;
      if (c.size >= d.size || c.size < d.size / 2) continue;
      const int distance = std::abs(c.head->originY - d.head->originY);
      if (distance <= 5 || distance > d.size * 6 / 10 || distance >= bestDistance) continue;
      // Before the line, only raised: a lowered piece there is the end of
      // the line above more likely than a mark.
      if (before && c.head->originY > d.head->originY) continue;
      best = &d;
      leading = before;
      bestDistance = distance;
    }
    if (!best) continue;
    PDFTextRun* last = c.head->LastRun();
    if (leading) {
      // The mark heads the line from now on, as it comes first in it.
      PDFTextRun* first = best->head;
      MakeScript(*first, c.head, doc);
      last->spacingAfter = first->originX - InkEnd(*last);
      last->LinkNext(first);
      best->head = c.head;
      best->left = c.left;
      c.head = nullptr;
      CountStatistic(doc, "merge.attachedBeforeLine");
      continue;
    }
    // The run of the line after which the chain starts, by position.
    PDFTextRun* at = best->head;
    for (PDFTextRun* x = at->NextRun(); x && x->originX <= c.head->originX; x = x->NextRun()) at = x;
    PDFTextRun* after = at->NextRun();
    MakeScript(*at, c.head, doc);
    at->UnlinkNext();
    at->spacingAfter = c.head->originX - InkEnd(*at);
    at->LinkNext(c.head);
    if (after) {
      last->spacingAfter = after->originX - InkEnd(*last);
      last->LinkNext(after);
    }
    c.head = nullptr;
    CountStatistic(doc, "merge.attachedInsideLine");
  }
}

void BuildTextLines(PDFObjectDomain& domain, bool final, PageRuleCache* ruleCache) {
  const bool rules = internal::LayoutMode(domain) != 2;
  if (rules) ApplyRulesToText(domain, false, ruleCache);
  LinkRunsIntoLines(domain, false);
  AttachCombiningMarks(domain);
  MergeTextRuns(domain);
  JoinChainsOnBaseline(domain, final);
  AttachRunsInsideLines(domain);
  if (rules) ApplyRulesToText(domain, true, ruleCache);
}

int ProcessTextRecursive(PDFObjectDomain& domain, bool final, PageRuleCache* ruleCache) {
  if (!ruleCache) {
    PageRuleCache walk;
    return ProcessTextRecursive(domain, final, &walk);
  }
  domain.SortByZOrder();
  domain.Compact();
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObjectDomain* nested = internal::AsNestedDomain(domain.GetAt(i));
    if (nested && !nested->deleted) ProcessTextRecursive(*nested, final, ruleCache);
  }
  BuildTextLines(domain, final, ruleCache);
  ConvertBarsToLines(domain);
  domain.RemoveEmptyShapes();
  return domain.Compact();
}

void ConvertBarsToLines(PDFObjectDomain& domain) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFShape* shape = internal::AsShape(domain.GetAt(i));
    if (!shape || shape->deleted || shape->GetFillImage()) continue;
    if (shape->paintOp != kPaintFill && shape->paintOp != kPaintEvenOddFill) continue;
    if (shape->GetSegmentCount() != 1 || shape->graphicState.IsDefault()) continue;
    POINT c[4];
    if (!shape->IsRectangle(c, true)) continue;
    const int a = PointDistance(c[0].x, c[0].y, c[1].x, c[1].y);
    const int b = PointDistance(c[3].x, c[3].y, c[0].x, c[0].y);
    if ((a > 150) == (b > 150)) continue;
    const bool firstShort = a <= 150;
    const POINT from = firstShort ? POINT{(c[0].x + c[1].x) / 2, (c[0].y + c[1].y) / 2}
                                  : POINT{(c[3].x + c[0].x) / 2, (c[3].y + c[0].y) / 2};
    const POINT to = firstShort ? POINT{(c[2].x + c[3].x) / 2, (c[2].y + c[3].y) / 2}
                                : POINT{(c[1].x + c[2].x) / 2, (c[1].y + c[2].y) / 2};
    int count = 0;
    const PathSegment old = shape->GetSegments(&count)[0];

    shape->paintOp = kPaintStroke;
    shape->strokeColor = shape->fillColor;
    shape->lineWidth = std::min(a, b) * 635;
    shape->synthetic = 1;
    PDFGraphicState& gs = shape->graphicState;
    std::fill(std::begin(gs.fillColourValues), std::end(gs.fillColourValues), 0);
    gs.strokeColour = shape->fillColor;
    gs.fillColour = kNoColour;
    gs.dashCount = 0;
    gs.lineCap = gs.lineJoin = 0;
    gs.miterLimit = 0x80000;

    PathSegment move;
    move.kind = kMoveTo;
    move.pointCount = 1;
    move.twips[0] = from;
    PathSegment line = move;
    line.kind = kLineTo;
    line.twips[0] = to;
    if (old.hasPageCoords) {
      const ASFixedPoint* p = old.pts;
      auto midpoint = [](ASFixedPoint u, ASFixedPoint v) {
        return ASFixedPoint{u.h / 2 + v.h / 2, u.v / 2 + v.v / 2};
      };
      move.hasPageCoords = line.hasPageCoords = 1;
      move.pts[0] = firstShort ? midpoint(p[0], p[1]) : midpoint(p[3], p[0]);
      line.pts[0] = firstShort ? midpoint(p[2], p[3]) : midpoint(p[1], p[2]);
    }
    shape->ClearSegments();
    shape->AddSegment(move, true);
    shape->AddSegment(line, true);
    CountStatistic(domain.GetDocument(),
                   firstShort ? "bars.verticalToLine" : "bars.horizontalToLine");
  }
}

int CollapseSpaceRunsRecursive(PDFObjectDomain& domain) {
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted) continue;
    if (PDFObjectDomain* nested = internal::AsNestedDomain(o)) {
      CollapseSpaceRunsRecursive(*nested);
    } else if (PDFTextRun* run = internal::AsRun(o)) {
      if (!run->prev) run->CollapseSpaceRuns();
    }
  }
  return domain.Compact();
}

bool RemoveWhiteSpaceChains(PDFObjectDomain& domain, bool evenIfUnmapped) {
  bool removed = false;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted) continue;
    if (o->GetType() == kTypeTable) {
      auto* table = static_cast<PDFTable*>(o);
      for (int c = 0; c < table->GetCellCount(); ++c)
        if (RemoveWhiteSpaceChains(*table->GetCell(c)->GetContentDomain(), evenIfUnmapped))
          removed = true;
    } else if (PDFObjectDomain* nested = internal::AsNestedDomain(o)) {
      if (RemoveWhiteSpaceChains(*nested, evenIfUnmapped)) removed = true;
    } else if (PDFTextRun* run = internal::AsRun(o)) {
      if (!run->IsChainWhiteSpace(evenIfUnmapped)) continue;
      for (PDFTextRun* r = run; r;) {
        PDFTextRun* next = r->NextRun();
        r->MarkDeleted();
        r = next;
      }
      removed = true;
    }
  }
  domain.Compact();
  return removed;
}

}  // namespace layout
