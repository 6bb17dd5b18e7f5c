// Pages: boxes, rotation, the flipped matrix and annotations.
#pragma once

#include "pdfl/cos.h"
#include "pdfl/document.h"
#include "pdfl/fixed.h"
#include "pdfl/types.h"

struct PDPageRec;
using PDPage = PDPageRec*;

using PDRotate = ASInt16;

// 0-based index; raises pdErrBadPage outside the document. Acquiring a page
// twice gives the same page with one more reference.
PDPage PDDocAcquirePage(PDDoc doc, ASInt32 pageIndex);
void PDPageRelease(PDPage page);
PDDoc PDPageGetDoc(PDPage page);
ASInt32 PDPageGetIndex(PDPage page);

// The inherited MediaBox, normalised (a missing or broken box is US Letter).
void PDPageGetMediaBox(PDPage page, ASFixedRect* box);
// The inherited CropBox intersected with the MediaBox, normalised; the
// MediaBox when there is none or nothing is left of it.
void PDPageGetCropBox(PDPage page, ASFixedRect* box);
// The inherited /Rotate as 0, 90, 180 or 270.
PDRotate PDPageGetRotate(PDPage page);
// Default user space to a y-down space whose origin is the top-left corner
// of the crop box as the page is displayed (after /Rotate).
void PDPageGetFlippedMatrix(PDPage page, ASFixedMatrix* matrix);

CosObj PDPageGetCosObj(PDPage page);
// The inherited /Resources dictionary, or the null object.
CosObj PDPageGetCosResources(PDPage page);
// 0-based index of the page object, -1 when it is not a page of the document.
ASInt32 PDPageNumFromCosObj(CosDoc doc, CosObj pageObj);

struct PDAnnot {
  CosObj obj;
};
ASInt32 PDPageGetNumAnnots(PDPage page);
// Raises pdErrBadPage outside the page's annotations.
PDAnnot PDPageGetAnnot(PDPage page, ASInt32 index);
ASAtom PDAnnotGetSubtype(PDAnnot annot);
CosObj PDAnnotGetCosObj(PDAnnot annot);
