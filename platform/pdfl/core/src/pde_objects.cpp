// Accessors of the element handles.
#include <algorithm>
#include <cstring>

#include "pde_internal.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"

using pdfl::internal::HandleOf;
using pdfl::internal::ToCosObj;

namespace {

// Guards the typed accessors: a null handle or a record with another type tag raises genErrBadParm
// before a field is read. The tag is compared at run time because a handle cast from another kind
// would still have the static type T.
template <typename T>
T* Require(T* obj, PDEType type) {
  if (!obj || obj->type != type) ASRaise(genErrBadParm);
  return obj;
}

// Matrix, clip and gstate sit in the common element record, so only null is refused here and no
// type is compared.
PDEElementRec* RequireElement(PDEElement e) {
  if (!e) ASRaise(genErrBadParm);
  return e;
}

}  // namespace

ASInt32 PDEObjectGetType(PDEObject obj) {
  if (!obj) ASRaise(genErrBadParm);
  return obj->type;
}

// Records start with a count of 1, owned by whoever made them. The count is a plain int, so
// acquires and releases of one object must not run on two threads at once.
void PDEAcquire(PDEObject obj) {
  if (obj) ++obj->refCount;
}

void PDERelease(PDEObject obj) {
  // The virtual destructor lets a release through the base handle free the derived record, whose
  // Ref members then drop their own references.
  if (obj && --obj->refCount == 0) delete obj;
}

// The casts pick the PDEObject overloads; without them each of these three would call itself
// without end.
ASInt32 PDEObjectGetType(PDEElement element) { return PDEObjectGetType(static_cast<PDEObject>(element)); }
void PDEAcquire(PDEElement element) { PDEAcquire(static_cast<PDEObject>(element)); }
void PDERelease(PDEElement element) { PDERelease(static_cast<PDEObject>(element)); }

// ---- extended graphic state, colour ---------------------------------------

ASFixed PDEExtGStateGetOpacityFill(PDEExtGState s) { return Require(s, kPDEExtGState)->opacityFill; }
ASFixed PDEExtGStateGetOpacityStroke(PDEExtGState s) { return Require(s, kPDEExtGState)->opacityStroke; }
ASBool PDEExtGStateGetOPFill(PDEExtGState s) { return Require(s, kPDEExtGState)->overprintFill; }
ASAtom PDEExtGStateGetBlendMode(PDEExtGState s) {
  return ASAtomFromString(Require(s, kPDEExtGState)->blendMode.c_str());
}
ASBool PDEExtGStateHasSoftMask(PDEExtGState s) { return Require(s, kPDEExtGState)->softMask; }
CosObj PDEExtGStateGetCosObj(PDEExtGState s) { return ToCosObj(Require(s, kPDEExtGState)->obj); }

ASAtom PDEColorSpaceGetName(PDEColorSpace space) {
  return ASAtomFromString(Require(space, kPDEColorSpace)->family.c_str());
}
ASInt32 PDEColorSpaceGetNumComps(PDEColorSpace space) { return Require(space, kPDEColorSpace)->numComps; }
ASInt32 PDEColorSpaceGetHiVal(PDEColorSpace space) { return Require(space, kPDEColorSpace)->hiVal; }

// Returns the size of the whole table whatever the buffer holds, so a call with a null buffer asks
// for the size. An Indexed space with hiVal 255 over a three-component base needs 256 * 3 = 768
// bytes. Spaces that are not Indexed, or have no base, give 0.
ASInt32 PDEColorSpaceGetCTable(PDEColorSpace space, ASUns8* buffer, ASInt32 bufferSize) {
  Require(space, kPDEColorSpace);
  if (space->family != "Indexed" || !space->base) return 0;
  const std::int64_t needed = static_cast<std::int64_t>(space->hiVal + 1) * space->base->numComps;
  if (buffer && bufferSize > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(needed, bufferSize));
    // A lookup string may be shorter than the table. With 700 bytes of 768 present and room for
    // all, the last 68 stay zero instead of keeping what the caller's buffer held.
    std::memset(buffer, 0, n);
    std::memcpy(buffer, space->lookup.data(), std::min(n, space->lookup.size()));
  }
  return static_cast<ASInt32>(needed);
}

// Lends the base without adding a reference: a caller that keeps it longer than the space must
// acquire it. Null when the space has no base.
PDEColorSpace PDEColorSpaceGetBase(PDEColorSpace space) { return Require(space, kPDEColorSpace)->base.get(); }
CosObj PDEColorSpaceGetCosObj(PDEColorSpace space) { return ToCosObj(Require(space, kPDEColorSpace)->obj); }

PDEColorSpace PDEColorSpaceCreateFromCosObj(const CosObj* obj) {
  if (!obj) ASRaise(genErrBadParm);
  Ref<PDEColorSpaceRec> space = pdfl::internal::MakeColorSpace(HandleOf(*obj), QPDFObjectHandle());
  if (!space) ASRaise(pdErrBadColorSpace);
  // Release hands the Ref's one count to the caller, who must drop it with PDERelease. Returning
  // get() would let the Ref's destructor drop that count first.
  return space.Release();
}

PDEColorSpace PDEColorSpaceCreateFromName(ASAtom name) {
  // The name object needs a leading slash that the atom's text lacks: DeviceRGB is passed on as
  // /DeviceRGB.
  Ref<PDEColorSpaceRec> space =
      pdfl::internal::MakeColorSpace(QPDFObjectHandle::newName(std::string("/") + ASAtomGetString(name)),
                                     QPDFObjectHandle());
  if (!space) ASRaise(pdErrBadColorSpace);
  return space.Release();
}

CosObj PDEPatternGetCosObj(PDEPattern pattern) { return ToCosObj(Require(pattern, kPDEPattern)->obj); }

ASFixed PDEDeviceNColorsGetColorValue(PDEDeviceNColors colors, ASInt32 index) {
  Require(colors, kPDEDeviceNColors);
  if (index < 0 || index >= static_cast<ASInt32>(colors->values.size())) ASRaise(genErrBadParm);
  return colors->values[static_cast<std::size_t>(index)];
}

// ---- content, elements, clips ---------------------------------------------

ASInt32 PDEContentGetNumElems(PDEContent content) {
  return static_cast<ASInt32>(Require(content, kPDEContent)->elems.size());
}

ASUns32 PDEContentGetDamage(PDEContent content) { return Require(content, kPDEContent)->damage; }

// The element is lent: the content's own reference keeps it alive, so acquire it to hold it past
// the content.
PDEElement PDEContentGetElem(PDEContent content, ASInt32 index) {
  Require(content, kPDEContent);
  if (index < 0 || index >= static_cast<ASInt32>(content->elems.size())) ASRaise(genErrBadParm);
  return content->elems[static_cast<std::size_t>(index)].get();
}

void PDEElementGetMatrix(PDEElement element, ASFixedMatrix* matrix) {
  if (!matrix) ASRaise(genErrBadParm);
  *matrix = RequireElement(element)->matrix;
}

PDEClip PDEElementGetClip(PDEElement element) { return RequireElement(element)->clip.get(); }

// The state may be null when only the answer is wanted. Otherwise at most size bytes are copied,
// so a caller with a smaller record gets its leading part. Objects named in the copy are not
// acquired; the element's ElementGState holds them.
ASBool PDEElementHasGState(PDEElement element, PDEGraphicState* state, ASUns32 size) {
  RequireElement(element);
  const ElementGState* gs = element->gstate.get();
  // A text element without a state of its own answers with its first run's. Later runs may differ,
  // and PDETextGetGState reads those.
  if (!gs && element->type == kPDEText) {
    auto* text = static_cast<PDETextRec*>(element);
    if (!text->runs.empty()) gs = text->runs.front().gstate.get();
  }
  if (!gs) return false;
  if (state) std::memcpy(state, &gs->state, std::min<std::size_t>(size, sizeof(PDEGraphicState)));
  return true;
}

ASInt32 PDEClipGetNumElems(PDEClip clip) { return static_cast<ASInt32>(Require(clip, kPDEClip)->elems.size()); }

PDEElement PDEClipGetElem(PDEClip clip, ASInt32 index) {
  Require(clip, kPDEClip);
  if (index < 0 || index >= static_cast<ASInt32>(clip->elems.size())) ASRaise(genErrBadParm);
  return clip->elems[static_cast<std::size_t>(index)].get();
}

// ---- paths ------------------------------------------------------------------

ASUns32 PDEPathGetPaintOp(PDEPath path) { return Require(path, kPDEPath)->paintOp; }

ASInt32 PDEPathGetData(PDEPath path, ASInt32* data, ASUns32 size) {
  Require(path, kPDEPath);
  const std::size_t bytes = path->data.size() * sizeof(ASInt32);
  // Copies whole values only. With four-byte values, 20 bytes of data and a size of 10, the
  // division gives 2 and 8 bytes are written. The return value is still the full 20.
  if (data) std::memcpy(data, path->data.data(), std::min<std::size_t>(bytes, size) / sizeof(ASInt32) * sizeof(ASInt32));
  return static_cast<ASInt32>(bytes);
}

// ---- text -------------------------------------------------------------------

namespace {

struct CharRef {
  const TextRun* run;
  const TextChar* ch;  // null for a whole run
};

// Index of each run's first character, so that a character is found by a
// binary search rather than a walk over the runs.
const std::vector<std::size_t>& RunStarts(PDEText text) {
  // A valid table has one entry more than there are runs, the last being the total number of
  // characters. Runs of 3, 0 and 2 characters give {0, 3, 3, 5}; a text without runs gives {0}.
  if (text->runStarts.size() != text->runs.size() + 1) {
    text->runStarts.clear();
    std::size_t n = 0;
    for (const TextRun& run : text->runs) {
      text->runStarts.push_back(n);
      n += run.chars.size();
    }
    text->runStarts.push_back(n);
  }
  return text->runStarts;
}

// With kPDETextChar set, index counts characters across the whole element; otherwise it counts
// runs. The pointers returned reach into text->runs, so they hold only until the runs change.
CharRef Locate(PDEText text, ASUns32 flags, ASInt32 index) {
  Require(text, kPDEText);
  if (index < 0) ASRaise(genErrBadParm);
  if (flags & kPDETextChar) {
    const std::vector<std::size_t>& starts = RunStarts(text);
    const std::size_t i = static_cast<std::size_t>(index);
    // This also refuses every index of a text without characters, so the search below has a run to
    // find.
    if (i >= starts.back()) ASRaise(genErrBadParm);
    // The last run starting at or before i (empty runs share a start).
    const std::size_t r = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end() - 1, i) - starts.begin()) - 1;
    // With starts {0, 3, 3, 5} and i = 3, the search passes both 3s, making r = 2: the empty run 1
    // is skipped and the character is number 3 - 3 = 0 of run 2.
    const TextRun& run = text->runs[r];
    return {&run, &run.chars[i - starts[r]]};
  }
  if (static_cast<std::size_t>(index) >= text->runs.size()) ASRaise(genErrBadParm);
  return {&text->runs[static_cast<std::size_t>(index)], nullptr};
}

}  // namespace

ASInt32 PDETextGetNumRuns(PDEText text) { return static_cast<ASInt32>(Require(text, kPDEText)->runs.size()); }

ASInt32 PDETextGetNumChars(PDEText text) { return static_cast<ASInt32>(RunStarts(Require(text, kPDEText)).back()); }

ASInt32 PDETextRunGetNumChars(PDEText text, ASInt32 runIndex) {
  return static_cast<ASInt32>(Locate(text, kPDETextRun, runIndex).run->chars.size());
}

ASInt32 PDETextRunGetCharOffset(PDEText text, ASInt32 runIndex) {
  // Called for its checks alone; it raises on a bad index before the table is read. An empty run
  // shares its offset with the run after it.
  Locate(text, kPDETextRun, runIndex);
  return static_cast<ASInt32>(RunStarts(text)[static_cast<std::size_t>(runIndex)]);
}

ASInt32 PDETextGetNumBytes(PDEText text, ASUns32 flags, ASInt32 index) {
  const CharRef r = Locate(text, flags, index);
  return static_cast<ASInt32>(r.ch ? r.ch->byteLength : r.run->bytes.size());
}

// Returns the bytes copied, not the bytes needed: a short buffer cuts the text, and no terminator
// is added. PDETextGetNumBytes gives the full length. A bad index raises even when there is no
// buffer.
ASInt32 PDETextGetText(PDEText text, ASUns32 flags, ASInt32 index, ASUns8* buffer, ASInt32 bufferSize) {
  const CharRef r = Locate(text, flags, index);
  if (!buffer || bufferSize <= 0) return 0;
  const std::size_t offset = r.ch ? r.ch->byteOffset : 0;
  const std::size_t length = r.ch ? r.ch->byteLength : r.run->bytes.size();
  const std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(bufferSize));
  std::memcpy(buffer, r.run->bytes.data() + offset, n);
  return static_cast<ASInt32>(n);
}

void PDETextGetTextMatrix(PDEText text, ASUns32 flags, ASInt32 index, ASFixedMatrix* matrix) {
  const CharRef r = Locate(text, flags, index);
  if (!matrix) ASRaise(genErrBadParm);
  // A run answers with its first character's matrix, and an empty run with the identity.
  if (r.ch) {
    *matrix = r.ch->matrix;
  } else if (!r.run->chars.empty()) {
    *matrix = r.run->chars.front().matrix;
  } else {
    *matrix = ASFixedIdentityMatrix;
  }
}

void PDETextRemove(PDEText text, ASUns32 flags, ASInt32 index, ASInt32 count) {
  Require(text, kPDEText);
  // Only whole runs can be removed. Both numbers are known not to be negative before the sum,
  // which is made in size_t and so cannot overflow an int.
  if (flags != kPDETextRun || index < 0 || count < 0 || static_cast<std::size_t>(index) + count > text->runs.size())
    ASRaise(genErrBadParm);
  text->runs.erase(text->runs.begin() + index, text->runs.begin() + index + count);
  // An empty table never matches runs.size() + 1, so the next lookup rebuilds the offsets, even
  // when no run is left.
  text->runStarts.clear();
}

void PDETextGetState(PDEText text, ASUns32 flags, ASInt32 index, PDETextState* state, ASUns32 size) {
  const CharRef r = Locate(text, flags, index);
  if (state) std::memcpy(state, &r.run->textState, std::min<std::size_t>(size, sizeof(PDETextState)));
}

void PDETextGetGState(PDEText text, ASUns32 flags, ASInt32 index, PDEGraphicState* state, ASUns32 size) {
  const CharRef r = Locate(text, flags, index);
  // A run without a graphic state leaves the caller's record as it was.
  if (state && r.run->gstate)
    std::memcpy(state, &r.run->gstate->state, std::min<std::size_t>(size, sizeof(PDEGraphicState)));
}

PDEFont PDETextGetFont(PDEText text, ASUns32 flags, ASInt32 index) { return Locate(text, flags, index).run->font.get(); }

ASFixed PDETextGetAdvanceWidth(PDEText text, ASUns32 flags, ASInt32 index) {
  const CharRef r = Locate(text, flags, index);
  if (r.ch) return r.ch->advance;
  ASFixed sum = 0;
  for (const TextChar& c : r.run->chars) sum += c.advance;
  return sum;
}

void PDETextGetQuad(PDEText text, ASUns32 flags, ASInt32 index, ASFixedQuad* quad) {
  const CharRef r = Locate(text, flags, index);
  if (!quad) ASRaise(genErrBadParm);
  if (r.ch) {
    *quad = r.ch->quad;
    return;
  }
  if (r.run->chars.empty()) {
    *quad = ASFixedQuad{};
    return;
  }
  // A run's quad spans from its first character's left edge to its last's
  // right; in vertical writing from the first's top to the last's bottom.
  if (r.run->font && r.run->font->info && r.run->font->info->Vertical()) {
    quad->tl = r.run->chars.front().quad.tl;
    quad->tr = r.run->chars.front().quad.tr;
    quad->bl = r.run->chars.back().quad.bl;
    quad->br = r.run->chars.back().quad.br;
    return;
  }
  // Corners are taken over as they are, not widened to an upright box, so the quad of a slanted
  // line stays slanted.
  quad->tl = r.run->chars.front().quad.tl;
  quad->bl = r.run->chars.front().quad.bl;
  quad->tr = r.run->chars.back().quad.tr;
  quad->br = r.run->chars.back().quad.br;
}

CosObj PDEFontGetCosObj(PDEFont font) { return ToCosObj(Require(font, kPDEFont)->obj); }
ASBool PDEFontIsMultiByte(PDEFont font) {
  Require(font, kPDEFont);
  // A font without loaded info counts as single-byte.
  return font->info && font->info->MultiByte();
}

// The object is checked before the record is made. The new font has a count of 1, which the caller
// must release.
PDEFont PDEFontCreateFromCosObj(const CosObj* fontObj) {
  if (!fontObj || !HandleOf(*fontObj).isDictionary()) ASRaise(pdErrBadFont);
  auto* font = new PDEFontRec;
  font->obj = HandleOf(*fontObj);
  font->info = pdfl::internal::LoadFontInfo(font->obj);
  return font;
}

// ---- containers, groups, shadings -----------------------------------------

PDEContent PDEContainerGetContent(PDEContainer container) {
  return Require(container, kPDEContainer)->content.get();
}

ASAtom PDEContainerGetMCTag(PDEContainer container) {
  return ASAtomFromString(Require(container, kPDEContainer)->tag.c_str());
}

ASBool PDEContainerGetDict(PDEContainer container, CosObj* dict, ASBool* isInline) {
  Require(container, kPDEContainer);
  // Without a dictionary both outputs stay untouched; with one, either pointer may be null.
  if (!container->hasDict) return false;
  if (dict) *dict = ToCosObj(container->dict);
  if (isInline) *isInline = container->dictInline;
  return true;
}

PDEContent PDEGroupGetContent(PDEGroup group) { return Require(group, kPDEGroup)->content.get(); }

CosObj PDEShadingGetCosObj(PDEShading shading) { return ToCosObj(Require(shading, kPDEShading)->obj); }

PDEShading PDEShadingCreateFromCosObj(const CosObj* shading, const ASFixedMatrix* matrix) {
  if (!shading) ASRaise(genErrBadParm);
  QPDFObjectHandle obj = HandleOf(*shading);
  // Both kinds are let in because PDF keeps mesh shadings as streams and the simpler ones as
  // dictionaries.
  if (!obj.isDictionary() && !obj.isStream()) ASRaise(cosErrExpectedType);
  auto* element = new PDEShadingRec;
  element->obj = obj;
  // Without a matrix the element keeps the identity it was built with. It has no clip or graphic
  // state.
  if (matrix) element->matrix = *matrix;
  return element;
}
