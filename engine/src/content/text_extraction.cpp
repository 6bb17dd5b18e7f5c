// One character of a PDF text element into one text run: its code and
// Unicode text, fill and stroke, size, width scale, direction and angle from
// the combined matrix, and its quad from the PDF layer or from the font's
// metrics. A text element's runs are read here too.
#include "content/text_extraction.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "common/color_collector.h"
#include "common/document_support.h"
#include "common/graphic_state_reader.h"
#include "pdfl/errors.h"

namespace engine {

using pagemodel::PDFClipContainer;
using pagemodel::PDFGraphicState;
using pagemodel::PDFTextRun;

namespace {

// Turns the characters of a PDF text element into text runs, one run per character. AddTextElement
// walks the element's runs, finds each one's font and graphic state, and calls ExtractTextRuns for
// each character; it then numbers the result, adds it to the domain and links it to its
// predecessor. ExtractTextRuns works in a fixed order: code, Unicode, paint, combined matrix,
// boxes, quad, then size and angle, because later steps rely on earlier ones. Type 3 fonts gather
// size samples in the font object, so their sizes depend on the characters read before.
constexpr double kPi = 3.14159265358979323846;
// Used while a Type 3 font has no size sample yet, and in place of sizes at or below the minimum.
constexpr ASFixed kType3DefaultSize = 0x70000;  // 7.0
constexpr ASFixed kType3MinimumSize = 0x18000;  // 1.5
constexpr ASFixed kStretchNormal = 0x640000;    // 100.0

// Corners are named in glyph space; after a rotation tl need not be the upper left on the page.
struct FixedQuad {
  ASFixedPoint tl, tr, bl, br;
};

// Maps the corners separately, so rotation and shear survive where a mapped rectangle would lose
// them.
FixedQuad MapQuad(const FixedQuad& q, const ASFixedMatrix& m) {
  FixedQuad r;
  ASFixedMatrixTransform(&r.tl, &m, &q.tl);
  ASFixedMatrixTransform(&r.tr, &m, &q.tr);
  ASFixedMatrixTransform(&r.bl, &m, &q.bl);
  ASFixedMatrixTransform(&r.br, &m, &q.br);
  return r;
}

// A box in glyph-space thousandths (x from x0 to x1, y from y0 up to y1).
FixedQuad BoxQuad(ASFixed x0, ASFixed x1, ASFixed y0, ASFixed y1) {
  // Order is tl, tr, bl, br, which differs from the page model's order; ToModelQuad does the
  // reordering.
  return FixedQuad{{x0, y1}, {x1, y1}, {x0, y0}, {x1, y0}};
}

// Thousandths of an em to 16.16: 500 becomes 32768. The product is widened first, as it would
// overflow 32 bits from 32768 upwards.
ASFixed Thousandths(int v) { return static_cast<ASFixed>(static_cast<std::int64_t>(v) * 65536 / 1000); }

// The page model's corner order: top-left, top-right, bottom-right, bottom-left.
pagemodel::Quad ToModelQuad(const FixedQuad& q) {
  pagemodel::Quad r;
  r.p[0] = {q.tl.h, q.tl.v};
  r.p[1] = {q.tr.h, q.tr.v};
  r.p[2] = {q.br.h, q.br.v};
  r.p[3] = {q.bl.h, q.bl.v};
  return r;
}

// Uses the element's matrix alone, whereas boxes built from font metrics go through the combined
// matrix T. On failure out must not be used.
bool LibraryQuad(PDEText text, int index, const ASFixedMatrix& matrix, FixedQuad* out) {
  bool ok = false;
  DURING
  ASFixedQuad q;
  PDETextGetQuad(text, kPDETextChar, index, &q);
  *out = MapQuad(FixedQuad{q.tl, q.tr, q.bl, q.br}, matrix);
  ok = true;
  HANDLER
  ok = false;
  END_HANDLER
  return ok;
}

// Whether a translation names real text: control characters other than tab,
// line feed and carriage return are what broken ToUnicode maps give for
// glyphs they do not know.
bool TranslationIsText(const std::u16string& text) {
  // One acceptable character is enough, even among control characters. An empty string gives
  // false.
  for (char16_t c : text) {
    if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') return true;
  }
  return false;
}

// a x b / c on fixed values, with the product in 64 bits and the result saturated. Spacing 0.5,
// scale 20.0 and font size 10.0 give 1.0. A zero divisor gives 0.
ASFixed MulDiv(ASFixed a, ASFixed b, ASFixed c) {
  if (c == 0) return 0;
  return pagemodel::SaturateFixed(static_cast<std::int64_t>(a) * b / 65536 * 65536 / c);
}

}  // namespace

// Despite the plural name it gives at most one run, owned by the caller. Null means that the
// character gives no run: unreadable, invisible, unpainted, out of range, or with a matrix or quad
// that cannot be used.
PDFTextRun* ExtractTextRuns(PDFDocument* document, PDEText text, int charIndex, const ASFixedMatrix* matrix,
                            TextFont* font, const pagemodel::PDFGraphicState* state, ASFixed fillAlpha,
                            ASFixed strokeAlpha, pagemodel::PDFClipContainer* clip, bool opaqueAllowed, bool clipText) {
  auto count = [document](const char* what) { pagemodel::CountStatistic(document, what); };
  if (!text || !font || !matrix) return nullptr;

  // 1. The character's code.
  ASUns8 bytes[256];
  int byteCount = 0;
  DURING
  byteCount = PDETextGetNumBytes(text, kPDETextChar, charIndex);
  // The length is asked for first, so an overlong code is refused before anything is copied into
  // the buffer.
  if (byteCount > 255) return nullptr;
  byteCount = PDETextGetText(text, kPDETextChar, charIndex, bytes, static_cast<ASInt32>(sizeof bytes));
  HANDLER
  return nullptr;
  END_HANDLER
  int code;
  // Codes have one or two bytes, high byte first: 0x01 0x41 becomes 321. Other lengths are
  // refused.
  if (byteCount == 1)
    code = bytes[0];
  else if (byteCount == 2)
    code = bytes[0] * 256 + bytes[1];
  else
    return nullptr;

  // 2-5. Unicode.
  bool unmapped = false;
  // Sources are tried in order: the font's table, then the PDF's own translation, then a space
  // marked as unmapped.
  std::u16string unicode = font->GetUnicodeForCode(code, &unmapped);
  if (unicode.empty()) {
    count("text.tableGaveNothing");
    // The PDF's own translation (ToUnicode, the encoding's glyph names, the
    // program's built-in encoding) knows the text: the code is mapped.
    unicode = font->TranslateCode(code, byteCount);
    // Text made up of control characters is kept but marked as unmapped.
    unmapped = !TranslationIsText(unicode);
    if (unicode.empty()) {
      count("text.unmappedCode");
      unicode = u" ";
      unmapped = true;
    }
  }
  bool smallCaps = false;
  unicode = font->NormalizeUnicodeText(unicode, &smallCaps);
  if (smallCaps) count("text.smallCaps");
  auto isHigh = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  auto isLow = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  // A single character outside the basic plane, or half of one, becomes a space marked as
  // unmapped: D835 DC65 is such a pair. Longer strings pass unchanged.
  if ((unicode.size() == 2 && isHigh(unicode[0]) && isLow(unicode[1])) ||
      (unicode.size() == 1 && (isHigh(unicode[0]) || isLow(unicode[0])))) {
    count("text.surrogate");
    unicode = u" ";
    unmapped = true;
  }
  // Normalising can leave nothing. The code below reads unicode[0] and unicode.back(), so the text
  // must not be empty from here on.
  if (unicode.empty()) {
    count("text.emptyText");
    return nullptr;
  }
  if (unicode.size() > 1) count("text.multiUnit");

  // 6. Text matrix and state.
  ASFixedMatrix textMatrix;
  PDETextState textState{};
  DURING
  PDETextGetTextMatrix(text, kPDETextChar, charIndex, &textMatrix);
  PDETextGetState(text, kPDETextChar, charIndex, &textState, sizeof textState);
  HANDLER
  count("text.stateError");
  return nullptr;
  END_HANDLER

  // 7. Rendering mode.
  const int mode = clipText ? 0 : textState.renderMode;
  bool filled, stroked;
  // Modes 4 to 6 paint like 0 to 2 and also add to the clip; only the painting matters here. Modes
  // 3 and 7 paint nothing and give no run.
  switch (mode) {
    case 0:
    case 4:
      filled = true, stroked = false;
      break;
    case 1:
    case 5:
      filled = false, stroked = true;
      break;
    case 2:
    case 6:
      filled = true, stroked = true;
      break;
    default:
      count("text.invisible");
      return nullptr;
  }

  // 8. Colours.
  COLORREF fill = 0, stroke = 0;
  // Plain text output ignores colour. With both colours equal, mode 2 text falls into the
  // synthetic bold case below.
  if (document && document->GetOutputType() == pagemodel::kOutputText) {
    fill = stroke = 0;
  } else if (!clipText && state) {
    fill = state->fillColour;
    stroke = state->strokeColour;
    // A missing colour switches off that kind of paint, so mode 2 without a stroke colour becomes
    // ordinary filled text.
    if (fill == pagemodel::kNoColour) filled = false;
    if (stroke == pagemodel::kNoColour) stroked = false;
  }
  if (!filled && !stroked) {
    count("text.noPaint");
    return nullptr;
  }
  if (stroked && !filled) count("text.strokeOnly");
  if (stroked && filled) count("text.fillAndStroke");
  pagemodel::TextStyle style;
  style.colour = filled ? fill : stroke;
  // An outline in the fill's own colour only thickens the glyph, so it is expressed as bold.
  // Clearing stroked must precede the lines below, or the run would be marked as graphic text.
  if (filled && stroked && fill == stroke) {
    style.syntheticBold = 1;
    stroked = false;
  }
  style.filled = filled ? 1 : 0;
  style.stroked = stroked ? 1 : 0;
  style.graphicText = (filled && !stroked) ? 0 : 1;
  style.smallCaps = smallCaps ? 1 : 0;

  // 9-10. Combined matrix and advance.
  ASFixedMatrix T;
  // T takes glyph space to the page: first the text matrix, then the element's matrix.
  ASFixedMatrixConcat(&T, matrix, &textMatrix);
  // A place cut to the edge of the fixed-point range is not where the
  // character stands: drawn there it would pile up with others or fall off
  // the page unseen.
  auto cut = [](ASFixed v) { return v == fixedPositiveInfinity || v == fixedNegativeInfinity; };
  // The text matrix is tested as well as T, because a cut value scaled by 0.1 lands near 3276.8
  // and looks like an ordinary place.
  if (cut(textMatrix.h) || cut(textMatrix.v) || cut(T.h) || cut(T.v)) {
    count(kTextBeyondRangeCounter);
    return nullptr;
  }
  ASFixed advance = 0;
  DURING
  advance = PDETextGetAdvanceWidth(text, kPDETextChar, charIndex);
  // An advance of 0 is not fatal: if the font knows the glyph's width, the zero makes the quad
  // come from the metrics.
  HANDLER
  advance = 0;
  count("text.advanceError");
  END_HANDLER

  // 11. The glyph's box from the font.
  const bool type3 = font->IsType3();
  const int ascent = font->GetAscent(false);
  const int descent = font->GetDescent(false);
  // Ascent and descent are used for the line box only when they are plausible, with ascent above
  // descent and descent not above the baseline, and the font is embedded.
  const bool metricsBox = descent < ascent && descent < 1 && font->IsEmbedded();
  bool fontBoxFound = false, inkBoxFound = false;
  FixedQuad fontBox{}, inkBox{};
  if (!type3) {
    int box[4] = {0, 0, 0, 0};
    const int w = font->GetGlyphWidth(code, box);
    // A box without extent in either direction means no ink, as for a space; no ink box is
    // recorded then.
    const bool degenerate = box[0] == box[2] && box[1] == box[3];
    if (!degenerate) {
      // The font's box comes as left, top, right, bottom, hence index 3 for the lower edge and 1
      // for the upper.
      inkBox = MapQuad(BoxQuad(Thousandths(box[0]), Thousandths(box[2]), Thousandths(box[3]), Thousandths(box[1])), T);
      inkBoxFound = true;
    }
    // The line quad keeps to the advance and the font's ascent and descent:
    // boxed by its ink, a formula's line would part at its tallest symbol and
    // a comma, narrower than its advance, would open a word gap after it.
    if (metricsBox) {
      fontBox = MapQuad(BoxQuad(0, w > 0 ? Thousandths(w) : advance, Thousandths(descent), Thousandths(ascent)), T);
      fontBoxFound = true;
    }
  } else if (const GlyphRecord* g = font->GetGlyphRecord(code)) {
    // Widens the ink box to take in the advance position, so a narrow glyph does not leave a gap
    // after it.
    const ASFixed x0 = std::min(g->llx, g->advanceX);
    const ASFixed x1 = std::max(g->advanceX, g->urx);
    // The upper corners take the lower-left y and the lower ones the upper
    // right y: the glyph space of Type 3 fonts usually runs the other way.
    FixedQuad q{{x0, g->lly}, {x1, g->lly}, {x0, g->ury}, {x1, g->ury}};
    ASFixedMatrix fontMatrix;
    font->GetFontMatrix(&fontMatrix);
    // Type 3 glyph space is defined by the font's own matrix, which must be applied before T.
    fontBox = MapQuad(MapQuad(q, fontMatrix), T);
    fontBoxFound = true;
  }

  // 12-13. The quad.
  const int w0 = font->GetGlyphWidth(code, nullptr);
  bool quadFromMetrics = false;
  bool zeroSpacing = false;
  if (w0 > 0) {
    const std::int64_t width = static_cast<std::int64_t>(w0) * 65536 / 1000;
    // The PDF layer's quad is passed over when the advance differs from the font's width by more
    // than a third. For w0 = 600, width is 39321 and the tolerance 13107, so an advance of 0.85
    // (55705) is too far off. An advance smaller than a spacing value, a zero advance and the root
    // sign U+221A also lead to the metrics.
    quadFromMetrics = std::llabs(width - advance) > static_cast<std::int64_t>(w0) * 65536 / 3000 ||
                      advance < textState.wordSpacing || advance < textState.charSpacing || unicode[0] == 0x221A ||
                      advance == 0;
  }
  FixedQuad quad{};
  // The PDF layer is asked only if the metrics were not chosen; if it fails, the metrics step in.
  if (!quadFromMetrics && !LibraryQuad(text, charIndex, *matrix, &quad)) {
    count("text.quadError");
    quadFromMetrics = true;
  }
  // Needs ascent above descent; otherwise the PDF layer's quad is the last resort, and the
  // character is dropped if that fails too.
  if (quadFromMetrics) {
    if (descent < ascent) {
      quad = MapQuad(BoxQuad(0, advance, Thousandths(descent), Thousandths(ascent)), T);
      if (w0 > 0) {
        quad = MapQuad(BoxQuad(0, Thousandths(w0), Thousandths(descent), Thousandths(ascent)), T);
        // This quad spans the glyph's own width and not the advance, so no character spacing may
        // be reported with it.
        zeroSpacing = true;
      }
    } else if (!LibraryQuad(text, charIndex, *matrix, &quad)) {
      count("text.quadError");
      return nullptr;
    }
  }

  // 14. Size, width scale, direction and angle.
  ASFixed size = 0, widthScale = 0, angle = 0;
  int direction = pagemodel::kLeftToRight;
  const double a = T.a, b = T.b, c = T.c, d = T.d;
  if (!type3) {
    // Excludes 0/0 in the two arctangents below. A single zero is fine: the quotient becomes
    // infinite and the angle a quarter turn.
    if ((a == 0 && b == 0) || (c == 0 && d == 0)) {
      count("text.singularMatrix");
      return nullptr;
    }
    const double theta1 = std::atan(b / a);
    const double theta2 = std::atan(-c / d);
    // A pure rotation gives the baseline and the upright the same angle. A difference of 0.015
    // radians, a little under one degree, or more is a shear, accepted only for level text, where
    // it is taken as italic.
    if (std::fabs(theta1 - theta2) >= 0.015) {
      const bool level = quad.tl.v == quad.tr.v && quad.bl.v == quad.br.v;
      if (!(level && T.b == 0)) {
        count("text.skewed");
        return nullptr;
      }
      // Upright italic: a horizontal shear of level text.
      if (T.a <= 0) {
        count("text.badWidthScale");
        return nullptr;
      }
      // With b = 0 the matrix entries are the scales themselves. Angle and direction keep their
      // initial values, zero and left to right.
      widthScale = T.a;
      size = T.d;
      if (size < 0) {
        // Negated in 64 bits, since the most negative 32-bit value has no positive counterpart.
        size = pagemodel::SaturateFixed(-static_cast<std::int64_t>(size));
        count("text.negativeSize");
      }
      style.syntheticItalic = 1;
    } else {
      double theta = theta1;
      // The arctangent covers only half a turn. Adding pi for negative a finds the right half: a =
      // -1, b = 1 gives -45 + 180 = 135 degrees.
      if (a < 0) theta += kPi;
      if (theta < 0) theta += 2 * kPi;
      const double s = std::sin(theta), k = std::cos(theta);
      auto trunc = [](double v) { return std::isfinite(v) ? pagemodel::SaturateFixed(std::trunc(v)) : 0; };
      // For a rotated scale w, a = w cos and b = w sin, so the sum divided by sin + cos gives w
      // back. Near 135 and 315 degrees that divisor vanishes; a zero or non-finite result then
      // falls back to a single component.
      widthScale = trunc((a + b) / (s + k));
      if (widthScale == 0) widthScale = trunc(a / k);
      if (widthScale == 0) widthScale = trunc(b / s);
      // Same idea for the height, with d = h cos and c = -h sin. Here the divisor vanishes at 45
      // and 225 degrees.
      size = trunc((d + c) / (k - s));
      if (size == 0) size = trunc(-c / s);
      if (size == 0) size = trunc(d / k);
      if (widthScale <= 0) {
        count("text.badWidthScale");
        return nullptr;
      }
      if (size < 0) {
        size = pagemodel::SaturateFixed(-static_cast<std::int64_t>(size));
        count("text.negativeSize");
      }
      // Angles within 0.02 radians of level or a quarter turn either way are snapped to it
      // exactly, so that slight rounding in the matrix does not make a line oblique. Text turned
      // by half a turn counts as other angle.
      if (std::fabs(theta) <= 0.02 || std::fabs(2 * kPi - theta) <= 0.02) {
        direction = pagemodel::kLeftToRight;
        theta = 0;
      } else if (std::fabs(theta - kPi / 2) <= 0.02) {
        direction = pagemodel::kBottomToTop;
        theta = kPi / 2;
      } else if (std::fabs(theta - 3 * kPi / 2) <= 0.02) {
        direction = pagemodel::kTopToBottom;
        theta = 3 * kPi / 2;
      } else {
        direction = pagemodel::kOtherAngle;
      }
      if (direction != pagemodel::kLeftToRight) {
        count("text.notHorizontal");
        style.graphicText = 1;
      }
      double turned = 2 * kPi - theta;
      while (turned >= 2 * kPi) turned -= 2 * kPi;
      // The stored angle runs the opposite way, in 16.16 degrees; the factor is 180 x 65536. A
      // theta of pi/2 becomes 270.0, and the loop above brings a full turn back to 0.
      angle = pagemodel::SaturateFixed(std::trunc(turned * 11796480.0 / kPi));
    }
  } else {
    ASFixed ignoredAngle = 0;
    int lengthA = 0, verticalScale = 0, mirrored = 0;
    // Type 3 fonts have no fixed em, so the matrix alone does not give a readable size; only its
    // vertical scale is used, together with the sampled glyph heights.
    DecomposeMatrix(T, &ignoredAngle, &lengthA, &verticalScale, &mirrored);
    const double vertical = verticalScale / 65536.0;
    if (fontBoxFound && unicode.size() == 1 &&
        ((unicode[0] >= u'A' && unicode[0] <= u'Z') || (unicode[0] >= u'0' && unicode[0] <= u'9')) && vertical > 0) {
      const int height = pagemodel::PointDistance(fontBox.tl.h, fontBox.tl.v, fontBox.bl.h, fontBox.bl.v);
      // Takes capitals and digits as three quarters of the type size: a height of 9 means size 12.
      // Dividing by the vertical scale makes samples from differently scaled text comparable. The
      // sample is stored in the font and serves later characters too.
      font->AddSample(std::trunc(4.0 * height / 3) / vertical);
      count("text.type3Sample");
    }
    double mean = 0;
    if (font->GetMeanSample(&mean)) {
      size = pagemodel::SaturateFixed(std::trunc(vertical * mean));
    } else {
      size = kType3DefaultSize;
      count("text.type3DefaultSize");
    }
    // Equal scales keep the stretch at 100 for Type 3 text.
    widthScale = size;
    if (fontBoxFound) {
      quad = fontBox;
      zeroSpacing = true;
    }
  }

  // 15. Graphic text of an embedded font takes its box from the metrics.
  if (style.graphicText && !type3 && metricsBox) {
    const int w = font->GetGlyphWidth(code, nullptr);
    fontBox = MapQuad(BoxQuad(0, w > 0 ? Thousandths(w) : advance, Thousandths(descent), Thousandths(ascent)), T);
    fontBoxFound = true;
  }
  // 16. Type 3 sizes too small to read.
  if (type3 && size <= kType3MinimumSize) {
    size = widthScale = kType3DefaultSize;
    count("text.type3SmallSize");
  }
  // 17-18.
  ASFixed stretch = kStretchNormal;
  if (widthScale != size && size != 0) {
    // Width scale as a percentage of the size, in 16.16: 9.0 over 12.0 gives 75.0. The limit is
    // applied before the cast, which could not hold larger values.
    const double q = static_cast<double>(widthScale) / size * 6553600.0;
    if (q > 0) stretch = static_cast<ASFixed>(std::min(q, 2147483647.0));
  }
  // The font's space width counts in thousandths of the size: 250 at size 12.0 gives 3.0.
  const ASFixed spaceWidth =
      pagemodel::SaturateFixed(std::trunc(font->GetSpaceWidth() * static_cast<double>(size) * 0.001));

  // 19. The run.
  auto run = std::make_unique<PDFTextRun>();
  run->originX = T.h;
  run->originY = T.v;
  run->fillColor = fill;
  run->strokeColor = stroke;
  run->matrix = ToPageMatrix(*matrix);
  run->style = style;
  run->size = size;
  run->widthScale = widthScale;
  run->stretch = stretch;
  run->angle = angle;
  run->direction = direction;
  run->text = unicode;
  // Holds the combined matrix T and not the PDF text matrix alone; run->matrix above holds the
  // element's part.
  run->textMatrix = ToPageMatrix(T);
  run->font = font;
  run->renderMode = mode;
  run->charCode = code;
  run->unmapped = unmapped ? 1 : 0;
  run->fontBoxValid = 0;
  run->inkBoxValid = 0;
  run->lineBoxValid = 0;
  run->spaceWidth = spaceWidth;
  run->SetGraphicState(state, fillAlpha, strokeAlpha);
  run->SetClip(clip);
  run->SetOpaqueAllowed(opaqueAllowed);

  // 20. Character spacing, only where the quad follows the advance.
  if (!zeroSpacing && textState.fontSize != 0) {
    // Spacing is stated relative to the font size and is scaled to the page by the run's width
    // scale for level text, or by its size otherwise.
    const ASFixed z = direction == pagemodel::kLeftToRight ? widthScale : size;
    ASFixed spacing = MulDiv(textState.charSpacing, z, textState.fontSize);
    // Word spacing is added only to a character whose text ends in a space.
    if (unicode.back() == u' ') spacing += MulDiv(textState.wordSpacing, z, textState.fontSize);
    run->charSpacing = spacing;
  }

  // 21. Quads.
  run->glyphQuad = ToModelQuad(quad);
  if (fontBoxFound) {
    // Graphic text takes the font box as its glyph quad too, replacing the quad worked out in
    // steps 12 and 13.
    if (style.graphicText) run->glyphQuad = ToModelQuad(fontBox);
    run->fontBoxQuad = ToModelQuad(fontBox);
    run->fontBoxValid = 1;
  }
  if (inkBoxFound) {
    run->inkBoxQuad = ToModelQuad(inkBox);
    run->inkBoxValid = 1;
  }
  run->UpdateLineWidth();
  return run.release();
}

// A failure inside one run of the element is counted and the loop goes on with the next run, so a
// single bad font or state does not cost the whole element.
void AddTextElement(PDFDocument& doc, pagemodel::PDFObjectDomain* domain, PDEText text, const ASFixedMatrix* matrix,
                    ASFixed fillAlpha, ASFixed strokeAlpha, PDFClipContainer* clip, bool opaqueAllowed, bool clipText) {
  if (!doc.GetConversionOptions().text || !text || !domain) return;
  ASInt32 runs = 0;
  DURING
  runs = PDETextGetNumRuns(text);
  HANDLER
  doc.CountStatistic("text.runError");
  return;
  END_HANDLER
  for (ASInt32 r = 0; r < runs; ++r) {
    ASInt32 n = 0, first = 0;
    TextFont* font = nullptr;
    PDFGraphicState state;
    bool stateOk = true;
    DURING
    n = PDETextRunGetNumChars(text, r);
    // Character indexes count over the whole element, so the run's offset is added to k below.
    first = PDETextRunGetCharOffset(text, r);
    PDEFont pdeFont = PDETextGetFont(text, kPDETextRun, r);
    if (pdeFont && doc.GetFontSource()) font = doc.GetFontSource()->GetFont(PDEFontGetCosObj(pdeFont));
    HANDLER
    font = nullptr;
    END_HANDLER
    // A run without a font gives no characters and no numbers.
    if (!font) {
      doc.CountStatistic("text.noFont");
      continue;
    }
    // Clip text has no paint of its own: the state is not read, and null is passed for it below.
    if (!clipText) {
      DURING
      PDEGraphicState record{};
      PDETextGetGState(text, kPDETextRun, r, &record, sizeof record);
      SetFromPDEGraphicState(&state, record, &doc.GetColorTransforms());
      HANDLER
      stateOk = false;
      END_HANDLER
    }
    // As with a missing font, a run skipped here takes no character numbers.
    if (!stateOk) {
      doc.CountStatistic("text.stateError");
      continue;
    }
    // Starts afresh for each run of the element, so links never cross from one to the next.
    pagemodel::PDFTextRun* previous = nullptr;
    DURING
    for (ASInt32 k = 0; k < n; ++k) {
      pagemodel::PDFTextRun* run = ExtractTextRuns(&doc, text, first + k, matrix, font, clipText ? nullptr : &state,
                                                   fillAlpha, strokeAlpha, clip, opaqueAllowed, clipText);
      // Every character takes a number, whether it gives a run or not.
      const int number = doc.TakeCharacterNumber();
      if (run) {
        run->sequence = number;
        // The domain owns the run once Add succeeds; otherwise it is deleted here and set to null,
        // so that no later link points to it.
        if (!domain->Add(run)) {
          delete run;
          run = nullptr;
        } else if (previous) {
          previous->LinkNext(run);
        }
      }
      // Null after a character without a run, which breaks the chain: the next run starts a new
      // one instead of linking across the gap.
      previous = run;
    }
    // Ends this run's remaining characters only; those already added stay in the domain.
    HANDLER
    doc.CountStatistic("text.extractError");
    END_HANDLER
  }
}

}  // namespace engine
