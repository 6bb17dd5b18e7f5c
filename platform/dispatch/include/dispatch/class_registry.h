// The table of automation classes that DispatchDriver::CreateDispatch looks
// names up in, like the system's class registration: resolvers are asked in
// the order they were added, the last added first, and the first that knows
// the name makes the object.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dispatch/dispatch.h"

namespace dispatch {

// Makes the object for a name, null when it does not know the name (the
// next resolver is asked). Throwing OleException ends the look-up with
// that failure.
using ClassResolver = std::function<std::shared_ptr<DispatchObject>(const std::u16string& name)>;

class ClassRegistry {
 public:
  static ClassRegistry& Default();

  // Adds a resolver; the returned id removes it again. A base resolver (the
  // servers installed on the machine) is asked after all others, whenever
  // it was added.
  int Add(ClassResolver resolver, bool base = false);
  void Remove(int id);
  // The object for a name; throws OleException(kClassNotRegistered) when no
  // resolver knows it.
  std::shared_ptr<DispatchObject> Create(const std::u16string& name);

 private:
  std::mutex mutex_;
  int next_ = 1;
  std::vector<std::pair<int, ClassResolver>> resolvers_;
};

// A resolver added for the lifetime of this object.
class ScopedClassResolver {
 public:
  ScopedClassResolver(ClassResolver resolver, ClassRegistry& registry = ClassRegistry::Default())
      : registry_(registry), id_(registry.Add(std::move(resolver))) {}
  ~ScopedClassResolver() { registry_.Remove(id_); }
  ScopedClassResolver(const ScopedClassResolver&) = delete;
  ScopedClassResolver& operator=(const ScopedClassResolver&) = delete;

 private:
  ClassRegistry& registry_;
  int id_;
};

}  // namespace dispatch
