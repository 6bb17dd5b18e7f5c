/*
 * Places an image on the page by running the unit square through its matrix and keeping the four
 * results as corners. The corners stay in fixed page units and Transform derives the twips quad
 * from them, so it can be repeated with another scale.
 */
#include "pagemodel/image.h"

#include <new>

namespace pagemodel {

PDFImage::PDFImage() : PDFObject(kTypeImage) {
  ResetCorners();
  fillColor = strokeColor = kNoColour;
}

PDFImage::~PDFImage() { MarkDeleted(); }

void PDFImage::ResetCorners() {
  corners[0] = {0, 0};
  corners[1] = {kFixedOne, 0};
  corners[2] = {kFixedOne, kFixedOne};
  corners[3] = {0, kFixedOne};
}

void PDFImage::SetImageMatrix(const ASFixedMatrix* m) {
  ResetCorners();
  // A null matrix leaves the plain unit square in corners and the earlier matrix field as it was.
  if (!m) return;
  matrix = *m;
  for (ASFixedPoint& c : corners) c = FixedMatrixTransform(*m, c);
}

void PDFImage::SetRecord(PageImageRecord* r) {
  if (r) r->AddRef();
  record = r;
}

void PDFImage::Transform(const ASFixedMatrix* page, double scale) {
  for (int i = 0; i < 4; ++i) {
    ASFixedPoint p = page ? FixedMatrixTransform(*page, corners[i]) : corners[i];
    quad.p[i] = FixedPointToTwips(p.h, p.v, scale);
  }
}

// The corners are passed in fixed page units, so q must not be in twips.
bool PDFImage::IsInsideQuad(const Quad& q) const {
  for (const ASFixedPoint& c : corners)
    if (!PointInQuad(q, POINT{c.h, c.v}, 0)) return false;
  return true;
}

bool PDFImage::IsOpaque() const {
  if (record && record->HasMask()) return false;
  if (!opaqueAllowed) return false;
  return opaqueState != 0;
}

PDFObject* PDFImage::Clone() const {
  // An image without a record yields no copy.
  if (!record) return nullptr;
  auto* c = new (std::nothrow) PDFImage;
  if (!c) return nullptr;
  CopyBaseTo(c);
  c->SetRecord(record);
  for (int i = 0; i < 4; ++i) c->corners[i] = corners[i];
  c->interpolate = interpolate;
  return c;
}

}  // namespace pagemodel
