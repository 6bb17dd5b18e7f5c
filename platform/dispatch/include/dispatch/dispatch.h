// Dispatch objects and the driver that calls them. Every call names a
// dispatch id, an invoke kind and its arguments; failures arrive as
// OleException (a failure code) or DispatchException (an error the server
// reports with its own description).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dispatch/variant.h"

namespace dispatch {

using DispId = std::int32_t;

enum class InvokeKind : int { kMethod = 1, kPropertyGet = 2, kPropertyPut = 4 };

const char* InvokeKindName(InvokeKind kind);

// Common failure codes.
constexpr std::int32_t kClassNotRegistered = static_cast<std::int32_t>(0x80040154u);
constexpr std::int32_t kUnknownName = static_cast<std::int32_t>(0x80020006u);
constexpr std::int32_t kMemberNotFound = static_cast<std::int32_t>(0x80020003u);
constexpr std::int32_t kTypeMismatch = static_cast<std::int32_t>(0x80020005u);
constexpr std::int32_t kExceptionOccurred = static_cast<std::int32_t>(0x80020009u);

class OleException : public std::runtime_error {
 public:
  explicit OleException(std::int32_t code = 0);
  std::int32_t code() const { return code_; }
  void set_code(std::int32_t code) { code_ = code; }

 private:
  std::int32_t code_;
};

class DispatchException : public std::runtime_error {
 public:
  DispatchException(std::int32_t code, const std::u16string& description);
  std::int32_t code() const { return code_; }
  const std::u16string& description() const { return description_; }

 private:
  std::int32_t code_;
  std::u16string description_;
};

// The text an automation failure gives as its message (GetErrorMessage).
std::u16string ErrorMessage(const std::exception& failure);

// One automation object. Invoke answers one call or throws one of the two
// exceptions above.
class DispatchObject {
 public:
  virtual ~DispatchObject() = default;
  virtual Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) = 0;
};

// Holds one object and calls it. A driver that holds none answers every call
// with an empty value. Releasing drops this driver's reference; the object
// ends when its last holder lets go.
class DispatchDriver {
 public:
  DispatchDriver() = default;
  explicit DispatchDriver(std::shared_ptr<DispatchObject> object) : object_(std::move(object)) {}
  DispatchDriver(const DispatchDriver&) = delete;
  DispatchDriver& operator=(const DispatchDriver&) = delete;
  DispatchDriver(DispatchDriver&&) = default;
  DispatchDriver& operator=(DispatchDriver&&) = default;

  // Creates the object registered under a ProgID or a class identifier
  // ("{...}") in the default class table; false with the code in *error.
  bool CreateDispatch(const std::u16string& name, OleException* error = nullptr);
  void AttachDispatch(std::shared_ptr<DispatchObject> object) { object_ = std::move(object); }
  void ReleaseDispatch() { object_.reset(); }
  bool IsHeld() const { return object_ != nullptr; }
  const std::shared_ptr<DispatchObject>& object() const { return object_; }

  Variant InvokeHelper(DispId id, InvokeKind kind, const std::vector<Variant>& args = {});
  // Typed shorthands: a property read that must give this type (anything
  // else is a type mismatch), a property put, a method call.
  std::int32_t GetInt(DispId id, const std::vector<Variant>& args = {});
  std::u16string GetString(DispId id, const std::vector<Variant>& args = {});
  bool GetBool(DispId id);
  // The object a call gives, in a driver of its own.
  DispatchDriver GetObject(DispId id, InvokeKind kind = InvokeKind::kPropertyGet,
                           const std::vector<Variant>& args = {});
  void Put(DispId id, const Variant& value) { InvokeHelper(id, InvokeKind::kPropertyPut, {value}); }

 private:
  std::shared_ptr<DispatchObject> object_;
};

}  // namespace dispatch
