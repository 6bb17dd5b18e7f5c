// Small helpers the text and rule passes share: typed access to domain
// entries and the along/across view of a run in its writing direction.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pagemodel/domain.h"
#include "pagemodel/page_model_document.h"
#include "pagemodel/shape.h"
#include "pagemodel/text_run.h"

namespace layout {
namespace internal {

// The white of a page: a fill of it marks no cell, rule or region.
constexpr pagemodel::COLORREF kWhite = 0xFFFFFF;

inline pagemodel::PDFTextRun* AsRun(pagemodel::PDFObject* o) {
  return o && o->GetType() == pagemodel::kTypeTextRun ? static_cast<pagemodel::PDFTextRun*>(o)
                                                      : nullptr;
}

inline pagemodel::PDFShape* AsShape(pagemodel::PDFObject* o) {
  return o && o->GetType() == pagemodel::kTypeShape ? static_cast<pagemodel::PDFShape*>(o)
                                                    : nullptr;
}

// A plain nested domain (tables are domains too, but are walked per cell).
inline pagemodel::PDFObjectDomain* AsNestedDomain(pagemodel::PDFObject* o) {
  return o && o->GetType() == pagemodel::kTypeDomain
             ? static_cast<pagemodel::PDFObjectDomain*>(o)
             : nullptr;
}

// Length of a run along its direction: the distance between the first two
// corners of its quad, trailing spacing included.
inline int RunLength(const pagemodel::PDFTextRun& r) {
  return pagemodel::PointDistance(r.quad.p[0].x, r.quad.p[0].y, r.quad.p[1].x, r.quad.p[1].y);
}

inline int Along(const pagemodel::PDFTextRun& r) {
  return r.direction == pagemodel::kLeftToRight ? r.originX : r.originY;
}

inline int Across(const pagemodel::PDFTextRun& r) {
  return r.direction == pagemodel::kLeftToRight ? r.originY : r.originX;
}

inline char16_t LastChar(const pagemodel::PDFTextRun& r) {
  return r.text.empty() ? u'\0' : r.text.back();
}

// A rectangle whose edges are in order (an empty one counts).
inline bool WellFormed(const pagemodel::RECT& r) { return r.left <= r.right && r.top <= r.bottom; }

// The smallest rectangle holding both.
inline pagemodel::RECT Union(const pagemodel::RECT& a, const pagemodel::RECT& b) {
  return pagemodel::RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                         std::max(a.bottom, b.bottom)};
}

inline pagemodel::PDFObjectDomain* RootOf(pagemodel::PDFObjectDomain& d) {
  return d.GetRootDomain() ? d.GetRootDomain() : &d;
}

struct LineBaseline {
  int baseline, size;
};

// The baseline and size of a line from its head run: the baseline most of
// its text stands on (a script raised in it does not move it).
inline LineBaseline LineBaselineOf(const pagemodel::PDFTextRun& head) {
  LineBaseline b{head.originY, head.sizeTwips};
  if (!head.GetDominantBaseline(&b.baseline, &b.size)) b = LineBaseline{head.originY, head.sizeTwips};
  return b;
}

// The boxes of the domain's own left-to-right words (nested domains' not).
inline std::vector<pagemodel::RECT> WordBoxes(const pagemodel::PDFObjectDomain& domain) {
  std::vector<pagemodel::RECT> boxes;
  for (int i = 0; i < domain.GetCount(); ++i) {
    const pagemodel::PDFTextRun* r = AsRun(domain.GetAt(i));
    if (!r || r->deleted || r->direction != pagemodel::kLeftToRight || r->IsWhiteSpace(false)) continue;
    boxes.push_back(pagemodel::QuadBounds(r->fontBoxValid ? r->fontBoxTwips : r->quad));
  }
  return boxes;
}

// Whether two boxes share some rows of the page, or some of its width: a
// block that does neither with another (below it and in a column further
// right) stands in another column.
inline bool SharesRows(const pagemodel::RECT& a, const pagemodel::RECT& b) {
  return std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}
inline bool SharesRowsOrWidth(const pagemodel::RECT& a, const pagemodel::RECT& b) {
  return SharesRows(a, b) || std::max(a.left, b.left) < std::min(a.right, b.right);
}

inline int LayoutMode(const pagemodel::PDFObjectDomain& d) {
  return d.GetDocument() ? d.GetDocument()->GetLayoutMode() : 0;
}

}  // namespace internal
}  // namespace layout
