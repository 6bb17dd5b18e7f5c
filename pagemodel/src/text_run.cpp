/*
 * Places text runs on the page, measures them with their fonts and classifies chains of them as
 * blanks, bullets, numbers or leaders. A chain is a line of runs linked through prev and NextRun,
 * and the chain methods walk from the run they are called on to the end. Transform has to come
 * first, since it fills the twip values (quad, origin, sizeTwips, spacingAfter, lineBox) that the
 * other geometry and spacing methods read. Space runs are then inserted, stretched or merged by
 * relinking the chain. ComputeLineExtents gathers the results into a line descriptor that the head
 * run owns.
 */
#include "pagemodel/text_run.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <strings.h>

#include "pagemodel/page_model_document.h"
#include "sink/unicode_space.h"

namespace pagemodel {

PDFTextRun::~PDFTextRun() {
  MarkDeleted();
  attached.clear();
}

PDFTextRun* PDFTextRun::PrevRun() const {
  return prev && prev->GetType() == kTypeTextRun ? static_cast<PDFTextRun*>(prev) : nullptr;
}

PDFTextRun* PDFTextRun::LastRun() const {
  const PDFTextRun* r = this;
  while (PDFTextRun* n = r->NextRun()) r = n;
  return const_cast<PDFTextRun*>(r);
}

bool PDFTextRun::IsOpaque() const { return style.filled && opaqueAllowed && opaqueState; }
// These are the PDF text rendering modes: 4 to 6 repeat 0 to 2 and add clipping, while 3 and 7
// paint nothing, so they fail both this test and IsFilled.
bool PDFTextRun::IsStroked() const { return renderMode == 1 || renderMode == 2 || renderMode == 5 || renderMode == 6; }
bool PDFTextRun::IsFilled() const { return renderMode == 0 || renderMode == 2 || renderMode == 4 || renderMode == 6; }

// Copies the run's own fields one by one, so a new field has to be added here or clones lose it.
// lineExtents is not copied: its descriptor points back to the run it was computed for.
void PDFTextRun::CopyRunTo(PDFTextRun* c) const {
  c->glyphQuad = glyphQuad;
  c->fontBoxQuad = fontBoxQuad;
  c->fontBoxTwips = fontBoxTwips;
  c->fontBoxValid = fontBoxValid;
  c->inkBoxQuad = inkBoxQuad;
  c->inkBoxTwips = inkBoxTwips;
  c->inkBoxValid = inkBoxValid;
  c->lineBox = lineBox;
  c->lineBoxValid = lineBoxValid;
  c->originX = originX;
  c->originY = originY;
  c->text = text;
  c->textMatrix = textMatrix;
  c->size = size;
  c->widthScale = widthScale;
  c->stretch = stretch;
  c->angle = angle;
  c->direction = direction;
  c->style = style;
  c->font = font;
  c->charSpacing = charSpacing;
  c->spaceWidth = spaceWidth;
  c->spaceWidthTwips = spaceWidthTwips;
  c->sizeTwips = sizeTwips;
  c->renderMode = renderMode;
  c->charCode = charCode;
  c->unmapped = unmapped;
  c->recognised = recognised;
  c->sequence = sequence;
  c->spacingAfter = spacingAfter;
  c->scaleOverride = scaleOverride;
  c->baselineShift = baselineShift;
  c->baselineShiftSet = baselineShiftSet;
}

// Returns null when memory runs out, whether for the object or for the strings and other data
// copied into it; a half-filled copy is deleted first. The caller owns the result.
PDFObject* PDFTextRun::Clone() const {
  auto* c = new (std::nothrow) PDFTextRun;
  if (!c) return nullptr;
  try {
    CopyBaseTo(c);
    CopyRunTo(c);
  } catch (const std::bad_alloc&) {
    delete c;
    return nullptr;
  }
  return c;
}

// Text larger than the page in either dimension is flagged as graphic text. The result is true in
// either case, so it says nothing about the outcome.
bool PDFTextRun::CheckOwnPageBounds(int pageWidth, int pageHeight) {
  if (sizeTwips > pageWidth || sizeTwips > pageHeight) style.graphicText = 1;
  return true;
}

// A null matrix means scaling only.
static Quad MapQuad(const Quad& q, const ASFixedMatrix* m, double scale) {
  Quad out;
  for (int i = 0; i < 4; ++i) {
    ASFixedPoint p{q.p[i].x, q.p[i].y};
    if (m) p = FixedMatrixTransform(*m, p);
    out.p[i] = FixedPointToTwips(p.h, p.v, scale);
  }
  return out;
}

// Call this once per run. The source quads are kept apart from their twip results, but originX and
// originY are overwritten in place, so a second call would transform the origin twice.
void PDFTextRun::Transform(const ASFixedMatrix* m, double scale) {
  ASFixedPoint o{originX, originY};
  if (m) o = FixedMatrixTransform(*m, o);
  originX = FixedToTwips(o.h, scale);
  originY = FixedToTwips(o.v, scale);
  // Truncates to whole half-points before converting to twips: a size of 12.3 at scale 1 gives
  // 24.6, then 24, then 240. The floor of 10 keeps tiny text from getting size zero.
  sizeTwips = 10 * static_cast<int>(size / 65536.0 * scale * 2.0);
  if (sizeTwips < 10) sizeTwips = 10;
  quad = MapQuad(glyphQuad, m, scale);
  if (fontBoxValid) fontBoxTwips = MapQuad(fontBoxQuad, m, scale);
  if (inkBoxValid) inkBoxTwips = MapQuad(inkBoxQuad, m, scale);
  spaceWidthTwips = FixedToTwips(spaceWidth, scale);
  // The font's own space width, in thousandths of the size, takes precedence over the one from the
  // page. A face width of 250 at 240 twips gives 60.
  if (font && font->GetFaceSpaceWidth() > 0) spaceWidthTwips = font->GetFaceSpaceWidth() * sizeTwips / 1000;
  spacingAfter = FixedToTwips(charSpacing, scale);
  // For a blank run the spacing is whatever its advance exceeds the font's space by, so it can be
  // negative. This needs quad and spaceWidthTwips, both set above.
  if (IsWhiteSpace(false))
    spacingAfter = PointDistance(quad.p[0].x, quad.p[0].y, quad.p[1].x, quad.p[1].y) - spaceWidthTwips;
  ComputeLineBox();
}

// Builds a box from font metrics instead of glyph shapes, so runs of one font and size get equal
// heights. y grows downwards, so the negative descent lands below the baseline: with size 240,
// ascent 0.75 and descent -0.25 the box runs from originY - 180 to originY + 60. Corners 0 and 1
// form the bottom edge. Without usable metrics, or for other directions, lineBox and its flag stay
// as they were.
void PDFTextRun::ComputeLineBox() {
  if (direction != kLeftToRight || !font) return;
  double a = 0, d = 0, l = 0;
  if (!font->GetFaceLineMetrics(&a, &d, &l) || !(a > 0) || !(d < 0)) return;
  const int s = sizeTwips;
  const int y1 = originY - static_cast<int>(s * d);
  const int y2 = originY - static_cast<int>(s * a);
  const int x1 = originX;
  const int x2 = originX + PointDistance(quad.p[0].x, quad.p[0].y, quad.p[1].x, quad.p[1].y);
  lineBox.p[0] = {x1, y1};
  lineBox.p[1] = {x2, y1};
  lineBox.p[2] = {x2, y2};
  lineBox.p[3] = {x1, y2};
  lineBoxValid = 1;
}

// BoldFaceAgrees can veto synthetic bold as well as the font's own.
bool PDFTextRun::IsBold() const { return font && (font->IsBold() || style.syntheticBold) && font->BoldFaceAgrees(); }

bool PDFTextRun::IsItalic() const { return font && (font->IsItalic() || style.syntheticItalic); }

bool PDFTextRun::UsesSymbolFont() const {
  if (!font) return false;
  char family[128] = {};
  font->CopyFamilyName(family);
  family[127] = 0;
  // Only the start of the name is compared, so numbered variants of these families match too.
  return strncasecmp(family, "Wingdings", 9) == 0 || strncasecmp(family, "Webdings", 8) == 0;
}

// Returns a percentage. An override above zero wins; otherwise the 16.16 product is rounded by
// adding half a unit (32768) before the shift, so 98.6 becomes 99.
int PDFTextRun::GetHorizontalScale() const {
  if (scaleOverride > 0) return scaleOverride;
  const long long scaled = static_cast<long long>(GetFontScale() * stretch);
  return static_cast<int>((scaled + 32768) >> 16);
}

// The shift is in half-points and positive for raised text: a line baseline of 1000 and an originY
// of 940 give 6. Differences under 10 twips truncate to zero.
int PDFTextRun::GetFormatBaselineShift(int lineBaseline) const {
  if (baselineShiftSet) return baselineShift;
  if (direction == kLeftToRight) return (lineBaseline - originY) / 10;
  return 0;
}

// An empty run is not white space. Neither is an unmapped one unless the caller asks, because its
// character codes do not tell what is drawn.
bool PDFTextRun::IsWhiteSpace(bool evenIfUnmapped) const {
  if (text.empty()) return false;
  if (unmapped && !evenIfUnmapped) return false;
  for (char16_t c : text) {
    // No character from '!' up to U+0084 is a space, and most runs start
    // with one: the table lookup is spared for them.
    if (c > 0x20 && c < 0x85) return false;
    if (!IsUnicodeSpace(c)) return false;
  }
  return true;
}

bool PDFTextRun::IsSinglePunctuation() const {
  if (text.size() != 1 || unmapped) return false;
  const char16_t c = text[0];
  // The ranges leave out digits, letters and '+' (43), but take in the space and the control
  // characters below it.
  return c <= 42 || (c >= 44 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126) ||
         c == 0xA0 || c == 0xAD || c == 0x201C || c == 0x201D;
}

// True if a line may break somewhere in the run, at a space, hyphen, dash or zero-width character.
// The no-break space U+00A0 is deliberately absent from the list.
bool PDFTextRun::ContainsBreakChar() const {
  if (text.empty() || unmapped) return false;
  for (char16_t c : text) {
    if (c == 9 || c == 10 || c == 13 || c == 32 || c == u'-' || c == 0x2002 || c == 0x2003 || c == 0x2005 ||
        c == 0x200B || c == 0x200C || (c >= 0x2012 && c <= 0x2014))
      return true;
  }
  return false;
}

int PDFTextRun::CountRtlChars() const {
  if (!IsChainHead()) return 0;
  int count = 0;
  for (const PDFTextRun* r = this; r; r = r->NextRun())
    for (char16_t c : r->text)
      if ((c >= 0x0590 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F)) count += static_cast<int>(r->text.size());
  return count;
}

// Answers only for the head of a chain; a run with a predecessor gives false even if everything
// after it is blank.
bool PDFTextRun::IsChainWhiteSpace(bool evenIfUnmapped) const {
  if (prev) return false;
  for (const PDFTextRun* r = this; r; r = r->NextRun())
    if (!r->IsWhiteSpace(evenIfUnmapped)) return false;
  return true;
}

// Counts characters of the non-blank runs from here on. Unmapped runs are included, since
// IsWhiteSpace(false) rejects them, and so are spaces inside a run that also holds other
// characters.
int PDFTextRun::CountMappedChars() const {
  int n = 0;
  for (const PDFTextRun* r = this; r; r = r->NextRun())
    if (!r->IsWhiteSpace(false)) n += static_cast<int>(r->text.size());
  return n;
}

namespace {

void QuadYRange(const Quad& q, int* top, int* bottom) {
  int l, r;
  GetQuadBounds(q, &l, top, &r, bottom);
}

}  // namespace

// Horizontal and vertical extents come from different sources. For a left-to-right head, left and
// right come from the origins of the first and last run, replacing what the first walk collected.
// The vertical range is the union of font boxes, line boxes or glyph quads, in that order of
// preference. If no run contributes, top stays INT_MAX and bottom INT_MIN, so callers must test
// for bottom < top.
void PDFTextRun::GetChainBounds(int* left, int* top, int* right, int* bottom, bool useFontBox) const {
  int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
  // One walk finds the chain's end and its runs of other directions.
  const PDFTextRun* last = this;
  for (const PDFTextRun* run = this; run; run = run->NextRun()) {
    last = run;
    if (run->direction != kLeftToRight) {
      RECT q = QuadBounds(run->quad);
      l = std::min(l, q.left);
      r = std::max(r, q.right);
    }
  }
  if (direction == kLeftToRight) {
    l = originX;
    r = last->originX + std::abs(last->quad.p[1].x - last->quad.p[0].x);
    // A chain with no advance has no width of its own, so the line boxes are used to find one.
    if (l == r) {
      for (const PDFTextRun* run = this; run; run = run->NextRun()) {
        if (!run->lineBoxValid) continue;
        RECT lb = QuadBounds(run->lineBox);
        l = std::min(l, lb.left);
        r = std::max(r, lb.right);
      }
    }
  }
  auto vertical = [&](bool all) {
    for (const PDFTextRun* run = this; run; run = run->NextRun()) {
      // Raised, lowered and inserted runs would distort the line's height, so the first pass skips
      // them. The second pass takes them when nothing else gave a range.
      if (!all && (run->style.subscript || run->style.superscript || run->synthetic)) continue;
      const Quad* q = &run->quad;
      if (useFontBox && run->fontBoxValid) {
        if (run->unmapped) continue;
        q = &run->fontBoxTwips;
      } else if (run->lineBoxValid) {
        q = &run->lineBox;
      }
      int qt, qb;
      QuadYRange(*q, &qt, &qb);
      t = std::min(t, qt);
      b = std::max(b, qb);
    }
  };
  vertical(false);
  if (b < t) {
    t = INT_MAX;
    b = INT_MIN;
    vertical(true);
  }
  if (left) *left = l;
  if (top) *top = t;
  if (right) *right = r;
  if (bottom) *bottom = b;
}

// Length is the straight distance from the head's start to the last run's end, so it also holds
// for rotated text. Height is that of the head run alone, while the centre lies between opposite
// corners of the whole chain. Each output pointer may be null.
int PDFTextRun::GetChainGeometry(int* length, int* height, POINT* centre, bool useLineBox) const {
  const PDFTextRun* last = LastRun();
  const int len = PointDistance(quad.p[0].x, quad.p[0].y, last->quad.p[1].x, last->quad.p[1].y);
  int h;
  POINT c;
  if (useLineBox && lineBoxValid && last->lineBoxValid) {
    int headTop, headBottom, lastTop, lastBottom;
    QuadYRange(lineBox, &headTop, &headBottom);
    QuadYRange(last->lineBox, &lastTop, &lastBottom);
    c = POINT{(last->quad.p[2].x + quad.p[0].x) / 2, (lastBottom + headTop) / 2};
    h = headBottom - headTop;
  } else {
    c = POINT{(quad.p[0].x + last->quad.p[2].x) / 2, (quad.p[0].y + last->quad.p[2].y) / 2};
    h = PointDistance(quad.p[0].x, quad.p[0].y, quad.p[3].x, quad.p[3].y);
  }
  if (length) *length = len;
  if (height) *height = h;
  if (centre) *centre = c;
  return len;
}

bool PDFTextRun::GetDominantBaseline(int* baseline, int* maxSize) const {
  int base = originY, largest = INT_MIN;
  if (direction != kLeftToRight) {
    if (baseline) *baseline = base;
    return false;
  }
  for (const PDFTextRun* r = this; r; r = r->NextRun()) {
    // The strict comparison lets the first of several equally large runs set the baseline. For
    // other directions the method returns false with the head's origin and leaves maxSize
    // untouched.
    if (r->sizeTwips > largest) {
      largest = r->sizeTwips;
      base = r->originY;
    }
  }
  if (baseline) *baseline = base;
  if (maxSize) *maxSize = largest;
  return true;
}

// Gives the highest and lowest font reach as twip offsets from the dominant baseline, positive
// upwards, so callers subtract them from it. One run without metrics makes both results zero,
// because a partial extent would understate the line.
void PDFTextRun::GetFontExtent(int* top, int* bottom) const {
  int outTop = 0, outBottom = 0;
  int baseline = 0;
  if (GetDominantBaseline(&baseline, nullptr)) {
    int maxA = INT_MIN, minB = INT_MAX;
    bool complete = true;
    for (const PDFTextRun* r = this; r; r = r->NextRun()) {
      double a = 0, d = 0, l = 0;
      if (!r->font || !r->font->GetFaceLineMetrics(&a, &d, &l)) {
        complete = false;
        break;
      }
      const int z = r->GetFormatSize();
      const int t = std::abs(r->GetFormatBaselineShift(baseline));
      const int A = static_cast<int>(10.0 * z * (a + l) + 0.5) + 10 * t;
      const int B = static_cast<int>(10.0 * z * d + 0.5) + 10 * t;
      maxA = std::max(maxA, A);
      minB = std::min(minB, B);
    }
    if (complete && maxA > minB) {
      outTop = maxA;
      outBottom = minB;
    }
  }
  if (top) *top = outTop;
  if (bottom) *bottom = outBottom;
}

// The returned descriptor belongs to this run and is replaced by the next call, so the pointer
// must not be kept across calls. Null means the chain is not left-to-right or memory ran out.
FLOWING_LINE_DESC* PDFTextRun::ComputeLineExtents(bool withFontExtent) {
  lineExtents.reset();
  if (direction != kLeftToRight) return nullptr;
  PDFTextRun* textStart = nullptr;
  if (!IsBulletItem(&textStart) && !IsNumberedItem(&textStart)) textStart = this;
  if (!textStart) textStart = this;

  int size = 0, baseline = 0, textSize = 0;
  GetDominantBaseline(nullptr, &size);
  // The baseline and text size are taken after any bullet or number, so an oversized marker does
  // not move the line's baseline; size still covers the whole chain.
  textStart->GetDominantBaseline(&baseline, &textSize);

  RECT glyph, fontBox, afterMarker;
  GetChainBounds(&glyph.left, &glyph.top, &glyph.right, &glyph.bottom, false);
  GetChainBounds(&fontBox.left, &fontBox.top, &fontBox.right, &fontBox.bottom, true);
  textStart->GetChainBounds(&afterMarker.left, &afterMarker.top, &afterMarker.right, &afterMarker.bottom, false);
  // The font-box pass can come back empty, for instance when the runs are all unmapped with valid
  // font boxes. The glyph range then stands in.
  if (fontBox.bottom < fontBox.top) {
    fontBox.top = glyph.top;
    fontBox.bottom = glyph.bottom;
  }

  auto d = std::unique_ptr<FLOWING_LINE_DESC>(new (std::nothrow) FLOWING_LINE_DESC);
  if (!d) return nullptr;
  d->left = glyph.left;
  d->textLeft = afterMarker.left;
  d->right = glyph.right;
  d->textRight = glyph.right;
  int top = std::min(glyph.top, fontBox.top);
  int bottom = std::max(glyph.bottom, fontBox.bottom);
  if (baseline - top > 0) {
    // Widens the line to a 4:1 split above and below the baseline without cutting into either
    // side. With 180 above and 60 below, g is max(240, 180) = 240, then 60 after rounding up the
    // quarter, giving 240 above and 60 below.
    int g = std::max(4 * (bottom - baseline), baseline - top);
    if (bottom - baseline > 0) {
      g = (g + 3) / 4;
      top = baseline - 4 * g;
      bottom = baseline + g;
    }
  }
  if (withFontExtent) {
    int A = 0, B = 0;
    GetFontExtent(&A, &B);
    d->fontExtra = A - B;
    if (d->fontExtra > 0) {
      top = std::min(top, baseline - A);
      bottom = std::max(bottom, baseline - B);
    }
  }
  d->top = top;
  d->bottom = bottom;
  d->baseline = d->baseline2 = baseline;
  // The inner range is the overlap of the two boxes, whereas top and bottom cover both.
  d->innerTop = std::max(glyph.top, fontBox.top);
  d->innerBottom = std::min(glyph.bottom, fontBox.bottom);
  d->size = size;
  d->textSize = textSize;
  d->run = this;
  std::vector<const PDFTextRun*> runs;
  for (const PDFTextRun* r = this; r; r = r->NextRun()) runs.push_back(r);
  // Walking backwards skips trailing blanks, so textRight ends at the last visible run. If there
  // is none, it keeps the full right edge set above.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    const PDFTextRun* r = *it;
    if (r->IsWhiteSpace(false)) continue;
    d->textRight = r->originX + std::abs(r->quad.p[1].x - r->quad.p[0].x);
    d->endsWithPeriod = r->text == u"." ? 1 : 0;
    break;
  }
  lineExtents = std::move(d);
  return lineExtents.get();
}

// Width is in twips before horizontal scaling and spacing. False means no font, a failed font
// measurement or 64 characters or more; the limit leaves room for the terminating zero. An empty
// run succeeds with width zero.
bool PDFTextRun::MeasureText(double* width, PageModelDocument* statistics) const {
  if (width) *width = 0;
  if (!font) return false;
  if (text.size() >= 64) return false;
  if (text.empty()) return true;
  char16_t copy[64] = {};
  std::copy(text.begin(), text.end(), copy);
  const bool allCaps = font->IsAllCaps();
  const bool smallCaps = style.smallCaps || font->IsSmallCaps();
  bool changed = false;
  if (allCaps || smallCaps) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (copy[i] >= u'a' && copy[i] <= u'z') {
        copy[i] = static_cast<char16_t>(copy[i] - u'a' + u'A');
        // Small capitals are measured as capitals and reduced afterwards, and only if a lower-case
        // letter was really replaced. In an all-capitals font the letters keep their full size.
        if (!allCaps) changed = true;
      }
    }
  }
  const double x = font->MeasureText(copy, IsBold(), IsItalic());
  if (x < 0) return false;
  // The font's result is relative to the size in half-points: 0.5 at 24 gives 120 twips.
  double w = x * 10.0 * GetFormatSize();
  // Whether the run is blank matters to raised and lowered text only; most
  // runs are measured without looking at their characters again.
  const bool white = (style.subscript || style.superscript) && IsWhiteSpace(false);
  if (style.subscript && !white) {
    w = w * font->GetSubscriptScale() * 0.001;
    CountStatistic(statistics, "measure.subscript");
  } else if (style.superscript && !white) {
    w = w * font->GetSuperscriptScale() * 0.001;
    CountStatistic(statistics, "measure.superscript");
  } else if (changed) {
    w *= 0.81;
    CountStatistic(statistics, "measure.smallcaps");
  }
  if (width) *width = w;
  return true;
}

// Returns the summed natural width without spacing, or -1 as soon as one run cannot be measured.
// The spacing sums then cover only the runs before it, and scaledWidth is zero. scaledWidth
// applies each run's own percentage.
int PDFTextRun::MeasureChain(int* spacingSum, int* negativeSpacingSum, PageModelDocument* statistics,
                             int* scaledWidth) const {
  int spacing = 0, negative = 0;
  double total = 0, scaled = 0;
  int result = 0;
  if (!(text.empty() && !NextRun())) {
    for (const PDFTextRun* r = this; r; r = r->NextRun()) {
      double w = 0;
      if (!r->MeasureText(&w, statistics)) {
        result = -1;
        break;
      }
      total += w;
      spacing += r->spacingAfter;
      if (r->spacingAfter < 0) negative += r->spacingAfter;
      scaled += r->GetHorizontalScale() * w * 0.01;
    }
    if (result == 0) result = static_cast<int>(total + 0.5);
  }
  if (spacingSum) *spacingSum = spacing;
  if (negativeSpacingSum) *negativeSpacingSum = negative;
  if (scaledWidth) *scaledWidth = result < 0 ? 0 : static_cast<int>(scaled + 0.5);
  return result;
}

bool PDFTextRun::MeasureFirstWord(int* width) {
  if (width) *width = 0;
  if (direction != kLeftToRight) return false;
  PDFTextRun* breakRun = nullptr;
  for (PDFTextRun* r = this; r; r = r->NextRun())
    if (r->ContainsBreakChar()) {
      breakRun = r;
      break;
    }
  PDFTextRun* last = LastRun();
  if (breakRun) {
    // A blank break run ends the word before it, whereas a run such as "well-" belongs to the
    // word. A chain that starts with a blank has a first word of width zero.
    if (breakRun->IsWhiteSpace(false)) {
      if (!breakRun->PrevRun()) return true;
      last = breakRun->PrevRun();
    } else {
      last = breakRun;
    }
  }
  // The chain is cut after the word so that MeasureChain stops there. It has to be joined again
  // before the failure check below, or an early return would lose the rest of the line.
  PDFObject* after = last->UnlinkNext();
  int spacing = 0, scaled = 0;
  const int measured = MeasureChain(&spacing, nullptr, nullptr, &scaled);
  if (after) last->LinkNext(after);
  if (measured < 0) return false;
  if (width) *width = scaled + spacing;
  return true;
}

// A blank may be squeezed to half its width: one of 60 twips allows a spacing down to -30. A blank
// that cannot be measured may not shrink below its natural width.
int PDFTextRun::GetMinSpacing() const {
  double w = 0;
  if (!MeasureText(&w, nullptr)) return 0;
  return static_cast<int>(-0.5 * w);
}

// Totals what DistributeSpacing can take away from this chain. Blanks give up everything down to
// their minimum, so spacing 20 with minimum -30 counts 50; other runs give only their positive
// spacing.
int PDFTextRun::SumExtraSpacing() const {
  int sum = 0;
  for (const PDFTextRun* r = this; r; r = r->NextRun()) {
    if (r->IsWhiteSpace(false))
      sum += std::max(0, r->spacingAfter - r->GetMinSpacing());
    else if (r->spacingAfter > 0)
      sum += r->spacingAfter;
  }
  return sum;
}

// Spreads an amount over the chain one twip per run and pass, from left to right, so shares differ
// by at most one among runs that remain eligible: 5 twips over three blanks give 2, 2 and 1.
// Growth first lifts negative spacings to zero, then widens blanks without limit. Shrinking first
// uses up positive spacings, then squeezes blanks. What cannot be placed stays in *remaining.
void PDFTextRun::DistributeSpacing(int* remaining) {
  if (!remaining) return;
  bool changed = true;
  if (*remaining > 0) {
    while (changed && *remaining > 0) {
      changed = false;
      for (PDFTextRun* r = this; r && *remaining > 0; r = r->NextRun())
        if (r->spacingAfter < 0) {
          ++r->spacingAfter;
          --*remaining;
          changed = true;
        }
    }
    changed = true;
    while (changed && *remaining > 0) {
      changed = false;
      for (PDFTextRun* r = this; r && *remaining > 0; r = r->NextRun())
        if (r->IsWhiteSpace(false)) {
          ++r->spacingAfter;
          --*remaining;
          changed = true;
        }
    }
  } else if (*remaining < 0) {
    // Shrinking stops once the whole amount is placed: taking more would
    // squeeze the line narrower than asked.
    while (changed && *remaining < 0) {
      changed = false;
      for (PDFTextRun* r = this; r && *remaining < 0; r = r->NextRun())
        if (r->spacingAfter > 0) {
          --r->spacingAfter;
          ++*remaining;
          changed = true;
        }
    }
    changed = true;
    while (changed && *remaining < 0) {
      changed = false;
      for (PDFTextRun* r = this; r && *remaining < 0; r = r->NextRun())
        if (r->IsWhiteSpace(false) && r->GetMinSpacing() < r->spacingAfter) {
          --r->spacingAfter;
          ++*remaining;
          changed = true;
        }
    }
  }
}

// The new run is unlinked and belongs to the caller, which must still give it a position, font and
// size.
PDFTextRun* PDFTextRun::NewSpaceRun() const {
  auto* s = new (std::nothrow) PDFTextRun;
  if (!s) return nullptr;
  try {
    s->text.assign(1, u' ');
  } catch (const std::bad_alloc&) {
    delete s;
    return nullptr;
  }
  s->synthetic = 1;
  s->zOrder = zOrder;
  s->angle = angle;
  s->direction = direction;
  return s;
}

// Fills the gap up to nextRun with a space and links all three. The space starts where this run's
// advance ends, less its trailing spacing, which is then cleared because the space run now carries
// it. False leaves both runs unchanged.
bool PDFTextRun::CreateSpaceRunBefore(PDFTextRun* nextRun) {
  if (!nextRun || nextRun->direction != direction || direction < 0 || direction > 2) return false;
  PDFTextRun* s = NewSpaceRun();
  if (!s) return false;
  int start, gap;
  if (direction == kLeftToRight) {
    start = originX + std::abs(quad.p[0].x - quad.p[1].x) - spacingAfter;
    gap = std::abs(start - nextRun->originX);
    s->originX = start;
  } else {
    const int along = std::abs(quad.p[0].y - quad.p[1].y);
    start = direction == kTopToBottom ? originY + along - spacingAfter : originY + spacingAfter - along;
    gap = std::abs(start - nextRun->originY);
    s->originY = start;
  }
  spacingAfter = 0;
  const PDFTextRun* tpl = this;
  // A space should not use a symbol font if the neighbour offers another. Otherwise the run whose
  // space width is nearer the gap is the model: for a gap of 70, widths of 60 and 100 differ by 10
  // and 30, so this run wins.
  if (UsesSymbolFont()) {
    tpl = nextRun->UsesSymbolFont() ? this : nextRun;
  } else if (!nextRun->UsesSymbolFont() && std::abs(nextRun->spaceWidthTwips - gap) < std::abs(spaceWidthTwips - gap)) {
    tpl = nextRun;
  }
  s->spaceWidth = tpl->spaceWidth;
  s->spaceWidthTwips = tpl->spaceWidthTwips;
  s->spacingAfter = gap - tpl->spaceWidthTwips;
  if (direction == kLeftToRight) {
    s->originY = tpl->originY;
    s->quad.p[0] = {start, quad.p[0].y};
    s->quad.p[1] = {nextRun->originX, quad.p[1].y};
    s->quad.p[2] = {nextRun->originX, quad.p[2].y};
    s->quad.p[3] = {start, quad.p[3].y};
  } else {
    s->originX = tpl->originX;
    s->quad.p[0] = {quad.p[0].x, start};
    s->quad.p[1] = {quad.p[1].x, nextRun->originY};
    s->quad.p[2] = {quad.p[2].x, nextRun->originY};
    s->quad.p[3] = {quad.p[3].x, start};
  }
  s->textMatrix = tpl->textMatrix;
  s->size = tpl->size;
  s->sizeTwips = tpl->sizeTwips;
  s->widthScale = tpl->widthScale;
  s->stretch = tpl->stretch;
  s->style = tpl->style;
  s->style.underline = s->style.strike = 0;
  s->font = tpl->font;
  s->SetGraphicState(&tpl->graphicState, kFixedOne, kFixedOne);
  // StretchToNext reads the next run, so both links must be in place before it is called.
  LinkNext(s);
  s->LinkNext(nextRun);
  s->StretchToNext();
  return true;
}

// Adds a space of this run's normal width instead of filling the real gap. A null result has two
// meanings: if this run is already blank, nextObj is still linked directly; in the other cases
// nothing is linked. nextObj must be the head of its own left-to-right chain.
PDFTextRun* PDFTextRun::InsertSpaceAfter(PDFObject* nextObj) {
  if (direction != kLeftToRight) return nullptr;
  if (IsWhiteSpace(false)) {
    if (nextObj) LinkNext(nextObj);
    return nullptr;
  }
  if (!nextObj || nextObj->prev || nextObj->GetType() != kTypeTextRun ||
      static_cast<PDFTextRun*>(nextObj)->direction != kLeftToRight)
    return nullptr;
  PDFTextRun* s = NewSpaceRun();
  if (!s) return nullptr;
  const int x = originX + std::abs(quad.p[0].x - quad.p[1].x);
  s->originX = x;
  s->originY = originY;
  s->quad.p[0] = {x, quad.p[0].y};
  s->quad.p[1] = {x + spaceWidthTwips, quad.p[1].y};
  s->quad.p[2] = {x + spaceWidthTwips, quad.p[2].y};
  s->quad.p[3] = {x, quad.p[3].y};
  s->spaceWidth = spaceWidth;
  s->spaceWidthTwips = spaceWidthTwips;
  s->textMatrix = textMatrix;
  s->size = size;
  s->sizeTwips = sizeTwips;
  s->widthScale = widthScale;
  s->stretch = stretch;
  s->style = style;
  s->font = font;
  s->SetGraphicState(&graphicState, kFixedOne, kFixedOne);
  s->scaleOverride = 100;
  s->style.underline = s->style.strike = s->style.subscript = s->style.superscript = 0;
  s->spacingAfter = 0;
  s->UpdateBBoxFromQuad();
  s->ComputeLineBox();
  LinkNext(s);
  s->LinkNext(nextObj);
  return s;
}

// Makes a space run reach exactly to its successor and puts the difference from the normal space
// width into spacingAfter. The last run of a chain is left unchanged.
void PDFTextRun::StretchToNext() {
  PDFTextRun* n = NextRun();
  if (!n) return;
  if (direction == kLeftToRight) {
    quad.p[0].x = quad.p[3].x = originX;
    quad.p[1].x = quad.p[2].x = n->originX;
    spacingAfter = std::abs(originX - n->originX) - spaceWidthTwips;
  } else {
    quad.p[0].y = quad.p[3].y = originY;
    quad.p[1].y = quad.p[2].y = n->originY;
    spacingAfter = std::abs(originY - n->originY) - spaceWidthTwips;
  }
  UpdateBBoxFromQuad();
  ComputeLineBox();
}

// Merges neighbouring blank runs into the first of them, which is stretched to the following run
// each time one is absorbed. A visible run ends the group.
void PDFTextRun::CollapseSpaceRuns() {
  PDFTextRun* acc = nullptr;
  PDFTextRun* r = this;
  while (r) {
    PDFTextRun* after = r->NextRun();
    if (r->IsWhiteSpace(false)) {
      if (!acc) {
        acc = r;
      } else {
        // The far corners are saved before r is marked deleted, since r is not touched after that.
        const POINT p1 = r->quad.p[1], p2 = r->quad.p[2];
        r->MarkDeleted();
        if (after) {
          acc->LinkNext(after);
          acc->synthetic = 1;
          if (acc->direction != kLeftToRight) {
            acc->quad.p[1] = p1;
            acc->quad.p[2] = p2;
          }
          acc->StretchToNext();
        } else {
          acc = nullptr;
        }
      }
    } else {
      acc = nullptr;
    }
    r = after;
  }
}

// A bullet needs a symbol font or a bullet character, followed by a blank run or a gap of at least
// half the text size: at 240 twips, 120 passes and 119 fails. Passing textStart makes the test
// stricter, as visible text must then follow; it is written only on success.
bool PDFTextRun::IsBulletItem(PDFTextRun** textStart) const {
  if (text.empty() && !UsesSymbolFont()) return false;
  if (!(UsesSymbolFont() || text[0] == 0x2022 || text[0] == 0x00B7)) return false;
  PDFTextRun* n = NextRun();
  if (!n) return false;
  if (spacingAfter * 2 < sizeTwips && !n->IsWhiteSpace(false)) return false;
  if (textStart) {
    if (n->IsWhiteSpace(false)) {
      n = n->NextRun();
      if (!n) return false;
    }
    if (n->CountMappedChars() < 1) return false;
    *textStart = n;
  }
  return true;
}

// Recognises markers such as "12.", "(3)", "a." and "(b)", spelled with one character per run.
// After the loop, r is the first run beyond the marker. A chain that ends within the marker is
// refused, as there is no item text.
bool PDFTextRun::IsNumberedItem(PDFTextRun** textStart) const {
  if (text.size() != 1 || text[0] == u'.') return false;
  std::u16string marker;
  bool hasLetter = false;
  const PDFTextRun* last = nullptr;
  const PDFTextRun* r = this;
  while (r && r->text.size() == 1) {
    const char16_t c = r->text[0];
    const bool letter = c >= u'a' && c <= u'z';
    const bool ok = (c >= u'0' && c <= u'9') || letter || c == u'.' || c == u')' || (c == u'(' && marker.empty());
    if (!ok) break;
    marker.push_back(c);
    if (marker.size() > 64) return false;
    if (letter) hasLetter = true;
    last = r;
    if (!r->NextRun()) return false;
    r = r->NextRun();
  }
  // This also rejects a first character that is no marker character, so last is set whenever it is
  // used below.
  if (marker.empty() || marker[0] == u'.' || marker[0] == u')') return false;
  if (hasLetter) {
    // Letters are accepted only as a single one in "a." or "(a)" form, which keeps words spelled
    // out run by run from passing as markers.
    const bool letterDot = marker.size() == 2 && marker[0] >= u'a' && marker[0] <= u'z' && marker[1] == u'.';
    const bool parenthesised =
        marker.size() == 3 && marker[0] == u'(' && marker[1] >= u'a' && marker[1] <= u'z' && marker[2] == u')';
    if (!letterDot && !parenthesised) return false;
  }
  int gap = last->spacingAfter;
  if (r && r->IsWhiteSpace(false)) {
    const int metric = r->font ? r->font->GetFaceSpaceWidth() * r->sizeTwips / 1000 : 0;
    gap = 2 * r->spacingAfter + metric;
  }
  // A marker without a closing '.' or ')' needs a gap of half the text size. With size 240, a face
  // space of 60 and spacing 30, the gap is 2 * 30 + 60 = 120, which is just enough.
  if (gap * 2 < sizeTwips && marker.back() != u'.' && marker.back() != u')') return false;
  if (textStart) {
    const PDFTextRun* n = r;
    if (n && n->IsWhiteSpace(false)) n = n->NextRun();
    if (!n || n->CountMappedChars() < 1) return false;
    *textStart = const_cast<PDFTextRun*>(n);
  }
  return true;
}

// Looks for five dots or five dashes in a row, counted across runs. Blank runs between them do not
// break the series, so spaced dots count, but any other character resets both counters.
bool PDFTextRun::FindLeaderChars(bool* isDashes) const {
  if (prev) return false;
  int dots = 0, dashes = 0;
  for (const PDFTextRun* r = this; r; r = r->NextRun()) {
    const bool white = r->IsWhiteSpace(false);
    for (char16_t c : r->text) {
      if (c == u'.') {
        ++dots;
        dashes = 0;
      } else if (c == u'-') {
        ++dashes;
        dots = 0;
      } else if (!white) {
        dots = dashes = 0;
      }
      if (dots >= 5 || dashes >= 5) {
        if (isDashes) *isDashes = dashes >= 5;
        return true;
      }
    }
  }
  return false;
}

// Both intervals include their ends and may be given in either order. The overlap must reach 40
// percent of each, and one of the points must lie in the other interval. For [0, 99] and [50, 199]
// the overlap of 50 is 50 percent of the first but 33 of the second, so the answer is false.
// Counting ends makes each length at least 1, which rules out division by zero.
bool IntervalsOverlap(int a1, int a2, int pointA, int b1, int b2, int pointB) {
  if (a1 > a2) std::swap(a1, a2);
  if (b1 > b2) std::swap(b1, b2);
  const long long overlap = static_cast<long long>(std::min(a2, b2)) - std::max(a1, b1) + 1;
  if (overlap <= 0) return false;
  const long long la = static_cast<long long>(a2) - a1 + 1;
  const long long lb = static_cast<long long>(b2) - b1 + 1;
  if (overlap * 100 / la < 40 || overlap * 100 / lb < 40) return false;
  return (pointA >= b1 && pointA <= b2) || (pointB >= a1 && pointB <= a2);
}

}  // namespace pagemodel
