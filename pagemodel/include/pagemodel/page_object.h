// The common base of every page object: text runs, shapes, images, clip
// containers and the domains that hold them.
//
// One naming for the fields that the document code and the layout passes
// share: `chainBox` (the bounds of the chain an object heads, also called the
// display box), `consumed` (moved into a flowing line, not written at page
// level; the skip flag), `synthetic` (made or reshaped by the analysis; the
// adjusted flag), `background` (written behind the text; the layout order
// puts such objects after all others).
#pragma once

#include <climits>
#include <cstdint>

#include "pagemodel/fixed.h"
#include "pagemodel/geometry.h"
#include "pagemodel/graphic_state.h"

namespace pagemodel {

class PDFObjectDomain;
class PDFClipContainer;

enum PageObjectType : int {
  kTypeShape = 0,
  kTypeImage = 1,
  kTypeTextRun = 2,
  kTypeTable = 3,
  kTypeDomain = 4,
  kTypeClipContainer = 5,
};

class PDFObject {
 public:
  virtual ~PDFObject();
  PDFObject(const PDFObject&) = delete;
  PDFObject& operator=(const PDFObject&) = delete;

  // Deep copy with links and owner cleared; null when it cannot be made.
  virtual PDFObject* Clone() const = 0;
  virtual bool IsInsideQuad(const Quad& q) const;
  virtual bool IsEqual(const PDFObject* other) const;
  virtual bool IsOpaque() const;
  virtual bool IsStroked() const { return false; }
  virtual bool IsFilled() const { return false; }
  // Maps user-space geometry to twips.
  virtual void Transform(const ASFixedMatrix* m, double scale) = 0;
  // The kind (a PageObjectType), fixed when the object is made. Chain walks
  // ask it at every step, so it is a field, not a virtual call.
  int GetType() const { return objectType; }

  // Copies the state (or resets it) and folds the opacities; paint
  // information (paint operation, render mode) must be set before.
  void SetGraphicState(const PDFGraphicState* state, ASFixed fillAlpha, ASFixed strokeAlpha);
  const PDFGraphicState* GetGraphicState() const;
  ASFixed GetFillAlpha() const { return fillAlpha; }
  ASFixed GetStrokeAlpha() const { return strokeAlpha; }
  void UpdateLineWidth();
  void UpdateBBoxFromQuad();
  // Marks the object deleted when it lies off a page of w x h twips; false
  // when it did.
  bool CheckPageBounds(int pageWidth, int pageHeight);
  bool IsSameQuad(const PDFObject* other) const;
  RECT* GetQuadRect(RECT* out) const;

  PDFObject* LinkNext(PDFObject* n);
  void UnlinkPrev();
  PDFObject* UnlinkNext();
  PDFObject* Unlink();
  void MarkDeleted();

  // Takes a reference on the new container before releasing the old one.
  void SetClip(PDFClipContainer* c);
  PDFClipContainer* GetClip() const { return clip; }
  void SetOpaqueAllowed(bool allowed) { opaqueAllowed = allowed ? 1 : 0; }
  void CopyBaseTo(PDFObject* target) const;

  ASFixedMatrix matrix;
  Quad quad;
  RECT box;
  RECT chainBox{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  COLORREF fillColor = 0;
  COLORREF strokeColor = 0;
  int lineWidth = 0;  // EMU
  std::uint8_t consumed = 0;
  const char* linkTarget = nullptr;  // owned by the page's link list
  std::uint8_t synthetic = 0;
  std::uint8_t opaqueState = 1;
  std::uint8_t deleted = 0;
  PDFObject* prev = nullptr;
  PDFObject* next = nullptr;
  std::uint8_t opaqueAllowed = 1;
  PDFObjectDomain* owner = nullptr;
  PDFGraphicState graphicState;
  ASFixed fillAlpha = kFixedOne;
  ASFixed strokeAlpha = kFixedOne;
  int zOrder = -1;
  std::uint8_t background = 0;

 protected:
  explicit PDFObject(PageObjectType type);

  // The kind's own page check, run before the common one; false when it
  // deleted the object.
  virtual bool CheckOwnPageBounds(int /*pageWidth*/, int /*pageHeight*/) { return true; }

 private:
  PDFClipContainer* clip = nullptr;
  std::uint8_t objectType;
};

// A clipping container shared by reference count by the objects it clips;
// the last release marks it deleted so that its domain frees it. The clip
// paths themselves are added by the clipping code.
class PDFClipContainer : public PDFObject {
 public:
  PDFClipContainer() : PDFObject(kTypeClipContainer) {}
  PDFObject* Clone() const override;
  void Transform(const ASFixedMatrix*, double) override {}
  void AddRef() { ++refCount; }
  void Release();
  int GetRefCount() const { return refCount; }

 private:
  friend void DeletePageObject(PDFObject* obj);
  int refCount = 0;
  // Its domain let go of it while objects still held it: the last release
  // frees it.
  bool orphaned = false;
};

// How a domain frees an entry. A clip container that objects still hold is
// freed by the last of them instead, whatever order a domain frees its
// entries in.
void DeletePageObject(PDFObject* obj);

}  // namespace pagemodel
