// Text inside a table cell: ink components that are not ruling ink, chained
// along a row into line boxes by similar height, merged into blocks and cut
// at white gaps.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ocr/model/area.h"
#include "ocr/model/image.h"
#include "ocr/model/image_view.h"
#include "ocr/model/page.h"
#include "ocr/segment/table_ink_image.h"

#include "rect_measures.h"

namespace ocr {
namespace {

using segment_internal::Height;
using segment_internal::Same;
using segment_internal::Width;

struct CellScan {
  OPage* page;
  ImageView view;
  bool grey;
  double threshold;  // ink: distance above half the largest contrast
  const TableInkImage* inkImage;

  int Distance(int32_t x, int32_t y) const {
    const OColor p = view.image->GetPixel(x, y);
    return grey ? GrayDistance(p, view.background) : MaxChannelDistance(p, view.background);
  }
  bool Ink(int32_t x, int32_t y) const { return Distance(x, y) > threshold; }
  bool Text(int32_t x, int32_t y) const { return Ink(x, y) && !inkImage->IsRulingPixel(x, y); }

  // Traces the component met at (x, y); 0 and its box when the contour closed.
  int32_t Trace(int32_t direction, int32_t x, int32_t y, ORect& box, std::vector<OPoint>* contour) {
    OSimpleArea area;
    if (contour) contour->clear();
    const int32_t rc =
        ImageView::TraceToEdge(page, direction, area, view, false, contour, nullptr, 0, 0, grey, x, y, 0.5);
    box = area.GetRect();
    return rc;
  }
};

ORect ClipTo(ORect r, const ORect& limit) {
  r.top = std::max(r.top, limit.top);
  r.left = std::max(r.left, limit.left);
  r.right = std::min(r.right, limit.right);
  r.bottom = std::min(r.bottom, limit.bottom);
  return r;
}

// A box clipped to the cell gets 4 pixels of air on each side that leaves
// room for it.
ORect Widen(ORect r, const ORect& cell) {
  if (r.right + 5 < cell.right) r.right += 4;
  if (r.left - 5 > cell.left) r.left -= 4;
  return r;
}

// The chain steps over a glyph that starts within a few pixels of the one
// before it, so a line's bounds can end inside the glyph at either end (or
// below the top of a tall one stepped over). Cut there, the recognition's
// trim of the cell's edges would lose that glyph whole: the box grows until
// no edge runs through text ink, by at most `reach` pixels a side.
ORect CoverCutGlyphs(ORect b, const ORect& limit, const CellScan& scan, int32_t reach) {
  auto rowHasText = [&](int32_t y) {
    for (int32_t x = b.left; x <= b.right; ++x)
      if (scan.Text(x, y)) return true;
    return false;
  };
  auto columnHasText = [&](int32_t x) {
    for (int32_t y = b.top; y <= b.bottom; ++y)
      if (scan.Text(x, y)) return true;
    return false;
  };
  const ORect start = b;
  for (bool grown = true; grown;) {
    grown = false;
    if (b.right < std::min(limit.right, start.right + reach) && columnHasText(b.right)) {
      ++b.right;
      grown = true;
    }
    if (b.left > std::max(limit.left, start.left - reach) && columnHasText(b.left)) {
      --b.left;
      grown = true;
    }
    if (b.top > std::max(limit.top, start.top - reach) && rowHasText(b.top)) {
      --b.top;
      grown = true;
    }
    if (b.bottom < std::min(limit.bottom, start.bottom + reach) && rowHasText(b.bottom)) {
      ++b.bottom;
      grown = true;
    }
  }
  return b;
}

std::vector<ORect> MergeTextBoxes(const std::vector<ORect>& boxes, double a) {
  std::vector<ORect> groups;
  const auto reach = static_cast<int32_t>(3 * a);
  size_t i = 0;
  while (i < boxes.size()) {
    ORect group = boxes[i];
    size_t j = i + 1;
    for (; j < boxes.size(); ++j) {
      const ORect& r = boxes[j];
      if (!(r.top - group.bottom < 3.2 * a && r.left - reach < group.right && group.left < r.right + reach)) break;
      ORect::Union(group, r);
    }
    groups.push_back(group);
    i = j;
  }
  return groups;
}

void ClipToLimits(ORect& b, OPoint limits) {
  b.left = std::max(b.left, 1);
  b.top = std::max(b.top, 1);
  b.right = std::min(b.right, limits.x - 1);
  b.bottom = std::min(b.bottom, limits.y - 1);
}

// Cuts boxes at runs of empty columns; true when a box was replaced by pieces.
bool SplitBoxesAtColumnGaps(std::vector<ORect>& in, std::vector<ORect>& out, const CellScan& scan, double a,
                            OPoint limits) {
  bool changed = false;
  const double half = 0.5 * scan.view.maxContrast;
  for (ORect& b : in) {
    if (Width(b) < 0.5 * a) {
      out.push_back(b);
      continue;
    }
    ClipToLimits(b, limits);
    const int32_t h = Height(b);
    const double k = h < 7 * a ? 4.2 : (h < 20 * a ? 2.7 : 0.6);
    const auto gap = static_cast<int32_t>(k * a + 0.5);
    const int32_t last = std::min(limits.x - 1, b.right + static_cast<int32_t>(a + 0.5));
    const int32_t endX = std::min(limits.x - 1, b.right + 1);
    int32_t d = b.left, e = b.right, empty = 0, emitted = 0;
    bool inPiece = false;
    for (int32_t x = b.left; x <= last; ++x) {
      bool ink = false;
      for (int32_t y = b.top; y < b.bottom && !ink; ++y) ink = scan.Distance(x, y) > half;
      if (ink) {
        if (!inPiece) {
          inPiece = true;
          d = x - 1;
          if (emitted > 0) d = std::max(d, b.left);
        }
        e = std::min({limits.x - 1, x + static_cast<int32_t>(a / 3 + 0.5), x + 5});
        empty = 0;
      } else if (inPiece) {
        ++empty;
      }
      if (x == endX && e - d > a) {
        const ORect piece{b.top, d, e, b.bottom};
        if (emitted > 0) {
          if (!Same(piece, b)) {
            out.push_back(piece);
            ++emitted;
            changed = true;
          }
        } else if (d != b.left || e != b.right) {
          out.push_back(piece);
          ++emitted;
        }
        break;
      }
      if (empty >= gap) {
        const ORect piece{b.top, d == 0 ? 1 : d, e, b.bottom};
        if (e - d >= 1.2 * a && d >= 0 && e > 0 && !Same(ORect{b.top, d, e, b.bottom}, b)) {
          out.push_back(piece);
          ++emitted;
          changed = true;
        }
        inPiece = false;
        empty = 0;
        d = e = -1;
      }
    }
    if (emitted == 0) out.push_back(b);
  }
  return changed;
}

// Cuts boxes at runs of empty rows; true when a box was replaced by pieces.
bool SplitBoxesAtRowGaps(std::vector<ORect>& in, std::vector<ORect>& out, const CellScan& scan, double a,
                         OPoint limits) {
  bool changed = false;
  const double half = 0.5 * scan.view.maxContrast;
  for (ORect& b : in) {
    if (Height(b) < 5 * a) {
      out.push_back(b);
      continue;
    }
    ClipToLimits(b, limits);
    const int32_t last = std::min(limits.y, b.bottom + static_cast<int32_t>(1.5 * a)) - 1;
    const int32_t endY = std::min(limits.y - 1, b.bottom + 1);
    int32_t d = b.top, e = b.bottom, empty = 0, emitted = 0;
    bool inPiece = false;
    for (int32_t y = b.top; y <= last; ++y) {
      bool ink = false;
      for (int32_t x = b.left; x <= b.right && !ink; ++x) ink = scan.Distance(x, y) > half;
      const int32_t end = std::min({limits.y - 1, y + static_cast<int32_t>(a / 3 + 0.5), y + 5});
      if (ink) {
        if (!inPiece) {
          inPiece = true;
          d = std::max(y - 1, b.top);
        } else {
          empty = std::max(empty - 1, 0);
        }
        e = end;
      } else if (inPiece) {
        ++empty;
      }
      if (y == endY && emitted > 0) {
        // The last piece passes by the length the pieces above it pass by:
        // held to one and a half average heights, a last line without
        // descenders fell away, and the cell's content box lost that line.
        const ORect piece{d, b.left, b.right, e};
        if (e - d >= 1.1 * a && !Same(piece, b)) {
          out.push_back(piece);
          ++emitted;
          changed = true;
        }
        break;
      }
      if (empty >= 1.3 * a) {
        const ORect piece{d, b.left, b.right, e};
        if (e - d >= 1.1 * a && d > 0 && e > 0 && !Same(piece, b)) {
          out.push_back(piece);
          ++emitted;
          changed = true;
          y = std::max(y, e);
        }
        inPiece = false;
        empty = 0;
        d = e = -1;
      }
    }
    if (emitted == 0) out.push_back(b);
  }
  return changed;
}

}  // namespace

int32_t TableInkImage::FindTextBoxes(const ORect& rect) {
  if (!page || !page->image || !page->image->HasPixels()) return -1;
  OImage& pageImage = *page->image;
  ORect r = rect;
  if (r.right < r.left) return -1;
  if (r.bottom >= r.top) {
    r.top += 1;
    r.left += 1;
    r.right -= 1;
    r.bottom -= 1;
  }
  if (!ORect::IsValid(r)) return -1;
  r.right = std::min(r.right, pageImage.width - 1);
  r.bottom = std::min(r.bottom, pageImage.height - 1);
  r.left = std::max(r.left, 1);
  r.top = std::max(r.top, 1);
  if (!ORect::IsValid(r)) return -1;

  ClearResults();
  if (page->background.kind == kColorUnset) ImageView::EstimateBackground(page, nullptr);
  CellScan scan{page, ImageView(), greyDistance != 0, 0, this};
  ImageView::InitFromRect(r, page->image, scan.view);
  ImageView::EstimateBackground(page, &scan.view);
  ImageView::MeasureContrast(scan.view);
  scan.threshold = 0.5 * scan.view.maxContrast;

  const int32_t dpiX = page->dpiX < 1 ? 72 : page->dpiX;
  const int32_t resX = page->dpiX > 0 ? page->dpiX : 72;
  const int32_t resY = page->dpiY > 0 ? page->dpiY : 72;
  const double nominal = dpiX / 72.0 * 8.0;
  int64_t heightSum = static_cast<int64_t>(nominal + 0.5);
  int64_t heightCount = 1;
  const bool largePage = (page->dpiY < 150) && pageImage.width > 1000 && pageImage.height > 2000;

  std::vector<ORect> lines;
  std::vector<OPoint> contour;
  contour.reserve(16384);
  int32_t y = r.top;
  while (y <= r.bottom) {
    int32_t nextRow = y + 2;
    int32_t x = r.left;
    while (x < r.right) {
      if (!scan.Text(x, y) || scan.Distance(x - 1, y) >= scan.threshold) {
        ++x;
        continue;
      }
      ORect b;
      if (scan.Trace(6, x, y, b, &contour) != 0) {
        ++x;
        continue;
      }
      const int32_t w = Width(b), h = Height(b);
      if ((largePage && w < 8 && h < 8) || (w < resY / 35 && h < resX / 35) || (w < 3 && h < 3)) {
        nextRow = std::max(b.bottom + 3, y + 1);  // noise: the rest of its row is given up
        break;
      }
      if (largeComponents && (h > 6 * nominal || w > 6 * nominal)) {
        largeComponentBoxes.push_back(b);
        if (image)
          for (const OPoint& p : contour)
            if (p.x >= 0 && p.y >= 0 && p.x < image->width && p.y < image->height) image->SetPixel(p.y, p.x, ink);
        ++x;
        continue;
      }

      // Chain neighbours of similar height to the right, then to the left,
      // along a row about two thirds down the component.
      ORect bounds{b.top - 5, b.left - 5, b.right + 5, b.bottom + 5};
      int32_t current = h, tallest = h;
      int32_t y0 = std::max(b.top - h - 5 + static_cast<int32_t>(0.55 * (3 * h + 9)), r.top);
      bool joined = false;
      auto accept = [&](const ORect& n) {
        const int32_t hn = Height(n);
        if (!(current / 4 < hn && hn < 4 * current)) return false;
        if (n.top - 5 < bounds.top) bounds.top = n.top - 5;
        if (n.bottom + 5 > bounds.bottom) bounds.bottom = n.bottom + 5;
        tallest = std::max(tallest, hn);
        y0 = n.top + static_cast<int32_t>(0.5 * (hn - 1));
        ++heightCount;
        heightSum += hn;
        current = tallest;
        joined = true;
        return true;
      };
      for (int32_t xr = b.right + 5; xr < r.right;) {
        ORect n;
        if (y0 <= r.bottom && scan.Text(xr, y0) && scan.Distance(xr - 1, y0) < scan.threshold &&
            scan.Trace(6, xr, y0, n, nullptr) == 0 && accept(n)) {
          xr = n.right + 6;
          bounds.right = n.right + 10;
        } else {
          ++xr;
        }
      }
      current = heightCount > 5 ? static_cast<int32_t>(static_cast<double>(heightSum) / heightCount + 0.5) : h;
      for (int32_t xl = b.left - 5; xl > r.left;) {
        ORect n;
        if (y0 <= r.bottom && scan.Text(xl, y0) && scan.Distance(xl + 1, y0) < scan.threshold &&
            scan.Trace(2, xl, y0, n, nullptr) == 0 && accept(n)) {
          const int32_t edge = std::max(n.left - 5, 1);
          xl = edge - 1;
          bounds.left = std::max(edge - 5, 1);
        } else {
          --xl;
        }
      }

      if (!joined) {
        if (h > 4 * nominal) break;  // a lone tall component is no text; next row
        const ORect box = Widen(ClipTo(b, r), r);
        lines.push_back(box);
        x = box.right + 6;
        continue;
      }
      lines.push_back(Widen(CoverCutGlyphs(ClipTo(bounds, r), r, scan, tallest), r));
      nextRow = std::max(ClipTo(bounds, r).bottom + 5, y + 1);
      break;
    }
    y = nextRow;
  }

  const double average = static_cast<double>(heightSum) / static_cast<double>(heightCount);
  if (mergeLines) lines = MergeTextBoxes(lines, average);
  std::vector<ORect> result = lines;
  if (cutGaps) {
    const OPoint limits{r.right + 1, r.bottom + 1};
    std::vector<ORect> input = lines;
    for (int pass = 0; pass < 3; ++pass) {
      result = input;  // the outcome is the input of the last pass run
      std::vector<ORect> split, merged;
      bool changed = SplitBoxesAtColumnGaps(input, split, scan, average, limits);
      changed = SplitBoxesAtRowGaps(split, merged, scan, average, limits) || changed;
      if (!changed) {
        bool again = SplitBoxesAtRowGaps(input, split, scan, average, limits);
        again = SplitBoxesAtColumnGaps(split, merged, scan, average, limits) || again;
        changed = again;
      }
      if (!changed) break;
      input = merged;
    }
  }
  AddMaximalBoxes(textBoxes, result);
  return 0;
}

}  // namespace ocr
