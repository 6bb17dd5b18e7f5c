/*
 * Turns drawn rules that form a rectangle into page structure: the border of a picture, a text box
 * with optional fill and shadow, or the background colour of a domain. DetectFramedBox reads four
 * neighbouring rules, gathers what lies within them into a temporary domain, and then either keeps
 * the result or gives the objects back to the page. DetectDomainFill builds a rule list of its own
 * and joins its pieces into one rectangle before comparing that with the area. Both depend on the
 * order of the rule list.
 */
#include "layout/frames_and_fills.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "cell_util.h"
#include "layout/runs_into_lines.h"
#include "layout/text_box_style.h"
#include "pagemodel/image.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

// Frames smaller than this in either direction hold no text box.
constexpr int kSmallFrame = 200;
constexpr int kEmuPerTwip = 635;

int Right(const RuleSegment* r) { return r->x + r->width; }
int Bottom(const RuleSegment* r) { return r->y + r->height; }
bool Near(int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; }
RECT RectOf(const RuleSegment* r) { return RECT{r->x, r->y, Right(r), Bottom(r)}; }

// The four rules from r on, when none is missing or removed.
bool TakeFour(RuleSegment* r, RuleSegment* out[4]) {
  for (int i = 0; i < 4; ++i) {
    if (!r || r->removed) return false;
    out[i] = r;
    r = r->next;
  }
  return true;
}

// What is known of one frame; fillZ stays -1 without a fill. The collected rules serve twice:
// their shapes are kept out of the gathered content, and they are used up together on success.
struct Frame {
  RECT outer{}, centre{};
  int thickness = 0;
  COLORREF lineColour = 0;
  bool fillOn = false, shadowOn = false;
  COLORREF fillColour = kNoColour, shadowColour = kNoColour;
  int shadowDx = 0, shadowDy = 0;
  int fillZ = -1;
  std::vector<RuleSegment*> collected;
};

// Tests whether the next four rules repeat the first frame at one common offset; the earlier frame
// then becomes the shadow. Results go to locals first, so a false return leaves f untouched for
// FillAndShadow.
bool SecondFrame(RuleSegment* const first[4], Frame* f) {
  RuleSegment* second[4];
  if (!TakeFour(first[3]->next, second)) return false;
  RECT outer, centre;
  int thickness = 0;
  if (!IsRuleFrame(second, &outer, &centre, &thickness) || thickness != f->thickness)
    return false;
  const int dx = second[0]->x - first[0]->x, dy = second[0]->y - first[0]->y;
  for (int i = 0; i < 4; ++i)
    if (second[i]->width != first[i]->width || second[i]->height != first[i]->height ||
        second[i]->x - first[i]->x != dx || second[i]->y - first[i]->y != dy)
      return false;
  if (dx < 0 || dx >= outer.right - outer.left || dy < 0 || dy >= outer.bottom - outer.top)
    return false;
  f->shadowOn = true;
  // The first frame's colour has to be saved before the second one's replaces it below.
  f->shadowColour = f->lineColour;
  f->shadowDx = dx;
  f->shadowDy = dy;
  f->outer = outer;
  f->centre = centre;
  f->lineColour = second[0]->colour;
  f->collected.insert(f->collected.end(), second, second + 4);
  return true;
}

// A fill drawn just before the frame along its centre lines, and a shadow
// drawn just before the fill. Either may be missing from the list.
void FillAndShadow(RuleSegment* first, Frame* f) {
  RuleSegment* fill = first->prev;
  if (!fill || fill->removed) return;
  const RECT& c = f->centre;
  if (!Near(fill->x, c.left, 1) || !Near(fill->y, c.top, 1) || !Near(c.right, Right(fill), 1) ||
      !Near(c.bottom, Bottom(fill), 1))
    return;
  f->fillOn = true;
  f->fillColour = fill->colour;
  f->fillZ = fill->zOrder;
  f->collected.push_back(fill);
  RuleSegment* s = fill->prev;
  if (!s || s->removed) return;
  const int a = f->thickness;
  // The fill ends on the centre lines, so adding one thickness gives the outer size. A fill 1000
  // wide in a frame 20 thick asks for a shadow 1016 to 1024 wide.
  if (Near(fill->width + a, s->width, 4) && Near(a + fill->height, s->height, 4) &&
      s->x - fill->x >= 0 && s->x - fill->x < fill->width && s->y - fill->y >= 0 &&
      s->y - fill->y < fill->height) {
    f->shadowOn = true;
    f->shadowColour = s->colour;
    // Offsets are taken from the outer edge, not from the fill: outer left 100, fill at 110 and
    // shadow at 150 give 50.
    f->shadowDx = s->x - f->outer.left;
    f->shadowDy = s->y - f->outer.top;
    f->collected.push_back(s);
  }
}

std::vector<PDFObject*> SourceShapes(const std::vector<RuleSegment*>& rules) {
  std::vector<PDFObject*> shapes;
  for (const RuleSegment* r : rules)
    for (const PathSegment* s : r->sources)
      if (s->owner && (shapes.empty() || shapes.back() != s->owner)) shapes.push_back(s->owner);
  return shapes;
}

// The rules are marked, not freed, so a caller may go on walking the list; TakeFour and
// FillAndShadow refuse marked ones.
void ConsumeRules(const std::vector<RuleSegment*>& rules) {
  for (RuleSegment* r : rules) {
    r->removed = 1;
    DisableRuleSources(r);
  }
}

// Refusals of a text box made from the clone of a frame's content.
const char* RefusalOf(PDFObjectDomain& c, bool withFill) {
  if (CountTables(c) > 0) return "table";
  if (c.CountPlainTextChars() < 1) return "noText";
  if (withFill && (c.CountImages() > 0 || c.CountShapes() > 0 || CountGraphicText(c) > 0 ||
                   CountTextBoxes(c) > 0))
    return "filledWithObjects";
  if (withFill)
    for (int i = 0; i < c.GetCount(); ++i)
      if (internal::AsNestedDomain(c.GetAt(i))) return "filledWithObjects";
  return nullptr;
}

}  // namespace

int CountTextBoxes(const PDFObjectDomain& d) {
  int n = 0;
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFObjectDomain* x = internal::AsNestedDomain(d.GetAt(i));
    if (x && !x->deleted && x->IsTextBox()) ++n;
  }
  return n;
}

int CountTables(const PDFObjectDomain& d) {
  int n = 0;
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFObject* o = d.GetAt(i);
    if (o && !o->deleted && o->GetType() == kTypeTable) ++n;
  }
  return n;
}

int CountGraphicText(const PDFObjectDomain& d) {
  int n = 0;
  for (int i = 0; i < d.GetCount(); ++i) {
    const PDFTextRun* r = internal::AsRun(d.GetAt(i));
    if (r && !r->deleted && r->IsGraphicText()) ++n;
  }
  return n;
}

// True when the object lowest in z order is an image filling the frame. Its sides may sit at most
// a + 3 inside the outer edge and not beyond it: for a span of 0 to 1000 and a = 20, the left edge
// lies in 0 to 23 and the right in 977 to 1000.
bool IsFramedImage(PDFObjectDomain& d, const RECT& outer, int a) {
  if (!d.IsTextBox() || d.GetCount() == 0) return false;
  d.SortByZOrder();
  const PDFObject* first = d.GetAt(0);
  if (!first || first->GetType() != kTypeImage) return false;
  const RECT b = QuadBounds(first->quad);
  return outer.left <= b.left && b.left <= outer.left + a + 3 && outer.top <= b.top &&
         b.top <= outer.top + a + 3 && outer.right - a - 3 <= b.right &&
         b.right <= outer.right && outer.bottom - a - 3 <= b.bottom && b.bottom <= outer.bottom;
}

bool DetectFramedBox(PDFObjectDomain& domain, RuleSegment* first, bool picturesOnly) {
  PageModelDocument* doc = domain.GetDocument();
  RuleSegment* four[4];
  Frame f;
  if (!first || !TakeFour(first, four) ||
      !IsRuleFrame(four, &f.outer, &f.centre, &f.thickness))
    return false;
  CountStatistic(doc, "frame.seen");
  f.lineColour = four[0]->colour;
  f.collected.assign(four, four + 4);
  if (!SecondFrame(four, &f)) FillAndShadow(first, &f);
  if (f.fillOn) CountStatistic(doc, "frame.withFill");
  if (f.shadowOn) CountStatistic(doc, "frame.withShadow");
  const int a = f.thickness;
  const int w = f.outer.right - f.outer.left, h = f.outer.bottom - f.outer.top;
  // True also when the rules leave no room between them, such as 30 wide with rules of 20. Such a
  // frame is not taken as a picture border.
  const bool small = w < 2 * a || h < 2 * a || w < kSmallFrame || h < kSmallFrame;
  if (small) CountStatistic(doc, "frame.small");

  std::vector<PDFObject*> excluded = SourceShapes(f.collected);
  auto box = std::unique_ptr<PDFObjectDomain>(new (std::nothrow) PDFObjectDomain);
  if (!box) return false;
  SetTextBoxStyle(*box, true, f.lineColour, a, f.fillOn, f.fillColour, f.shadowOn,
                  f.shadowColour, f.shadowDx, f.shadowDy);
  box->SetDocument(doc);
  box->SetRootDomain(internal::RootOf(domain));
  GatherStats stats;
  stats.excluded = excluded.data();
  stats.excludedCount = static_cast<int>(excluded.size());
  stats.zThreshold = f.fillZ;
  stats.wholeOnly = true;
  GatherRequest request;
  request.target = box.get();
  request.rect = f.outer;
  request.stats = &stats;
  domain.GatherObjectsInRect(request);
  const RECT inside{f.outer.left + a / 2, f.outer.top + a / 2, f.outer.right - a / 2,
                    f.outer.bottom - a / 2};
  box->SetPageBox(&inside, domain.pageWidth, domain.pageHeight, domain.scale);
  domain.Compact();
  if (f.fillOn) {
    box->zOrder = f.fillZ;
  } else {
    // Without a fill the box takes the lowest z order among its rules. Negative values are
    // ignored, and if no other is found the box keeps its own.
    int z = INT_MAX;
    for (const RuleSegment* r : f.collected)
      if (r->zOrder >= 0) z = std::min(z, r->zOrder);
    if (z != INT_MAX) box->zOrder = z;
  }

  if (!f.shadowOn && !small && IsFramedImage(*box, f.outer, a)) {
    // Index 0 is the image because IsFramedImage has just sorted the box by z order.
    PDFObject* picture = box->GetAt(0);
    picture->strokeColor = f.lineColour;
    // The rules become the picture's own outline, in EMU: 20 twips give 12700.
    picture->lineWidth = a * kEmuPerTwip;
    // The picture is fitted to the space between the rules, and its bounding box has to follow the
    // new quad.
    picture->quad = RectToQuad(
        RECT{f.outer.left + a, f.outer.top + a, f.outer.right - a, f.outer.bottom - a});
    picture->UpdateBBoxFromQuad();
    box->MoveObjectsTo(&domain, -1);
    ConsumeRules(f.collected);
    CountStatistic(doc, "frame.picture");
    return true;
  }
  if (picturesOnly) {
    box->MoveObjectsTo(&domain, -1);
    return false;
  }
  // Text processing runs on a copy, so that a refusal can put the unprocessed originals back on
  // the page.
  auto clone = std::unique_ptr<PDFObjectDomain>(static_cast<PDFObjectDomain*>(box->Clone()));
  if (!clone) {
    box->MoveObjectsTo(&domain, -1);
    return false;
  }
  ProcessTextRecursive(*clone, true);
  const char* refusal = RefusalOf(*clone, f.fillOn);
  if (!refusal && !clone->IsSingleLine(nullptr)) refusal = "notStacked";
  if (refusal) {
    CountStatistic(doc, std::string("frame.refused.") + refusal);
    box->MoveObjectsTo(&domain, -1);
    return false;
  }
  box.reset();  // the originals; the clone holds their copies
  clone->MoveNonTextTo(&domain);
  PDFObjectDomain* textBox = clone.release();
  if (!domain.Add(textBox)) {
    delete textBox;
    return false;
  }
  textBox->owner = &domain;
  // The rules are used up only now that the box is in place; the false returns above leave them
  // available.
  ConsumeRules(f.collected);
  CountStatistic(doc, "frame.textBox");
  return true;
}

namespace {

// Hands the sources of r to q before r is freed, so switching off q's sources later covers the
// merged pieces too.
void Absorb(RuleList* list, RuleSegment* q, RuleSegment* r) {
  q->sources.insert(q->sources.end(), r->sources.begin(), r->sources.end());
  r->sources.clear();
  FreeRule(list, r);
}

// Extends q downwards. Rules of another colour are stepped over, but the first one of q's colour
// that does not fit ends the search. With q at 100 and 50 high, a piece at 151 and 50 high gives a
// height of 101.
void MergeStackedPieces(RuleList* list, RuleSegment* q) {
  for (RuleSegment* r = q->next; r;) {
    RuleSegment* next = r->next;
    if (r->colour != q->colour) {
      r = next;
      continue;
    }
    if (r->x != q->x || !Near(r->y, Bottom(q), 1) || r->width != q->width) break;
    q->height = Bottom(r) - q->y;
    Absorb(list, q, r);
    r = next;
  }
}

void AbsorbInner(RuleList* list, RuleSegment* q) {
  // q->next is read afresh on each turn, so the loop depends on Absorb taking r out of the list.
  while (RuleSegment* r = q->next) {
    RECT inter;
    if (r->colour != q->colour || !RectsOverlap(RectOf(q), RectOf(r), &inter) ||
        !SameRect(inter, RectOf(r)))
      break;
    Absorb(list, q, r);
  }
}

// A fill printed as three pieces side by side, or as a left and right
// piece with a middle made of two stacked ones.
void JoinPieces(RuleList* list, RuleSegment* q) {
  RuleSegment* n1 = q->next;
  RuleSegment* n2 = n1 ? n1->next : nullptr;
  if (!n2) return;
  RuleSegment* p[3] = {q, n1, n2};
  std::stable_sort(p, p + 3, [](const RuleSegment* a, const RuleSegment* b) {
    return a->x != b->x ? a->x < b->x : a->y < b->y;
  });
  const bool sameColour = n1->colour == q->colour && n2->colour == q->colour;
  if (sameColour && p[0]->x < p[1]->x && p[1]->x < p[2]->x && p[2]->y == p[0]->y &&
      Near(p[0]->y, p[1]->y, 1) && p[2]->height == p[0]->height &&
      Near(p[2]->x, Right(p[1]), 1) && Near(p[1]->x, Right(p[0]), 1) &&
      Near(p[0]->height, p[1]->height, 5)) {
    // Any of the three may be q itself, so the union is worked out before q changes. The outer two
    // agree in top and height: 50 with height 300 and a middle at 51 with height 303 give 50 to
    // 354.
    const int right = Right(p[2]);
    const int top = std::min(p[0]->y, p[1]->y);
    const int bottom = std::max(Bottom(p[0]), Bottom(p[1]));
    q->x = p[0]->x;
    q->width = right - q->x;
    q->y = top;
    q->height = bottom - top;
    for (RuleSegment* r : {n1, n2}) Absorb(list, q, r);
    return;
  }
  RuleSegment* n3 = n2->next;
  if (!n3) return;
  // Here the first two rules in the list must be the sides, v left and x right, and the next two
  // the middle, u above w.
  RuleSegment* u = n2->y <= n3->y ? n2 : n3;
  RuleSegment* w = u == n2 ? n3 : n2;
  RuleSegment* v = q->x <= n1->x ? q : n1;
  RuleSegment* x = v == q ? n1 : q;
  if (u->y == v->y && v->y == x->y && Near(u->x, Right(v), 1) && Near(x->x, Right(u), 1) &&
      Near(w->y, Bottom(u), 1) && sameColour && n3->colour == q->colour &&
      v->height == x->height && u->x == w->x && u->width == w->width) {
    // The sides share y and height, so q needs only a new x and width.
    const int right = Right(x);
    q->x = v->x;
    q->width = right - q->x;
    for (RuleSegment* r : {n1, u, w}) Absorb(list, q, r);
  }
}

}  // namespace

void DetectDomainFill(PDFObjectDomain& domain, const RECT& area) {
  if (domain.backgroundColour != kNoColour) return;
  domain.SortByZOrder();
  RuleList rules;
  CollectRuleSegments(domain, &rules, false, false, true);
  RuleSegment* q = rules.first;
  if (!q) return;
  domain.fillColor = q->colour;
  MergeStackedPieces(&rules, q);
  FlushRemovedRules(&rules);
  AbsorbInner(&rules, q);
  JoinPieces(&rules, q);
  const RECT r = RectOf(q);
  // The tests are one-sided: the rectangle may reach past the area but fall short by no more than
  // 3, or 5 at the bottom. For an area starting at 0, a left edge of 3 passes and 4 does not.
  if (RectsOverlap(r, area) && r.left - area.left <= 3 && r.top - area.top <= 3 &&
      area.right - r.right <= 3 && area.bottom - r.bottom <= 5) {
    DisableRuleSources(q);
    FreeRule(&rules, q);
    domain.RemoveEmptyShapes();
    domain.Compact();
    domain.backgroundColour = domain.fillColor;
  }
}

}  // namespace layout
