// The content-element tree of a page: text, paths, images, forms, marked
// content containers and shadings, each with its matrix, clip and graphic
// state, built by our own content interpreter.
//
// Handles are reference counted. Functions named Create or Acquire, and
// PDEFormGetContent, give a reference the caller ends with PDERelease; every
// other getter lends an object that lives as long as its owner.
#pragma once

#include "pdfl/cos.h"
#include "pdfl/fixed.h"
#include "pdfl/page.h"
#include "pdfl/types.h"

enum PDEType : ASInt32 {
  kPDEContent = 0,
  kPDEText = 1,
  kPDEPath = 2,
  kPDEImage = 3,
  kPDEForm = 4,
  kPDEPS = 5,
  kPDEXObject = 6,
  kPDEClip = 7,
  kPDEFont = 8,
  kPDEColorSpace = 9,
  kPDEPlace = 11,
  kPDEContainer = 12,
  kPDEPattern = 13,
  kPDEExtGState = 14,
  kPDEDeviceNColors = 15,
  kPDEShading = 16,
  kPDEGroup = 17,
};

struct PDEObjectRec;
struct PDEElementRec;
struct PDEContentRec;
struct PDETextRec;
struct PDEPathRec;
struct PDEImageRec;
struct PDEFormRec;
struct PDEContainerRec;
struct PDEGroupRec;
struct PDEShadingRec;
struct PDEClipRec;
struct PDEFontRec;
struct PDEColorSpaceRec;
struct PDEPatternRec;
struct PDEExtGStateRec;
struct PDEDeviceNColorsRec;

using PDEObject = PDEObjectRec*;
using PDEElement = PDEElementRec*;
using PDEContent = PDEContentRec*;
using PDEText = PDETextRec*;
using PDEPath = PDEPathRec*;
using PDEImage = PDEImageRec*;
using PDEForm = PDEFormRec*;
using PDEContainer = PDEContainerRec*;
using PDEGroup = PDEGroupRec*;
using PDEShading = PDEShadingRec*;
using PDEClip = PDEClipRec*;
using PDEFont = PDEFontRec*;
using PDEColorSpace = PDEColorSpaceRec*;
using PDEPattern = PDEPatternRec*;
using PDEExtGState = PDEExtGStateRec*;
using PDEDeviceNColors = PDEDeviceNColorsRec*;

ASInt32 PDEObjectGetType(PDEObject obj);
void PDEAcquire(PDEObject obj);
// Safe on null.
void PDERelease(PDEObject obj);
// The records are opaque, so element handles do not convert to PDEObject by
// themselves; these take them as they come from a content.
ASInt32 PDEObjectGetType(PDEElement element);
void PDEAcquire(PDEElement element);
void PDERelease(PDEElement element);

// ---- graphic state ----------------------------------------------------------

struct PDEColorValueRec {
  ASFixed color[7];
  PDEObject colorObj;   // the pattern of a Pattern colour, or DeviceN colours
  PDEObject colorObj2;
};

struct PDEColorSpec {
  PDEColorSpace space;
  PDEColorValueRec value;
};

constexpr int kPDEMaxDashes = 11;
struct PDEDash {
  ASFixed dashPhase;
  ASInt32 dashLen;  // entries used in dashes (longer dash arrays keep their first 11)
  ASFixed dashes[kPDEMaxDashes];
};

// Which fields the content set explicitly (the rest are defaults).
enum PDEGraphicStateWasSetFlags : ASUns32 {
  kPDEFillCSWasSet = 0x1,
  kPDEFillCValueWasSet = 0x2,
  kPDEStrokeCSWasSet = 0x4,
  kPDEStrokeCValueWasSet = 0x8,
  kPDEDashWasSet = 0x10,
  kPDELineWidthWasSet = 0x20,
  kPDEMiterLimitWasSet = 0x40,
  kPDEFlatnessWasSet = 0x80,
  kPDELineCapWasSet = 0x100,
  kPDELineJoinWasSet = 0x200,
  kPDERenderIntentWasSet = 0x400,
  kPDEExtGStateWasSet = 0x800,
};

struct PDEGraphicState {
  ASUns32 wasSetFlags;
  PDEColorSpec fillColorSpec;
  PDEColorSpec strokeColorSpec;
  PDEDash dash;
  ASFixed lineWidth;
  ASFixed miterLimit;
  ASFixed flatness;
  ASInt32 lineCap;
  ASInt32 lineJoin;
  ASAtom renderIntent;
  PDEExtGState extGState;  // null when no /ExtGState was applied
};

// Extended graphic state: the parameters of every gs applied so far.
ASFixed PDEExtGStateGetOpacityFill(PDEExtGState state);
ASFixed PDEExtGStateGetOpacityStroke(PDEExtGState state);
ASBool PDEExtGStateGetOPFill(PDEExtGState state);
// The first blend mode of /BM ("Normal" when none was given).
ASAtom PDEExtGStateGetBlendMode(PDEExtGState state);
ASBool PDEExtGStateHasSoftMask(PDEExtGState state);
// The dictionary of the last gs applied.
CosObj PDEExtGStateGetCosObj(PDEExtGState state);

// Colour spaces.
ASAtom PDEColorSpaceGetName(PDEColorSpace space);  // family: DeviceRGB, ICCBased, Indexed, ...
ASInt32 PDEColorSpaceGetNumComps(PDEColorSpace space);
// Indexed: the highest index; other families 0.
ASInt32 PDEColorSpaceGetHiVal(PDEColorSpace space);
// Indexed: copies (hival + 1) × base components bytes of the lookup table, at
// most bufferSize, missing bytes as 0; returns the bytes the table should have.
ASInt32 PDEColorSpaceGetCTable(PDEColorSpace space, ASUns8* buffer, ASInt32 bufferSize);
// Indexed: the base space; Separation and DeviceN: the alternate; ICCBased:
// the /Alternate (or the device space of its component count). Else null.
PDEColorSpace PDEColorSpaceGetBase(PDEColorSpace space);
CosObj PDEColorSpaceGetCosObj(PDEColorSpace space);
// A name or array; raises pdErrBadColorSpace when it is not a colour space.
PDEColorSpace PDEColorSpaceCreateFromCosObj(const CosObj* obj);
PDEColorSpace PDEColorSpaceCreateFromName(ASAtom name);

CosObj PDEPatternGetCosObj(PDEPattern pattern);
ASFixed PDEDeviceNColorsGetColorValue(PDEDeviceNColors colors, ASInt32 index);

// ---- content and elements ---------------------------------------------------

// The page's element tree, built once and kept while acquired.
PDEContent PDPageAcquirePDEContent(PDPage page, ASInt32 self);
void PDPageReleasePDEContent(PDPage page, ASInt32 self);
// Interprets a content stream (or array of streams) with the given resources
// (null: the stream's own /Resources). Content that names a resource while it
// has no resource dictionary gives null, so a caller can retry with another.
PDEContent PDEContentCreateFromCosObj(const CosObj* contents, const CosObj* resources);

ASInt32 PDEContentGetNumElems(PDEContent content);
// What kept part of a content from being read, as bits: its stream was
// damaged (what was read before the damage is kept), it decoded to more than
// the size limit (the part within it is kept), or it placed forms nested
// deeper than the limit (those forms are left out). 0 for sound content.
enum { kPDEContentDamaged = 1, kPDEContentTooLarge = 2, kPDEContentTooDeep = 4 };
ASUns32 PDEContentGetDamage(PDEContent content);
// Raises genErrBadParm outside the content.
PDEElement PDEContentGetElem(PDEContent content, ASInt32 index);

// The element's matrix: the transformation in force where it was painted
// (for a form, where it was placed).
void PDEElementGetMatrix(PDEElement element, ASFixedMatrix* matrix);
// The clip in force: one shared object for every element painted under the
// same clip; null when nothing clips.
PDEClip PDEElementGetClip(PDEElement element);
// Copies the graphic state (at most size bytes) when the element has one.
ASBool PDEElementHasGState(PDEElement element, PDEGraphicState* state, ASUns32 size);

ASInt32 PDEClipGetNumElems(PDEClip clip);
PDEElement PDEClipGetElem(PDEClip clip, ASInt32 index);

// ---- paths ----------------------------------------------------------------

// Operator words of path data; each is followed by its 16.16 operands.
enum PDEPathElementType : ASInt32 {
  kPDEMoveTo = 0,    // x y
  kPDELineTo = 1,    // x y
  kPDECurveTo = 2,   // x1 y1 x2 y2 x3 y3
  kPDECurveToV = 3,  // x2 y2 x3 y3 (first control point at the current point)
  kPDECurveToY = 4,  // x1 y1 x3 y3 (second control point at the end)
  kPDERect = 5,      // x y width height
  kPDEClosePath = 6,
};
enum PDEPathOpFlags : ASInt32 { kPDEInvisible = 0, kPDEStroke = 1, kPDEFill = 2, kPDEEoFill = 4 };

ASUns32 PDEPathGetPaintOp(PDEPath path);
// Copies at most size bytes of the path data; returns the data's full size in
// bytes (without data: just the size).
ASInt32 PDEPathGetData(PDEPath path, ASInt32* data, ASUns32 size);

// ---- text -----------------------------------------------------------------

// Whether an index counts runs (one per show operator) or characters.
enum PDETextFlags : ASUns32 { kPDETextRun = 1, kPDETextChar = 2 };

struct PDETextState {
  ASUns32 wasSetFlags;
  ASFixed charSpacing;
  ASFixed wordSpacing;
  ASInt32 renderMode;
  ASFixed fontSize;
  ASFixed hScale;  // percent, 100.0 normal
  ASFixed textRise;
};

ASInt32 PDETextGetNumRuns(PDEText text);
ASInt32 PDETextGetNumChars(PDEText text);
ASInt32 PDETextRunGetNumChars(PDEText text, ASInt32 runIndex);
// Index of the run's first character among the element's characters.
ASInt32 PDETextRunGetCharOffset(PDEText text, ASInt32 runIndex);
ASInt32 PDETextGetNumBytes(PDEText text, ASUns32 flags, ASInt32 index);
// Copies at most bufferSize bytes of the run's or character's string;
// returns the number copied.
ASInt32 PDETextGetText(PDEText text, ASUns32 flags, ASInt32 index, ASUns8* buffer, ASInt32 bufferSize);
// The text matrix with font size, horizontal scale and rise folded in, at the
// character (or the run's first character); in the element's space.
void PDETextGetTextMatrix(PDEText text, ASUns32 flags, ASInt32 index, ASFixedMatrix* matrix);
// Removes count runs from index on (flags kPDETextRun; runs only).
void PDETextRemove(PDEText text, ASUns32 flags, ASInt32 index, ASInt32 count);
void PDETextGetState(PDEText text, ASUns32 flags, ASInt32 index, PDETextState* state, ASUns32 size);
void PDETextGetGState(PDEText text, ASUns32 flags, ASInt32 index, PDEGraphicState* state, ASUns32 size);
PDEFont PDETextGetFont(PDEText text, ASUns32 flags, ASInt32 index);
// Horizontal advance per unit of font size, spacing included.
ASFixed PDETextGetAdvanceWidth(PDEText text, ASUns32 flags, ASInt32 index);
// The glyph's box from the font's descent to its ascent over its width, in
// the element's space (a run: the box around its characters).
void PDETextGetQuad(PDEText text, ASUns32 flags, ASInt32 index, ASFixedQuad* quad);

// Fonts.
CosObj PDEFontGetCosObj(PDEFont font);
ASBool PDEFontIsMultiByte(PDEFont font);
PDEFont PDEFontCreateFromCosObj(const CosObj* fontObj);

// ---- images ---------------------------------------------------------------

enum PDEImageAttrFlags : ASUns32 {
  kPDEImageIsMask = 0x1,          // a stencil mask (/ImageMask true)
  kPDEImageHaveDecode = 0x2,      // a /Decode array is present
  kPDEImageMaskedByImage = 0x4,   // /Mask is an image
  kPDEImageMaskedByColor = 0x8,   // /Mask is a colour-key array
  kPDEImageIsIndexed = 0x10,
  kPDEImageInterpolate = 0x20,
  kPDEImageInline = 0x40,
};

struct PDEImageAttrs {
  ASUns32 flags;
  ASInt32 width;
  ASInt32 height;
  ASInt32 bitsPerComponent;
  ASFixed decode[2 * 32];  // pairs per component, when kPDEImageHaveDecode
  ASAtom intent;
};

// Images larger than this many pixels are refused (pdErrImageTooLarge).
constexpr ASInt32 kPDEImageMaxPixels = 100000000;

void PDEImageGetAttrs(PDEImage image, PDEImageAttrs* attrs, ASUns32 size);
// Null for a stencil mask.
PDEColorSpace PDEImageGetColorSpace(PDEImage image);
// Bytes of the decoded samples: rows of ceil(width × components × bits / 8)
// bytes, height rows. Raises for a broken or too large image.
ASInt32 PDEImageGetDataLen(PDEImage image);
// Decodes every filter and copies at most bufferSize bytes; rows the data
// does not hold are zero. Returns the bytes written.
ASInt32 PDEImageGetData(PDEImage image, ASUns32 flags, ASUns8* buffer, ASInt32 bufferSize);
// The /SMask image (lent through sMask when not null).
ASBool PDEImageHasSMask(PDEImage image, PDEImage* sMask);
// The /Mask image, when /Mask is a stream.
PDEImage PDEImageGetMaskImage(PDEImage image);
// The image's stream (inline images: a stream made from their data).
CosObj PDEImageGetCosObj(PDEImage image);

// ---- forms, containers, groups, shadings ------------------------------------

// The form's content (interpreted on first use); release it with PDERelease.
PDEContent PDEFormGetContent(PDEForm form);
CosObj PDEFormGetCosObj(PDEForm form);
// A form placed with the given matrix; resources are the form's own, else
// those given.
PDEForm PDEFormCreateFromCosObj(const CosObj* xObject, const CosObj* resources, const ASFixedMatrix* matrix);

PDEContent PDEContainerGetContent(PDEContainer container);
ASAtom PDEContainerGetMCTag(PDEContainer container);
// The property list of BDC (inline or from /Properties); false for BMC.
ASBool PDEContainerGetDict(PDEContainer container, CosObj* dict, ASBool* isInline);

PDEContent PDEGroupGetContent(PDEGroup group);

CosObj PDEShadingGetCosObj(PDEShading shading);
// A shading element for the shading dictionary or stream, placed with matrix.
PDEShading PDEShadingCreateFromCosObj(const CosObj* shading, const ASFixedMatrix* matrix);
