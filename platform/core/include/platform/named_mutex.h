// A named marker that exists while a process holds it: a lock file in the
// user's runtime folder ($XDG_RUNTIME_DIR, else the temporary folder) under
// a shared lock. Any number of holders may have it at once; an installer
// that takes the lock exclusively (flock -n -x) learns whether a holder still
// runs. The system releases the lock when the holder ends, however it ends.
#pragma once

#include <string>

namespace platform {

class NamedMutex {
 public:
  explicit NamedMutex(const std::string& name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool ok() const { return fd_ >= 0; }
  // The lock file's path.
  const std::string& path() const { return path_; }

  // The lock file a name stands for ('/' in the name becomes '_').
  static std::string PathFor(const std::string& name);

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace platform
