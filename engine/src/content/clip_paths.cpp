// Clip containers: members, equality for sharing, simplification against
// the page, and the builders the content walk uses.
#include "content/clip_paths.h"

#include <algorithm>
#include <memory>
#include <new>

#include "common/document_support.h"
#include "common/path_shape.h"
#include "content/text_extraction.h"
#include "document/pdf_document.h"
#include "pdfl/errors.h"

namespace engine {

using pagemodel::CountStatistic;
using pagemodel::PDFObject;
using pagemodel::PDFObjectDomain;
using pagemodel::PDFShape;

// The container owns its members, so they are deleted with it.
ClipPathContainer::~ClipPathContainer() { Clear(); }

// Ownership passes only when this returns true; after false the caller still has to delete the
// member.
bool ClipPathContainer::Add(PDFObject* member) {
  if (!member) return false;
  try {
    members_.push_back(member);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // XOR makes the checksum independent of member order, but two shapes with the same value cancel
  // out (5 ^ 5 = 0), and text members do not contribute. It can therefore only rule equality out;
  // IsEqual still compares the members.
  if (member->GetType() == pagemodel::kTypeShape) checksum_ ^= static_cast<PDFShape*>(member)->sourceChecksum;
  return true;
}

// Deletes the marked members and closes the gaps, keeping the order of the rest. Indices and
// pointers to marked members are invalid afterwards. The checksum is not recomputed, so it goes on
// describing the members as they were added.
void ClipPathContainer::Purge() {
  std::vector<PDFObject*> kept;
  for (PDFObject* m : members_) {
    if (!m) continue;
    if (m->deleted)
      pagemodel::DeletePageObject(m);
    else
      kept.push_back(m);
  }
  members_.swap(kept);
}

void ClipPathContainer::Clear() {
  for (PDFObject* m : members_) pagemodel::DeletePageObject(m);
  members_.clear();
}

PDFObject* ClipPathContainer::Clone() const {
  // An empty container gives null just as a failed copy does; callers cannot tell the two apart.
  if (members_.empty()) return nullptr;
  // Held by a unique_ptr so that an early return also frees the members copied so far.
  auto copy = std::unique_ptr<ClipPathContainer>(new (std::nothrow) ClipPathContainer(document_));
  if (!copy) return nullptr;
  CopyBaseTo(copy.get());
  copy->checksum_ = checksum_;
  copy->clippedAway_ = clippedAway_;
  for (PDFObject* m : members_) {
    // Linked runs are copied chain by chain from their head. With members A, B, C where A links to
    // B, A's pass copies A and B and links the copies, B is skipped because it has a prev, and C
    // is copied alone. This relies on each chain lying wholly within members_: a run whose head is
    // elsewhere would be left out.
    if (m->prev) continue;
    PDFObject* last = nullptr;
    for (PDFObject* run = m; run; run = run->next) {
      PDFObject* c = run->Clone();
      if (!c) return nullptr;
      if (last) last->LinkNext(c);
      copy->members_.push_back(c);
      last = c;
    }
  }
  return copy.release();
}

bool ClipPathContainer::IsEqual(const PDFObject* other) const {
  const auto* o = dynamic_cast<const ClipPathContainer*>(other);
  // The cheap tests come first, since Intern runs this against many containers. Members are then
  // compared position by position, so the same members in another order are not equal.
  if (!o || o->checksum_ != checksum_ || o->members_.size() != members_.size()) return false;
  for (std::size_t i = 0; i < members_.size(); ++i)
    if (!members_[i]->IsEqual(o->members_[i])) return false;
  return true;
}

void ClipPathContainer::Transform(const pagemodel::ASFixedMatrix* m, double scale) {
  for (PDFObject* member : members_) {
    member->Transform(m, scale);
    // A text clip is a domain with objects of its own: these are transformed as well, and the
    // bounds are refreshed only after that because they depend on the objects.
    if (member->GetType() == pagemodel::kTypeDomain) {
      auto* d = static_cast<PDFObjectDomain*>(member);
      d->TransformObjects(m);
      d->UpdateBounds(false);
    }
  }
}

// A text member counts as having curves, whatever its glyphs look like; a container without live
// members has none.
bool ClipPathContainer::HasNoCurves() const {
  for (PDFObject* m : members_) {
    if (m->deleted) continue;
    if (m->GetType() != pagemodel::kTypeShape || !static_cast<PDFShape*>(m)->HasNoCurves()) return false;
  }
  return true;
}

namespace {

pagemodel::Quad CornersQuad(const pagemodel::POINT c[4]) {
  pagemodel::Quad q;
  for (int i = 0; i < 4; ++i) q.p[i] = c[i];
  return q;
}

// The box is refreshed first because it may lag behind the objects. Testing its four corners is
// enough: a rectangle is convex, so it holds everything between them.
bool DomainInside(PDFObjectDomain* d, const pagemodel::Quad& q) {
  d->UpdateBounds(false);
  const pagemodel::RECT& b = d->box;
  const pagemodel::POINT corners[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  for (const auto& p : corners)
    if (!pagemodel::PointInQuad(q, p, 2)) return false;
  return true;
}

}  // namespace

// Works in stages that each mark members deleted and then purge, so that the next stage sees only
// live ones. At the end an empty container has two possible meanings: with clippedAway_ set
// nothing is visible, without it the clip does not restrict the page at all.
void ClipPathContainer::Simplify(const pagemodel::RECT& pageBox, bool useTwips) {
  Purge();
  // An even-odd pair of one rectangle: nothing shows through.
  if (members_.size() == 1 && members_[0]->GetType() == pagemodel::kTypeShape) {
    auto* s = static_cast<PDFShape*>(members_[0]);
    int count = 0;
    const pagemodel::PathSegment* segs = s->GetSegments(&count);
    if (s->paintOp == pagemodel::kPaintEvenOddFill && count == 2 && segs[0].kind == pagemodel::kRectSegment &&
        segs[1].kind == pagemodel::kRectSegment) {
      // Corners are compared index by index, so the same rectangle started from another corner
      // does not match. 16.16 points must agree exactly, while twips go through SamePoint.
      bool same = true;
      for (int i = 0; i < 4; ++i)
        same = same &&
               (useTwips ? pagemodel::SamePoint(segs[0].twips[i], segs[1].twips[i]) : segs[0].pts[i] == segs[1].pts[i]);
      if (same) {
        s->MarkDeleted();
        Purge();
        // Without this flag the now empty container would look like a clip that hides nothing.
        clippedAway_ = true;
        CountStatistic(document_, "clip.clippedAway");
        return;
      }
    }
  }
  // A rectangle that holds another member adds nothing.
  if (members_.size() > 1) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (members_[i]->deleted || members_[i]->GetType() != pagemodel::kTypeShape) continue;
      pagemodel::POINT corners[4];
      if (!static_cast<PDFShape*>(members_[i])->IsRectangle(corners, useTwips)) continue;
      const pagemodel::Quad q = CornersQuad(corners);
      for (std::size_t j = 0; j < members_.size(); ++j) {
        PDFObject* m = members_[j];
        // Skipping deleted members keeps one of two equal rectangles: for i = 0 the second lies
        // inside the first, so the first is marked; for i = 1 the first is already deleted and no
        // longer counts, so the second stays.
        if (j == i || m->deleted) continue;
        const bool inside =
            m->GetType() == pagemodel::kTypeShape
                ? static_cast<PDFShape*>(m)->IsPathInsideQuad(q, useTwips)
                : m->GetType() == pagemodel::kTypeDomain && DomainInside(static_cast<PDFObjectDomain*>(m), q);
        if (inside) {
          // Only marked here; purging inside the loops would shift the indices i and j.
          members_[i]->MarkDeleted();
          break;
        }
      }
    }
    Purge();
  }
  // A rectangle covering the whole page adds nothing either.
  for (PDFObject* m : members_) {
    if (m->GetType() != pagemodel::kTypeShape) continue;
    pagemodel::POINT c[4];
    if (!static_cast<PDFShape*>(m)->IsRectangle(c, useTwips)) continue;
    // Neighbouring corners that differ in both x and y mean a tilted rectangle. Its bounds reach
    // further than the rectangle itself, so they could seem to cover a page whose corners it
    // leaves open.
    if (c[0].x != c[1].x && c[0].y != c[1].y) continue;
    // Compared as smaller and larger edges: the box may be y up (16.16) or
    // y down (twips).
    const pagemodel::RECT b = pagemodel::QuadBounds(CornersQuad(c));
    const int pageLeft = std::min(pageBox.left, pageBox.right), pageRight = std::max(pageBox.left, pageBox.right);
    const int pageLow = std::min(pageBox.top, pageBox.bottom), pageHigh = std::max(pageBox.top, pageBox.bottom);
    if (std::min(b.left, b.right) <= pageLeft && std::max(b.left, b.right) >= pageRight &&
        std::min(b.top, b.bottom) <= pageLow && std::max(b.top, b.bottom) >= pageHigh)
      m->MarkDeleted();
  }
  Purge();
  // Shape members fold into the first one.
  if (members_.size() < 2 || members_[0]->GetType() != pagemodel::kTypeShape) return;
  auto* first = static_cast<PDFShape*>(members_[0]);
  // p is the running intersection and first is the shape that carries it; the two are kept in step
  // through the loop.
  polyclip::Polygon p;
  if (!first->ToPolygon(&p, useTwips, false)) return;
  for (std::size_t j = 1; j < members_.size(); ++j) {
    // Text members are passed over and stay as separate members.
    if (members_[j]->GetType() != pagemodel::kTypeShape) continue;
    auto* q = static_cast<PDFShape*>(members_[j]);
    polyclip::Polygon qp, both;
    // Stopping early leaves a valid clip: members intersect anyway, so those not yet folded simply
    // remain beside the folded one.
    if (!q->ToPolygon(&qp, useTwips, false)) break;
    if (!polyclip::IntersectPolygons(p, qp, both)) break;
    // The intersection equals p, so q cuts nothing off and can go.
    if (pagemodel::PolygonsEqual(both, p)) {
      q->MarkDeleted();
    } else if (pagemodel::PolygonsEqual(both, qp)) {
      // q lies wholly within p, so it takes over as the carrier and keeps its own segments instead
      // of being rebuilt from a polygon.
      first->MarkDeleted();
      first = q;
      p = qp;
    } else {
      first->FromPolygon(both, useTwips);
      if (useTwips && !first->deleted) first->Transform(nullptr, 1.0);
      p = both;
      q->MarkDeleted();
    }
    // Rectangles spanning 0 to 10 and 20 to 30 share no area and end here. One empty intersection
    // hides everything, so the text members are dropped too.
    if (p.empty()) {
      for (PDFObject* m : members_) m->MarkDeleted();
      clippedAway_ = true;
      CountStatistic(document_, "clip.foldedAway");
      break;
    }
  }
  Purge();
}

int ApplyPageBox(PDFObjectDomain& clipDomain, const pagemodel::RECT& pageBox) {
  int multiple = 0;
  for (int i = 0; i < clipDomain.GetCount(); ++i) {
    // The cast gives null for an empty slot as well as for an object of another kind; both are
    // skipped.
    auto* c = dynamic_cast<ClipPathContainer*>(clipDomain.GetAt(i));
    if (!c) continue;
    c->Simplify(pageBox, true);
    if (c->GetCount() > 1) ++multiple;
  }
  return multiple;
}

// ---- building from the content ------------------------------------------

namespace {

bool AddPathMember(PDFDocument* doc, ClipPathContainer* c, PDEPath path, const ASFixedMatrix* m) {
  PDFShape* shape = BuildShapeFromPath(path, m, nullptr, 0x10000, 0x10000, true, 0);
  if (!shape) return false;
  if (shape->paintOp & pagemodel::kPaintEvenOddFill) {
    pagemodel::POINT corners[4];
    if (shape->IsRectangle(corners, false) && shape->GetSegmentCount() == 1)
      shape->paintOp = pagemodel::kPaintFill;  // one rectangle fills the same under either rule
  }
  // A refused shape still belongs to this function.
  if (!c->Add(shape)) {
    delete shape;
    return false;
  }
  (void)doc;
  return true;
}

// The domain is added even if the text yields no runs, because MakeClipFromElement expects one
// member for each text element.
bool AddTextMember(PDFDocument* doc, ClipPathContainer* c, PDEText text, const ASFixedMatrix* m) {
  auto* domain = new (std::nothrow) PDFObjectDomain;
  if (!domain) return false;
  domain->SetDocument(doc);
  AddTextElement(*doc, domain, text, m, 0x10000, 0x10000, nullptr, true, true);
  if (!c->Add(domain)) {
    delete domain;
    return false;
  }
  return true;
}

// Shares an equal container of the clip domain, most recent first.
ClipPathContainer* Intern(PDFDocument* doc, std::unique_ptr<ClipPathContainer> c) {
  // A container without members restricts nothing, so the caller gets null, meaning no clip.
  if (c->GetCount() == 0) return nullptr;
  PDFObjectDomain& clips = doc->GetClipDomain();
  for (int i = clips.GetCount() - 1; i >= 0; --i) {
    PDFObject* o = clips.GetAt(i);
    // Returning here destroys c together with its members, and the caller shares the existing
    // container. A returned clip may thus serve many page objects, so changing it changes the clip
    // of them all.
    if (o && !o->deleted && c->IsEqual(o)) return static_cast<ClipPathContainer*>(o);
  }
  // The clip domain takes ownership only when Add succeeds; release must come after it, or a
  // failed Add would leak the container.
  if (!clips.Add(c.get())) return nullptr;
  return c.release();
}

// Copies the parent's members instead of touching the parent, which may be shared through the clip
// domain. A null parent fails the cast and gives an empty container.
std::unique_ptr<ClipPathContainer> StartContainer(PDFDocument* doc, pagemodel::PDFClipContainer* parent) {
  auto c = std::unique_ptr<ClipPathContainer>(new (std::nothrow) ClipPathContainer(doc));
  if (!c) return nullptr;
  if (auto* p = dynamic_cast<ClipPathContainer*>(parent)) {
    for (int i = 0; i < p->GetCount(); ++i) {
      PDFObject* m = p->GetAt(i);
      PDFObject* copy = m ? m->Clone() : nullptr;
      if (!copy || !c->Add(copy)) {
        delete copy;
        // A partial copy would clip less than the parent does, so the whole container is given up.
        return nullptr;
      }
    }
  }
  return c;
}

}  // namespace

ClipPathContainer* MakeClipFromElement(PDFDocument* doc, PDEElement element, const ASFixedMatrix* matrix,
                                       pagemodel::PDFClipContainer* parent) {
  PDEClip clip = nullptr;
  ASInt32 n = 0;
  DURING
  clip = PDEElementGetClip(element);
  n = clip ? PDEClipGetNumElems(clip) : 0;
  HANDLER
  return nullptr;
  END_HANDLER
  if (n <= 0) return nullptr;
  std::unique_ptr<ClipPathContainer> c = StartContainer(doc, parent);
  if (!c) {
    doc->CountStatistic("clip.noMemory");
    return nullptr;
  }
  // Starts at the parent's members and rises by one for each element that should add a member. A
  // parent of 2 with a path and an element of another kind expects 4 but holds 3, and the clip is
  // given up at the end.
  int expected = c->GetCount();
  auto addOne = [&](PDEElement e, ASInt32 type, const ASFixedMatrix* m) -> bool {
    if (type == kPDEText) return AddTextMember(doc, c.get(), reinterpret_cast<PDEText>(e), m);
    if (type == kPDEPath) return AddPathMember(doc, c.get(), reinterpret_cast<PDEPath>(e), m);
    return true;
  };
  for (ASInt32 k = 0; k < n; ++k) {
    PDEElement e = nullptr;
    ASInt32 type = -1;
    DURING
    e = PDEClipGetElem(clip, k);
    type = PDEObjectGetType(reinterpret_cast<PDEObject>(e));
    HANDLER
    return nullptr;
    END_HANDLER
    ASFixedMatrix m;
    // Combines the element's own matrix with the one passed in, so members from differently placed
    // elements end up in the same space.
    GetElementMatrix(e, matrix, &m);
    ++expected;
    if (type == kPDEText || type == kPDEPath) {
      if (!addOne(e, type, &m)) {
        doc->CountStatistic("clip.memberFailed");
        return nullptr;
      }
    } else if (type == kPDEContainer) {
      // A container adds no member itself, so its count is taken back and its inner elements are
      // counted instead: one holding two paths gives +1 - 1 + 2 = 2.
      --expected;
      PDEContent inner = nullptr;
      ASInt32 count = 0;
      DURING
      inner = PDEContainerGetContent(reinterpret_cast<PDEContainer>(e));
      count = inner ? PDEContentGetNumElems(inner) : 0;
      HANDLER
      count = 0;
      END_HANDLER
      for (ASInt32 j = 0; j < count; ++j) {
        PDEElement ie = nullptr;
        ASInt32 itype = -1;
        DURING
        ie = PDEContentGetElem(inner, j);
        itype = PDEObjectGetType(reinterpret_cast<PDEObject>(ie));
        HANDLER
        continue;
        END_HANDLER
        if (itype != kPDEText && itype != kPDEPath) continue;
        ASFixedMatrix im;
        // Starts from the container's matrix m, not from the caller's, because the inner elements
        // are placed relative to the container.
        GetElementMatrix(ie, &m, &im);
        ++expected;
        if (!addOne(ie, itype, &im)) return nullptr;
      }
    } else {
      doc->CountStatistic("clip.otherElement");
    }
  }
  // A group or an element of another kind: the clip cannot be represented.
  if (c->GetCount() != expected) return nullptr;
  return Intern(doc, std::move(c));
}

// The box is given in the space that matrix maps from, so a rotating matrix produces a tilted clip
// rectangle.
ClipPathContainer* MakeClipFromBox(PDFDocument* doc, ASFixed left, ASFixed bottom, ASFixed right, ASFixed top,
                                   const ASFixedMatrix* matrix, pagemodel::PDFClipContainer* parent) {
  std::unique_ptr<ClipPathContainer> c = StartContainer(doc, parent);
  if (!c) return nullptr;
  auto shape = std::unique_ptr<PDFShape>(new (std::nothrow) PDFShape);
  if (!shape) return nullptr;
  shape->paintOp = pagemodel::kPaintFill;
  shape->fillColor = 0x0000C0;
  shape->strokeColor = kNoImageColour;
  shape->SetGraphicState(nullptr, 0x4000, 0x10000);
  shape->matrix = ToPageMatrix(*matrix);
  pagemodel::PathSegment s;
  s.kind = pagemodel::kRectSegment;
  s.pointCount = 4;
  s.hasPageCoords = 1;
  // The points go round the box, so that each one shares an edge with the next.
  s.pts[0] = {left, bottom};
  s.pts[1] = {right, bottom};
  s.pts[2] = {right, top};
  s.pts[3] = {left, top};
  if (!shape->AddSegment(s, false) || !c->Add(shape.get())) return nullptr;
  // Released only now that the container holds the shape; on the failure path above the unique_ptr
  // still frees it.
  shape.release();
  return Intern(doc, std::move(c));
}

ClipPathContainer* MakeClipFromPath(PDFDocument* doc, PDEPath path, const ASFixedMatrix* matrix,
                                    pagemodel::PDFClipContainer* parent) {
  std::unique_ptr<ClipPathContainer> c = StartContainer(doc, parent);
  if (!c) {
    doc->CountStatistic("clip.noMemory");
    return nullptr;
  }
  // Taken after the parent's copies are in, so the test below checks that the path added exactly
  // one member of its own.
  const int before = c->GetCount();
  if (!AddPathMember(doc, c.get(), path, matrix) || c->GetCount() != before + 1) {
    doc->CountStatistic("clip.memberFailed");
    return nullptr;
  }
  return Intern(doc, std::move(c));
}

}  // namespace engine
