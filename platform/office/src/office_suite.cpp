/*
 * Converts documents by running soffice as a child process, one run per call, and waits for it
 * with a time limit. Each OfficeSuite has a profile folder of its own and passes it to its runs,
 * which keeps them apart from a LibreOffice the user has open. Failure is reported as an empty
 * path, with a message if the caller asked for one.
 */
#include "office/office_suite.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/process.h"

namespace office {
namespace {

// Cuts the folders and the last extension: "/docs/report.v2.doc" gives "report.v2". A name whose
// only dot comes first, such as ".notes", is kept whole.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

bool OfficeSuite::Available() { return !platform::FindProgramInPath("soffice").empty(); }

OfficeSuite::OfficeSuite() : profile_(platform::TempFolder::ForThisProcess("orvant-office-")) {}

std::string OfficeSuite::Convert(const std::string& input, const std::string& format, const std::string& outDir,
                                 std::string* error) {
  const std::string program = platform::FindProgramInPath("soffice");
  if (program.empty() || !profile_.ok()) {
    if (error) *error = "LibreOffice is not available";
    return std::string();
  }
  const std::string target = outDir + "/" + BaseName(input) + "." + format;
  // An output left by an earlier run must go first, because the file's presence is taken below as
  // proof of success.
  platform::RemoveTree(target);
  int spawnError = 0;
  const pid_t pid = platform::SpawnProcess({program, "-env:UserInstallation=file://" + profile_.path(), "--headless",
                                            "--norestore", "--convert-to", format, "--outdir", outDir, input},
                                           &spawnError);
  if (pid < 0) {
    if (error) *error = "LibreOffice did not start";
    return std::string();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
  int status = 0;
  pid_t done = 0;
  // WNOHANG makes waitpid return 0 while the child still runs, so the loop can watch the deadline.
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (done == 0) {
    kill(pid, SIGKILL);
    // The killed child still has to be reaped, or it would remain as a zombie.
    waitpid(pid, &status, 0);
    if (error) *error = "LibreOffice did not finish in time";
    return std::string();
  }
  // soffice exits with 0 also when it could not load the input: the file tells.
  if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !platform::IsRegularFile(target)) {
    if (error) *error = "LibreOffice could not convert the document";
    return std::string();
  }
  return target;
}

}  // namespace office
