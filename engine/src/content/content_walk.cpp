// The content walk: the page's element tree into page objects of the page
// domain, carrying the matrix, the opacity multipliers, the clip container
// in force, the opaque-allowed flag and the inherited blend mode.
#include <cstring>
#include <vector>

#include "content/clip_paths.h"
#include "common/color_collector.h"
#include "common/graphic_state_reader.h"
#include "content/image_extraction.h"
#include "document/pdf_document.h"
#include "content/shadings.h"
#include "pagemodel/image.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"

namespace engine {

using pagemodel::PathSegment;
using pagemodel::PDFClipContainer;
using pagemodel::PDFGraphicState;
using pagemodel::PDFShape;

namespace {

// Stroke-only shapes are split into pieces of about this many points, so that
// no one drawing is too large for the writers.
constexpr int kSplitPointThreshold = 8001;
constexpr int kPieceMaxPoints = 3999;
// Paths whose data fits are read on the stack.
constexpr int kStackPathBytes = 16384;
constexpr COLORREF kWhite = 0xFFFFFF;
// The mark of clip members: blue at a quarter opacity.
constexpr COLORREF kClipMemberColour = 0x0000C0;
constexpr ASFixed kClipMemberAlpha = 0x4000;

std::uint32_t Crc32(const void* data, std::size_t size) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// A MoveTo and three LineTos that trace an axis-parallel rectangle become
// one Rect operation (the words are rewritten in place, the rest padded
// with an unknown operation word that the segment walk skips).
void SimplifyRectanglePath(std::vector<ASInt32>& data) {
  constexpr ASInt32 kSkip = -1;
  if (data.size() < 12 || data[0] != kPDEMoveTo || data[3] != kPDELineTo || data[6] != kPDELineTo ||
      data[9] != kPDELineTo)
    return;
  const std::size_t tail = data.size() - 12;
  // Only the rectangle, optionally closed.
  if (!(tail == 0 || (tail == 1 && data[12] == kPDEClosePath) ||
        (tail == 3 && data[12] == kPDELineTo && data[13] == data[1] && data[14] == data[2]) ||
        (tail == 4 && data[12] == kPDELineTo && data[13] == data[1] && data[14] == data[2] &&
         data[15] == kPDEClosePath)))
    return;
  const ASInt32 x[4] = {data[1], data[4], data[7], data[10]};
  const ASInt32 y[4] = {data[2], data[5], data[8], data[11]};
  const bool horizontalFirst = y[0] == y[1] && x[1] == x[2] && y[2] == y[3] && x[3] == x[0];
  const bool verticalFirst = x[0] == x[1] && y[1] == y[2] && x[2] == x[3] && y[3] == y[0];
  if (!horizontalFirst && !verticalFirst) return;
  const ASInt32 x0 = std::min(x[0], x[2]), y0 = std::min(y[0], y[2]);
  const ASInt32 w = std::max(x[0], x[2]) - x0, h = std::max(y[0], y[2]) - y0;
  std::vector<ASInt32> out{kPDERect, x0, y0, w, h};
  while (out.size() < data.size()) out.push_back(kSkip);
  data.swap(out);
}

PDFShape* MakeStateOnlyCopy(const PDFShape* shape) { return pagemodel::CopyShape(shape, true); }

// A path filled with a shading pattern (PatternType 2) becomes the
// shading's objects inside the path's outline. False when the fill is
// something else or the outline cannot be made; the caller then draws the
// path as a shape.
bool AddShadingPatternFill(PDFDocument* doc, PDEPath path, const PDEGraphicState& record, const ASFixedMatrix* matrix,
                           const ASFixedMatrix* elementMatrix, const PDFGraphicState* state, ASFixed fillAlpha,
                           ASFixed strokeAlpha, PDFClipContainer* clip, bool opaqueAllowed) {
  PDEObject pattern = record.fillColorSpec.value.colorObj;
  PDEShading shading = nullptr;
  ASFixedMatrix patternMatrix = ASFixedIdentityMatrix;
  DURING
  if (!(PDEPathGetPaintOp(path) & (kPDEFill | kPDEEoFill)) || !pattern || PDEObjectGetType(pattern) != kPDEPattern)
    return false;
  CosObj dict = PDEPatternGetCosObj(reinterpret_cast<PDEPattern>(pattern));
  if (CosObjGetType(dict) != CosDict) return false;
  CosObj type = CosDictGetKeyString(dict, "PatternType");
  if (CosObjGetType(type) != CosInteger || CosIntegerValue(type) != 2) return false;
  if (CosObjGetType(CosDictGetKeyString(dict, "Matrix")) != CosNull) {
    ASFixed v[6];
    if (ReadFixedArray(dict, "Matrix", v, 6))
      patternMatrix = {v[0], v[1], v[2], v[3], v[4], v[5]};
    else
      doc->CountStatistic("walk.badPatternMatrix");
  }
  CosObj shadingObj = CosDictGetKeyString(dict, "Shading");
  if (CosObjGetType(shadingObj) != CosDict && CosObjGetType(shadingObj) != CosStream) return false;
  shading = PDEShadingCreateFromCosObj(&shadingObj, &patternMatrix);
  HANDLER
  doc->CountStatistic("walk.patternError");
  return false;
  END_HANDLER
  if (!shading) return false;
  // The shading paints inside the path's outline; the path itself is not
  // drawn.
  PDFClipContainer* region = MakeClipFromPath(doc, path, elementMatrix, clip);
  if (!region) {
    PDERelease(reinterpret_cast<PDEObject>(shading));
    return false;
  }
  // Pattern space is the default space of the content the path lies in,
  // not the path's own.
  ASFixedMatrix placed;
  ASFixedMatrixConcat(&placed, matrix, &patternMatrix);
  doc->AddShading(shading, &placed, state, fillAlpha, strokeAlpha, region, opaqueAllowed);
  doc->CountStatistic("walk.shadingPattern");
  PDERelease(reinterpret_cast<PDEObject>(shading));
  return true;
}

}  // namespace

void GetElementMatrix(PDEElement element, const ASFixedMatrix* current, ASFixedMatrix* out) {
  ASFixedMatrix m = ASFixedIdentityMatrix;
  DURING
  PDEElementGetMatrix(element, &m);
  HANDLER
  m = ASFixedIdentityMatrix;
  END_HANDLER
  if (m.a == 0 && m.b == 0 && m.c == 0 && m.d == 0 && m.h == 0 && m.v == 0) m = ASFixedIdentityMatrix;
  ASFixedMatrixConcat(out, current, &m);
}

void PDFDocument::WalkContent(PDEContent content, const ASFixedMatrix* matrix, ASFixed fillAlpha, ASFixed strokeAlpha,
                              PDFClipContainer* clip, bool opaqueAllowed, int blendMode) {
  if (!content) return;
  ASInt32 count = 0;
  DURING
  count = PDEContentGetNumElems(content);
  contentDamage_ |= PDEContentGetDamage(content);
  HANDLER
  CountStatistic("walk.contentError");
  return;
  END_HANDLER
  for (ASInt32 i = 0; i < count; ++i) {
    PDEElement element = nullptr;
    ASInt32 type = -1;
    DURING
    element = PDEContentGetElem(content, i);
    type = PDEObjectGetType(element);
    HANDLER
    CountStatistic("walk.elementError");
    continue;
    END_HANDLER

    // Graphic state of the element.
    PDFGraphicState state;
    PDEGraphicState record{};
    bool hasState = false;
    DURING
    hasState = PDEElementHasGState(element, &record, sizeof record);
    HANDLER
    hasState = false;
    END_HANDLER
    if (hasState) {
      SetFromPDEGraphicState(&state, record, &colorTransforms_);
      CountStatistic("walk.blendMode." + std::to_string(state.blendMode));
    }

    ASFixedMatrix m;
    GetElementMatrix(element, matrix, &m);

    // The clip in force: the element's own clip path on top of the one
    // passed in, or that one alone.
    PDFClipContainer* elementClip = clip;
    if (options_.clipping)
      if (PDFClipContainer* own = MakeClipFromElement(this, element, matrix, clip)) elementClip = own;

    switch (type) {
      case kPDEText:
        AddTextElement(&pageDomain_, reinterpret_cast<PDEText>(element), &m, fillAlpha, strokeAlpha, elementClip,
                       opaqueAllowed, false);
        break;
      case kPDEPath:
        if (hasState && state.fillFamily == kFamilyPattern &&
            AddShadingPatternFill(this, reinterpret_cast<PDEPath>(element), record, matrix, &m, &state, fillAlpha,
                                  strokeAlpha, elementClip, opaqueAllowed))
          break;
        AddPathElement(reinterpret_cast<PDEPath>(element), &m, &state, fillAlpha, strokeAlpha, false, elementClip,
                       opaqueAllowed, blendMode);
        break;
      case kPDEImage:
        AddImageElement(reinterpret_cast<PDEImage>(element), &m, &state, fillAlpha, strokeAlpha, elementClip,
                        opaqueAllowed);
        break;
      case kPDEForm:
        WalkFormElement(reinterpret_cast<PDEForm>(element), &m, &state, fillAlpha, strokeAlpha, elementClip,
                        opaqueAllowed);
        break;
      case kPDEContainer:
      case kPDEGroup: {
        PDEContent inner = nullptr;
        DURING
        inner = type == kPDEContainer ? PDEContainerGetContent(reinterpret_cast<PDEContainer>(element))
                                      : PDEGroupGetContent(reinterpret_cast<PDEGroup>(element));
        HANDLER
        inner = nullptr;
        END_HANDLER
        WalkContent(inner, &m, fillAlpha, strokeAlpha, elementClip, opaqueAllowed, pagemodel::kBlendNormal);
        break;
      }
      case kPDEContent:
        WalkContent(reinterpret_cast<PDEContent>(element), &m, fillAlpha, strokeAlpha, elementClip, opaqueAllowed,
                    pagemodel::kBlendNormal);
        break;
      case kPDEShading:
        AddShading(reinterpret_cast<PDEShading>(element), &m, &state, fillAlpha, strokeAlpha, elementClip,
                   opaqueAllowed);
        break;
      default:
        break;
    }
  }
}

void PDFDocument::WalkFormElement(PDEForm form, const ASFixedMatrix* matrix, const PDFGraphicState* state,
                                  ASFixed fillAlpha, ASFixed strokeAlpha, PDFClipContainer* clip, bool opaqueAllowed) {
  // The form's own opacities multiply into what its content gets.
  PDFShape probe;
  probe.SetGraphicState(state, fillAlpha, strokeAlpha);
  const ASFixed innerFill = probe.GetFillAlpha();
  const ASFixed innerStroke = probe.GetStrokeAlpha();

  PDEContent content = nullptr;
  CosObj dict;
  DURING
  content = PDEFormGetContent(form);
  dict = PDEFormGetCosObj(form);
  if (CosObjGetType(dict) == CosStream) dict = CosStreamDict(dict);
  HANDLER
  CountStatistic("walk.formError");
  PDERelease(reinterpret_cast<PDEObject>(content));
  return;
  END_HANDLER
  // A form has no paint operation of its own, so nothing inside it may hide
  // what lies beneath.
  const bool innerOpaque = opaqueAllowed && probe.IsOpaque();

  ASFixedMatrix formMatrix = ASFixedIdentityMatrix;
  CosObj matrixObj = CosDictGetKeyString(dict, "Matrix");
  if (CosObjGetType(matrixObj) == CosArray) {
    ASFixed v[6];
    if (ReadFixedArray(dict, "Matrix", v, 6))
      formMatrix = {v[0], v[1], v[2], v[3], v[4], v[5]};
    else
      CountStatistic("walk.badFormMatrix");
  }
  ASFixedMatrix inner;
  ASFixedMatrixConcat(&inner, matrix, &formMatrix);
  DURING
  if (content) {
    // Nothing of a form shows outside its bounding box.
    PDFClipContainer* formClip = clip;
    ASFixed box[4];
    if (options_.clipping && ReadFixedArray(dict, "BBox", box, 4)) {
      if (PDFClipContainer* boxed = MakeClipFromBox(this, box[0], box[1], box[2], box[3], &inner, clip))
        formClip = boxed;
    }
    WalkContent(content, &inner, innerFill, innerStroke, formClip, innerOpaque, state->blendMode);
  }
  HANDLER
  CountStatistic("walk.formError");
  END_HANDLER
  PDERelease(reinterpret_cast<PDEObject>(content));
}

void PDFDocument::AddTextElement(pagemodel::PDFObjectDomain* domain, PDEText text, const ASFixedMatrix* matrix,
                                 ASFixed fillAlpha, ASFixed strokeAlpha, PDFClipContainer* clip, bool opaqueAllowed,
                                 bool clipText) {
  if (!options_.text || !text || !domain) return;
  ASInt32 runs = 0;
  DURING
  runs = PDETextGetNumRuns(text);
  HANDLER
  CountStatistic("text.runError");
  return;
  END_HANDLER
  for (ASInt32 r = 0; r < runs; ++r) {
    ASInt32 n = 0, first = 0;
    TextFont* font = nullptr;
    PDFGraphicState state;
    bool stateOk = true;
    DURING
    n = PDETextRunGetNumChars(text, r);
    first = PDETextRunGetCharOffset(text, r);
    PDEFont pdeFont = PDETextGetFont(text, kPDETextRun, r);
    if (pdeFont && fontSource_) font = fontSource_->GetFont(PDEFontGetCosObj(pdeFont));
    HANDLER
    font = nullptr;
    END_HANDLER
    // A run without a font gives no characters and no numbers.
    if (!font) {
      CountStatistic("text.noFont");
      continue;
    }
    if (!clipText) {
      DURING
      PDEGraphicState record{};
      PDETextGetGState(text, kPDETextRun, r, &record, sizeof record);
      SetFromPDEGraphicState(&state, record, &colorTransforms_);
      HANDLER
      stateOk = false;
      END_HANDLER
    }
    if (!stateOk) {
      CountStatistic("text.stateError");
      continue;
    }
    pagemodel::PDFTextRun* previous = nullptr;
    DURING
    for (ASInt32 k = 0; k < n; ++k) {
      pagemodel::PDFTextRun* run = ExtractTextRuns(this, text, first + k, matrix, font, clipText ? nullptr : &state,
                                                   fillAlpha, strokeAlpha, clip, opaqueAllowed, clipText);
      if (run) {
        run->sequence = characterNumber_;
        if (!domain->Add(run)) {
          delete run;
          run = nullptr;
        } else if (previous) {
          previous->LinkNext(run);
        }
      }
      previous = run;
      ++characterNumber_;
    }
    HANDLER
    CountStatistic("text.extractError");
    END_HANDLER
  }
}

PDFShape* BuildShapeFromPath(PDEPath path, const ASFixedMatrix* matrix, const PDFGraphicState* state, ASFixed fillAlpha,
                             ASFixed strokeAlpha, bool force, int blendMode) {
  ASUns32 op = 0;
  std::vector<ASInt32> data;
  DURING
  op = PDEPathGetPaintOp(path);
  const ASInt32 size = PDEPathGetData(path, nullptr, 0);
  if (size <= 0 || size % 4 != 0) return nullptr;
  data.resize(static_cast<std::size_t>(size) / 4);
  PDEPathGetData(path, data.data(), static_cast<ASUns32>(size));
  HANDLER
  return nullptr;
  END_HANDLER(void) kStackPathBytes;  // the data lives in one vector whatever its size

  COLORREF fill = pagemodel::kNoColour, stroke = pagemodel::kNoColour;
  if (state) {
    if (op & (kPDEFill | kPDEEoFill)) fill = state->fillColour;
    if (op & kPDEStroke) stroke = state->strokeColour;
  }
  const bool visibleFill = (op & (kPDEFill | kPDEEoFill)) && fill != kWhite;
  const bool visibleStroke = (op & kPDEStroke) && stroke != kWhite;
  // White under Darken changes nothing.
  if (!visibleFill && !visibleStroke && blendMode == pagemodel::kBlendDarken) return nullptr;
  if (force) {
    fill = kClipMemberColour;
    fillAlpha = kClipMemberAlpha;
  }

  int segments = 0;
  for (std::size_t i = 0; i < data.size();) {
    switch (data[i]) {
      case kPDEMoveTo:
      case kPDELineTo:
        i += 3;
        ++segments;
        break;
      case kPDECurveTo:
        i += 7;
        ++segments;
        break;
      case kPDECurveToV:
      case kPDECurveToY:
      case kPDERect:
        i += 5;
        ++segments;
        break;
      case kPDEClosePath:
        i += 1;
        ++segments;
        break;
      default:
        i += 1;
        break;
    }
  }
  auto shape = std::make_unique<PDFShape>();
  if (!shape->ReserveSegments(segments)) return nullptr;
  shape->SetGraphicState(state, fillAlpha, strokeAlpha);
  shape->matrix = ToPageMatrix(*matrix);
  shape->strokeColor = stroke;
  shape->fillColor = fill;
  shape->paintOp = static_cast<std::uint8_t>(op);
  shape->UpdateLineWidth();
  shape->sourceChecksum = static_cast<int>(Crc32(data.data(), data.size() * 4));

  if ((op & (kPDEFill | kPDEEoFill)) && !(op & kPDEStroke)) SimplifyRectanglePath(data);

  pagemodel::ASFixedPoint current{}, start{};
  bool first = true;
  auto word = [&](std::size_t i) { return i < data.size() ? data[i] : 0; };
  for (std::size_t i = 0; i < data.size();) {
    PathSegment seg;
    seg.hasPageCoords = 1;
    const ASInt32 opWord = data[i];
    bool keep = true;
    switch (opWord) {
      case kPDEMoveTo:
        seg.kind = pagemodel::kMoveTo;
        seg.pointCount = 1;
        seg.pts[0] = {word(i + 1), word(i + 2)};
        start = current = seg.pts[0];
        i += 3;
        break;
      case kPDELineTo:
        seg.kind = pagemodel::kLineTo;
        seg.pointCount = 1;
        seg.pts[0] = {word(i + 1), word(i + 2)};
        current = seg.pts[0];
        i += 3;
        break;
      case kPDECurveTo:
        seg.kind = pagemodel::kCurveTo;
        seg.pointCount = 4;
        seg.pts[0] = current;
        seg.pts[1] = {word(i + 1), word(i + 2)};
        seg.pts[2] = {word(i + 3), word(i + 4)};
        seg.pts[3] = {word(i + 5), word(i + 6)};
        current = seg.pts[3];
        i += 7;
        break;
      case kPDECurveToV:
        seg.kind = pagemodel::kCurveTo;
        seg.pointCount = 4;
        seg.pts[0] = current;
        seg.pts[1] = current;
        seg.pts[2] = {word(i + 1), word(i + 2)};
        seg.pts[3] = {word(i + 3), word(i + 4)};
        current = seg.pts[3];
        i += 5;
        break;
      case kPDECurveToY:
        seg.kind = pagemodel::kCurveTo;
        seg.pointCount = 4;
        seg.pts[0] = current;
        seg.pts[1] = {word(i + 1), word(i + 2)};
        seg.pts[2] = {word(i + 3), word(i + 4)};
        seg.pts[3] = seg.pts[2];
        current = seg.pts[3];
        i += 5;
        break;
      case kPDERect: {
        const ASFixed x = word(i + 1), y = word(i + 2), w = word(i + 3), h = word(i + 4);
        i += 5;
        if ((w == 2147483647 && h == 2147483647) || (w == -1 && h == -1)) {
          keep = false;
          break;
        }
        seg.kind = pagemodel::kRectSegment;
        seg.pointCount = 4;
        seg.pts[0] = {x, y};
        seg.pts[1] = {x + w, y};
        seg.pts[2] = {x + w, y + h};
        seg.pts[3] = {x, y + h};
        start = current = seg.pts[0];
        break;
      }
      case kPDEClosePath:
        seg.kind = pagemodel::kClosePath;
        seg.pointCount = 0;
        current = start;
        keep = !first;
        i += 1;
        break;
      default:
        keep = false;
        i += 1;
        break;
    }
    if (opWord >= kPDEMoveTo && opWord <= kPDEClosePath) first = false;
    if (keep && !shape->AddSegment(seg, false)) return nullptr;
  }
  if (shape->GetSegmentCount() == 0) return nullptr;
  return shape.release();
}

bool PDFDocument::AddPathElement(PDEPath path, const ASFixedMatrix* matrix, const PDFGraphicState* state,
                                 ASFixed fillAlpha, ASFixed strokeAlpha, bool force, PDFClipContainer* clip,
                                 bool opaqueAllowed, int blendMode) {
  if (!options_.shapes && !force) return false;
  PDFShape* shape = BuildShapeFromPath(path, matrix, state, fillAlpha, strokeAlpha, force, blendMode);
  if (!shape) return false;
  if (shape->paintOp & kPDEEoFill) {
    platform::POINT corners[4];
    if (shape->IsRectangle(corners, false)) {
      // One rectangle fills the same under either rule.
      shape->paintOp = static_cast<std::uint8_t>((shape->paintOp & kPDEStroke) | kPDEFill);
      CountStatistic("shape.evenOddRectangle");
    } else {
      CountStatistic("shape.evenOdd");
    }
  }
  shape->SetClip(clip);
  shape->SetOpaqueAllowed(opaqueAllowed);
  maxSubpaths_ = std::max(maxSubpaths_, shape->CountSubpaths());
  const int points = shape->CountPoints();
  maxPoints_ = std::max(maxPoints_, points);

  if (points < kSplitPointThreshold || shape->IsFilled() || !shape->IsStroked()) {
    if (!pageDomain_.Add(shape)) {
      delete shape;
      return false;
    }
    return true;
  }
  // A long stroke-only path is cut at subpath starts into pieces.
  int count = 0;
  const PathSegment* segs = shape->GetSegments(&count);
  PDFShape* piece = nullptr;
  auto flush = [&]() {
    if (piece && !pageDomain_.Add(piece)) delete piece;
    piece = nullptr;
  };
  for (int i = 0; i < count; ++i) {
    const PathSegment& s = segs[i];
    if (piece && piece->CountPoints() > kPieceMaxPoints &&
        (s.kind == pagemodel::kMoveTo || s.kind == pagemodel::kRectSegment))
      flush();
    if (!piece) {
      piece = MakeStateOnlyCopy(shape);
      if (!piece) break;
      piece->SetClip(clip);
      piece->SetOpaqueAllowed(opaqueAllowed);
    }
    piece->AddSegment(s, true);
  }
  flush();
  delete shape;
  return true;
}

bool PDFDocument::AddImageElement(PDEImage image, const ASFixedMatrix* matrix, const PDFGraphicState* state,
                                  ASFixed fillAlpha, ASFixed strokeAlpha, PDFClipContainer* clip, bool opaqueAllowed) {
  if (!options_.images || !image) return false;
  std::unique_ptr<pagemodel::PDFObject> placed(ReadImage(image, matrix, state, fillAlpha, strokeAlpha, clip,
                                                         opaqueAllowed, {&imageRecords_, &colorTransforms_}));
  if (!placed || !pageDomain_.Add(placed.get())) return false;
  placed.release();
  return true;
}

bool PDFDocument::AddShading(PDEShading shading, const ASFixedMatrix* matrix, const PDFGraphicState* state,
                             ASFixed fillAlpha, ASFixed strokeAlpha, PDFClipContainer* clip, bool opaqueAllowed) {
  return AddShadingObjects(this, shading, matrix, state, fillAlpha, strokeAlpha, clip, opaqueAllowed);
}

}  // namespace engine
