/*
 * Makes page objects by hand and adds them to a page domain, so that layout code can run on known
 * geometry. The methods that add an object fill it in, set its quad and hand it to Place, which
 * numbers it, derives its bounding box and puts it into the chosen domain or the page itself. Runs
 * and images refer to the font and the image records held by the builder, so the builder has to
 * stay alive while the page is in use, even after Release.
 */
#include "layoutkit/page_builder.h"

#include <memory>

namespace layoutkit {

using namespace pagemodel;

PageBuilder::PageBuilder(int widthTwips, int heightTwips, PageModelDocument* document)
    : page_(std::make_unique<PDFObjectDomain>()) {
  page_->SetDocument(document);
  page_->SetLayoutFlags(true, false);
  const RECT box{0, 0, widthTwips, heightTwips};
  page_->SetPageBox(&box, widthTwips, heightTwips, 1.0);
  page_->synthetic = 0;
}

void PageBuilder::Place(PDFObject* o, PDFObjectDomain* into) {
  // One counter serves all domains: a rectangle, a domain and a run inside that domain get 0, 1
  // and 2. The quad must be set before this call, since the bounding box is taken from it.
  o->zOrder = nextZ_++;
  o->UpdateBBoxFromQuad();
  Target(into)->Add(o);
}

PDFTextRun* PageBuilder::AddRun(const std::u16string& text, int x, int baseline, int sizeTwips,
                                PDFObjectDomain* into, TextRunFont* font) {
  auto* run = new PDFTextRun;
  TextRunFont* f = font ? font : &font_;
  run->font = f;
  run->text = text;
  run->sizeTwips = sizeTwips;
  // Twips to points in fixed point: 240 twips become 12 times kFixedOne.
  run->size = sizeTwips * kFixedOne / 20;
  run->widthScale = run->size;
  run->stretch = 100 * kFixedOne;
  run->originX = x;
  run->originY = baseline;
  run->style.filled = 1;
  run->renderMode = 0;
  run->spaceWidthTwips = f->GetFaceSpaceWidth() * sizeTwips / 1000;
  const double ems = text.empty() ? 0 : f->MeasureText(text.c_str(), false, false);
  // Two default characters measure 1.0 em, which is 240 twips at size 240. The added half makes
  // the cast round to the nearest twip.
  const int width = static_cast<int>(ems * sizeTwips + 0.5);
  // Here y grows downwards. The height comes from the fixture font's constants even when the
  // caller passes another font, while the width follows that font.
  const int top = baseline - static_cast<int>(FixtureFont::kAscent * sizeTwips);
  const int bottom = baseline - static_cast<int>(FixtureFont::kDescent * sizeTwips);
  run->quad = RectToQuad(RECT{x, top, x + width, bottom});
  // White space carries what it has beyond one space: a run 120 twips wide with a 60-twip space
  // leaves 60.
  if (run->IsWhiteSpace(false)) run->spacingAfter = width - run->spaceWidthTwips;
  run->ComputeLineBox();
  Place(run, into);
  return run;
}

std::vector<PDFTextRun*> PageBuilder::AddLine(const std::u16string& text, int x, int baseline,
                                              int sizeTwips, PDFObjectDomain* into) {
  std::vector<PDFTextRun*> runs;
  int pos = x;
  for (char16_t c : text) {
    PDFTextRun* r = AddRun(std::u16string(1, c), pos, baseline, sizeTwips, into);
    // Starting at the right edge of the finished box, rounding included, makes neighbours touch:
    // "AB" from x 1440 at size 240 puts B at 1560.
    pos = r->quad.p[1].x;
    if (!runs.empty()) runs.back()->LinkNext(r);
    runs.push_back(r);
  }
  return runs;
}

PDFShape* PageBuilder::AddRect(const RECT& r, COLORREF fill, COLORREF stroke,
                               PDFObjectDomain* into) {
  auto* s = new PDFShape;
  const bool filled = fill != kNoColour, stroked = stroke != kNoColour;
  s->paintOp = filled && stroked ? kPaintFillStroke : filled ? kPaintFill : kPaintStroke;
  s->fillColor = fill;
  s->strokeColor = stroke;
  s->AddSegment(RectTo(r), true);
  s->quad = RectToQuad(r);
  if (stroked) s->lineWidth = 635 * 20;  // one point
  Place(s, into);
  return s;
}

PDFShape* PageBuilder::AddRule(int x1, int y1, int x2, int y2, int widthTwips, COLORREF colour,
                               PDFObjectDomain* into) {
  auto* s = new PDFShape;
  s->paintOp = kPaintStroke;
  s->strokeColor = colour;
  s->fillColor = kNoColour;
  // lineWidth counts 635 units to the twip, so a 10-twip rule stores 6350.
  s->lineWidth = widthTwips * 635;
  s->AddSegment(MoveTo(x1, y1), true);
  s->AddSegment(LineTo(x2, y2), true);
  // The ends may come in either order. The box spans the bare line without its width, so a
  // horizontal rule has zero height.
  s->quad = RectToQuad(RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                            std::max(y1, y2)});
  Place(s, into);
  return s;
}

PDFShape* PageBuilder::AddPath(const std::vector<PathSegment>& segments, std::uint8_t paintOp,
                               PDFObjectDomain* into) {
  auto* s = new PDFShape;
  s->paintOp = paintOp;
  for (const PathSegment& seg : segments) s->AddSegment(seg, true);
  RECT b;
  // b is filled only on success; without bounds the quad keeps its initial value.
  if (s->GetPathBounds(&b, true)) s->quad = RectToQuad(b);
  Place(s, into);
  return s;
}

PDFImage* PageBuilder::AddImage(const RECT& r, bool hasMask, PDFObjectDomain* into) {
  // Held by pointer so that a record keeps its address when the vector grows, as the image refers
  // to it.
  records_.push_back(std::make_unique<FixtureImageRecord>(hasMask));
  auto* img = new PDFImage;
  img->SetRecord(records_.back().get());
  img->quad = RectToQuad(r);
  Place(img, into);
  return img;
}

void PageBuilder::AddLink(const RECT& r, const std::string& target) {
  tLink link;
  link.left = r.left;
  link.top = r.top;
  link.right = r.right;
  link.bottom = r.bottom;
  link.target = std::make_shared<const std::string>(target);
  page_->AddLink(link);
}

PDFObjectDomain* PageBuilder::AddDomain(const RECT& box, PDFObjectDomain* into) {
  auto* d = new PDFObjectDomain;
  d->SetDocument(page_->GetDocument());
  d->SetRootDomain(page_.get());
  // The domain covers its own box but is given the size of the whole page.
  d->SetPageBox(&box, page_->pageWidth, page_->pageHeight, 1.0);
  Place(d, into);
  return d;
}

PathSegment PageBuilder::MoveTo(int x, int y) {
  PathSegment s;
  s.kind = kMoveTo;
  s.pointCount = 1;
  s.twips[0] = {x, y};
  return s;
}

PathSegment PageBuilder::LineTo(int x, int y) {
  PathSegment s = MoveTo(x, y);
  s.kind = kLineTo;
  return s;
}

PathSegment PageBuilder::RectTo(const RECT& r) {
  PathSegment s;
  s.kind = kRectSegment;
  s.pointCount = 4;
  s.twips[0] = {r.left, r.top};
  s.twips[1] = {r.right, r.top};
  s.twips[2] = {r.right, r.bottom};
  s.twips[3] = {r.left, r.bottom};
  return s;
}

PathSegment PageBuilder::Close() {
  PathSegment s;
  s.kind = kClosePath;
  s.pointCount = 1;
  return s;
}

std::vector<pagemodel::PDFTable*> PageBuilder::Tables() {
  std::vector<pagemodel::PDFTable*> tables;
  // Looks at direct children only, so a table inside a cell or a nested domain is not listed.
  for (int i = 0; i < page_->GetCount(); ++i)
    if (page_->GetAt(i)->GetType() == pagemodel::kTypeTable)
      tables.push_back(static_cast<pagemodel::PDFTable*>(page_->GetAt(i)));
  return tables;
}

pagemodel::PDFTable* PageBuilder::LastTable() {
  const std::vector<pagemodel::PDFTable*> tables = Tables();
  return tables.empty() ? nullptr : tables.back();
}

}  // namespace layoutkit
