/*
 * Forwards both conversions to the library's internal functions, so tests need not include
 * cos_internal.h.
 */
#include "cos_bridge.h"

#include "cos_internal.h"

namespace pdfl_test {

CosObj ToCosObj(QPDFObjectHandle handle) { return pdfl::internal::ToCosObj(std::move(handle)); }
QPDFObjectHandle HandleOf(const CosObj& obj) { return pdfl::internal::HandleOf(obj); }

}  // namespace pdfl_test
