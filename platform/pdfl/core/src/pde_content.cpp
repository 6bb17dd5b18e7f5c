// Where element trees come from: pages, forms and content streams.
#include "page_internal.h"
#include "pde_internal.h"
#include "pdfl/errors.h"

using pdfl::internal::HandleOf;
using pdfl::internal::ToCosObj;

namespace pdfl::internal {

// PDPageRelease calls this whatever the acquire count is, so the count is cleared along with the
// tree.
void DropPageContent(PDPageRec* page) {
  PDERelease(page->content);
  page->content = nullptr;
  page->contentAcquires = 0;
}

}  // namespace pdfl::internal

// The tree is built on the first acquire and kept on the page; later acquires return the same
// pointer and only raise contentAcquires. Each needs its own PDPageReleasePDEContent, and the last
// one drops the tree.
PDEContent PDPageAcquirePDEContent(PDPage page, ASInt32) {
  if (!page) ASRaise(genErrBadParm);
  if (!page->content) {
    if (page->core) page->core->jbig2Page.Reset(DocCore::kJbig2PageSeconds);
    QPDFObjectHandle resources = pdfl::internal::InheritedAttribute(page->pageObj, "/Resources");
    Ref<PDEContentRec> content;
    try {
      content = pdfl::internal::InterpretContent(page->pageObj.getKey("/Contents"), resources, {});
    } catch (...) {
      pdfl::RethrowAsPdflError(pdErrBadContent);
    }
    // The page takes over the reference held by the Ref. If interpreting failed, content is still
    // null and the count unchanged, so a later acquire tries again.
    page->content = content.Release();
  }
  ++page->contentAcquires;
  return static_cast<PDEContent>(page->content);
}

void PDPageReleasePDEContent(PDPage page, ASInt32) {
  // A release with no acquire outstanding is ignored, which keeps the count from going negative.
  if (!page || page->contentAcquires == 0) return;
  if (--page->contentAcquires == 0) pdfl::internal::DropPageContent(page);
}

PDEContent PDEContentCreateFromCosObj(const CosObj* contents, const CosObj* resources) {
  if (!contents) ASRaise(genErrBadParm);
  try {
    QPDFObjectHandle stream = HandleOf(*contents);
    QPDFObjectHandle res = resources ? HandleOf(*resources) : QPDFObjectHandle::newNull();
    // The stream's own /Resources serve only when the caller passed no usable dictionary.
    if (!res.isDictionary() && stream.isStream()) res = stream.getDict().getKey("/Resources");
    int unresolved = 0;
    Ref<PDEContentRec> content = pdfl::internal::InterpretContent(stream, res, {}, &unresolved);
    // Content that names resources it was given none for (a Type 3 glyph
    // procedure that relies on its page's) gives nothing, so that the caller
    // can build it again with the right dictionary rather than take an
    // empty tree for the real one.
    if (unresolved > 0 && !res.isDictionary()) return nullptr;
    // The caller receives the reference and must release it.
    return content.Release();
  } catch (...) {
    pdfl::RethrowAsPdflError(pdErrBadContent);
  }
}

// Interprets the form on first use and keeps the tree in the form. PDEAcquire adds a reference for
// the caller, separate from the form's own.
PDEContent PDEFormGetContent(PDEForm form) {
  if (!form || form->type != kPDEForm) ASRaise(genErrBadParm);
  if (!form->content) {
    try {
      form->content = pdfl::internal::InterpretContent(form->xobject, form->resources, form->ancestors);
    } catch (...) {
      pdfl::RethrowAsPdflError(pdErrBadContent);
    }
  }
  PDEAcquire(form->content.get());
  return form->content.get();
}

CosObj PDEFormGetCosObj(PDEForm form) {
  if (!form || form->type != kPDEForm) ASRaise(genErrBadParm);
  return ToCosObj(form->xobject);
}

PDEForm PDEFormCreateFromCosObj(const CosObj* xObject, const CosObj* resources, const ASFixedMatrix* matrix) {
  if (!xObject || !HandleOf(*xObject).isStream()) ASRaise(cosErrExpectedType);
  auto* form = new PDEFormRec;
  form->xobject = HandleOf(*xObject);
  QPDFObjectHandle own = form->xobject.getDict().getKey("/Resources");
  // The form's own /Resources win over the caller's, the reverse of PDEContentCreateFromCosObj.
  form->resources = own.isDictionary() ? own : resources ? HandleOf(*resources) : QPDFObjectHandle::newNull();
  // The ancestors start with this form's own object number; PDEFormGetContent passes them on when
  // it interprets the stream.
  if (form->xobject.isIndirect()) form->ancestors = pdfl::internal::EnterForm(nullptr, form->xobject.getObjGen());
  if (matrix) form->matrix = *matrix;
  return form;
}
