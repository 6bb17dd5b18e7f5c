/*
 * Checks that a NamedMutex keeps its lock file in XDG_RUNTIME_DIR locked while at least one holder
 * lives, and that holders can coexist.
 */
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "../../support/scoped_env.h"
#include "platform/files.h"

namespace platform {
namespace {

// Whether an installer could take the name for itself now.
bool Free(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  // A flock belongs to the open file description, so this fresh descriptor conflicts with locks
  // held in this same process. LOCK_NB makes a held lock fail at once instead of blocking the
  // test.
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

TEST(NamedMutex, HeldByEveryCopyAndFreeWhenTheLastEnds) {
  TempFolder folder;
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", folder.path().c_str());
  const std::string name = "Orvant PDF To EPUB Converter Setup Mutex";
  EXPECT_EQ(NamedMutex::PathFor(name), folder.path() + "/" + name + ".lock");
  {
    NamedMutex first(name);
    ASSERT_TRUE(first.ok());
    {
      NamedMutex second(name);  // a second copy of the program starts normally
      EXPECT_TRUE(second.ok());
      EXPECT_EQ(second.path(), first.path());
      EXPECT_FALSE(Free(first.path()));
    }
    EXPECT_FALSE(Free(first.path()));
  }
  EXPECT_TRUE(Free(NamedMutex::PathFor(name)));
}

}  // namespace
}  // namespace platform
