// The merge of adjacent image strips. A group is joined only when every
// strip decodes; its members are deleted only once the joined picture is in
// place, so a strip that fails to decode loses nothing.
#include "images/image_merging.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/document_support.h"
#include "common/image_support.h"
#include "pagemodel/image.h"
#include "pdfl/fixed.h"

namespace engine {

using pagemodel::CountStatistic;
using pagemodel::PDFImage;

namespace {

// One candidate image with its edges copied from the quad. The copy has to be refreshed when the
// image's quad changes, as MergePass does after a join. The image belongs to the domain.
struct Strip {
  PDFImage* image;
  int left, right, top, bottom;  // twips, y down
};


// Compares the twips per pixel of two neighbours with the average over both, allowing 5 percent.
// Two strips of 1000 twips and 100 pixels each average 10 and fit. If the second has only 50
// pixels, the average is 13.3, the first is 25 percent off, and the pair is refused.
bool ScaleFits(double displayedL, int pixelsL, double displayedC, int pixelsC, double span) {
  const double e = span / (pixelsL + pixelsC);
  if (e <= 0 || pixelsL <= 0 || pixelsC <= 0) return false;
  return std::fabs(displayedL / pixelsL - e) / e < 0.05 && std::fabs(displayedC / pixelsC - e) / e < 0.05;
}

// Joins the group's pictures into the first strip's object. False (and
// nothing changed) when a strip cannot be decoded or the result is too big.
bool JoinGroup(const std::vector<Strip*>& group, bool sideBySide, ImageRecordStore& store) {
  std::uint64_t total = 0;
  for (const Strip* s : group)
    total += std::uint64_t(sideBySide ? RecordOf(s->image)->width : RecordOf(s->image)->height);
  PDF_IMAGE_DATA* first = RecordOf(group.front()->image);
  // MergePass admits only strips with the same pixel count in this direction, so the first one
  // speaks for all.
  const std::uint64_t across = std::uint64_t(sideBySide ? first->height : first->width);
  // The side is tested first, which keeps the total small enough for the product.
  if (total > std::uint64_t(kMaxImageSide) || total * across > kImagePixelCap) return false;
  const int w = sideBySide ? int(total) : int(across), h = sideBySide ? int(across) : int(total);
  imagekit::Image joined;
  // All strips are brought to 24 bits, so pictures of different depths can be pasted together.
  if (!joined.Create(w, h, 24)) return false;
  int offset = 0;
  for (const Strip* s : group) {
    imagekit::Image part;
    if (!DecodeImageRecord(*RecordOf(s->image), &part) || !part.IncreaseBpp(24)) return false;
    if (!joined.Paste(part, sideBySide ? offset : 0, sideBySide ? 0 : offset)) return false;
    offset += sideBySide ? part.Width() : part.Height();
  }
  // The group shares one transparent colour, since MergePass ends a group where it changes.
  if (first->transparentColor != kNoImageColour) joined.SetTransColor(ColourToRgb(first->transparentColor));
  std::vector<std::uint8_t> png = EncodeImage(joined, kImagePng, true, store.GetDocument());
  if (png.empty()) return false;
  PDF_IMAGE_DATA* record =
      store.CreateEncodedImageRecord(std::move(png), w, h, first->transparentColor, joined.IsGrey());
  if (!record) return false;

  const Strip* head = group.front();
  const Strip* tail = group.back();
  const pagemodel::RECT box{head->left, head->top, sideBySide ? tail->right : head->right,
                            sideBySide ? head->bottom : tail->bottom};
  PDFImage* image = head->image;
  // The old reference is returned by hand and the pointer cleared before the new record is set.
  // The transparent colour was read from this record above, so the release must not move up.
  first->Release();
  image->record = nullptr;
  // Twips become points in 16.16 fixed point: 1440 twips are 72 points, stored as 4718592.
  const pagemodel::ASFixedMatrix scale{(box.right - box.left) * 65536 / 20, 0, 0,
                                       (box.bottom - box.top) * 65536 / 20, 0, 0};
  image->SetImageMatrix(&scale);
  // The corners run bottom left, bottom right, top right, top left, the order in which
  // MergeAdjacentImages reads the edges.
  image->quad.p[0] = {box.left, box.bottom};
  image->quad.p[1] = {box.right, box.bottom};
  image->quad.p[2] = {box.right, box.top};
  image->quad.p[3] = {box.left, box.top};
  image->UpdateBBoxFromQuad();
  image->synthetic = 1;
  image->SetRecord(record);
  int z = image->zOrder;
  // The joined picture takes the highest place in the stacking order that any of its strips had.
  for (const Strip* s : group) z = std::max(z, s->image->zOrder);
  image->zOrder = z;
  // Only now, with the joined picture placed, do the other strips go.
  for (std::size_t i = 1; i < group.size(); ++i) group[i]->image->MarkDeleted();
  return true;
}

// Sorts the strips so that neighbours in the wanted direction follow each other, then grows a
// group from each strip still alive. Strips joined into an earlier group are marked deleted and
// therefore skipped. Returns the number of images saved: three strips joined into one count as 2.
int MergePass(std::vector<Strip>& strips, bool sideBySide, ImageRecordStore& store) {
  pagemodel::PageModelDocument* doc = store.GetDocument();
  std::vector<Strip*> order;
  for (Strip& s : strips) order.push_back(&s);
  std::stable_sort(order.begin(), order.end(), [sideBySide](const Strip* a, const Strip* b) {
    // Side by side, strips are ordered by bottom edge and then from left to right; for the other
    // direction, by left edge and then downwards. At the same position the one higher in the
    // stacking order comes first.
    const int a1 = sideBySide ? a->bottom : a->left, b1 = sideBySide ? b->bottom : b->left;
    const int a2 = sideBySide ? a->left : a->bottom, b2 = sideBySide ? b->left : b->bottom;
    if (a1 != b1) return a1 < b1;
    if (a2 != b2) return a2 < b2;
    return a->image->zOrder > b->image->zOrder;
  });
  int merged = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    Strip* start = order[i];
    PDF_IMAGE_DATA* r = RecordOf(start->image);
    if (start->image->deleted || !r || !start->image->IsOpaque()) continue;
    std::vector<Strip*> group{start};
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      Strip* c = order[j];
      Strip* last = group.back();
      PDF_IMAGE_DATA* lr = RecordOf(last->image);
      PDF_IMAGE_DATA* cr = RecordOf(c->image);
      if (c->image->deleted || !cr) continue;
      // Strips must share both edges across the joining direction. The sort keeps such strips
      // together, so a different edge ends the group.
      if (sideBySide ? (c->bottom != last->bottom || c->top != last->top)
                     : (c->left != last->left || c->right != last->right))
        break;
      if (cr->transparentColor != lr->transparentColor) break;
      const bool samePixels = sideBySide ? cr->height == lr->height : cr->width == lr->width;
      // A strip with another pixel count is passed over without ending the group, so a later one
      // can still join.
      if (!samePixels) continue;
      // A gap or an overlap of up to 2 twips counts as touching: with a right edge at 500, a left
      // edge at 502 joins and one at 503 ends the group.
      const bool adjacent = sideBySide ? std::abs(c->left - last->right) <= 2 : std::abs(c->top - last->bottom) <= 2;
      if (!adjacent) break;
      // The span runs from the far edge of one strip to the far edge of the other, so a small gap
      // between them is part of the scale.
      const bool fits =
          sideBySide
              ? ScaleFits(last->right - last->left, lr->width, c->right - c->left, cr->width, c->right - last->left)
              : ScaleFits(last->bottom - last->top, lr->height, c->bottom - c->top, cr->height, c->bottom - last->top);
      if (!fits) {
        CountStatistic(doc, "merge.scaleRejected");
        break;
      }
      group.push_back(c);
    }
    if (group.size() < 2) continue;
    if (JoinGroup(group, sideBySide, store)) {
      merged += static_cast<int>(group.size()) - 1;
      // The joined object's box grew: later comparisons see the new edges.
      pagemodel::GetQuadBounds(start->image->quad, &start->left, &start->top, &start->right, &start->bottom);
    } else {
      CountStatistic(doc, "merge.groupFailed");
    }
  }
  return merged;
}

}  // namespace

bool MergeAdjacentImages(pagemodel::PDFObjectDomain& domain, ImageRecordStore& store) {
  if (domain.GetCount() == 0) return false;
  std::vector<Strip> strips;
  for (int i = 0; i < domain.GetCount(); ++i) {
    pagemodel::PDFObject* o = domain.GetAt(i);
    if (!o || o->deleted || o->GetType() != pagemodel::kTypeImage) continue;
    auto* image = static_cast<PDFImage*>(o);
    ASFixed angle = 0;
    int w = 0, h = 0, mirrored = 0;
    const ::ASFixedMatrix m{image->matrix.a, image->matrix.b, image->matrix.c,
                            image->matrix.d, image->matrix.h, image->matrix.v};
    // Turned or mirrored images are left out, because their pixel rows do not run along the page
    // as the pasting expects.
    if (!DecomposeMatrix(m, &angle, &w, &h, &mirrored) || angle != 0 || mirrored) continue;
    Strip s{image, 0, 0, 0, 0};
    s.left = image->quad.p[0].x;
    s.bottom = image->quad.p[0].y;
    s.right = image->quad.p[1].x;
    s.top = image->quad.p[3].y;
    strips.push_back(s);
  }
  pagemodel::PageModelDocument* doc = store.GetDocument();
  // The passes run in this order on the same strips, so rows joined first can then be stacked.
  // Four tiles in a square become two rows, and the second pass can make them one picture. The
  // vector must not grow during a pass, which holds pointers into it.
  CountStatistic(doc, "merge.sideBySide", MergePass(strips, true, store));
  CountStatistic(doc, "merge.topToBottom", MergePass(strips, false, store));
  return true;
}

}  // namespace engine
