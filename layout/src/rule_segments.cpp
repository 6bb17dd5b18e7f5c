/*
 * Turns the filled and stroked paths of a domain into a linked list of axis-parallel rules, boxes
 * in twips that remember the path segments they came from, and joins pieces that draw one bar or
 * box. Collection appends rules shape by shape, numbers them, then runs the joins; a join marks
 * the absorbed rule removed and hands its sources to the survivor. Flushing a removed rule that
 * still has sources rewrites those segments so that they draw nothing, which is how a rule is
 * erased from the page. The list owns its rules, but the segments belong to the shapes and must
 * stay in place while the list is used.
 */
#include "layout/rule_segments.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

// Rules longer than this many twips are bars and boxes rather than lines.
constexpr int kThinLimit = 150;

// Edges are exclusive, so two pieces touch when the right edge of one equals the x of the next.
int Right(const RuleSegment* r) { return r->x + r->width; }
int Bottom(const RuleSegment* r) { return r->y + r->height; }

bool Near(int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; }

// Moves the sources of `from` to `to`; a merged rule keeps drawing what it
// absorbed, and the absorbed rule has nothing left to erase when flushed.
void TakeSources(RuleSegment* to, RuleSegment* from) {
  to->sources.insert(to->sources.end(), from->sources.begin(), from->sources.end());
  from->sources.clear();
}

// A snapshot in list order. The joins mark rules removed while they walk it, so they must test the
// flag again; the pointers hold only until the next flush.
std::vector<RuleSegment*> LiveRules(const RuleList& list) {
  std::vector<RuleSegment*> v;
  for (RuleSegment* r = list.first; r; r = r->next)
    if (!r->removed) v.push_back(r);
  return v;
}

int LineWidthTwips(const PDFShape& s, double scale) {
  // Rounds half up. A product of 9525 gives 15, while one of 300 gives 0, which NewRuleFromLine
  // later raises to 1.
  return static_cast<int>(std::floor(s.lineWidth * scale / 635.0 + 0.5));
}

bool IsDashedStroke(const PDFShape& s) {
  // A shape without a stroke is not dashed, whatever pattern its state holds, so its fill is still
  // collected with the solid shapes.
  if (!s.IsStroked()) return false;
  PDFGraphicState state = s.graphicState;  // the dash query may rewrite the pattern
  return state.GetDashStyle() != 0;
}

// The four corners may run along a horizontal or a vertical side first. Equality is exact: a
// rectangle turned by a single twip fails.
bool IsAxisParallelRect(const PathSegment& seg) {
  const POINT* p = seg.twips;
  const bool horizontalFirst =
      p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool verticalFirst =
      p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  return horizontalFirst || verticalFirst;
}

bool IsAxisPiece(const POINT& a, const POINT& b) { return a.x == b.x || a.y == b.y; }

// A rectangle with a notch cut from its top edge, drawn as one filled
// outline of eight corners: three bars.
bool AddSplitBars(PDFShape& shape, RuleList* out) {
  int count = 0;
  const PathSegment* seg = shape.GetSegments(&count);
  // One move and seven lines, with or without a closing segment.
  if (!shape.IsFilled() || (count != 8 && count != 9)) return false;
  if (seg[0].kind != kMoveTo) return false;
  for (int i = 1; i < 8; ++i)
    if (seg[i].kind != kLineTo) return false;
  if (count == 9 && seg[8].kind != kClosePath) return false;
  POINT p[8];
  for (int i = 0; i < 8; ++i) p[i] = seg[i].twips[0];
  // The outline is accepted from one starting corner and in one direction: from the top right,
  // left to the notch, down, across and up again, left to the corner, down, and back along the
  // bottom to the right.
  const int x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y2 = p[2].y, x4 = p[3].x, x5 = p[5].x,
            y7 = p[6].y;
  const bool shapeOk = p[1].y == y0 && p[2].x == x1 && p[3].y == y2 && p[4].x == x4 &&
                       p[4].y == y0 && p[5].y == y0 && p[6].x == x5 && p[7].x == x0 &&
                       p[7].y == y7;
  if (!shapeOk || !(x5 < x4 && x4 < x1 && x1 < x0) || !(y0 < y2 && y2 < y7)) return false;
  // Left of the notch, right of it, and the part below it. With x5=0, x4=100, x1=300, x0=400,
  // y0=0, y2=50 and y7=200 the bars are 0..100 and 300..400 at full height, and 100..300 from 50
  // to 200.
  const RECT bars[3] = {{x5, y0, x4, y7}, {x1, y0, x0, y7}, {x4, y2, x1, y7}};
  std::vector<const PathSegment*> all;
  for (int i = 0; i < count; ++i) all.push_back(&seg[i]);
  for (const RECT& b : bars) {
    RuleSegment* r = NewRuleSegment(nullptr, shape.fillColor, shape.zOrder);
    // Without memory the shape still counts as handled, so the caller does not try it another way;
    // bars already appended stay.
    if (!r) return true;
    // The three bars share the whole outline as their source, so erasing one of them erases the
    // path.
    r->sources = all;
    r->x = b.left;
    r->y = b.top;
    r->width = std::max(1, static_cast<int>(b.right - b.left));
    r->height = std::max(1, static_cast<int>(b.bottom - b.top));
    AppendRule(out, r);
  }
  return true;
}

// A filled outline of one closed polygon that covers nearly all of its box
// is a bar: producers that clip every border piece to a mitred corner leave
// trapezoids, and a rectangle traced from a vertical edge stays a polygon.
// Such a polygon gives one rule, its box, that erases the whole path.
constexpr double kBarFillShare = 0.75;

bool AddPolygonBar(PDFShape& shape, RuleList* out) {
  int count = 0;
  const PathSegment* seg = shape.GetSegments(&count);
  if (!shape.IsFilled() || count < 3 || seg[0].kind != kMoveTo) return false;
  int last = count;
  // The closing segment is no corner, but it still goes into the sources below.
  if (seg[count - 1].kind == kClosePath) --last;
  if (last < 3) return false;
  std::vector<POINT> p;
  for (int i = 0; i < last; ++i) {
    // A curve or a second move ends the attempt, so what remains is a single polygon with straight
    // sides.
    if (i > 0 && seg[i].kind != kLineTo) return false;
    p.push_back(seg[i].twips[0]);
  }
  RECT box{p[0].x, p[0].y, p[0].x, p[0].y};
  double twiceArea = 0;
  // Sums the cross products of neighbouring corners, wrapping from the last to the first. The sign
  // depends on the drawing direction, hence the absolute value below; the products are taken in
  // double so that they cannot overflow an int.
  for (std::size_t i = 0; i < p.size(); ++i) {
    const POINT& a = p[i];
    const POINT& b = p[(i + 1) % p.size()];
    box.left = std::min(box.left, a.x);
    box.top = std::min(box.top, a.y);
    box.right = std::max(box.right, a.x);
    box.bottom = std::max(box.bottom, a.y);
    twiceArea += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  const double boxArea = static_cast<double>(box.right - box.left) * (box.bottom - box.top);
  // A trapezoid 50 high with sides of 1000 and 900 covers 47500 of 50000, or 0.95, and passes; a
  // triangle covers half of its box and fails. A polygon without width or height fails before the
  // shares are compared.
  if (boxArea <= 0 || std::fabs(twiceArea) / 2 < kBarFillShare * boxArea) return false;
  RuleSegment* r = NewRuleSegment(nullptr, shape.fillColor, shape.zOrder);
  if (!r) return true;
  for (int i = 0; i < count; ++i) r->sources.push_back(&seg[i]);
  r->x = box.left;
  r->y = box.top;
  r->width = std::max(1, static_cast<int>(box.right - box.left));
  r->height = std::max(1, static_cast<int>(box.bottom - box.top));
  AppendRule(out, r);
  return true;
}

// Decides for the whole path: one curve, tilted rectangle or slanted stroked line refuses the
// shape. A slanted line in a path that is only filled passes, since EmitRules makes rules of lines
// for strokes alone.
bool PathIsDrawable(const PDFShape& shape) {
  int count = 0;
  const PathSegment* seg = shape.GetSegments(&count);
  const bool stroked = shape.IsStroked();
  POINT current{0, 0}, start{0, 0};
  bool hasCurrent = false;
  for (int i = 0; i < count; ++i) {
    const PathSegment& s = seg[i];
    switch (s.kind) {
      case kMoveTo:
        current = start = s.twips[0];
        hasCurrent = true;
        break;
      case kLineTo:
        if (stroked && hasCurrent && !IsAxisPiece(current, s.twips[0])) return false;
        current = s.twips[0];
        hasCurrent = true;
        break;
      case kRectSegment:
        if (!IsAxisParallelRect(s)) return false;
        current = start = s.twips[0];
        hasCurrent = true;
        break;
      case kClosePath:
        // Closing draws a line back to the start of the subpath, so that unwritten line must be
        // axis-parallel too.
        if (stroked && hasCurrent && !IsAxisPiece(current, start)) return false;
        current = start;
        break;
      default:
        return false;  // curves and anything unknown
    }
  }
  return true;
}

// Walks the path as PathIsDrawable does, and both callers ask that first. With thinLinesOnly, just
// filled rectangles and paths of a single line give rules.
void EmitRules(PDFShape& shape, double scale, bool thinLinesOnly, RuleList* out) {
  int count = 0;
  const PathSegment* seg = shape.GetSegments(&count);
  const bool stroked = shape.IsStroked(), filled = shape.IsFilled();
  const int width = LineWidthTwips(shape, scale);
  const int z = shape.zOrder;
  const bool singleLine = count == 2 && seg[0].kind == kMoveTo && seg[1].kind == kLineTo;
  POINT current{0, 0}, start{0, 0};
  bool hasCurrent = false;
  auto line = [&](POINT a, POINT b, const PathSegment* source) {
    if (RuleSegment* r =
            NewRuleFromLine(a.x, a.y, b.x, b.y, source, shape.strokeColor, width, z))
      AppendRule(out, r);
  };
  for (int i = 0; i < count; ++i) {
    const PathSegment& s = seg[i];
    switch (s.kind) {
      case kMoveTo:
        current = start = s.twips[0];
        hasCurrent = true;
        break;
      case kLineTo:
        if (stroked && hasCurrent && (!thinLinesOnly || singleLine))
          line(current, s.twips[0], &s);
        current = s.twips[0];
        hasCurrent = true;
        break;
      case kRectSegment:
        // The fill comes before the four sides of its stroke; JoinOutlinedRectangles depends on
        // this order to find a fill directly followed by its frame.
        if (filled)
          if (RuleSegment* r = NewRuleSegment(&s, shape.fillColor, z)) AppendRule(out, r);
        if (stroked && !thinLinesOnly)
          for (int k = 0; k < 4; ++k) line(s.twips[k], s.twips[(k + 1) % 4], &s);
        current = start = s.twips[0];
        hasCurrent = true;
        break;
      case kClosePath:
        // A close without a current point draws nothing.
        if (stroked && hasCurrent && !thinLinesOnly) line(current, start, &s);
        current = start;
        break;
      default:
        break;
    }
  }
}

void CollectFrom(PDFObjectDomain& source, double scale, bool thinLinesOnly, RuleList* out) {
  for (int i = 0; i < source.GetCount(); ++i) {
    PDFShape* shape = internal::AsShape(source.GetAt(i));
    // Dashed strokes are left to AppendDashedRules, whose test is the opposite, so no shape gives
    // rules in both.
    if (!shape || shape->deleted || shape->GetFillImage() || IsDashedStroke(*shape)) continue;
    // Must come before the polygon test: the notched outline of 400 by 200 with a notch of 200 by
    // 50 fills 0.875 of its box, and AddPolygonBar would make one bar that covers the notch.
    if (AddSplitBars(*shape, out)) continue;
    // Stroked polygons are left out here because their sides become rules of their own. An
    // unstroked polygon that is no bar passes on to EmitRules and gives nothing there.
    if (!shape->IsStroked() && AddPolygonBar(*shape, out)) continue;
    if (!PathIsDrawable(*shape)) continue;
    EmitRules(*shape, scale, thinLinesOnly, out);
  }
}

void Number(RuleList* list) {
  int n = 0;
  for (RuleSegment* r = list->first; r; r = r->next) r->index = n++;
}

// One bar drawn as two stacked pieces of one width becomes one rule.
void JoinStackedBars(RuleList* list, double scale) {
  // p is the last survivor and is compared with the next live rule only, so pieces must be
  // neighbours in the list; a run of several pieces grows into one rule.
  RuleSegment* p = nullptr;
  for (RuleSegment* l : LiveRules(*list)) {
    if (!p) {
      p = l;
      continue;
    }
    // The width must exceed the limit both as stored and after division by the scale: at scale 2 a
    // width of 250 counts as 125 and is not joined.
    const bool column = l->colour == p->colour && l->x == p->x && l->width == p->width &&
                        l->width > kThinLimit &&
                        static_cast<int>(l->width / scale) > kThinLimit && p->height > 9;
    if (column && Near(l->y, Bottom(p), 1)) {
      // Measured from edge to edge, so a gap or overlap of one twip disappears. A piece at 100 of
      // height 50 and one at 150 of height 70 give a height of 120.
      p->height = Bottom(l) - p->y;
      TakeSources(p, l);
      l->removed = 1;
    } else if (column && Near(Bottom(l), p->y, 1)) {
      l->height = Bottom(p) - l->y;
      TakeSources(l, p);
      // Here the later piece lies above and survives, so it must take the place of p for the next
      // comparison.
      p->removed = 1;
      p = l;
    } else {
      p = l;
    }
  }
}

// A box drawn as a top band, a bottom band and three pieces between them.
void JoinFivePieceBoxes(RuleList* list) {
  std::vector<RuleSegment*> v = LiveRules(*list);
  // Tries each run of five neighbours. An earlier match may have removed some of them, as the
  // snapshot is not renewed. The sum on the left keeps a list shorter than five from wrapping the
  // unsigned size.
  for (size_t i = 0; i + 5 <= v.size(); ++i) {
    RuleSegment* w[5];
    bool ok = true;
    for (int k = 0; k < 5; ++k) {
      w[k] = v[i + k];
      if (w[k]->removed || w[k]->colour != w[0]->colour) ok = false;
    }
    if (!ok) continue;
    // Puts the top band first and the bottom band last.
    std::stable_sort(w, w + 5, [](const RuleSegment* a, const RuleSegment* b) {
      return a->y != b->y ? a->y < b->y : a->x < b->x;
    });
    RuleSegment* a = w[0];
    RuleSegment* e = w[4];
    RuleSegment* mid[3] = {w[1], w[2], w[3]};
    // The middle pieces may differ by a twip in y, so the sort above does not give their order
    // from left to right.
    std::stable_sort(mid, mid + 3,
                     [](const RuleSegment* x, const RuleSegment* y) { return x->x < y->x; });
    if (a->x != e->x || a->width != e->width || Bottom(a) > e->y) continue;
    for (RuleSegment* m : mid)
      if (!Near(m->y, Bottom(a), 1) || !Near(Bottom(m), e->y, 1)) ok = false;
    if (!ok || !Near(mid[1]->x, Right(mid[0]), 1) || !Near(mid[2]->x, Right(mid[1]), 1) ||
        Right(mid[0]) >= mid[2]->x)
      continue;
    // The top band already has the full width and only grows down: bands at 0 and 80, both 20
    // high, with pieces from 20 to 80 between them give a height of 100.
    a->height = Bottom(e) - a->y;
    for (RuleSegment* r : {mid[0], mid[1], mid[2], e}) {
      TakeSources(a, r);
      r->removed = 1;
    }
  }
}

// A bar drawn as three pieces side by side.
void JoinThreePieceBars(RuleList* list) {
  std::vector<RuleSegment*> v = LiveRules(*list);
  for (size_t i = 0; i + 3 <= v.size(); ++i) {
    RuleSegment* w[3] = {v[i], v[i + 1], v[i + 2]};
    if (w[0]->removed || w[1]->removed || w[2]->removed) continue;
    if (w[1]->colour != w[0]->colour || w[2]->colour != w[0]->colour) continue;
    std::stable_sort(w, w + 3, [](const RuleSegment* a, const RuleSegment* b) {
      return a->x != b->x ? a->x < b->x : a->y < b->y;
    });
    if (!Near(w[1]->x, Right(w[0]), 1) || !Near(w[2]->x, Right(w[1]), 1)) continue;
    // The outer pieces must agree exactly and be higher than the limit; the middle one may be off
    // by 1 in position and 5 in height.
    if (w[0]->y != w[2]->y || w[0]->height != w[2]->height || w[0]->height <= kThinLimit)
      continue;
    if (!Near(w[1]->y, w[0]->y, 1) || !Near(w[1]->height, w[0]->height, 5)) continue;
    // The third piece has the same top and height as the first, so two are enough. Outer pieces at
    // 100 of height 200 and a middle one at 99 of height 204 give 99 to 303.
    const int top = std::min(w[0]->y, w[1]->y);
    const int bottom = std::max(Bottom(w[0]), Bottom(w[1]));
    w[0]->width = Right(w[2]) - w[0]->x;
    w[0]->y = top;
    w[0]->height = bottom - top;
    for (RuleSegment* r : {w[1], w[2]}) {
      TakeSources(w[0], r);
      r->removed = 1;
    }
  }
}

// A filled rectangle with a border of its own colour drawn round it.
void JoinOutlinedRectangles(RuleList* list) {
  std::vector<RuleSegment*> v = LiveRules(*list);
  // Starts at 1 because the fill is the rule just before the four sides.
  for (size_t i = 1; i + 4 <= v.size(); ++i) {
    RuleSegment* p = v[i - 1];
    RuleSegment* w[4] = {v[i], v[i + 1], v[i + 2], v[i + 3]};
    if (p->removed || w[0]->removed || w[1]->removed || w[2]->removed || w[3]->removed)
      continue;
    if (p->colour != w[0]->colour) continue;
    RECT outer, centre;
    int thickness = 0;
    if (!IsRuleFrame(w, &outer, &centre, &thickness)) continue;
    // A stroke is centred on the edge it follows, so the fill is compared with the centre line and
    // then grown to the outer edge. A fill of 1000 by 500 at 0,0 with sides 20 thick becomes 1020
    // by 520 at -10,-10.
    if (!Near(p->x, centre.left, 1) || !Near(p->y, centre.top, 1) ||
        !Near(Right(p), centre.right, 1) || !Near(Bottom(p), centre.bottom, 1))
      continue;
    p->x = outer.left;
    p->y = outer.top;
    p->width = std::max(1, static_cast<int>(outer.right - outer.left));
    p->height = std::max(1, static_cast<int>(outer.bottom - outer.top));
    for (RuleSegment* r : w) {
      TakeSources(p, r);
      r->removed = 1;
    }
  }
}

// Rules that are not of interest to the caller leave the list without
// touching their shapes: they were never consumed.
void DropUnwanted(RuleList* list, double scale, bool dropBoxes, bool thinLinesOnly) {
  for (RuleSegment* r = list->first; r;) {
    RuleSegment* next = r->next;
    const bool tall = static_cast<int>(r->height / scale) > kThinLimit;
    const bool box = r->width > kThinLimit && r->height > kThinLimit;
    // Freed without a flush, because a flush would erase the rule's segments from the page.
    if (!r->removed && ((thinLinesOnly && tall) || (dropBoxes && box))) FreeRule(list, r);
    r = next;
  }
}

}  // namespace

RuleList::~RuleList() { FreeRuleList(this); }

// With a source, the rule is the bounding box of its four corners, so the source must be a
// rectangle segment. Without one it is a box of 1 by 1 at the origin for the caller to place.
// Returns null when memory runs out.
RuleSegment* NewRuleSegment(const PathSegment* source, COLORREF colour, int z) {
  auto* r = new (std::nothrow) RuleSegment;
  if (!r) return nullptr;
  r->colour = colour;
  r->zOrder = z;
  if (source) {
    RECT b = QuadBounds(Quad{{source->twips[0], source->twips[1], source->twips[2],
                              source->twips[3]}});
    r->x = b.left;
    r->y = b.top;
    // At least 1, so that a rectangle drawn without thickness still counts as a rule.
    r->width = std::max(1, static_cast<int>(b.right - b.left));
    r->height = std::max(1, static_cast<int>(b.bottom - b.top));
    try {
      r->sources.push_back(source);
    } catch (const std::bad_alloc&) {
      delete r;
      return nullptr;
    }
  } else {
    r->x = r->y = 0;
    r->width = r->height = 1;
  }
  return r;
}

// Centres the line width on the line: a vertical line at x 100 with width 15 covers 93 to 108. A
// slanted line gives null. When both ends are the same point the vertical case applies, with a
// height raised to 1.
RuleSegment* NewRuleFromLine(int x1, int y1, int x2, int y2, const PathSegment* source,
                             COLORREF colour, int lineWidth, int z) {
  if (x1 != x2 && y1 != y2) return nullptr;
  RuleSegment* r = NewRuleSegment(nullptr, colour, z);
  if (!r) return nullptr;
  if (x1 == x2) {
    r->x = x1 - lineWidth / 2;
    r->y = std::min(y1, y2);
    r->width = lineWidth;
    r->height = std::abs(y2 - y1);
  } else {
    r->x = std::min(x1, x2);
    r->y = y1 - lineWidth / 2;
    r->width = std::abs(x2 - x1);
    r->height = lineWidth;
  }
  if (r->width <= 0) r->width = 1;
  if (r->height <= 0) r->height = 1;
  if (source && !AppendRuleSources(r, &source, 1)) {
    delete r;
    return nullptr;
  }
  return r;
}

bool AppendRuleSources(RuleSegment* rule, const PathSegment* const* sources, int n) {
  if (!rule || !sources || n <= 0) return false;
  try {
    rule->sources.insert(rule->sources.end(), sources, sources + n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The list takes ownership. The rule must not be in a list already, since its links are
// overwritten.
void AppendRule(RuleList* list, RuleSegment* rule) {
  if (!list || !rule) return;
  rule->prev = list->last;
  rule->next = nullptr;
  if (list->last)
    list->last->next = rule;
  else
    list->first = rule;
  list->last = rule;
}

// Unlinks and deletes the rule but leaves its path segments alone; with a null list it just
// deletes. An end of the list moves only if it points at this rule.
void FreeRule(RuleList* list, RuleSegment* rule) {
  if (!rule) return;
  if (list) {
    if (rule->prev)
      rule->prev->next = rule->next;
    else if (list->first == rule)
      list->first = rule->next;
    if (rule->next)
      rule->next->prev = rule->prev;
    else if (list->last == rule)
      list->last = rule->prev;
  }
  delete rule;
}

void FreeRuleList(RuleList* list) {
  if (!list) return;
  for (RuleSegment* r = list->first; r;) {
    RuleSegment* next = r->next;
    delete r;
    r = next;
  }
  list->first = list->last = nullptr;
}

int DisableRuleSources(RuleSegment* rule) {
  if (!rule) return 0;
  NoteShapeChange();
  for (const PathSegment* s : rule->sources) {
    // The segments belong to live shapes; the rule only keeps read access.
    auto* seg = const_cast<PathSegment*>(s);
    // A line turned into a move keeps its end point, so the segment after it still starts in the
    // right place. A rectangle shrinks to a move to its first corner. Moves and closes stay as
    // they are, and a segment listed twice is changed once but counted twice.
    if (seg->kind == kLineTo) {
      seg->kind = kMoveTo;
    } else if (seg->kind == kRectSegment) {
      seg->kind = kMoveTo;
      seg->pointCount = 1;
    }
  }
  return static_cast<int>(rule->sources.size());
}

// Erases what removed rules still hold as sources; one absorbed in a join gave its own away and
// just leaves the list. Pointers to removed rules are dangling afterwards, so take a new snapshot.
void FlushRemovedRules(RuleList* list) {
  if (!list) return;
  for (RuleSegment* r = list->first; r;) {
    RuleSegment* next = r->next;
    if (r->removed) {
      DisableRuleSources(r);
      FreeRule(list, r);
    }
    r = next;
  }
}

int CountRules(const RuleList& list, bool includeRemoved) {
  int n = 0;
  for (const RuleSegment* r = list.first; r; r = r->next)
    if (includeRemoved || !r->removed) ++n;
  return n;
}

int CollectRuleSegments(PDFObjectDomain& domain, RuleList* out, bool dropBoxes,
                        bool thinLinesOnly, bool ownObjectsOnly) {
  if (!out) return 0;
  // The scale is used as a divisor, so zero and negative values are replaced.
  const double scale = domain.scale > 0 ? domain.scale : 1.0;
  try {
    PDFObjectDomain* root = domain.GetRootDomain();
    // The root's shapes come first, and are skipped when the domain is itself the root, which
    // would otherwise be collected twice.
    if (!ownObjectsOnly && root && root != &domain) CollectFrom(*root, scale, thinLinesOnly, out);
    CollectFrom(domain, scale, thinLinesOnly, out);
    // Joins leave gaps in these numbers: survivors keep the index given here.
    Number(out);
    JoinStackedBars(out, scale);
    FlushRemovedRules(out);
    JoinFivePieceBoxes(out);
    FlushRemovedRules(out);
    JoinThreePieceBars(out);
    FlushRemovedRules(out);
    JoinOutlinedRectangles(out);
    FlushRemovedRules(out);
    // Runs after the joins so that size is judged on the joined rule: a box drawn in narrow pieces
    // is dropped as one box.
    DropUnwanted(out, scale, dropBoxes, thinLinesOnly);
  } catch (const std::bad_alloc&) {
    // Running out of memory empties the whole list, including rules it held before the call, and
    // the result is 0.
    FreeRuleList(out);
  }
  return CountRules(*out, false);
}

// Adds the dashed strokes to a list, usually after CollectRuleSegments, without joining anything.
// If memory runs out, the rules gathered so far stay.
int AppendDashedRules(PDFObjectDomain& domain, RuleList* out) {
  if (!out) return 0;
  const double scale = domain.scale > 0 ? domain.scale : 1.0;
  try {
    for (int i = 0; i < domain.GetCount(); ++i) {
      PDFShape* shape = internal::AsShape(domain.GetAt(i));
      if (!shape || shape->deleted || shape->GetFillImage() || !IsDashedStroke(*shape) || !PathIsDrawable(*shape))
        continue;
      EmitRules(*shape, scale, false, out);
    }
    // Renumbers the whole list from 0, so an index read before this call may no longer name the
    // same rule.
    Number(out);
  } catch (const std::bad_alloc&) {
  }
  return CountRules(*out, false);
}

// Joins rules of one colour and thickness that lie on the same line and touch, overlap or nearly
// touch. Absorbed rules stay in the list marked removed until the caller flushes it.
void MergeCollinearRules(RuleList* list) {
  if (!list) return;
  // x, y, width, height of a rule, read across rows or across columns.
  struct View {
    bool byRow;
    int pos(const RuleSegment* r) const { return byRow ? r->y : r->x; }
    int start(const RuleSegment* r) const { return byRow ? r->x : r->y; }
    int length(const RuleSegment* r) const { return byRow ? r->width : r->height; }
    int thickness(const RuleSegment* r) const { return byRow ? r->height : r->width; }
    void setLength(RuleSegment* r, int v) const { (byRow ? r->width : r->height) = v; }
  };
  // Repeats until a round changes nothing, since a join along rows changes the width that the
  // column pass compares as thickness. It ends because each join removes a rule.
  bool merged = true;
  while (merged) {
    merged = false;
    for (bool byRow : {true, false}) {
      const View v{byRow};
      std::vector<RuleSegment*> sorted = SortRules(*list, byRow);
      for (size_t i = 0; i < sorted.size(); ++i) {
        RuleSegment* s = sorted[i];
        if (s->removed) continue;
        for (size_t j = i + 1; j < sorted.size() && v.pos(sorted[j]) == v.pos(s); ++j) {
          RuleSegment* r = sorted[j];
          if (r->removed) continue;
          const int end = v.start(s) + v.length(s);
          // Sorted by start, so later rules on this line lie at least as far off. A rule from 0 to
          // 100 reaches one starting at 103 but not one at 104.
          if (v.start(r) > end + 3) break;
          if (v.thickness(r) != v.thickness(s) || v.start(r) < v.start(s) ||
              r->colour != s->colour)
            continue;
          // The larger end is kept so that a rule lying inside this one does not shorten it.
          v.setLength(s, std::max(end, v.start(r) + v.length(r)) - v.start(s));
          TakeSources(s, r);
          r->removed = 1;
          merged = true;
        }
      }
    }
  }
}

// Tells whether four rules in any order are the stroked sides of one rectangle. The three results
// may be null and are written only on success.
bool IsRuleFrame(RuleSegment* const rules[4], RECT* outer, RECT* centre, int* thickness) {
  for (int i = 0; i < 4; ++i)
    if (!rules[i] || rules[i]->colour != rules[0]->colour) return false;
  int li = 0, ri = 0, ti = 0, bi = 0;
  for (int i = 1; i < 4; ++i) {
    if (rules[i]->x < rules[li]->x) li = i;
    if (rules[i]->x > rules[ri]->x) ri = i;
    if (rules[i]->y < rules[ti]->y) ti = i;
    if (rules[i]->y > rules[bi]->y) bi = i;
  }
  bool taken[4] = {false, false, false, false};
  // On equal positions the earlier rule was kept; one rule chosen for two sides means that the
  // four make no frame.
  for (int k : {li, ri, ti, bi}) {
    if (taken[k]) return false;
    taken[k] = true;
  }
  const RuleSegment* L = rules[li];
  const RuleSegment* R = rules[ri];
  const RuleSegment* T = rules[ti];
  const RuleSegment* B = rules[bi];
  const int a = (B->height + R->width + L->width + T->height) / 4;
  for (int side : {L->width, T->height, R->width, B->height})
    if (!Near(side, a, 1)) return false;
  if (L->y != R->y || L->height != R->height || T->x != B->x || T->width != B->width)
    return false;
  // The top must run between the centre lines of the left and right sides, as stroked edges do.
  // With a thickness of 20 and a top starting at 0, the left side must start at -10, give or take
  // 1.
  if (!Near(T->x - a / 2, L->x, 1) || !Near(Right(T) - R->x - a / 2, 0, 1)) return false;
  if (outer) *outer = RECT{L->x, T->y, Right(R), Bottom(B)};
  if (centre) *centre = RECT{L->x + a / 2, T->y + a / 2, R->x + a / 2, B->y + a / 2};
  if (thickness) *thickness = a;
  return true;
}

// Includes removed rules, so callers must test the flag. Rules with equal x and y keep their list
// order.
std::vector<RuleSegment*> SortRules(const RuleList& list, bool byRow) {
  std::vector<RuleSegment*> v;
  for (RuleSegment* r = list.first; r; r = r->next) v.push_back(r);
  std::stable_sort(v.begin(), v.end(), [byRow](const RuleSegment* a, const RuleSegment* b) {
    if (byRow) return a->y != b->y ? a->y < b->y : a->x < b->x;
    return a->x != b->x ? a->x < b->x : a->y < b->y;
  });
  return v;
}

}  // namespace layout
