#include "office/shell_execute.h"

#include <sys/wait.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"
#include "server_support.h"

namespace office {
namespace {

std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// xdg-open answers at once when no program takes the file; when one does it
// may wait for that program, which is not waited for here.
int OpenWithDefaultProgram(const std::string& file) {
  const std::string opener = platform::FindProgramInPath("xdg-open");
  if (opener.empty()) return kShellNoAssociation;
  const pid_t pid = platform::SpawnProcess({opener, file});
  if (pid < 0) return kShellNoAssociation;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done == 0) {
    std::thread([pid] { platform::WaitForProcess(pid); }).detach();
    return kShellDone;
  }
  return done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kShellDone : kShellNoAssociation;
}

int PrintTo(const std::string& file, const std::string& queue) {
  if (!OfficeSuite::Available()) return kShellNoAssociation;
  OfficeSuite suite;
  try {
    PrintThroughSpooler(suite, file, queue);
  } catch (const std::runtime_error&) {  // the document could not be laid out or spooled
    return kShellAccessDenied;
  }
  return kShellDone;
}

}  // namespace

int ShellExecute(const std::string& verb, const std::string& file, const std::string& parameters, int /*show*/) {
  const std::string path = Unquoted(file);
  if (!platform::PathExists(path)) return kShellFileNotFound;
  if (verb == "open") return OpenWithDefaultProgram(path);
  if (verb == "printto") return PrintTo(path, Unquoted(parameters));
  return kShellNoAssociation;
}

}  // namespace office
