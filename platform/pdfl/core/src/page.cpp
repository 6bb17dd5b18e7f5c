/*
 * Hands out counted page records and answers questions about a page from its PDF dictionary.
 * PDDocAcquirePage keeps one live record per page index in the core's livePages, which
 * PDPageRelease empties again, so acquires and releases must pair up. Boxes, rotation and
 * resources are looked up through the /Parent chain on each call and nothing is cached; damaged
 * values fall back to defaults instead of raising. The flipped matrix builds on the crop box and
 * rotation, and the crop box on the media box.
 */
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <set>

#include "page_internal.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"

using pdfl::internal::HandleOf;
using pdfl::internal::ToCosObj;

namespace pdfl::internal {

// Climbs from the page through /Parent and returns the first value that is not null, so a page's
// own entry beats its ancestors'. A null entry counts as absent.
QPDFObjectHandle InheritedAttribute(const QPDFObjectHandle& page, const char* key) {
  QPDFObjectHandle node = page;
  std::set<QPDFObjGen> seen;  // a /Parent loop ends the search
  while (node.isDictionary()) {
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) break;
    QPDFObjectHandle value = node.getKey(key);
    if (!value.isNull()) return value;
    node = node.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}

}  // namespace pdfl::internal

namespace {

// Callers dereference the result at once, so a null page has to be stopped here.
PDPageRec* RequirePage(PDPage page) {
  if (!page) ASRaise(genErrBadParm);
  return page;
}

// A box of four finite numbers, normalised; false when it is not one.
bool ReadBox(QPDFObjectHandle value, double box[4]) {
  if (!value.isArray() || value.getArrayNItems() != 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle item = value.getArrayItem(i);
    if (!item.isNumber()) return false;
    v[i] = item.getNumericValue();
    if (!std::isfinite(v[i])) return false;
  }
  // PDF lets a rectangle name any two opposite corners: [612 792 0 0] becomes 0, 0, 612, 792. The
  // output is written only after all four numbers pass.
  box[0] = std::min(v[0], v[2]);
  box[1] = std::min(v[1], v[3]);
  box[2] = std::max(v[0], v[2]);
  box[3] = std::max(v[1], v[3]);
  return true;
}

// Without a readable box the page is taken as US Letter, 612 by 792 points.
void MediaBox(PDPageRec* page, double box[4]) {
  if (!ReadBox(pdfl::internal::InheritedAttribute(page->pageObj, "/MediaBox"), box)) {
    box[0] = 0, box[1] = 0, box[2] = 612, box[3] = 792;
  }
}

// Clips the crop box to the media box: with media 0 0 612 792, a crop of -10 20 700 780 gives 0 20
// 612 780. If nothing is left, as with a crop starting at x = 700, the media box is used whole.
void CropBox(PDPageRec* page, double box[4]) {
  double media[4];
  MediaBox(page, media);
  double crop[4];
  if (ReadBox(pdfl::internal::InheritedAttribute(page->pageObj, "/CropBox"), crop)) {
    crop[0] = std::max(crop[0], media[0]);
    crop[1] = std::max(crop[1], media[1]);
    crop[2] = std::min(crop[2], media[2]);
    crop[3] = std::min(crop[3], media[3]);
    if (crop[0] < crop[2] && crop[1] < crop[3]) {
      std::copy(crop, crop + 4, box);
      return;
    }
  }
  std::copy(media, media + 4, box);
}

void ToFixedRect(const double box[4], ASFixedRect* out) {
  out->left = FloatToASFixed(box[0]);
  out->bottom = FloatToASFixed(box[1]);
  out->right = FloatToASFixed(box[2]);
  out->top = FloatToASFixed(box[3]);
}

}  // namespace

// A second acquire of the same index returns the same record with its count raised. A new record
// starts at refCount 1, which belongs to the caller; livePages holds a plain pointer and no count.
// The record shares ownership of the core.
PDPage PDDocAcquirePage(PDDoc doc, ASInt32 pageIndex) {
  if (!doc || !doc->core) ASRaise(genErrBadParm);
  DocCore& core = *doc->core;
  if (pageIndex < 0 || pageIndex >= static_cast<ASInt32>(core.pages.size())) ASRaise(pdErrBadPage);
  auto it = core.livePages.find(pageIndex);
  if (it != core.livePages.end()) {
    ++it->second->refCount;
    return it->second;
  }
  auto* page = new PDPageRec;
  page->core = doc->core;
  page->doc = doc;
  page->index = pageIndex;
  page->pageObj = core.pages[static_cast<std::size_t>(pageIndex)];
  core.livePages[pageIndex] = page;
  return page;
}

void PDPageRelease(PDPage page) {
  if (!page || --page->refCount > 0) return;
  // The map entry goes before the record is deleted, or the next acquire of this index would find
  // a dangling pointer.
  page->core->livePages.erase(page->index);
  pdfl::internal::DropPageContent(page);
  delete page;
}

PDDoc PDPageGetDoc(PDPage page) { return RequirePage(page)->doc; }

ASInt32 PDPageGetIndex(PDPage page) { return RequirePage(page)->index; }

void PDPageGetMediaBox(PDPage page, ASFixedRect* box) {
  double b[4];
  MediaBox(RequirePage(page), b);
  ToFixedRect(b, box);
}

void PDPageGetCropBox(PDPage page, ASFixedRect* box) {
  double b[4];
  CropBox(RequirePage(page), b);
  ToFixedRect(b, box);
}

// Returns 0, 90, 180 or 270. A /Rotate of -90 gives 270 and 450 gives 90; a missing or non-numeric
// one gives 0.
PDRotate PDPageGetRotate(PDPage page) {
  QPDFObjectHandle value = pdfl::internal::InheritedAttribute(RequirePage(page)->pageObj, "/Rotate");
  if (!value.isNumber()) return 0;
  const double raw = value.getNumericValue();
  // The bound keeps llround within the range of long long.
  if (!std::isfinite(raw) || std::fabs(raw) > 1e9) return 0;
  long long degrees = std::llround(raw);
  if (degrees % 90 != 0) return 0;  // not a quarter turn: ignored, as viewers do
  degrees %= 360;
  if (degrees < 0) degrees += 360;
  return static_cast<PDRotate>(degrees);
}

// Maps page space to a space with its origin at the top left of the rotated crop box and y
// pointing down. With a crop of 0 0 612 792 and rotation 90, x' = y - bottom and y' = x - left, so
// the corner (612, 792) lands on (792, 612).
void PDPageGetFlippedMatrix(PDPage page, ASFixedMatrix* matrix) {
  double c[4];
  CropBox(RequirePage(page), c);
  const double left = c[0], bottom = c[1], right = c[2], top = c[3];
  double m[6];
  switch (PDPageGetRotate(page)) {
    case 90: m[0] = 0, m[1] = 1, m[2] = 1, m[3] = 0, m[4] = -bottom, m[5] = -left; break;
    case 180: m[0] = -1, m[1] = 0, m[2] = 0, m[3] = 1, m[4] = right, m[5] = -bottom; break;
    case 270: m[0] = 0, m[1] = -1, m[2] = -1, m[3] = 0, m[4] = top, m[5] = right; break;
    default: m[0] = 1, m[1] = 0, m[2] = 0, m[3] = -1, m[4] = -left, m[5] = top; break;
  }
  *matrix = ASFixedMatrix{FloatToASFixed(m[0]), FloatToASFixed(m[1]), FloatToASFixed(m[2]),
                          FloatToASFixed(m[3]), FloatToASFixed(m[4]), FloatToASFixed(m[5])};
}

CosObj PDPageGetCosObj(PDPage page) { return ToCosObj(RequirePage(page)->pageObj); }

CosObj PDPageGetCosResources(PDPage page) {
  QPDFObjectHandle resources = pdfl::internal::InheritedAttribute(RequirePage(page)->pageObj, "/Resources");
  return ToCosObj(resources.isDictionary() ? resources : QPDFObjectHandle::newNull());
}

// Matches by object and generation number in a linear scan, so a direct object, which has no
// number, gives -1.
ASInt32 PDPageNumFromCosObj(CosDoc doc, CosObj pageObj) {
  if (!doc || !doc->core || !HandleOf(pageObj).isInitialized() || !HandleOf(pageObj).isIndirect()) return -1;
  const QPDFObjGen target = HandleOf(pageObj).getObjGen();
  const auto& pages = doc->core->pages;
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].getObjGen() == target) return static_cast<ASInt32>(i);
  return -1;
}

namespace {

// A missing or malformed /Annots becomes an empty array, so the count is 0 and every index is out
// of range. It is read from the page alone, as annotations are not inherited.
QPDFObjectHandle Annots(PDPageRec* page) {
  QPDFObjectHandle annots = page->pageObj.getKey("/Annots");
  return annots.isArray() ? annots : QPDFObjectHandle::newArray();
}

}  // namespace

ASInt32 PDPageGetNumAnnots(PDPage page) { return Annots(RequirePage(page)).getArrayNItems(); }

PDAnnot PDPageGetAnnot(PDPage page, ASInt32 index) {
  QPDFObjectHandle annots = Annots(RequirePage(page));
  if (index < 0 || index >= annots.getArrayNItems()) ASRaise(pdErrBadPage);
  // A book has tens of thousands of links, each read for its one page.
  return PDAnnot{ToCosObj(pdfl::internal::ReadAlone(*page->core, annots.getArrayItem(index)))};
}

ASAtom PDAnnotGetSubtype(PDAnnot annot) {
  QPDFObjectHandle subtype = HandleOf(annot.obj).isDictionary() ? HandleOf(annot.obj).getKey("/Subtype")
                                                               : QPDFObjectHandle::newNull();
  // qpdf names keep their leading slash, which the + 1 skips: "/Link" becomes "Link".
  return subtype.isName() ? ASAtomFromString(subtype.getName().c_str() + 1) : ASAtomNull;
}

CosObj PDAnnotGetCosObj(PDAnnot annot) { return annot.obj; }
