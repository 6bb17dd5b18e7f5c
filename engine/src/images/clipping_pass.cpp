// The clipping pass: objects outside their clip go, objects inside it are
// released from it, shapes are cut to the clip polygon, images cropped or
// turned into image-filled shapes, text kept whole or dropped whole.
#include <memory>
#include <new>

#include "common/document_support.h"
#include "content/clip_paths.h"
#include "images/image_passes.h"
#include "pagemodel/text_run.h"

namespace engine {

using pagemodel::CountStatistic;
using pagemodel::PDFImage;
using pagemodel::PDFObject;
using pagemodel::PDFObjectDomain;
using pagemodel::PDFShape;
using pagemodel::RECT;

namespace {

// The copy shows what the original showed: its state, opacities and order.
void TakeLook(PDFObject* copy, const PDFObject* from) {
  // These five fields are copied on their own, leaving the colours to the caller, because an
  // image-filled shape and a recoloured clip path need different ones.
  copy->graphicState = from->graphicState;
  copy->fillAlpha = from->fillAlpha;
  copy->strokeAlpha = from->strokeAlpha;
  copy->opaqueState = from->opaqueState;
  copy->zOrder = from->zOrder;
}

// Rebuilds the shape in twips from a polygon as a plain fill.
void RebuildAsFill(PDFShape* shape, const polyclip::Polygon& area) {
  shape->FromPolygon(area, true);
  // A rebuild that leaves the shape deleted ends here, so callers can test the deleted flag right
  // after the call. ClipShapeByContainer does so before it adds the outline to the page.
  if (shape->deleted) return;
  shape->paintOp = pagemodel::kPaintFill;
  shape->Transform(nullptr, 1.0);
}

// Makes a filled shape from the four corners of a quad, taken as one contour in their stored
// order. The caller owns the result, and it is null when the allocation fails.
PDFShape* QuadShape(const pagemodel::Quad& q) {
  auto* s = new (std::nothrow) PDFShape;
  if (!s) return nullptr;
  polyclip::Polygon p;
  polyclip::Contour c;
  for (const auto& pt : q.p) c.vertices.push_back({double(pt.x), double(pt.y)});
  p.contours.push_back(c);
  s->FromPolygon(p, true);
  s->paintOp = pagemodel::kPaintFill;
  s->Transform(nullptr, 1.0);
  return s;
}

// Overlap of two boxes for the image and text tests; a box of zero width
// or height is widened by one. False when they are inverted or do not meet.
bool Overlap(RECT a, RECT b, RECT* out) {
  if (a.left > a.right || a.top > a.bottom || b.left > b.right || b.top > b.bottom) return false;
  // Equal boxes are answered before the widening below, so the result is the box itself. Two boxes
  // spanning x 5 to 5 give 5 to 5 here, where the path below would give 5 to 6.
  if (pagemodel::SameRect(a, b)) {
    *out = a;
    return true;
  }
  // The boxes were passed by value, so the widening stays local. A vertical line at x 100 becomes
  // 100 to 101 and meets a clip spanning 50 to 200; unwidened, its overlap would have no width and
  // be refused.
  for (RECT* r : {&a, &b}) {
    if (r->right == r->left) ++r->right;
    if (r->bottom == r->top) ++r->bottom;
  }
  RECT i{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Boxes that share only an edge do not meet: 0 to 10 and 10 to 20 give left 10 and right 10.
  if (i.left >= i.right || i.top >= i.bottom) return false;
  *out = i;
  return true;
}

// Takes the clip's members in turn. The box test settles the plain misses, then a probe shape with
// the image's outline is cut by the whole clip to find out what remains. The image ends up
// deleted, cropped, replaced by a shape that it fills, or kept, and in each case it loses its
// clip.
void ClipImage(PDFImage* image, ClipPathContainer* clip, PDFObjectDomain& page, ImageRecordStore& store) {
  pagemodel::PageModelDocument* doc = page.GetDocument();
  CountStatistic(doc, "clip.images");
  for (int k = 0; k < clip->GetCount() && !image->deleted; ++k) {
    PDFObject* m = clip->GetAt(k);
    if (m->GetType() == pagemodel::kTypeDomain) {
      CountStatistic(doc, "clip.imageUnderText");
      image->MarkDeleted();
      break;
    }
    if (m->GetType() != pagemodel::kTypeShape) continue;
    RECT r;
    if (!static_cast<PDFShape*>(m)->GetPathBounds(&r, true)) continue;
    // The bounds are read anew for each member, since the crop for an earlier member may have
    // shrunk the quad.
    const RECT b = pagemodel::QuadBounds(image->quad);
    RECT inter;
    if (!Overlap(b, r, &inter)) {
      image->MarkDeleted();
      break;
    }
    std::unique_ptr<PDFShape> probe(QuadShape(image->quad));
    if (!probe) break;
    // The probe is painted as a fill only, so the cut takes the branch that adds no outline object
    // to the page. The result tells whether the outline changed.
    bool changed = ClipShapeByContainer(probe.get(), clip, page);
    if (probe->deleted || probe->GetSegmentCount() == 0) {
      CountStatistic(doc, "clip.imageOutside");
      image->MarkDeleted();
      break;
    }
    if (!pagemodel::SameRect(b, inter)) {
      CropImageToRect(image, b, inter, store);
      // After the crop the quad is smaller, so the first verdict no longer holds. An image
      // spanning 0 to 100 under a rectangle from 20 to 80 changes in the first cut, is cropped to
      // 20 to 80, and then passes the second cut unchanged, so no filled shape is needed.
      probe.reset(QuadShape(image->quad));
      if (!probe) break;
      const bool again = ClipShapeByContainer(probe.get(), clip, page);
      if (again != changed) CountStatistic(doc, "clip.imageVerdictChanged");
      changed = again;
      if (probe->deleted || probe->GetSegmentCount() == 0) {
        image->MarkDeleted();
        break;
      }
    }
    if (!changed) continue;
    // Not a plain rectangle around the picture: the picture fills the cut shape.
    ASFixed angle = 0;
    int w = 0, h = 0, mirrored = 0;
    const ::ASFixedMatrix mm{image->matrix.a, image->matrix.b, image->matrix.c,
                             image->matrix.d, image->matrix.h, image->matrix.v};
    // Only an upright, unmirrored picture is turned into the fill of a shape.
    if (!DecomposeMatrix(mm, &angle, &w, &h, &mirrored) || angle != 0 || mirrored) continue;
    // The page gets a copy because the probe stays owned by its unique_ptr and goes at the end of
    // the round.
    PDFShape* filled = pagemodel::CopyShape(probe.get(), false);
    if (!filled) continue;
    TakeLook(filled, image);
    filled->fillColor = kNoImageColour;
    auto* record = static_cast<PDF_IMAGE_DATA*>(image->GetRecord());
    // The image still holds its own reference at this point, so the record is counted once more
    // for the shape.
    AddRefImageRecord(record);
    filled->SetFillImage(record);
    filled->Transform(nullptr, 1.0);
    filled->SetClip(nullptr);
    filled->SetOpaqueAllowed(image->IsOpaque());
    // The page owns the shape only once Add succeeds; until then it has to be deleted here.
    if (!page.Add(filled)) {
      delete filled;
      continue;
    }
    CountStatistic(doc, "clip.imageFilledShape");
    // The image goes only after its replacement is on the page. The mark also ends the loop.
    image->MarkDeleted();
  }
  image->SetClip(nullptr);
}

// Tests the run's box against the bounds of each shape in the clip, and one miss drops the whole
// run. A box from 0 to 100 under a clip from 90 to 200 overlaps in 90 to 100, so the run stays
// whole and is only counted as partly clipped.
void ClipText(PDFObject* run, ClipPathContainer* clip, pagemodel::PageModelDocument* doc) {
  CountStatistic(doc, "clip.text");
  auto* t = static_cast<pagemodel::PDFTextRun*>(run);
  const RECT box = pagemodel::QuadBounds(t->fontBoxValid ? t->fontBoxTwips : t->quad);
  for (int k = 0; k < clip->GetCount(); ++k) {
    PDFObject* m = clip->GetAt(k);
    if (m->GetType() != pagemodel::kTypeShape) continue;
    RECT r, inter;
    if (!static_cast<PDFShape*>(m)->GetPathBounds(&r, true)) continue;
    if (!Overlap(box, r, &inter)) {
      run->MarkDeleted();
      break;
    }
    if (!pagemodel::SameRect(inter, box)) CountStatistic(doc, "clip.textPartly");
  }
  run->SetClip(nullptr);
}

// Tries the cases that need no polygon cut first: a shape inside a rectangular clip, a clip inside
// a rectangle, and a rectangle seen through text. Whatever remains goes to ClipShapeByContainer.
void ClipShape(PDFShape* o, ClipPathContainer* clip, PDFObjectDomain& page) {
  pagemodel::PageModelDocument* doc = page.GetDocument();
  if (clip->GetCount() == 1 && clip->GetAt(0)->GetType() == pagemodel::kTypeShape) {
    auto* m = static_cast<PDFShape*>(clip->GetAt(0));
    pagemodel::POINT c[4];
    if (m->IsRectangle(c, true) && o->IsPathInsideQuad(pagemodel::Quad{{c[0], c[1], c[2], c[3]}}, true)) {
      CountStatistic(doc, "clip.shapeInside");
      o->SetClip(nullptr);
      return;
    }
    if (o->IsRectangle(c, true) && m->IsPathInsideQuad(pagemodel::Quad{{c[0], c[1], c[2], c[3]}}, true)) {
      // The clip lies inside the rectangle: the clip path painted in the
      // rectangle's colours is what shows.
      if (PDFShape* copy = pagemodel::CopyShape(m, false)) {
        TakeLook(copy, o);
        copy->fillColor = o->fillColor;
        copy->strokeColor = o->strokeColor;
        copy->lineWidth = o->lineWidth;
        copy->SetClip(nullptr);
        // If the page refuses the copy, it is deleted and the rectangle, still unmarked, goes on
        // to the general cut.
        if (page.Add(copy)) {
          CountStatistic(doc, "clip.shapeBecameClip");
          o->MarkDeleted();
          return;
        }
        delete copy;
      }
    }
  }
  if (clip->GetCount() == 1 && clip->GetAt(0)->GetType() == pagemodel::kTypeDomain && !o->deleted) {
    pagemodel::POINT c[4];
    if (o->IsRectangle(c, true) && (o->paintOp & 6)) {
      auto* text = static_cast<PDFObjectDomain*>(clip->GetAt(0));
      // A rectangle seen through text shows as that text in the rectangle's colour. The members
      // are cloned, so the clip's own objects stay as they are.
      for (int i = 0; i < text->GetCount(); ++i) {
        PDFObject* t = text->GetAt(i);
        PDFObject* copy = t ? t->Clone() : nullptr;
        if (!copy) continue;
        copy->fillColor = o->fillColor;
        // A text run carries its colour in its style as well, so both places are set.
        if (copy->GetType() == pagemodel::kTypeTextRun)
          static_cast<pagemodel::PDFTextRun*>(copy)->style.colour = o->fillColor;
        copy->zOrder = o->zOrder;
        copy->SetClip(nullptr);
        if (!page.Add(copy)) delete copy;
      }
      CountStatistic(doc, "clip.filledTextClip");
      o->MarkDeleted();
      return;
    }
  }
  if (o->deleted) return;
  // The counter is chosen before the cut, because the cut turns strokes into fills.
  CountStatistic(doc, o->IsFilled() ? (o->IsStroked() ? "clip.cutFillStroke" : "clip.cutFill") : "clip.cutStroke");
  ClipShapeByContainer(o, clip, page);
}

}  // namespace

// Cuts the fill area and the stroke area separately against each member. True means that the
// outline changed. False has two outcomes: with no polygon or a member that is not a shape, the
// shape keeps its clip; with nothing to cut, the clip is detached.
bool ClipShapeByContainer(PDFShape* shape, ClipPathContainer* clip, PDFObjectDomain& page) {
  pagemodel::PageModelDocument* doc = page.GetDocument();
  const bool fills = shape->IsFilled(), strokes = shape->IsStroked();
  polyclip::Polygon fill, stroke;
  if ((fills && !shape->ToPolygon(&fill, true, false)) || (strokes && !shape->ToPolygon(&stroke, true, true))) {
    CountStatistic(doc, "clip.noPolygon");
    return false;
  }
  // All members are checked before any cutting, so a mixed clip leaves the shape untouched.
  for (int k = 0; k < clip->GetCount(); ++k)
    if (clip->GetAt(k)->GetType() != pagemodel::kTypeShape) return false;
  bool changed = false;
  // Each cut works on the result of the one before: a square spanning 0 to 100, cut to 0 to 60 and
  // then to 40 to 100, ends as 40 to 60.
  for (int k = 0; k < clip->GetCount(); ++k) {
    polyclip::Polygon mp;
    if (!static_cast<PDFShape*>(clip->GetAt(k))->ToPolygon(&mp, true, false)) continue;
    for (polyclip::Polygon* area : {&fill, &stroke}) {
      if (area->empty()) continue;
      polyclip::Polygon cut;
      polyclip::IntersectPolygons(*area, mp, cut);
      if (!pagemodel::PolygonsEqual(cut, *area)) {
        *area = std::move(cut);
        changed = true;
      }
    }
  }
  shape->SetClip(nullptr);
  if (!changed) return false;
  if (fills && strokes) {
    // The copy is taken before the shape is rebuilt, while it still has the stroke settings, and
    // after the clip was detached.
    PDFShape* outline = pagemodel::CopyShape(shape, true);
    RebuildAsFill(shape, fill);
    if (outline) {
      RebuildAsFill(outline, stroke);
      // The stroke is now an area of its own, so it is painted as a fill in the stroke colour with
      // no line width.
      outline->fillColor = outline->strokeColor;
      outline->lineWidth = 0;
      if (outline->deleted || !page.Add(outline)) delete outline;
    }
  } else if (fills) {
    RebuildAsFill(shape, fill);
  } else if (strokes) {
    RebuildAsFill(shape, stroke);
    shape->fillColor = shape->strokeColor;
    shape->lineWidth = 0;
  } else {
    shape->MarkDeleted();
  }
  return true;
}

void ApplyClipping(PDFObjectDomain& page, ImageRecordStore& store) {
  pagemodel::PageModelDocument* doc = page.GetDocument();
  // The count is fixed before the loop, so objects that the clipping adds to the page are not
  // visited. Deleted ones are only marked, which keeps the indexes valid until Compact runs after
  // the loop.
  const int count = page.GetCount();
  for (int i = 0; i < count; ++i) {
    PDFObject* o = page.GetAt(i);
    if (!o || o->deleted) continue;
    auto* clip = dynamic_cast<ClipPathContainer*>(o->GetClip());
    if (!clip) continue;
    if (clip->GetCount() == 0) {
      // A clip without members either hides everything or restricts nothing, and this flag tells
      // which. It is read while the object still holds the clip.
      const bool away = clip->IsClippedAway();
      o->SetClip(nullptr);
      CountStatistic(doc, "clip.emptyClip");
      if (away) o->MarkDeleted();
      continue;
    }
    switch (o->GetType()) {
      case pagemodel::kTypeShape:
        ClipShape(static_cast<PDFShape*>(o), clip, page);
        break;
      case pagemodel::kTypeImage:
        ClipImage(static_cast<PDFImage*>(o), clip, page, store);
        break;
      case pagemodel::kTypeTextRun:
        ClipText(o, clip, doc);
        break;
      default:
        break;
    }
  }
  page.Compact();
}

}  // namespace engine
