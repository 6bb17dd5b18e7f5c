// An automation server that records every call made on its objects and
// answers from a script: the peer that call-sequence tests run against, and
// that can fail on purpose where a real office program cannot be made to.
//
// Objects are named ("application", "document" ...). A call with no scripted
// answer gives an empty value. Creation by ProgID or class identifier is
// answered for the names given to Serve and refused for every other name,
// whatever else is registered; every name asked for is recorded in order
// while the server is installed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dispatch/class_registry.h"
#include "dispatch/dispatch.h"

namespace dispatch {

struct RecordedCall {
  std::string object;
  DispId id;
  InvokeKind kind;
  std::vector<Variant> args;
  std::string Describe() const;
};

class RecordingServer {
 public:
  using Handler = std::function<Variant(const std::vector<Variant>& args)>;

  RecordingServer();
  ~RecordingServer();

  // Takes part in object creation for as long as the server lives.
  void Install();
  // Creating `name` gives the object `objectName`.
  void Serve(const std::u16string& name, const std::string& objectName);

  // The object of that name (made on first use; one object per name).
  std::shared_ptr<DispatchObject> Object(const std::string& name);
  // Whether some holder still keeps the object of that name.
  bool IsAlive(const std::string& name) const;

  void On(const std::string& object, DispId id, InvokeKind kind, Handler handler);
  void Return(const std::string& object, DispId id, InvokeKind kind, Variant value);
  // The call gives a fresh object of that name.
  void ReturnObject(const std::string& object, DispId id, InvokeKind kind, const std::string& child);
  // The call throws OleException(code), or DispatchException when a
  // description is given.
  void Fail(const std::string& object, DispId id, InvokeKind kind, std::int32_t code,
            const std::u16string& description = std::u16string());

  const std::vector<RecordedCall>& calls() const { return calls_; }
  // The calls of one object with one id and kind.
  std::vector<RecordedCall> CallsTo(const std::string& object, DispId id, InvokeKind kind) const;
  const std::vector<std::u16string>& creationAttempts() const { return attempts_; }
  void ClearRecords();

 private:
  class RecordingObject;
  Variant Answer(const std::string& object, DispId id, InvokeKind kind, const std::vector<Variant>& args);

  std::map<std::string, std::weak_ptr<DispatchObject>> objects_;
  std::map<std::tuple<std::string, DispId, int>, Handler> handlers_;
  std::map<std::u16string, std::string> served_;
  std::vector<RecordedCall> calls_;
  std::vector<std::u16string> attempts_;
  std::unique_ptr<ScopedClassResolver> resolver_;
};

}  // namespace dispatch
