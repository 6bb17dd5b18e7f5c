// For tests that build their objects with qpdf: the library's object for a
// qpdf handle and back.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfl/cos.h"

namespace pdfl_test {

CosObj ToCosObj(QPDFObjectHandle handle);
QPDFObjectHandle HandleOf(const CosObj& obj);

}  // namespace pdfl_test
