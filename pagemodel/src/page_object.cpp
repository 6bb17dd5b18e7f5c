/*
 * Gives page objects their shared behaviour: drawing state, bounds checks, links to neighbours and
 * a counted clip. Setting a graphics state folds it into alpha values and an opacity flag. The
 * bounds check derives the box from the quad, so the quad has to be current, and it may mark the
 * object deleted. A clip container that others still refer to outlives the request to delete it.
 */
#include "pagemodel/page_object.h"

#include <cstdlib>
#include <new>

namespace pagemodel {

PDFObject::PDFObject(PageObjectType type) : objectType(static_cast<std::uint8_t>(type)) {}

PDFObject::~PDFObject() {
  // A destroyed object must not stay reachable through its neighbours.
  Unlink();
  SetClip(nullptr);
}

bool PDFObject::IsInsideQuad(const Quad&) const { return false; }

bool PDFObject::IsOpaque() const { return IsFilled() && opaqueAllowed && opaqueState; }

bool PDFObject::IsEqual(const PDFObject* o) const {
  if (!o || o->GetType() != GetType()) return false;
  if (fillColor != o->fillColor || strokeColor != o->strokeColor || lineWidth != o->lineWidth ||
      fillAlpha != o->fillAlpha || strokeAlpha != o->strokeAlpha || matrix != o->matrix)
    return false;
  // Two default states match without a field comparison, and a default one does not match a set
  // one.
  if (graphicState.IsDefault() && o->graphicState.IsDefault()) return true;
  if (graphicState.IsDefault() || o->graphicState.IsDefault()) return false;
  return graphicState == o->graphicState;
}

void PDFObject::SetGraphicState(const PDFGraphicState* state, ASFixed fillA, ASFixed strokeA) {
  opaqueState = 1;
  fillAlpha = strokeAlpha = kFixedOne;
  if (state) {
    graphicState = *state;
    if (state->fillOpacity != kFixedOne || state->overprintFill != 0) opaqueState = 0;
    fillAlpha = state->fillOpacity;
    strokeAlpha = state->strokeOpacity;
    // Blends other than Compatible and Normal mix with the backdrop, so the object no longer
    // counts as opaque. Multiply also halves alpha: a filled object at 1.0 drops to 0.5 before
    // fillA is applied.
    if (state->blendMode != kBlendCompatible && state->blendMode != kBlendNormal) {
      opaqueState = 0;
      if (state->blendMode == kBlendMultiply) {
        if (IsFilled()) fillAlpha /= 2;
        if (IsStroked()) strokeAlpha /= 2;
      }
    }
  } else {
    graphicState.Reset();
  }
  fillAlpha = FixedMul(fillAlpha, fillA);
  strokeAlpha = FixedMul(strokeAlpha, strokeA);
  if (fillAlpha != kFixedOne) opaqueState = 0;
}

const PDFGraphicState* PDFObject::GetGraphicState() const { return graphicState.IsDefault() ? nullptr : &graphicState; }

void PDFObject::UpdateLineWidth() {
  lineWidth = 0;
  if (!IsStroked() || graphicState.IsDefault()) return;
  // Mapping the origin as well cancels the translation. Only the x direction is measured: width 2
  // under a = 1.5, b = 0 gives a distance of 3.0, which is 38100 EMU.
  ASFixedPoint a = FixedMatrixTransform(matrix, ASFixedPoint{graphicState.lineWidth, 0});
  ASFixedPoint o = FixedMatrixTransform(matrix, ASFixedPoint{0, 0});
  lineWidth = FixedToEMU(PointDistance(o.h, o.v, a.h, a.v));
}

void PDFObject::UpdateBBoxFromQuad() { QuadToRect(quad, &box); }

bool PDFObject::CheckPageBounds(int w, int h) {
  if (!CheckOwnPageBounds(w, h)) return false;
  UpdateBBoxFromQuad();
  // Coarse test in eighths of the page. For w = 100, ew is 13, so an object goes once its left
  // edge reaches 104 or its right edge is at -13 or below.
  const int ew = (w + 8) / 8, eh = (h + 8) / 8;
  if (ew == 0 || eh == 0) return true;
  if (box.left / ew >= 8 || box.top / eh >= 8 || box.right / ew < 0 || box.bottom / eh < 0) {
    MarkDeleted();
    return false;
  }
  return true;
}

bool PDFObject::IsSameQuad(const PDFObject* o) const {
  if (!o) return false;
  for (int i = 0; i < 4; ++i)
    if (std::abs(quad.p[i].x - o->quad.p[i].x) > 7 || std::abs(quad.p[i].y - o->quad.p[i].y) > 7) return false;
  return true;
}

RECT* PDFObject::GetQuadRect(RECT* out) const {
  // Relies on the corners running top-left, top-right, bottom-right, as RectToQuad writes them.
  if (out) *out = RECT{quad.p[0].x, quad.p[0].y, quad.p[1].x, quad.p[2].y};
  return out;
}

PDFObject* PDFObject::LinkNext(PDFObject* n) {
  // The forward link already stands, so only the back pointer is renewed.
  if (next == n) {
    if (n) n->prev = this;
    return n;
  }
  UnlinkNext();
  if (n) {
    n->UnlinkPrev();
    n->prev = this;
  }
  next = n;
  return n;
}

void PDFObject::UnlinkPrev() {
  if (prev) {
    if (prev->next == this) prev->next = nullptr;
    prev = nullptr;
  }
}

PDFObject* PDFObject::UnlinkNext() {
  PDFObject* former = next;
  if (next) {
    if (next->prev == this) next->prev = nullptr;
    next = nullptr;
  }
  return former;
}

// The neighbours are not joined to each other: taking B out of A-B-C leaves A and C apart. The
// former successor is returned so that a walk can go on.
PDFObject* PDFObject::Unlink() {
  UnlinkPrev();
  return UnlinkNext();
}

void PDFObject::MarkDeleted() {
  Unlink();
  deleted = 1;
}

void PDFObject::SetClip(PDFClipContainer* c) {
  // Taking the new reference before dropping the old keeps a container alive when it is set over
  // itself.
  if (c) c->AddRef();
  PDFClipContainer* old = clip;
  clip = c;
  if (old) old->Release();
}

void PDFObject::CopyBaseTo(PDFObject* t) const {
  if (!t || t == this) return;
  t->Unlink();
  t->matrix = matrix;
  t->quad = quad;
  t->box = box;
  t->fillColor = fillColor;
  t->strokeColor = strokeColor;
  t->lineWidth = lineWidth;
  t->synthetic = synthetic;
  t->opaqueState = opaqueState;
  t->deleted = deleted;
  t->opaqueAllowed = opaqueAllowed;
  t->graphicState = graphicState;
  t->fillAlpha = fillAlpha;
  t->strokeAlpha = strokeAlpha;
  t->zOrder = zOrder;
  t->linkTarget = linkTarget;
  t->background = background;
  // The copy starts without an owner or neighbours, but takes its own reference to the shared
  // clip.
  t->owner = nullptr;
  t->SetClip(clip);
}

PDFObject* PDFClipContainer::Clone() const {
  auto* c = new (std::nothrow) PDFClipContainer;
  if (c) CopyBaseTo(c);
  return c;
}

void PDFClipContainer::Release() {
  if (refCount > 0 && --refCount == 0) {
    // On the last release an orphan frees itself; otherwise it is only marked, and
    // DeletePageObject can then delete it at once.
    if (orphaned)
      delete this;
    else
      MarkDeleted();
  }
}

void DeletePageObject(PDFObject* obj) {
  if (!obj) return;
  if (obj->GetType() == kTypeClipContainer) {
    auto* clip = static_cast<PDFClipContainer*>(obj);
    // References remain, so the delete is left to the last Release.
    if (clip->refCount > 0) {
      clip->MarkDeleted();
      clip->owner = nullptr;
      clip->orphaned = true;
      return;
    }
  }
  delete obj;
}

}  // namespace pagemodel
