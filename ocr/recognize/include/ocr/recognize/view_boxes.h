// Where a rectangle of a view lies on the page: view pixels divided by the
// view's scale (1 when unset) plus its page offset.
#pragma once

#include "ocr/model/geometry.h"
#include "ocr/model/image_view.h"

namespace ocr {

inline ORectD PageBoxOf(const ImageView& view, const ORect& r) {
  const double s = view.scale > 0 ? view.scale : 1.0;
  return ORectD{r.top / s + view.pageOffsetY, r.left / s + view.pageOffsetX, r.right / s + view.pageOffsetX,
                r.bottom / s + view.pageOffsetY};
}

inline ORectD PageBoxOf(const ImageView& view) { return PageBoxOf(view, view.rectangle); }

}  // namespace ocr
