#include "dispatch/class_registry.h"

#include <algorithm>

namespace dispatch {

ClassRegistry& ClassRegistry::Default() {
  static ClassRegistry registry;
  return registry;
}

int ClassRegistry::Add(ClassResolver resolver, bool base) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Asked from the back: the base resolvers stand at the front.
  if (base) {
    resolvers_.emplace(resolvers_.begin(), next_, std::move(resolver));
  } else {
    resolvers_.emplace_back(next_, std::move(resolver));
  }
  return next_++;
}

void ClassRegistry::Remove(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  resolvers_.erase(std::remove_if(resolvers_.begin(), resolvers_.end(), [id](const auto& r) { return r.first == id; }),
                   resolvers_.end());
}

std::shared_ptr<DispatchObject> ClassRegistry::Create(const std::u16string& name) {
  std::vector<ClassResolver> resolvers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = resolvers_.rbegin(); it != resolvers_.rend(); ++it) resolvers.push_back(it->second);
  }
  // Outside the lock: a resolver may start a server, which takes its time.
  for (const ClassResolver& resolver : resolvers)
    if (std::shared_ptr<DispatchObject> object = resolver(name)) return object;
  throw OleException(kClassNotRegistered);
}

}  // namespace dispatch
