// What the content code shares inside the library.
#pragma once

#include "document_internal.h"
#include "font_metrics.h"
#include "pdfl/pde.h"
#include "pde_records.h"

using pdfl::internal::Ref;

namespace pdfl::internal {

// Builds colour spaces from names and arrays; resources may be null.
Ref<PDEColorSpaceRec> MakeColorSpace(QPDFObjectHandle obj, QPDFObjectHandle resources, int depth = 0);
Ref<PDEColorSpaceRec> DeviceColorSpace(const char* family);

// The content interpreter: contents is a stream or an array of streams.
// ancestors: the forms around it (null for a page). unresolved (when given)
// counts the resources the content named while it had no resource
// dictionary to find them in.
Ref<PDEContentRec> InterpretContent(QPDFObjectHandle contents, QPDFObjectHandle resources,
                                    const FormChainRef& ancestors, int* unresolved = nullptr);
// Whether a content (a stream or an array of them) decodes within the size
// limit the interpreter keeps to; found by decoding it, holding nothing.
bool ContentWithinLimit(QPDFObjectHandle contents);
// A chain of forms with `form` added inside `outer`.
FormChainRef EnterForm(const FormChainRef& outer, QPDFObjGen form);
// How deep forms may nest: far beyond real files, and a bound on the
// recursion of whoever walks the tree.
constexpr int kMaxFormDepth = 100;

// An image element for an XObject stream or an inline image's stream.
Ref<PDEImageRec> MakeImage(QPDFObjectHandle stream, bool isInline, QPDFObjectHandle resources);
// An inline image: the dictionary entries between BI and ID (abbreviations
// allowed) and the data after ID.
QPDFObjectHandle MakeInlineImageStream(QPDFObjectHandle dict, const std::string& data,
                                       std::shared_ptr<QPDF>* owner);

}  // namespace pdfl::internal
