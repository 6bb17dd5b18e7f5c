// Clip paths of the page model: the containers whose members (shapes for
// clip paths and boxes, domains of runs for text clips) intersect to the
// visible region, their building from the content, their simplification
// against the page, and the clipping pass that applies them.
#pragma once

#include <vector>

#include "common/image_records.h"
#include "pagemodel/domain.h"
#include "pagemodel/image.h"
#include "pagemodel/page_object.h"
#include "pagemodel/shape.h"
#include "pdfl/pde.h"

namespace engine {

class PDFDocument;

class ClipPathContainer : public pagemodel::PDFClipContainer {
 public:
  explicit ClipPathContainer(pagemodel::PageModelDocument* document) : document_(document) {}
  ~ClipPathContainer() override;

  // Null when a member cannot be copied.
  pagemodel::PDFObject* Clone() const override;
  bool IsEqual(const pagemodel::PDFObject* other) const override;
  void Transform(const pagemodel::ASFixedMatrix* m, double scale) override;

  // Takes the member; a shape's source checksum joins the container's.
  bool Add(pagemodel::PDFObject* member);
  int GetCount() const { return static_cast<int>(members_.size()); }
  pagemodel::PDFObject* GetAt(int i) const {
    return i >= 0 && i < GetCount() ? members_[static_cast<std::size_t>(i)] : nullptr;
  }
  // Frees the members marked deleted.
  void Purge();
  void Clear();
  bool IsClippedAway() const { return clippedAway_; }
  void SetClippedAway() { clippedAway_ = true; }
  int GetChecksum() const { return checksum_; }
  bool HasNoCurves() const;
  // Folds the members against the page box (left, top, right, bottom in
  // twips when useTwips): drops members that add nothing and intersects
  // the shape members into one.
  void Simplify(const pagemodel::RECT& pageBox, bool useTwips);

 private:
  pagemodel::PageModelDocument* document_;
  std::vector<pagemodel::PDFObject*> members_;
  int checksum_ = 0;
  bool clippedAway_ = false;
};

// Builders for the content walk. parent's members come first (a nested clip
// is its parent plus its own); equal containers are shared through the
// document's clip domain. Null when the clip cannot be represented: the
// element is then not clipped.
ClipPathContainer* MakeClipFromElement(PDFDocument* document, PDEElement element, const ASFixedMatrix* matrix,
                                       pagemodel::PDFClipContainer* parent);
ClipPathContainer* MakeClipFromBox(PDFDocument* document, ASFixed left, ASFixed bottom, ASFixed right, ASFixed top,
                                   const ASFixedMatrix* matrix, pagemodel::PDFClipContainer* parent);
// The path's outline as the clip (a shading-pattern fill paints within it).
ClipPathContainer* MakeClipFromPath(PDFDocument* document, PDEPath path, const ASFixedMatrix* matrix,
                                    pagemodel::PDFClipContainer* parent);

// Simplifies every container of the clip domain against the page box
// (twips); returns how many still hold more than one member.
int ApplyPageBox(pagemodel::PDFObjectDomain& clipDomain, const pagemodel::RECT& pageBox);

// Cuts the shape by the container's shape members; false when nothing
// changed or the clip holds text (then the shape keeps its clip).
bool ClipShapeByContainer(pagemodel::PDFShape* shape, ClipPathContainer* container, pagemodel::PDFObjectDomain& page);

// The clipping pass over the page domain (in twips).
void ApplyClipping(pagemodel::PDFObjectDomain& page, ImageRecordStore& store);

}  // namespace engine
