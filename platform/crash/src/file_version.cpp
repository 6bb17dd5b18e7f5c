/*
 * Keeps one version record for the running program and describes the operating system.
 * SetProgramVersion stores the record under the program's path, and Load returns it only for that
 * same path, so it must be set before anyone loads it. A mutex guards the shared record, which
 * rules both functions out inside a signal handler; OutputDebugString takes no lock and writes
 * straight to standard error.
 */
#include "platform/file_version.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/special_folders.h"
#include "report_text.h"

namespace platform::crash {
namespace {

std::mutex g_lock;
FileVersionInfo g_program;
bool g_has_program = false;

// Each part stands alone, so a bad one does not spoil the others: "1.2.x.70000" gives 1, 2, 0, 0
// and "1..3" gives 1, 0, 3, 0. Parts after the fourth are ignored.
std::array<std::uint16_t, 4> ParseVersion(const std::string& text) {
  std::array<std::uint16_t, 4> parts{};
  size_t start = 0;
  for (int i = 0; i < 4 && start <= text.size(); ++i) {
    const size_t dot = text.find('.', start);
    const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    char* end = nullptr;
    const unsigned long value = std::strtoul(part.c_str(), &end, 10);
    if (!part.empty() && end && *end == '\0' && value <= 0xFFFF) parts[i] = static_cast<std::uint16_t>(value);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// A value of an os-release line, without its quotation marks.
std::string ReleaseValue(const std::string& line, const char* key) {
  const size_t n = std::strlen(key);
  // The key must start the line and be followed by "=", so "NAME" matches neither "PRETTY_NAME="
  // nor a longer key such as "NAME_X=".
  if (line.compare(0, n, key) != 0 || line.size() <= n || line[n] != '=') return std::string();
  std::string value = line.substr(n + 1);
  // The length test keeps a lone quotation mark from counting as both ends.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

bool FileVersionInfo::Load(const std::string& file) {
  *this = FileVersionInfo();
  path = file;
  std::lock_guard<std::mutex> hold(g_lock);
  // An empty path is refused because the stored path could be empty too.
  if (!g_has_program || file.empty() || file != g_program.path) return false;
  *this = g_program;
  return true;
}

void SetProgramVersion(const std::string& company, const std::string& product, const std::string& description,
                       const std::string& version) {
  FileVersionInfo info;
  info.path = ProgramFilePath();
  info.fileVersion = info.productVersion = ParseVersion(version);
  info.fileFlagsMask = 0x3F;  // every flag the record knows; none is set
  info.fileType = 1;          // an application
  info.company = company;
  info.product = product;
  info.description = description;
  std::lock_guard<std::mutex> hold(g_lock);
  g_program = info;
  g_has_program = true;
}

bool GetSystemVersionName(std::string* name, std::string* number, std::string* servicePack,
                          const std::string& osRelease) {
  if (!name || !number || !servicePack) return false;
  *name = "unknown system version";
  number->clear();
  servicePack->clear();
  std::ifstream release(osRelease);
  if (!release) return false;
  std::string pretty, plain;
  for (std::string line; std::getline(release, line);) {
    if (pretty.empty()) pretty = ReleaseValue(line, "PRETTY_NAME");
    if (plain.empty()) plain = ReleaseValue(line, "NAME");
  }
  if (!pretty.empty()) {
    *name = pretty;
  } else if (!plain.empty()) {
    *name = plain;
  }
  utsname system{};
  if (uname(&system) == 0) {
    int major = 0, minor = 0, patch = 0;
    // Parsing stops at the first mismatch and leaves the remaining numbers 0: "6.8.0-45-generic"
    // gives 6.8.0.
    std::sscanf(system.release, "%d.%d.%d", &major, &minor, &patch);
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d", major, minor, patch);
    *number = text;
    *servicePack = system.version;
  }
  return true;
}

void OutputDebugString(const char* text) {
  if (text) WriteAll(STDERR_FILENO, text, std::strlen(text));
}

}  // namespace platform::crash
