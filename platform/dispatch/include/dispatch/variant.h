// The automation value: a tagged union of the types the office programs'
// dispatch interfaces take and give. Method arguments of the Word interface
// are passed by reference (VT_VARIANT | VT_BYREF); such a value keeps its
// inner type and carries the by-reference mark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dispatch {

class DispatchObject;

enum class VarType : std::uint16_t {
  kEmpty = 0,
  kI2 = 2,
  kI4 = 3,
  kR4 = 4,
  kBstr = 8,
  kDispatch = 9,
  kError = 10,
  kBool = 11,
};

// The failure code of an optional argument that is left out.
constexpr std::int32_t kParamNotFound = static_cast<std::int32_t>(0x80020004u);

struct Variant {
  VarType type = VarType::kEmpty;
  bool byRef = false;        // passed as VT_VARIANT | VT_BYREF
  std::int32_t integer = 0;  // I2, I4, error code, Boolean (0 or 1)
  float real = 0;            // R4
  std::u16string text;
  std::shared_ptr<DispatchObject> object;

  static Variant I2(std::int16_t value);
  static Variant I4(std::int32_t value);
  static Variant R4(float value);
  static Variant Bool(bool value);
  static Variant Bstr(std::u16string value);
  static Variant Error(std::int32_t code);
  static Variant Missing() { return Error(kParamNotFound); }
  static Variant Dispatch(std::shared_ptr<DispatchObject> value);
  // The same value marked as passed by reference.
  Variant ByRef() const;

  bool IsMissing() const { return type == VarType::kError && integer == kParamNotFound; }
  // Type, by-reference mark and value; objects compare by identity.
  bool operator==(const Variant& other) const;
  bool operator!=(const Variant& other) const { return !(*this == other); }
  // "VT_I2 1", "byref VT_BSTR "x"" ...: for test messages and logs.
  std::string Describe() const;
};

}  // namespace dispatch
