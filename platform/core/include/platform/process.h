// Child processes through posix_spawn: a program is started by its path with
// an argument list (no shell, no quoting), inheriting no descriptors but the
// standard ones.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// Starts argv[0] with the arguments; the pid, or -1 with *error set to the
// errno that stopped it.
pid_t SpawnProcess(const std::vector<std::string>& argv, int* error = nullptr);

// Waits for a child; its exit code (128 + signal when a signal ended it), or
// -1 when it cannot be waited for.
int WaitForProcess(pid_t pid);

// Starts a program and waits for it; its exit code, or -1 when it did not start.
int RunProcess(const std::vector<std::string>& argv, int* error = nullptr);

// The program `name` in a folder of $PATH; empty when none has it.
std::string FindProgramInPath(const std::string& name);

// Starts a program without waiting; a helper thread reaps it when it ends.
bool SpawnDetached(const std::vector<std::string>& argv, int* error = nullptr);

}  // namespace platform
