/*
 * Makes, compares and describes automation values. Each factory starts from an empty Variant and
 * sets the type and the one field that type uses; the rest keep their defaults, which lets
 * operator== compare all fields without looking at the type.
 */
#include "dispatch/variant.h"

#include <cstdio>

#include "platform/text_codec.h"

namespace dispatch {

Variant Variant::I2(std::int16_t value) {
  Variant v;
  v.type = VarType::kI2;
  // Widened with its sign, so readers find both integer types in one field.
  v.integer = value;
  return v;
}

Variant Variant::I4(std::int32_t value) {
  Variant v;
  v.type = VarType::kI4;
  v.integer = value;
  return v;
}

Variant Variant::R4(float value) {
  Variant v;
  v.type = VarType::kR4;
  v.real = value;
  return v;
}

Variant Variant::Bool(bool value) {
  Variant v;
  v.type = VarType::kBool;
  // Stored as exactly 0 or 1, so that two true values compare equal.
  v.integer = value ? 1 : 0;
  return v;
}

Variant Variant::Bstr(std::u16string value) {
  Variant v;
  v.type = VarType::kBstr;
  v.text = std::move(value);
  return v;
}

Variant Variant::Error(std::int32_t code) {
  Variant v;
  v.type = VarType::kError;
  v.integer = code;
  return v;
}

Variant Variant::Dispatch(std::shared_ptr<DispatchObject> value) {
  Variant v;
  v.type = VarType::kDispatch;
  v.object = std::move(value);
  return v;
}

// Marks a copy and leaves the original as it was; an object inside is shared, not duplicated.
Variant Variant::ByRef() const {
  Variant v = *this;
  v.byRef = true;
  return v;
}

bool Variant::operator==(const Variant& other) const {
  // The type and the mark count, so I2(1) differs from I4(1) and from I2(1).ByRef(). Floats
  // compare exactly, and a NaN does not even equal itself.
  return type == other.type && byRef == other.byRef && integer == other.integer && real == other.real &&
         text == other.text && object == other.object;
}

std::string Variant::Describe() const {
  std::string out = byRef ? "byref " : "";
  char number[32];
  switch (type) {
    case VarType::kEmpty:
      return out + "VT_EMPTY";
    case VarType::kI2:
      std::snprintf(number, sizeof number, "VT_I2 %d", integer);
      return out + number;
    case VarType::kI4:
      std::snprintf(number, sizeof number, "VT_I4 %d", integer);
      return out + number;
    case VarType::kR4:
      // %g keeps six significant digits, so two unequal floats can read the same.
      std::snprintf(number, sizeof number, "VT_R4 %g", real);
      return out + number;
    case VarType::kBool:
      return out + (integer ? "VT_BOOL true" : "VT_BOOL false");
    case VarType::kError:
      std::snprintf(number, sizeof number, "VT_ERROR 0x%08X", static_cast<unsigned>(integer));
      return out + number;
    case VarType::kBstr:
      return out + "VT_BSTR \"" + platform::Utf16ToUtf8(text) + "\"";
    case VarType::kDispatch:
      return out + (object ? "VT_DISPATCH" : "VT_DISPATCH null");
  }
  // Reached only when the type holds a value outside the enumerators.
  return out + "?";
}

}  // namespace dispatch
