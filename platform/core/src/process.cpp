/*
 * Starts child programs with posix_spawn and collects their exit status, in the caller or on a
 * background thread. SpawnProcess does every start, and the pid it returns has to be waited for
 * once, or the ended child lingers as a zombie. FindProgramInPath turns a bare name into a full
 * path, since posix_spawn does not search PATH itself.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace platform {

pid_t SpawnProcess(const std::vector<std::string>& argv, int* error) {
  if (error) *error = 0;
  if (argv.empty() || argv[0].empty()) {
    if (error) *error = ENOENT;
    return -1;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // These pointers borrow the caller's strings, which outlive the spawn call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The child gets the standard three descriptors and nothing else, whatever
  // this process (or a library in it) left open without close-on-exec.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    if (error) *error = rc;
    return -1;
  }
  return pid;
}

int WaitForProcess(pid_t pid) {
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, 0);
    if (r == pid) break;
    // A signal handler can interrupt the wait; giving up here would leave the child unreaped.
    if (r < 0 && errno == EINTR) continue;
    return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // The shell's convention: a child killed by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int RunProcess(const std::vector<std::string>& argv, int* error) {
  const pid_t pid = SpawnProcess(argv, error);
  return pid < 0 ? -1 : WaitForProcess(pid);
}

bool SpawnDetached(const std::vector<std::string>& argv, int* error) {
  const pid_t pid = SpawnProcess(argv, error);
  if (pid < 0) return false;
  // The thread exists only to reap the child; its exit status is dropped.
  std::thread([pid] { WaitForProcess(pid); }).detach();
  return true;
}

std::string FindProgramInPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // Empty entries are skipped, so "/usr/bin::/bin" tries two folders.
    if (end > start) {
      const std::string candidate = folders.substr(start, end - start) + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return std::string();
}

}  // namespace platform
