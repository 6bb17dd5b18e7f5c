// The page being converted: the page objects and clip containers the
// content walk makes, their image records, colour transforms and fonts,
// and the walk's running counts.
#include <algorithm>

#include "document/pdf_document.h"
#include "document/pdf_document_members.h"

namespace engine {

pagemodel::PDFObjectDomain& PDFDocument::GetPageDomain() { return m_->pageDomain; }
pagemodel::PDFObjectDomain& PDFDocument::GetClipDomain() { return m_->clipDomain; }
PDFColorTransformCollection& PDFDocument::GetColorTransforms() { return m_->colorTransforms; }
ImageRecordStore& PDFDocument::GetImageRecords() { return m_->imageRecords; }
void PDFDocument::SetPageBox(const ASFixedRect& box) { m_->pageBox = box; }
const ASFixedRect& PDFDocument::GetPageBox() const { return m_->pageBox; }
void PDFDocument::SetFontSource(TextFontSource* source) { m_->fontSource = source; }
TextFontSource* PDFDocument::GetFontSource() const { return m_->fontSource; }

void PDFDocument::ClearPageData() {
  Members& m = *m_;
  // Runs point at their fonts: the objects go first.
  m.pageDomain.Clear(true);
  m.clipDomain.Clear(true);
  m.imageRecords.ClearImageRecords();
  if (m.fontSource) m.fontSource->ClearPage();
}

void PDFDocument::ResetCharacterNumber() { m_->characterNumber = 0; }
int PDFDocument::TakeCharacterNumber() { return m_->characterNumber++; }

void PDFDocument::AddContentDamage(ASUns32 damage) { m_->contentDamage |= damage; }

ASUns32 PDFDocument::TakeContentDamage() {
  const ASUns32 damage = m_->contentDamage;
  m_->contentDamage = 0;
  return damage;
}

void PDFDocument::NoteShapePoints(int points) { m_->maxPoints = std::max(m_->maxPoints, points); }
int PDFDocument::GetMaxPoints() const { return m_->maxPoints; }

}  // namespace engine
