/*
 * Calls automation objects through a driver and turns their answers into typed values or failures.
 * CreateDispatch fetches the object from the default ClassRegistry, InvokeHelper forwards calls to
 * it, and the typed getters check the answer's type afterwards. A driver without an object gives
 * empty, zero or false results instead of throwing.
 */
#include "dispatch/dispatch.h"

#include <cstdio>

#include "dispatch/class_registry.h"
#include "platform/text_codec.h"

namespace dispatch {
namespace {

std::string CodeText(const char* what, std::int32_t code) {
  char text[64];
  // The cast makes negative codes print as their plain eight digits, such as 0x80040154.
  std::snprintf(text, sizeof text, "%s 0x%08X", what, static_cast<unsigned>(code));
  return text;
}

}  // namespace

const char* InvokeKindName(InvokeKind kind) {
  switch (kind) {
    case InvokeKind::kMethod:
      return "method";
    case InvokeKind::kPropertyGet:
      return "get";
    case InvokeKind::kPropertyPut:
      return "put";
  }
  return "?";
}

OleException::OleException(std::int32_t code) : std::runtime_error("automation failure"), code_(code) {}

DispatchException::DispatchException(std::int32_t code, const std::u16string& description)
    : std::runtime_error(platform::Utf16ToUtf8(description)), code_(code), description_(description) {}

// The reported description wins; an OleException has only a fixed what() text, so its code is
// added: "automation failure 0x80040154". Other exceptions give their what(), taken as UTF-8.
std::u16string ErrorMessage(const std::exception& failure) {
  if (auto* reported = dynamic_cast<const DispatchException*>(&failure)) return reported->description();
  if (auto* ole = dynamic_cast<const OleException*>(&failure))
    return platform::Utf8ToUtf16(CodeText("automation failure", ole->code()));
  return platform::Utf8ToUtf16(failure.what());
}

bool DispatchDriver::CreateDispatch(const std::u16string& name, OleException* error) {
  try {
    // Assigned only once Create has returned, so a failed creation keeps the object held before.
    // Exceptions other than OleException pass to the caller.
    object_ = ClassRegistry::Default().Create(name);
    return true;
  } catch (const OleException& failure) {
    if (error) error->set_code(failure.code());
    return false;
  }
}

Variant DispatchDriver::InvokeHelper(DispId id, InvokeKind kind, const std::vector<Variant>& args) {
  if (!object_) return Variant();
  return object_->Invoke(id, kind, args);
}

std::int32_t DispatchDriver::GetInt(DispId id, const std::vector<Variant>& args) {
  const Variant value = InvokeHelper(id, InvokeKind::kPropertyGet, args);
  // Must precede the type check: without an object the value is empty and would be thrown as a
  // mismatch.
  if (!object_) return 0;
  // Both integer widths keep their value in `integer`, so either will do.
  if (value.type != VarType::kI4 && value.type != VarType::kI2) throw OleException(kTypeMismatch);
  return value.integer;
}

std::u16string DispatchDriver::GetString(DispId id, const std::vector<Variant>& args) {
  const Variant value = InvokeHelper(id, InvokeKind::kPropertyGet, args);
  if (!object_) return std::u16string();
  if (value.type != VarType::kBstr) throw OleException(kTypeMismatch);
  return value.text;
}

bool DispatchDriver::GetBool(DispId id) {
  const Variant value = InvokeHelper(id, InvokeKind::kPropertyGet);
  if (!object_) return false;
  if (value.type != VarType::kBool) throw OleException(kTypeMismatch);
  return value.integer != 0;
}

DispatchDriver DispatchDriver::GetObject(DispId id, InvokeKind kind, const std::vector<Variant>& args) {
  const Variant value = InvokeHelper(id, kind, args);
  if (!object_) return DispatchDriver();
  // A null object reference is a mismatch too, so a driver returned from a held one always holds
  // an object. It shares ownership and outlasts a release of this driver.
  if (value.type != VarType::kDispatch || !value.object) throw OleException(kTypeMismatch);
  return DispatchDriver(value.object);
}

}  // namespace dispatch
