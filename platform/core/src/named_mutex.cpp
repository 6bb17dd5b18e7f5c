#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/special_folders.h"

namespace platform {

std::string NamedMutex::PathFor(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime ? runtime : SpecialFolderPath(SpecialFolder::kTemp);
  std::string file = name;
  for (char& c : file)
    if (c == '/') c = '_';
  return folder + "/" + file + ".lock";
}

NamedMutex::NamedMutex(const std::string& name) : path_(PathFor(name)) {
  // The file is never removed: removing it would race with a new holder.
  fd_ = open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ >= 0 && flock(fd_, LOCK_SH | LOCK_NB) != 0) {
    // Someone holds it exclusively (an installer at work): the program runs
    // without the marker rather than wait.
    close(fd_);
    fd_ = -1;
  }
}

NamedMutex::~NamedMutex() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace platform
