#pragma once

#include <memory>

#include "document_internal.h"
#include "pdfl/page.h"

struct PDEObjectRec;

struct PDPageRec {
  int refCount = 1;
  std::shared_ptr<DocCore> core;
  PDDoc doc = nullptr;
  int index = 0;
  QPDFObjectHandle pageObj;
  PDEObjectRec* content = nullptr;  // the page's element tree while acquired
  int contentAcquires = 0;
};

namespace pdfl::internal {
// An inherited page attribute (/Resources, /MediaBox, ...), or null.
QPDFObjectHandle InheritedAttribute(const QPDFObjectHandle& page, const char* key);
// Drops the page's element tree (defined with the content code).
void DropPageContent(PDPageRec* page);
}  // namespace pdfl::internal
