// The content walk: the page's element tree into page objects of the page
// domain.
#include "content/content_walk.h"

#include <memory>
#include <vector>

#include "common/color_collector.h"
#include "common/graphic_state_reader.h"
#include "common/image_records.h"
#include "common/path_shape.h"
#include "common/text_font.h"
#include "content/clip_paths.h"
#include "content/image_extraction.h"
#include "content/shadings.h"
#include "content/text_extraction.h"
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
// A piece is closed at the first subpath start after it counts more than 3999 points, so this is
// no hard limit. Subpaths of five points each give pieces of 4000, while a single subpath of 9000
// points stays in one piece.
constexpr int kPieceMaxPoints = 3999;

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
  // PatternType 1 is a tiling pattern; it goes back to the caller like a plain fill.
  if (CosObjGetType(type) != CosInteger || CosIntegerValue(type) != 2) return false;
  // A pattern without a Matrix keeps the identity. A malformed one is counted and keeps the
  // identity too, so the shading is still painted.
  if (CosObjGetType(CosDictGetKeyString(dict, "Matrix")) != CosNull) {
    ASFixed v[6];
    if (ReadFixedArray(dict, "Matrix", v, 6))
      patternMatrix = {v[0], v[1], v[2], v[3], v[4], v[5]};
    else
      doc->CountStatistic("walk.badPatternMatrix");
  }
  // Mesh shadings carry their vertices as stream data, so a stream is as valid here as a
  // dictionary.
  CosObj shadingObj = CosDictGetKeyString(dict, "Shading");
  if (CosObjGetType(shadingObj) != CosDict && CosObjGetType(shadingObj) != CosStream) return false;
  // As the last call of the block this leaves shading null when it raises, and the handler has
  // nothing to release. Once it has succeeded, each way out of the function has to release the
  // shading.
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
  // The second matrix applies first: a point goes through the pattern's Matrix, then through the
  // matrix of the content. elementMatrix serves for the outline only.
  ASFixedMatrixConcat(&placed, matrix, &patternMatrix);
  AddShadingObjects(doc, shading, &placed, state, fillAlpha, strokeAlpha, region, opaqueAllowed);
  doc->CountStatistic("walk.shadingPattern");
  PDERelease(reinterpret_cast<PDEObject>(shading));
  return true;
}

// Builds one shape from the path and hands it to the page domain, whole or, when it is long and
// only stroked, in pieces. False means that shapes are switched off and not forced, that the path
// gave no shape, or that the domain refused the whole shape. The clip and the opaque flag are set
// before the domain gets the shape.
bool AddPathElement(PDFDocument& doc, PDEPath path, const ASFixedMatrix* matrix, const PDFGraphicState* state,
                    ASFixed fillAlpha, ASFixed strokeAlpha, bool force, PDFClipContainer* clip, bool opaqueAllowed,
                    int blendMode) {
  if (!doc.GetConversionOptions().shapes && !force) return false;
  PDFShape* shape = BuildShapeFromPath(path, matrix, state, fillAlpha, strokeAlpha, force, blendMode);
  if (!shape) return false;
  if (shape->paintOp & kPDEEoFill) {
    platform::POINT corners[4];
    // Only the answer is used here, not the corners. For a rectangle the even-odd bit gives way to
    // the plain fill bit and a stroke bit is kept, so stroke with even-odd fill becomes stroke
    // with fill.
    if (shape->IsRectangle(corners, false)) {
      // One rectangle fills the same under either rule.
      shape->paintOp = static_cast<std::uint8_t>((shape->paintOp & kPDEStroke) | kPDEFill);
      doc.CountStatistic("shape.evenOddRectangle");
    } else {
      doc.CountStatistic("shape.evenOdd");
    }
  }
  shape->SetClip(clip);
  shape->SetOpaqueAllowed(opaqueAllowed);
  const int points = shape->CountPoints();
  doc.NoteShapePoints(points);

  // A filled path stays whole whatever its length: cut apart, a subpath that makes a hole in
  // another would be painted as an area of its own. For stroke-only paths 8000 points pass whole
  // and 8001 are cut.
  if (points < kSplitPointThreshold || shape->IsFilled() || !shape->IsStroked()) {
    // The domain has taken the shape only when Add succeeds; after a refusal it still belongs to
    // this function.
    if (!doc.GetPageDomain().Add(shape)) {
      delete shape;
      return false;
    }
    return true;
  }
  // A long stroke-only path is cut at subpath starts into pieces.
  int count = 0;
  // The segments are the shape's own, so the shape has to live until the loop is done and is
  // deleted only after the last flush.
  const PathSegment* segs = shape->GetSegments(&count);
  PDFShape* piece = nullptr;
  // Hands the current piece to the domain, or deletes it when refused, and clears the pointer so
  // that the loop starts a new one. With no piece under way it does nothing.
  auto flush = [&]() {
    if (piece && !doc.GetPageDomain().Add(piece)) delete piece;
    piece = nullptr;
  };
  for (int i = 0; i < count; ++i) {
    const PathSegment& s = segs[i];
    // A move or a rectangle brings its own starting point. A cut before a line or curve would
    // leave the new piece without the point that segment starts from.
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
  // The loop flushes only when another subpath follows, so the last piece is still waiting here.
  flush();
  delete shape;
  return true;
}

// Places an image element as a page object with its image record.
bool AddImageElement(PDFDocument& doc, PDEImage image, const ASFixedMatrix* matrix, const PDFGraphicState* state,
                     ASFixed fillAlpha, ASFixed strokeAlpha, PDFClipContainer* clip, bool opaqueAllowed) {
  if (!doc.GetConversionOptions().images || !image) return false;
  // The pointer owns the object until the domain has accepted it; a refusal deletes it on return.
  // Null from ReadImage is an ordinary result, for instance for a picture that is too large or of
  // an unsupported colour space.
  std::unique_ptr<pagemodel::PDFObject> placed(ReadImage(image, matrix, state, fillAlpha, strokeAlpha, clip,
                                                         opaqueAllowed, {&doc.GetImageRecords(), &doc.GetColorTransforms()}));
  if (!placed || !doc.GetPageDomain().Add(placed.get())) return false;
  placed.release();
  return true;
}


}  // namespace

// Visits the elements in order and calls itself for nested content. Matrix, opacities, clip and
// flag go down as arguments, so nothing an element sets reaches its siblings. blendMode is used
// for the path shapes of this level only: containers, groups and nested content start again at
// normal, and a form passes its own.
void WalkContent(PDFDocument& doc, PDEContent content, const ASFixedMatrix* matrix, ASFixed fillAlpha,
                 ASFixed strokeAlpha, PDFClipContainer* clip, bool opaqueAllowed, int blendMode) {
  if (!content) return;
  ASInt32 count = 0;
  // Without a count there is nothing to walk, so an error here gives up this content alone; the
  // caller goes on with its next element.
  DURING
  count = PDEContentGetNumElems(content);
  doc.AddContentDamage(PDEContentGetDamage(content));
  HANDLER
  doc.CountStatistic("walk.contentError");
  return;
  END_HANDLER
  for (ASInt32 i = 0; i < count; ++i) {
    PDEElement element = nullptr;
    ASInt32 type = -1;
    // An element that cannot be read costs only itself: it is counted and the loop moves on.
    DURING
    element = PDEContentGetElem(content, i);
    type = PDEObjectGetType(element);
    HANDLER
    doc.CountStatistic("walk.elementError");
    continue;
    END_HANDLER

    // Graphic state of the element.
    PDFGraphicState state;
    PDEGraphicState record{};
    bool hasState = false;
    // On an error the record may be half filled. hasState then stays false, the record is not
    // used, and state keeps its defaults.
    DURING
    hasState = PDEElementHasGState(element, &record, sizeof record);
    HANDLER
    hasState = false;
    END_HANDLER
    if (hasState) {
      SetFromPDEGraphicState(&state, record, &doc.GetColorTransforms());
      doc.CountStatistic("walk.blendMode." + std::to_string(state.blendMode));
    }

    // m is the element's own placement and goes to the objects made from it. The incoming matrix
    // is still needed below, for the clip and for pattern space.
    ASFixedMatrix m;
    GetElementMatrix(element, matrix, &m);

    // The clip in force: the element's own clip path on top of the one
    // passed in, or that one alone.
    PDFClipContainer* elementClip = clip;
    // A null result means there is no clip to add, and the one passed in stays in force.
    if (doc.GetConversionOptions().clipping)
      if (PDFClipContainer* own = MakeClipFromElement(&doc, element, matrix, clip)) elementClip = own;

    switch (type) {
      case kPDEText:
        AddTextElement(doc, &doc.GetPageDomain(), reinterpret_cast<PDEText>(element), &m, fillAlpha, strokeAlpha, elementClip,
                       opaqueAllowed, false);
        break;
      case kPDEPath:
        // The pattern route comes first. When it returns false it has added nothing, and the path
        // is drawn as an ordinary shape.
        if (hasState && state.fillFamily == kFamilyPattern &&
            AddShadingPatternFill(&doc, reinterpret_cast<PDEPath>(element), record, matrix, &m, &state, fillAlpha,
                                  strokeAlpha, elementClip, opaqueAllowed))
          break;
        AddPathElement(doc, reinterpret_cast<PDEPath>(element), &m, &state, fillAlpha, strokeAlpha, false, elementClip,
                       opaqueAllowed, blendMode);
        break;
      case kPDEImage:
        AddImageElement(doc, reinterpret_cast<PDEImage>(element), &m, &state, fillAlpha, strokeAlpha, elementClip,
                        opaqueAllowed);
        break;
      case kPDEForm:
        WalkFormElement(doc, reinterpret_cast<PDEForm>(element), &m, &state, fillAlpha, strokeAlpha, elementClip,
                        opaqueAllowed);
        break;
      // Neither kind changes the opacities. If the content cannot be fetched, inner is null and
      // the nested walk returns at once.
      case kPDEContainer:
      case kPDEGroup: {
        PDEContent inner = nullptr;
        DURING
        inner = type == kPDEContainer ? PDEContainerGetContent(reinterpret_cast<PDEContainer>(element))
                                      : PDEGroupGetContent(reinterpret_cast<PDEGroup>(element));
        HANDLER
        inner = nullptr;
        END_HANDLER
        WalkContent(doc, inner, &m, fillAlpha, strokeAlpha, elementClip, opaqueAllowed, pagemodel::kBlendNormal);
        break;
      }
      case kPDEContent:
        WalkContent(doc, reinterpret_cast<PDEContent>(element), &m, fillAlpha, strokeAlpha, elementClip, opaqueAllowed,
                    pagemodel::kBlendNormal);
        break;
      case kPDEShading:
        AddShadingObjects(&doc, reinterpret_cast<PDEShading>(element), &m, &state, fillAlpha, strokeAlpha,
                          elementClip, opaqueAllowed);
        break;
      // Elements of other types leave no object on the page.
      default:
        break;
    }
  }
}

// Works out what the form hands down (opacities, matrix, clip, opaque flag, blend mode) and walks
// its content with it. The content is acquired from the form, so each way out after the fetch
// releases it.
void WalkFormElement(PDFDocument& doc, PDEForm form, const ASFixedMatrix* matrix, const PDFGraphicState* state,
                     ASFixed fillAlpha, ASFixed strokeAlpha, PDFClipContainer* clip, bool opaqueAllowed) {
  // The form's own opacities multiply into what its content gets.
  PDFShape probe;
  // The shape is never drawn; it only does the sums. A form at half opacity (0x8000) inside
  // content at half opacity hands down a quarter (0x4000).
  probe.SetGraphicState(state, fillAlpha, strokeAlpha);
  const ASFixed innerFill = probe.GetFillAlpha();
  const ASFixed innerStroke = probe.GetStrokeAlpha();

  PDEContent content = nullptr;
  CosObj dict;
  DURING
  content = PDEFormGetContent(form);
  dict = PDEFormGetCosObj(form);
  // The Matrix and BBox of a form lie in the dictionary of its stream.
  if (CosObjGetType(dict) == CosStream) dict = CosStreamDict(dict);
  HANDLER
  doc.CountStatistic("walk.formError");
  PDERelease(reinterpret_cast<PDEObject>(content));
  return;
  END_HANDLER
  // A form has no paint operation of its own, so nothing inside it may hide
  // what lies beneath.
  const bool innerOpaque = opaqueAllowed && probe.IsOpaque();

  // A form without a Matrix, or with a malformed one, is placed by the identity; only the
  // malformed case is counted.
  ASFixedMatrix formMatrix = ASFixedIdentityMatrix;
  CosObj matrixObj = CosDictGetKeyString(dict, "Matrix");
  if (CosObjGetType(matrixObj) == CosArray) {
    ASFixed v[6];
    if (ReadFixedArray(dict, "Matrix", v, 6))
      formMatrix = {v[0], v[1], v[2], v[3], v[4], v[5]};
    else
      doc.CountStatistic("walk.badFormMatrix");
  }
  ASFixedMatrix inner;
  // The form's Matrix applies first. With a Matrix that moves by 10 and an outer scale of 2, the
  // form's origin lands at 20.
  ASFixedMatrixConcat(&inner, matrix, &formMatrix);
  // An error from the walk has to stop here, or the release after the block would be skipped.
  DURING
  if (content) {
    // Nothing of a form shows outside its bounding box.
    PDFClipContainer* formClip = clip;
    ASFixed box[4];
    // BBox is given in the form's own space, so it is mapped with the combined matrix. If the box
    // is unreadable or gives no clip, the outer clip serves alone.
    if (doc.GetConversionOptions().clipping && ReadFixedArray(dict, "BBox", box, 4)) {
      if (PDFClipContainer* boxed = MakeClipFromBox(&doc, box[0], box[1], box[2], box[3], &inner, clip))
        formClip = boxed;
    }
    WalkContent(doc, content, &inner, innerFill, innerStroke, formClip, innerOpaque, state->blendMode);
  }
  HANDLER
  doc.CountStatistic("walk.formError");
  END_HANDLER
  PDERelease(reinterpret_cast<PDEObject>(content));
}

}  // namespace engine
