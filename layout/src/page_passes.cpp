/*
 * Works through a page's objects to recognise a page that is one large image, and to delete,
 * replace or re-rank objects that would get in the way of layout. Each pass walks the domain by
 * index and skips entries already marked deleted. Deletion happens in two steps: objects are
 * marked during the walk, and Compact is called once the walk is over, so indices are not
 * disturbed midway. Painting order matters to two passes: white rectangles are judged by what was
 * drawn before them, and images are raised by changing their zOrder. Nested domains are visited
 * only by the underscore pass.
 */
#include "layout/page_passes.h"

#include <climits>

#include "pagemodel/image.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;
using internal::AsRun;
using internal::AsShape;

namespace {

using internal::WellFormed;

RECT PageRect(const PDFObjectDomain& d) { return RECT{0, 0, d.pageWidth, d.pageHeight}; }

// A part that is not painted counts as white, so a shape with neither fill nor stroke passes too.
bool IsWhiteOrUnpainted(const PDFShape& s) {
  const bool fillWhite = !s.IsFilled() || s.fillColor == internal::kWhite;
  const bool strokeWhite = !s.IsStroked() || s.strokeColor == internal::kWhite;
  return fillWhite && strokeWhite;
}

// A fill image rules the shape out, since its fill colour then says nothing about what it shows.
bool IsWhiteRectangle(const PDFShape& s) {
  return !s.GetFillImage() && s.IsRectangle(nullptr, true) && IsWhiteOrUnpainted(s);
}

// The box a drawn object shows when it is looked at for hiding.
bool InkBox(const PDFObject& o, RECT* box) {
  if (const PDFTextRun* run = AsRun(const_cast<PDFObject*>(&o))) {
    if (run->IsWhiteSpace(false) || run->synthetic) return false;
    *box = run->fontBoxValid ? QuadBounds(run->fontBoxTwips) : run->box;
    return true;
  }
  *box = o.box;
  return true;
}

// Only objects that come earlier and have no higher zOrder can lie under the rectangle. For a
// rectangle at index 5 with zOrder 3, an object at index 2 with zOrder 4 is skipped.
bool HidesSomething(const PDFObjectDomain& d, int index, const PDFShape& rect) {
  for (int i = 0; i < index; ++i) {
    const PDFObject* o = d.GetAt(i);
    if (!o || o->deleted || o->zOrder > rect.zOrder) continue;
    RECT box;
    if (InkBox(*o, &box) && RectsOverlap(box, rect.box)) return true;
  }
  return false;
}

// The rule shape that replaces a line of underscores.
PDFShape* NewUnderscoreRule(const PDFTextRun& head, int right) {
  auto* shape = new (std::nothrow) PDFShape;
  if (!shape) return nullptr;
  const COLORREF colour = head.style.colour;
  // A sixth of the text size past the baseline: at 240 twips the rule lies 40 twips from originY.
  const int y = head.originY + head.sizeTwips / 6;
  shape->synthetic = 1;
  shape->paintOp = kPaintStroke;
  shape->strokeColor = colour;
  shape->fillColor = kNoColour;
  shape->lineWidth = 3175;  // 5 twips
  PDFGraphicState state;
  state.strokeColour = colour;
  state.fillColour = kNoColour;
  state.miterLimit = 8 * kFixedOne;
  shape->SetGraphicState(&state, kFixedOne, kFixedOne);
  shape->zOrder = head.zOrder;
  PathSegment move;
  move.kind = kMoveTo;
  move.pointCount = 1;
  move.twips[0] = POINT{head.originX, y};
  PathSegment line = move;
  line.kind = kLineTo;
  line.twips[0] = POINT{right, y};
  // Until the shape is returned it belongs to this function, so a failed segment must free it
  // here.
  if (!shape->ReserveSegments(2) || !shape->AddSegment(move, true) ||
      !shape->AddSegment(line, true)) {
    delete shape;
    return nullptr;
  }
  // The quad has no height, as top and bottom are both y; the box is derived from it, so the quad
  // is set first.
  shape->quad = RectToQuad(RECT{head.originX, y, right, y});
  shape->UpdateBBoxFromQuad();
  return shape;
}

// The chain must have at least five runs, each holding exactly one underscore; a run of "__"
// fails. A null head counts zero runs and fails as well.
bool IsUnderscoreLine(const PDFTextRun* head) {
  int n = 0;
  for (const PDFTextRun* r = head; r; r = r->NextRun(), ++n)
    if (r->text != u"_") return false;
  return n >= 5;
}

}  // namespace

// Both outputs may be null and are cleared first, so an early return leaves them false. The first
// live object of another type ends the search; empty is set only when no live object exists.
bool IsFullPageImage(PDFObjectDomain& domain, bool* greyImage, bool* empty) {
  if (greyImage) *greyImage = false;
  if (empty) *empty = false;
  PageModelDocument* doc = domain.GetDocument();
  const PDFImage* image = nullptr;
  int count = 0;
  for (int i = 0; i < domain.GetCount(); ++i) {
    const PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted) continue;
    if (o->GetType() != kTypeImage) {
      CountStatistic(doc, "fullPage.notOnlyImages");
      return false;
    }
    image = static_cast<const PDFImage*>(o);
    ++count;
  }
  if (count == 0) {
    if (empty) *empty = true;
    CountStatistic(doc, "fullPage.empty");
    return false;
  }
  if (count > 1) {
    CountStatistic(doc, "fullPage.severalImages");
    return false;
  }
  const RECT page = PageRect(domain);
  const RECT r = QuadBounds(image->quad);
  RECT overlap;
  // The share is taken of the page, not of the image, so an image larger than the page can pass.
  // Covering 79% of the page fails, exactly 80% is enough.
  if (!WellFormed(r) || !WellFormed(page) || !RectsOverlap(r, page, &overlap) ||
      RectArea(overlap) < 0.8 * RectArea(page)) {
    CountStatistic(doc, "fullPage.tooSmall");
    return false;
  }
  if (greyImage && image->GetRecord() && image->GetRecord()->IsGreyscale()) *greyImage = true;
  CountStatistic(doc, "fullPage.image");
  return true;
}

// Without a page rectangle the domain's own page size is used. Runs are measured by their font box
// where it is valid, other objects by their quad.
int RemoveObjectsOffPage(PDFObjectDomain& domain, const RECT* page) {
  PageModelDocument* doc = domain.GetDocument();
  const RECT p = page ? *page : PageRect(domain);
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted) continue;
    const PDFTextRun* run = AsRun(o);
    if (run && run->text.empty()) continue;
    const RECT r = QuadBounds(run && run->fontBoxValid ? run->fontBoxTwips : o->quad);
    RECT s;
    if (!WellFormed(p) || !WellFormed(r) || !RectsOverlap(r, p, &s)) {
      o->MarkDeleted();
      CountStatistic(doc, "offPage.outside");
      continue;
    }
    // Two shares decide: how much of the object is inside, and how much of the page that part
    // covers. On a 10000 x 10000 page, a 1000 x 1000 object with a tenth inside has shares 0.1 and
    // 0.001 and goes; a 3000 x 3000 one with a tenth inside has 0.009 of the page and stays.
    const double area = RectArea(r), inside = RectArea(s);
    // An object without area that touches the page stays.
    if (area <= 0 || inside / area >= 0.2 || inside / RectArea(p) >= 0.002) {
      CountStatistic(doc, "offPage.kept");
      continue;
    }
    o->MarkDeleted();
    CountStatistic(doc, "offPage.mostlyOutside");
  }
  return domain.Compact();
}

void RemoveWhiteRectangles(PDFObjectDomain& domain) {
  int deleted = 0;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFShape* s = AsShape(domain.GetAt(i));
    if (!s || s->deleted || !s->IsRectangle(nullptr, true) || !IsWhiteOrUnpainted(*s)) continue;
    // Darken keeps the darker colour of each channel, so white painted this way changes nothing
    // beneath it and can go without a test for hidden objects.
    if (!s->graphicState.IsDefault() && s->graphicState.blendMode == kBlendDarken) {
      s->MarkDeleted();
      ++deleted;
    }
  }
  if (deleted) domain.Compact();

  int total = 0;
  for (bool again = true; again;) {
    again = false;
    for (int j = 0; j < domain.GetCount(); ++j) {
      PDFShape* s = AsShape(domain.GetAt(j));
      if (!s || s->deleted || !IsWhiteRectangle(*s)) continue;
      // Rectangles deleted earlier in the walk no longer count as hidden, so a stack of white
      // rectangles over nothing goes from the bottom up. The outer loop ends after a walk that
      // deletes nothing.
      if (j == 0 || !HidesSomething(domain, j, *s)) {
        s->MarkDeleted();
        again = true;
        ++total;
      }
    }
  }
  CountStatistic(domain.GetDocument(), "whiteRectangles.removed", deleted + total);
  if (total) domain.Compact();
}

// Returns whether this domain or a nested one gained a rule. madeHere is kept apart because a
// nested call compacts its own domain.
bool UnderscoresToRules(PDFObjectDomain& domain) {
  if (domain.IsTextBox()) return false;
  // Governs only this domain's own runs; nested domains are visited either way.
  const bool stacked = domain.IsSingleLine(nullptr);
  PDFObjectDomain* root = internal::RootOf(domain);
  bool made = false, madeHere = false;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted) continue;
    if (PDFObjectDomain* nested = internal::AsNestedDomain(o)) {
      if (UnderscoresToRules(*nested)) made = true;
      continue;
    }
    PDFTextRun* head = AsRun(o);
    if (!stacked || !head || head->prev || head->IsGraphicText() ||
        head->direction != kLeftToRight || !IsUnderscoreLine(head))
      continue;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    head->GetChainBounds(&left, &top, &right, &bottom, false);
    PDFShape* rule = NewUnderscoreRule(*head, right);
    if (!rule) continue;
    // The rule goes to the root domain, not the one holding the text. If it is refused it is still
    // owned here, and the underscores stay, so the line is never lost.
    if (!root->Add(rule)) {
      delete rule;
      continue;
    }
    CountStatistic(domain.GetDocument(), "underscores.rule");
    for (PDFTextRun* r = head; r;) {
      // Fetched before the run is marked, so the walk does not depend on the links of a deleted
      // run.
      PDFTextRun* next = r->NextRun();
      r->MarkDeleted();
      r = next;
    }
    made = madeHere = true;
  }
  if (madeHere) domain.Compact();
  return made;
}

// The background flag also guards against a second raise: an image at zOrder 7 moves to 1000007
// and is skipped if the pass runs again.
void MarkBackgroundImages(PDFObjectDomain& domain) {
  constexpr int kBackgroundRaise = 1000000;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted || o->background || o->GetType() != kTypeImage) continue;
    o->background = 1;
    // Kept in content order among themselves, above everything drawn in the
    // cell; saturates instead of wrapping.
    o->zOrder = o->zOrder > INT_MAX - kBackgroundRaise ? INT_MAX : o->zOrder + kBackgroundRaise;
    CountStatistic(domain.GetDocument(), "backgroundImages.marked");
  }
}

// The answer of the test is dropped, so the pass has no effect beyond what that call leaves in the
// shape.
void CheckShapeRectangles(PDFObjectDomain& domain) {
  for (int i = 0; i < domain.GetCount(); ++i)
    if (PDFShape* s = AsShape(domain.GetAt(i)))
      if (!s->deleted) s->IsDisjointRectangles();
}

}  // namespace layout
