/*
 * Turns a page's annotations into page-domain content, one annotation at a time. For each it first
 * gathers fonts, counters and the link target, then drops those that are hidden or have no
 * readable Rect. What is left may add a link rectangle, the objects of its appearance stream, and
 * a form field that is told which of those objects are its own. The page domain is the shared
 * state: its object count is read just before and just after an appearance is walked, so nothing
 * else may add objects in between. Library errors are caught per annotation, so the others are
 * still read.
 */
#include "content/annotations.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/color_collector.h"
#include "common/document_support.h"
#include "content/content_walk.h"
#include "content/form_fields.h"
#include "content/links.h"
#include "content/page_font_resources.h"
#include "document/pdf_document.h"
#include "pagemodel/graphic_state.h"
#include "pdfl/atoms.h"
#include "pdfl/errors.h"
#include "pdfl/pde.h"

namespace engine {

namespace {

// The subtype comes from the document, so only names in this list become counter names; the rest
// share annot.other, which keeps the set of counters bounded.
const char* const kKnownSubtypes[] = {
    "Text",        "Link",      "FreeText",       "Line",     "Square",    "Circle", "Polygon",
    "PolyLine",    "Highlight", "Underline",      "Squiggly", "StrikeOut", "Stamp",  "Caret",
    "Ink",         "Popup",     "FileAttachment", "Sound",    "Movie",     "Widget", "Screen",
    "PrinterMark", "TrapNet",   "Watermark",      "3D",
};

std::string SubtypeCounter(const std::string& subtype) {
  for (const char* known : kKnownSubtypes)
    if (subtype == known) return "annot." + subtype;
  return "annot.other";
}

// Gives an empty string for anything but a name, so callers can compare the result without
// checking the type first.
std::string NameText(CosObj obj) {
  return CosObjGetType(obj) == CosName ? std::string(ASAtomGetString(CosNameValue(obj))) : std::string();
}

// A number stored as a real, such as 4.0, is not a CosInteger and yields the fallback too.
int IntegerOr(CosObj obj, int fallback) { return CosObjGetType(obj) == CosInteger ? CosIntegerValue(obj) : fallback; }

// a - b, saturated to the 16.16 range.
ASFixed Difference(ASFixed a, ASFixed b) {
  // Widened first because the difference of two 32-bit values can need 33 bits: 0x7FFFFFFF - (-1)
  // is 0x80000000, which the next lines hold at INT32_MAX instead of letting it wrap to a negative
  // number.
  const std::int64_t d = static_cast<std::int64_t>(a) - b;
  if (d > INT32_MAX) return INT32_MAX;
  if (d < INT32_MIN) return INT32_MIN;
  return static_cast<ASFixed>(d);
}

bool SameMatrix(const ASFixedMatrix& a, const ASFixedMatrix& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.h == b.h && a.v == b.v;
}

// Places a link rectangle of the annotation's Rect on the page.
void AddLinkRect(PDFDocument* document, const ASFixed rect[4], const ASFixedMatrix* contentMatrix,
                 const ASFixedMatrix* pageMatrix, std::string target) {
  // The count of six must agree with the length of kPageTargetPrefix; change both together.
  document->CountStatistic(target.compare(0, 6, kPageTargetPrefix) == 0 ? "link.internal" : "link.external");
  target = TidyLinkTarget(std::move(target));
  // The array runs left, bottom, right, top while ASFixedRect runs left, top, right, bottom, hence
  // indices 3 and 1 trade places.
  const ASFixedRect r{rect[0], rect[3], rect[2], rect[1]};
  ASFixedRect user, page;
  ASFixedMatrixTransformRect(&user, contentMatrix, &r);
  ASFixedMatrixTransformRect(&page, pageMatrix, &user);
  const double scale = document->GetPageDomain().scale;
  // Normalised rectangles keep the larger y as top; on the y-down page that
  // is the lower edge.
  pagemodel::tLink link;
  link.left = ToTwips(page.left, scale);
  link.top = ToTwips(page.bottom, scale);
  link.right = ToTwips(page.right, scale);
  link.bottom = ToTwips(page.top, scale);
  link.target = std::make_shared<const std::string>(std::move(target));
  document->GetPageDomain().AddLink(link);
}

// The normal appearance stream of the annotation, or the null object.
CosObj NormalAppearance(PDFDocument* document, CosObj annot, bool isField) {
  CosObj ap = CosDictGetKeyString(annot, "AP");
  if (CosObjGetType(ap) != CosDict) return CosNewNull();
  CosObj n = CosDictGetKeyString(ap, "N");
  if (CosObjGetType(n) == CosNull) return CosNewNull();
  // A dictionary under N holds one stream per state and AS names the current one: with AS /Yes the
  // stream is N's entry Yes. Without a name in AS no state can be chosen.
  if (CosObjGetType(n) == CosDict) {
    CosObj state = CosDictGetKeyString(annot, "AS");
    if (CosObjGetType(state) != CosName) return CosNewNull();
    const std::string stateName = NameText(state);
    n = CosDictGetKeyString(n, stateName.c_str());
    if (CosObjGetType(n) != CosStream) {
      document->CountStatistic("annot.stateNotStream");
      return CosNewNull();
    }
    if (isField && stateName != "Off") {
      CosObj off = CosDictGetKeyString(CosStreamDict(n), "Off");
      if (CosObjGetType(off) != CosNull) n = off;
    }
  }
  // N may also have been of some other type, an array for instance, which skips the branch above;
  // callers get a stream or the null object.
  return CosObjGetType(n) == CosStream ? n : CosNewNull();
}

// Walks the appearance into the page domain; false when it cannot be drawn.
bool WalkAppearance(PDFDocument* document, CosObj stream, const ASFixed rect[4], const ASFixedMatrix* contentMatrix) {
  CosObj dict = CosStreamDict(stream);
  ASFixed bbox[4];
  if (!ReadFixedArray(dict, "BBox", bbox, 4)) return false;
  CosObj resources = CosDictGetKeyString(dict, "Resources");
  if (CosObjGetType(resources) == CosNull) return false;
  ASFixedMatrix matrix = ASFixedIdentityMatrix;
  if (CosObjGetType(CosDictGetKeyString(dict, "Matrix")) != CosNull) {
    ASFixed m[6];
    // A Matrix that cannot be read is only counted: the identity stays in place and the appearance
    // is still drawn.
    if (ReadFixedArray(dict, "Matrix", m, 6))
      matrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
    else
      document->CountStatistic("annot.badMatrix");
  }
  const ASFixedRect box{bbox[0], bbox[3], bbox[2], bbox[1]};
  ASFixedRect mapped;
  ASFixedMatrixTransformRect(&mapped, &matrix, &box);
  ASFixedMatrix fit;
  if (!ComputeAppearanceMatrix(mapped, rect, &fit)) {
    document->CountStatistic("annot.emptyBBox");
    return false;
  }
  ASFixedMatrix ab, ba;
  // The products differ when order matters: a fit that doubles and a matrix that shifts by 10 give
  // a shift of 20 one way and 10 the other. The outcome only feeds the counter; the placement
  // below uses fit and contentMatrix alone.
  ASFixedMatrixConcat(&ab, &fit, &matrix);
  ASFixedMatrixConcat(&ba, &matrix, &fit);
  if (!SameMatrix(ab, ba)) document->CountStatistic("annot.matrixNotCommuting");
  ASFixedMatrix placed;
  ASFixedMatrixConcat(&placed, contentMatrix, &fit);

  const ASFixedMatrix identity = ASFixedIdentityMatrix;
  PDEForm form = PDEFormCreateFromCosObj(&stream, &resources, &identity);
  if (!form) return false;
  pagemodel::PDFGraphicState state;
  WalkFormElement(*document, form, &placed, &state, fixedOne, fixedOne, nullptr, true);
  // The form was created here, so its reference is dropped here once the walk is done.
  PDERelease(reinterpret_cast<PDEObject>(form));
  return true;
}

struct FieldInfo {
  bool isField = false;
};

// A fillable field is a text field or a button other than a push button. The attributes may sit on
// a parent field instead of the widget, hence the inherited lookups.
FieldInfo AnalyseField(PDFDocument* document, CosObj annot) {
  FieldInfo info;
  const int flags = IntegerOr(GetInheritedKey(annot, "Ff"), 0);
  // Counter names number the bits from 1: Ff = 5 has bits 0 and 2 set and counts field.flag1 and
  // field.flag3. The unsigned 1u keeps the shift into bit 31 well defined.
  for (int bit = 0; bit < 32; ++bit)
    if (flags & (1u << bit)) document->CountStatistic("field.flag" + std::to_string(bit + 1));
  const std::string type = NameText(GetInheritedKey(annot, "FT"));
  if (type == "Btn")
    info.isField = (flags & kFieldPushButton) == 0;
  else if (type == "Tx")
    info.isField = true;
  // Comes after the type test because read-only overrides it.
  if (flags & kFieldReadOnly) info.isField = false;
  CosObj q = GetInheritedKey(annot, "Q");
  if (CosObjGetType(q) == CosInteger) document->CountStatistic("field.q" + std::to_string(CosIntegerValue(q)));
  return info;
}

// One of the three flags is enough to hide: F = 2 hides, F = 4 sets none of them and shows. A
// popup is hidden only by an explicit Open false; a missing Open leaves it shown.
bool IsShown(CosObj annot, const std::string& subtype) {
  const int flags = IntegerOr(CosDictGetKeyString(annot, "F"), 0);
  if (flags & (kAnnotInvisible | kAnnotHidden | kAnnotNoView)) return false;
  if (subtype == "Popup") {
    CosObj open = CosDictGetKeyString(annot, "Open");
    if (CosObjGetType(open) == CosBoolean && !CosBooleanValue(open)) return false;
  }
  return true;
}

void ReadAnnotation(PDFDocument* document, PDPage page, ASInt32 index, const ASFixedMatrix* contentMatrix,
                    const ASFixedMatrix* pageMatrix, int pageWidth, int pageHeight) {
  PDAnnot annot = PDPageGetAnnot(page, index);
  CosObj obj = PDAnnotGetCosObj(annot);
  std::string subtype;
  // An error while reading the subtype does not drop the annotation: it goes on with an empty
  // subtype and counts as annot.other.
  DURING
  subtype = ASAtomGetString(PDAnnotGetSubtype(annot));
  HANDLER
  subtype.clear();
  END_HANDLER
  RegisterResourceFonts(document, obj);

  document->CountStatistic(SubtypeCounter(subtype));
  std::optional<std::string> target;
  if (subtype == "Link") target = PrepareLinkTarget(document, obj);

  if (CosObjGetType(obj) != CosDict) {
    document->CountStatistic("annot.notDictionary");
    return;
  }
  // Runs before the visibility test so that the field counters include hidden fields.
  const FieldInfo field = AnalyseField(document, obj);
  if (!IsShown(obj, subtype)) {
    document->CountStatistic("annot.hidden");
    return;
  }
  ASFixed rect[4];
  if (!ReadFixedArray(obj, "Rect", rect, 4)) {
    document->CountStatistic("annot.badRect");
    return;
  }
  if (target) AddLinkRect(document, rect, contentMatrix, pageMatrix, std::move(*target));

  CosObj appearance = NormalAppearance(document, obj, field.isField);
  const int before = document->GetPageDomain().GetCount();
  // Each false return of WalkAppearance comes before the form is walked, so the fallback below
  // never finds half an appearance in the domain. With 40 objects before and 43 after, the field
  // owns indices 40 to 42.
  if (CosObjGetType(appearance) == CosStream && WalkAppearance(document, appearance, rect, contentMatrix)) {
    if (field.isField)
      AddWidgetField(document, obj, contentMatrix, pageMatrix, pageWidth, pageHeight, before,
                     document->GetPageDomain().GetCount());
    return;
  }
  // No appearance was drawn, so -1, -1 stands in place of an object range.
  if (field.isField) AddWidgetField(document, obj, contentMatrix, pageMatrix, pageWidth, pageHeight, -1, -1);
}

}  // namespace

// Scales the box to the size of Rect, then shifts its corner into place. A box from x = 10 to 110
// and a Rect from 200 to 400 give sx = 2 and an offset of 200 - 20 = 180, so 10 maps to 200 and
// 110 to 400.
bool ComputeAppearanceMatrix(const ASFixedRect& mappedBox, const ASFixed rect[4], ASFixedMatrix* out) {
  const ASFixed bx0 = mappedBox.left, by0 = mappedBox.bottom;
  const ASFixed width = Difference(mappedBox.right, mappedBox.left);
  const ASFixed height = Difference(mappedBox.top, mappedBox.bottom);
  // Both are divisors below.
  if (width == 0 || height == 0) return false;
  const ASFixed sx = ASFixedDiv(Difference(rect[2], rect[0]), width);
  const ASFixed sy = ASFixedDiv(Difference(rect[3], rect[1]), height);
  *out = {sx, 0, 0, sy, Difference(rect[0], ASFixedMul(sx, bx0)), Difference(rect[1], ASFixedMul(sy, by0))};
  return true;
}

void ReadAnnotations(PDFDocument* document, PDPage page, const ASFixedMatrix* contentMatrix,
                     const ASFixedMatrix* pageMatrix, int pageWidth, int pageHeight) {
  if (!document || !page || !contentMatrix || !pageMatrix) return;
  ASInt32 count = 0;
  DURING
  count = PDPageGetNumAnnots(page);
  HANDLER
  document->CountStatistic("annot.listError");
  return;
  END_HANDLER
  for (ASInt32 i = 0; i < count; ++i) {
    // The handler sits inside the loop so that one failing annotation does not end the page; what
    // it had already added to the domain stays there.
    DURING
    ReadAnnotation(document, page, i, contentMatrix, pageMatrix, pageWidth, pageHeight);
    HANDLER
    document->CountStatistic("annot.error");
    END_HANDLER
  }
}

}  // namespace engine
