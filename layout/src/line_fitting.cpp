/*
 * Fits text lines to the widths they have on the page by adjusting gaps and horizontal scale.
 * PrepareParagraphs descends through table cells and nested domains, sets the indents in a line's
 * extents, then passes the head run to FitLine. FitLine cuts the line into segments and, for each,
 * sets the gaps, finds a gap factor or a scale and writes them to the runs. The gap limit is
 * shared by a line's segments and can only shrink along it.
 */
#include "layout/line_fitting.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "cell_util.h"
#include "layout/text_box_style.h"
#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

constexpr double kInitialGapLimit = 2.5;
constexpr double kMinGapFactor = 0.5;
// Horizontal scales outside this range are measurement failures, not type.
constexpr int kMinScale = 1;
constexpr int kMaxScale = 600;
constexpr char16_t kArabicComma = u'\u060C';

bool IsDot(const PDFTextRun* r) { return r && r->text == u"."; }
bool IsBlank(const PDFTextRun* r) { return r && r->IsWhiteSpace(true); }

struct LineOrigins {
  int left = 0, top = 0, rightIndent = 0;
};

// The run where the segment starting at f ends (null: at the line's end).
PDFTextRun* FindSegmentEnd(PDFTextRun* f, bool rtl) {
  // Each return below lies past f, so FitLine's walk from segment to segment moves forward and
  // ends. A segment that starts with a dot takes in the dots and blanks after it.
  if (IsDot(f)) {
    PDFTextRun* x = f->NextRun();
    while (x && (IsDot(x) || IsBlank(x))) x = x->NextRun();
    return x;
  }
  for (PDFTextRun* t = f; t; t = t->NextRun()) {
    PDFTextRun* next = t->NextRun();
    // A wide blank is the last run of its segment: with a space width of 50, a gap of 100 or more
    // ends it here.
    if (IsBlank(t) && t->spacingAfter >= 2 * t->spaceWidthTwips) return next;
    if (t != f && IsDot(t) && next && (IsDot(next) || IsBlank(next))) return t;
    if (t != f && t->font != f->font) return t;
    // In right-to-left lines a blank or an Arabic comma is cut off before it, or after it when it
    // starts the segment.
    if (rtl && (IsBlank(t) || t->text == std::u16string(1, kArabicComma)))
      return t == f ? next : t;
  }
  return nullptr;
}

// Segment runs' advances and blank gaps from their page positions.
void SetRunGaps(PDFTextRun* f, PDFTextRun* x, const FLOWING_LINE_DESC& d, int alignment,
                bool rtl, double* limit) {
  for (PDFTextRun* t = f; t; t = t->NextRun()) {
    // FitLine has cut the chain before x, so the last run takes its end from x.
    PDFTextRun* after = t->NextRun() ? t->NextRun() : x;
    const int end = after ? after->originX : t->originX + internal::RunLength(*t);
    const int advance = std::min(end, d.textRight) - std::max(t->originX, d.left);
    if (t->spacingAfter < 0) {
      double width = 0;
      t->MeasureText(&width, nullptr);
      // A negative gap may grow until it covers half its run's width: width 120 and gap -40 lower
      // the limit to 1.5.
      if (width / 2 > 0) *limit = std::min(*limit, (width / 2) / std::abs(t->spacingAfter));
    }
    if (IsBlank(t)) {
      if (alignment != 3) {
        MSWordCharFormat format;
        t->GetCharFormat(&format, d.baseline);
        if (format.spaceWidth >= 1) t->spacingAfter = advance - format.spaceWidth;
      } else if (t->spacingAfter > 0) {
        f->spacingAfter = 0;
      }
    } else if (t->spacingAfter != 0) {
      if ((f->recognised && advance / 4 >= t->spacingAfter) || rtl) t->spacingAfter = 0;
    }
  }
}

struct Measure {
  int width = 0, gaps = 0, negative = 0;
};

Measure MeasureSegment(const PDFTextRun* f, PageModelDocument* doc) {
  Measure m;
  m.width = f->MeasureChain(&m.gaps, &m.negative, doc, nullptr);
  return m;
}

// A segment measured again after its spacing changed: the text, and so its
// width, stays as it was measured; only the gaps are summed again.
Measure Respaced(const PDFTextRun* f, int width) {
  Measure m;
  m.width = width;
  for (const PDFTextRun* r = f; r; r = r->NextRun()) {
    m.gaps += r->spacingAfter;
    if (r->spacingAfter < 0) m.negative += r->spacingAfter;
  }
  return m;
}

// Finds the gap factor f and scale s that make the segment W twips wide.
void FitSegment(PDFTextRun* f, PDFTextRun* beforeX, int W, bool rtl, double limit,
                PageModelDocument* doc, int* scale, double* factor) {
  *scale = 100;
  *factor = 1.0;
  Measure m = MeasureSegment(f, doc);
  // Keeps the default scale and factor; the division by the width below needs at least 1.
  if (m.width < 1) return;
  int r = W - m.width - m.gaps;
  // An excess of up to 5 twips comes out of the segment's last gap if that gap stays positive. In
  // the line's last segment beforeX is null.
  if (r >= -5 && r <= 0 && (!rtl || IsBlank(f)) && beforeX && beforeX->spacingAfter + r > 0) {
    beforeX->spacingAfter += r;
  } else if (W > 0 && std::abs(r * 100.0 / W) < 3) {
    f->DistributeSpacing(&r);
  }
  m = Respaced(f, m.width);
  if (m.negative < 0) {
    int rest = m.negative;
    f->DistributeSpacing(&rest);
    rest -= m.negative;
    f->DistributeSpacing(&rest);
  }
  m = Respaced(f, m.width);
  int s = static_cast<int>(static_cast<long long>(W - m.gaps) * 100 / m.width);
  // Stretching the gaps is preferred to scaling the letters. With W 2200 and width 2000, gaps of
  // 100 give a factor of 2; gaps of 40 would need 5, over the limit of 2.5, so the scale becomes
  // 108.
  if (m.gaps != 0) {
    const double g = static_cast<double>(W - m.width) / m.gaps;
    if (g >= kMinGapFactor && g <= limit) {
      *factor = g;
      return;
    }
  }
  s = std::clamp(s, kMinScale, kMaxScale);
  *scale = s;
  // The scale is a whole, clamped percentage, so the twips it leaves over go into the gaps.
  int rest = W - static_cast<int>(std::ceil(m.width * s / 100.0)) - m.gaps;
  f->DistributeSpacing(&rest);
  if (beforeX && (!rtl || IsBlank(beforeX))) beforeX->spacingAfter += rest;
}

void WriteSegment(PDFTextRun* f, const FLOWING_LINE_DESC& d, int scale, double factor) {
  double carry = 0;
  for (PDFTextRun* t = f; t; t = t->NextRun()) {
    t->scaleOverride = scale;
    t->baselineShift = (d.lowerPoint - d.baseline + d.baseline2 - t->originY) / 10;
    t->baselineShiftSet = 1;
    // The fraction cut off passes to the next gap: two gaps of 5 at factor 1.5 become 7 and 8, not
    // 7 and 7.
    const double exact = t->spacingAfter * factor + carry;
    t->spacingAfter = static_cast<int>(exact);
    carry = exact - t->spacingAfter;
  }
}

void FitLine(PDFTextRun* head, FLOWING_LINE_DESC& d, int alignment, PageModelDocument* doc) {
  const bool rtl = head->CountRtlChars() != 0;
  double limit = kInitialGapLimit;
  PDFTextRun* f = head;
  while (f) {
    PDFTextRun* x = FindSegmentEnd(f, rtl);
    PDFTextRun* beforeX = x ? x->PrevRun() : nullptr;
    // Measuring and spacing follow the chain, so the segment must stand alone until beforeX is
    // linked to x again below.
    if (beforeX) beforeX->UnlinkNext();
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    f->GetChainBounds(&left, &top, &right, &bottom, false);
    PDFTextRun* last = f->LastRun();
    left = std::max(left, d.left);
    right = x ? x->originX : last->originX + internal::RunLength(*last);
    right = std::min(right, d.textRight);
    // Clipping to the line's edges can leave W at zero or below, which is why FitSegment tests it
    // before dividing by it.
    const int W = right - left - 1;
    SetRunGaps(f, x, d, alignment, rtl, &limit);
    int scale = 100;
    double factor = 1.0;
    FitSegment(f, beforeX, W, rtl, limit, doc, &scale, &factor);
    WriteSegment(f, d, scale, factor);
    if (beforeX) beforeX->LinkNext(x);
    f = x;
  }
}

}  // namespace

void PrepareParagraphs(PDFObjectDomain& domain, const RECT* content) {
  if (!content) return;
  const bool stacked = domain.IsSingleLine(nullptr);
  LineOrigins origins;
  if (domain.IsMainFlow()) {
    domain.UpdateBounds(true);
    RECT bounds;
    domain.GetQuadRect(&bounds);
    const int d = content->right - bounds.right;
    // A difference of up to 4 counts as none and a larger one loses 5, so 25 gives 20.
    origins.rightIndent = d > 4 ? d - 5 : 0;
    origins.left = content->left;
    origins.top = content->top;
  } else if (stacked) {
    const RECT area = GetTextArea(domain);
    origins.left = area.left;
    origins.top = area.top;
  }
  bool firstLine = true;
  for (int i = 0; i < domain.GetCount(); ++i) {
    PDFObject* o = domain.GetAt(i);
    if (!o || o->prev) continue;
    if (PDFTable* table = internal::AsTable(o)) {
      internal::ForEachCellWithContent(*table, [](PDFObjectDomain& cell, const RECT& r) {
        // As main flow, the cell takes its origins from its own content rectangle r in the nested
        // call.
        cell.mainFlow = 1;
        PrepareParagraphs(cell, &r);
      });
      continue;
    }
    if (PDFObjectDomain* nested = internal::AsNestedDomain(o)) {
      PrepareParagraphs(*nested, content);
      continue;
    }
    PDFTextRun* head = internal::AsRun(o);
    if (!head || head->deleted || !stacked || head->IsGraphicText() || !head->lineExtents)
      continue;
    FLOWING_LINE_DESC& d = *head->lineExtents;
    const int alignment = domain.textAlignment != -1 ? domain.textAlignment : d.alignment;
    if (d.gapAfter < 0) d.gapAfter = 0;
    d.firstIndent = d.left - origins.left;
    d.rightIndent = origins.rightIndent;
    if (firstLine) d.spaceBefore = std::max(0, d.top - origins.top);
    firstLine = false;
    FitLine(head, d, alignment, domain.GetDocument());
  }
}

}  // namespace layout
