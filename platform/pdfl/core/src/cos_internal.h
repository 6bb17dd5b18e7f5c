// The qpdf object behind a CosObj, for the library's own sources.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <new>
#include <utility>

#include "pdfl/cos.h"

namespace pdfl::internal {

struct CosAccess {
  static const QPDFObjectHandle& Handle(const CosObj& obj) {
    return *std::launder(reinterpret_cast<const QPDFObjectHandle*>(obj.storage_));
  }
  static QPDFObjectHandle& Handle(CosObj& obj) {
    return *std::launder(reinterpret_cast<QPDFObjectHandle*>(obj.storage_));
  }
};

// A copy: qpdf's accessors are not const.
inline QPDFObjectHandle HandleOf(const CosObj& obj) { return CosAccess::Handle(obj); }

inline CosObj ToCosObj(QPDFObjectHandle handle) {
  CosObj obj;
  CosAccess::Handle(obj) = std::move(handle);
  return obj;
}

}  // namespace pdfl::internal
