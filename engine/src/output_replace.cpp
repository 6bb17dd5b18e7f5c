// Putting a finished file in place of an output without a moment where
// neither exists.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/conversion_driver.h"

namespace engine {

namespace {

// A read or write broken off by a signal is tried again; any other error gives false, and only the
// end of the input gives true.
bool CopyInto(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    // write may take fewer bytes than offered: if it takes 40000 of 65536, the next turn offers
    // the remaining 25536 from offset 40000.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
  }
}

}  // namespace

bool ReplaceFileAtomically(const std::string& source, const std::string& target) {
  if (rename(source.c_str(), target.c_str()) == 0) return true;
  bool ok = false;
  if (errno == EXDEV) {
    // Another file system: copy beside the target, then rename over it.
    const std::size_t slash = target.rfind('/');
    // A rename works only within one file system, so the copy is made in the target's own folder:
    // "out/a.epub" gives "out/.replaceXXXXXX".
    std::string copy = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + ".replaceXXXXXX";
    const int to = mkstemp(copy.data());
    if (to >= 0) {
      const int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
      ok = from >= 0 && CopyInto(from, to) && fsync(to) == 0;
      if (from >= 0) close(from);
      struct stat st {};
      // mkstemp creates the file for its owner alone, so the source's permission bits are carried
      // over.
      if (ok && stat(source.c_str(), &st) == 0) fchmod(to, st.st_mode & 07777);
      ok = close(to) == 0 && ok;
      ok = ok && rename(copy.c_str(), target.c_str()) == 0;
      if (!ok) unlink(copy.c_str());
    }
  }
  unlink(source.c_str());
  return ok;
}

}  // namespace engine
