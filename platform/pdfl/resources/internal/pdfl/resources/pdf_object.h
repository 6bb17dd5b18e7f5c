// A PDF object as the resource readers take it. The public readers name only
// this type, so that their headers need no qpdf; a QPDFObjectHandle converts.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <utility>

namespace pdfl::resources {

struct PdfObject {
  PdfObject(QPDFObjectHandle h) : handle(std::move(h)) {}  // NOLINT: converts on purpose
  QPDFObjectHandle handle;
};

}  // namespace pdfl::resources
