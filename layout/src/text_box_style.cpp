/*
 * Keeps the look of a text box (line, fill, shadow and insets) in its domain and works out from it
 * where the text may go. SetTextBoxStyle writes the style with zero insets, FitTextBoxesToContent
 * later measures the content and fills the insets in, and GetTextArea subtracts them from the
 * inner edges. GetTextBoxInfo is the shared step: it derives the outer and inner edges from fresh
 * bounds. Fitting therefore has to follow styling, since a new style wipes the insets.
 */
#include "layout/text_box_style.h"

#include <algorithm>
#include <climits>

#include "pass_util.h"

namespace layout {

using namespace pagemodel;

namespace {

bool IsSpreadsheet(const PDFObjectDomain& d) {
  return d.GetDocument() && d.GetDocument()->GetOutputType() == kOutputSpreadsheet;
}

// Insets further than this from the box's edges are the page's white space,
// not the box's padding.
constexpr int kMaxSideInset = 144;
constexpr int kMaxTopBottomInset = 72;

// Turns a measured distance into a usable inset. Content sticking out past the edge gives a
// negative distance, which is counted and becomes 0; with a cap of 144, a distance of 100 stays
// 100 and 200 becomes 144.
int FitInset(int value, int cap, PageModelDocument* doc) {
  if (value < 0) {
    CountStatistic(doc, "textbox.negativeInset");
    return 0;
  }
  return std::min(value, cap);
}

}  // namespace

void SetTextBoxStyle(PDFObjectDomain& d, bool lineOn, COLORREF lineColour, int lineWidth,
                     bool fillOn, COLORREF fillColour, bool shadowOn, COLORREF shadowColour,
                     int shadowDx, int shadowDy) {
  TextBoxStyle& s = d.textBox;
  s.lineOn = lineOn;
  s.lineColour = lineColour;
  s.lineWidth = lineWidth;
  s.fillOn = fillOn;
  s.fillColour = fillColour;
  s.shadowOn = shadowOn;
  s.shadowColour = shadowColour;
  s.shadowOffsetX = shadowDx;
  s.shadowOffsetY = shadowDy;
  s.insetLeft = s.insetTop = s.insetRight = s.insetBottom = 0;
  d.isTextBox = 1;
}

void GetTextBoxInfo(PDFObjectDomain& d, MSWordTextBox* out) {
  // The edges below come from these bounds, so asking for the info also updates the domain.
  d.UpdateBounds(true);
  RECT r;
  d.GetQuadRect(&r);
  *out = MSWordTextBox{};
  out->left = out->innerLeft = r.left;
  out->top = out->innerTop = r.top;
  out->right = out->innerRight = r.right;
  out->bottom = out->innerBottom = r.bottom;
  out->id = d.textBoxId;
  out->textAlignment = d.textAlignment;
  out->fitToText = false;
  out->lineColor = out->fillColor = out->shadowColor = kNoColor;
  // A domain that is no text box ends here, with inner edges equal to the outer ones and no
  // decoration or insets.
  if (!d.IsTextBox()) return;
  const TextBoxStyle& s = d.textBox;
  if (s.lineOn && !IsSpreadsheet(d)) {
    // The line is centred on the box's edge: the text starts where the
    // inner half of the line ends.
    const int w = s.lineWidth;
    // Odd widths round up so that the text clears the line: a width of 15 gives 15 - 7 = 8.
    const int inner = w - w / 2;
    out->innerLeft = r.left + inner;
    out->innerTop = r.top + inner;
    out->innerRight = r.right - inner;
    out->innerBottom = r.bottom - inner;
  }
  out->lineOn = s.lineOn;
  out->lineColor = s.lineColour;
  out->lineWidth = s.lineWidth;
  out->fillOn = s.fillOn;
  out->fillColor = s.fillColour;
  out->shadowOn = s.shadowOn;
  out->shadowColor = s.shadowColour;
  out->shadowOffsetX = s.shadowOffsetX;
  out->shadowOffsetY = s.shadowOffsetY;
  out->insetLeft = s.insetLeft;
  out->insetTop = s.insetTop;
  out->insetRight = s.insetRight;
  out->insetBottom = s.insetBottom;
}

RECT GetTextArea(PDFObjectDomain& d) {
  MSWordTextBox info;
  GetTextBoxInfo(d, &info);
  RECT r{info.innerLeft, info.innerTop, info.innerRight, info.innerBottom};
  if (d.IsTextBox()) {
    r.left += info.insetLeft;
    r.top += info.insetTop;
    r.right -= info.insetRight;
    r.bottom -= info.insetBottom;
  }
  return r;
}

// Works from the innermost boxes outwards. Domains that are not text boxes are still searched for
// boxes inside them.
void FitTextBoxesToContent(PDFObjectDomain& d) {
  for (int i = 0; i < d.GetCount(); ++i) {
    PDFObjectDomain* nested = internal::AsNestedDomain(d.GetAt(i));
    if (nested && !nested->deleted) FitTextBoxesToContent(*nested);
  }
  if (!d.IsTextBox()) return;
  MSWordTextBox info;
  GetTextBoxInfo(d, &info);
  RECT acc{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  d.AccumulateContentBounds(true, &acc, IsSpreadsheet(d));
  // Without content acc keeps its inverted start values, so this test also catches an empty box,
  // whose insets stay as they were.
  if (acc.left >= acc.right) return;
  PageModelDocument* doc = d.GetDocument();
  TextBoxStyle& s = d.textBox;
  // The inner edges do not include the old insets, so fitting again replaces the earlier values
  // instead of adding to them.
  s.insetLeft = FitInset(acc.left - info.innerLeft, kMaxSideInset, doc);
  s.insetTop = FitInset(acc.top - info.innerTop, kMaxTopBottomInset, doc);
  s.insetRight = FitInset(info.innerRight - acc.right, kMaxSideInset, doc);
  s.insetBottom = FitInset(info.innerBottom - acc.bottom, kMaxTopBottomInset, doc);
}

}  // namespace layout
