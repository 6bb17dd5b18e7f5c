// A raster image placed on the page, holding a shared reference to the
// document's image record.
#pragma once

#include "pagemodel/page_object.h"

namespace pagemodel {

// What the page model needs of the document's shared image record; the
// record counts its holders.
class PageImageRecord {
 public:
  virtual ~PageImageRecord() = default;
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual bool HasMask() const = 0;
  virtual bool IsGreyscale() const = 0;
};

class PDFImage : public PDFObject {
 public:
  PDFImage();
  ~PDFImage() override;

  // Null when the source has no record or memory runs out; the copy shares
  // the record and raises its count.
  PDFObject* Clone() const override;
  // All four corners inside the quad (margin 0), in the corners' units.
  bool IsInsideQuad(const Quad& q) const override;
  bool IsOpaque() const override;
  void Transform(const ASFixedMatrix* page, double scale) override;

  void ResetCorners();
  void SetImageMatrix(const ASFixedMatrix* m);
  // Takes a reference on the record (the drop passes release it).
  void SetRecord(PageImageRecord* r);
  PageImageRecord* GetRecord() const { return record; }

  std::uint8_t interpolate = 0;
  PageImageRecord* record = nullptr;
  ASFixedPoint corners[4];
};

}  // namespace pagemodel
