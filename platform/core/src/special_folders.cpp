/*
 * Works out the standard folders of the user, the system and the running program from environment
 * variables, the password database, user-dirs.dirs and /proc. An XDG variable counts only when it
 * holds an absolute path; otherwise the next source or a default is used. Where nothing can be
 * determined the single-folder functions return an empty string, which callers must check before
 * appending to it. No folder is created here, and apart from the temporary one none is checked for
 * existence.
 */
#include "platform/special_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace platform {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Home() {
  std::string home = Env("HOME");
  if (!home.empty()) return Trimmed(home);
  std::vector<char> buffer(16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, leaving `found` null. The strings of an
  // entry lie in `buffer`, so the folder is copied out before it goes.
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
    return Trimmed(found->pw_dir);
  }
  return std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else the
// default under the home folder.
std::string BaseFolder(const char* variable, const char* under_home) {
  const std::string value = Env(variable);
  if (!value.empty() && value[0] == '/') return Trimmed(value);
  const std::string home = Home();
  return home.empty() ? std::string() : home + under_home;
}

// A user folder: the variable, else its line in user-dirs.dirs
// (XDG_DOCUMENTS_DIR="$HOME/Documents").
std::string UserFolder(const char* variable) {
  const std::string value = Env(variable);
  if (!value.empty() && value[0] == '/') return Trimmed(value);
  const std::string config = BaseFolder("XDG_CONFIG_HOME", "/.config");
  if (config.empty()) return std::string();
  std::ifstream in(config + "/user-dirs.dirs");
  const std::string key = std::string(variable) + "=";
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string path = line.substr(key.size());
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    // With a home of /home/user, "$HOME/Documents" becomes "/home/user/Documents".
    if (path.compare(0, 5, "$HOME") == 0) path = Home() + path.substr(5);
    // A matching line without an absolute path does not end the search; a later one may still
    // serve.
    if (!path.empty() && path[0] == '/') return Trimmed(path);
  }
  return std::string();
}

}  // namespace

std::string SpecialFolderPath(SpecialFolder folder) {
  switch (folder) {
    case SpecialFolder::kAppData:
      return BaseFolder("XDG_DATA_HOME", "/.local/share");
    case SpecialFolder::kConfig:
      return BaseFolder("XDG_CONFIG_HOME", "/.config");
    case SpecialFolder::kCache:
      return BaseFolder("XDG_CACHE_HOME", "/.cache");
    case SpecialFolder::kState:
      return BaseFolder("XDG_STATE_HOME", "/.local/state");
    case SpecialFolder::kDocuments: {
      const std::string documents = UserFolder("XDG_DOCUMENTS_DIR");
      // Documents fall back to the home folder, whereas videos have no fallback and can come back
      // empty.
      return documents.empty() ? Home() : documents;
    }
    case SpecialFolder::kVideos:
      return UserFolder("XDG_VIDEOS_DIR");
    case SpecialFolder::kTemp: {
      // A TMPDIR that names no folder would fail every temporary file late,
      // after the work is done; the system's folder stands in.
      const std::string tmp = Env("TMPDIR");
      struct stat st;
      // stat follows links, so a TMPDIR that is a link to a folder is accepted.
      if (tmp.empty() || tmp[0] != '/' || stat(tmp.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "/tmp";
      return Trimmed(tmp);
    }
    case SpecialFolder::kHome:
      return Home();
  }
  return std::string();
}

std::string ProgramFilePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    // readlink neither ends the text with a zero nor reports that it was cut. A result that fills
    // the buffer may be incomplete, so the read is repeated with twice the room.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> SystemDataFolders() {
  std::vector<std::string> folders;
  const std::string list = Env("XDG_DATA_DIRS");
  std::size_t start = 0;
  while (start <= list.size()) {
    // Past the last colon find gives npos, which min turns into the list's end. For "/a:/b" the
    // entries end at 2 and 5; start then becomes 6 and the loop stops.
    const std::size_t colon = std::min(list.find(':', start), list.size());
    const std::string entry = list.substr(start, colon - start);
    if (!entry.empty() && entry[0] == '/') folders.push_back(Trimmed(entry));
    start = colon + 1;
  }
  // The defaults also apply when the variable is set but holds no absolute entry.
  if (folders.empty()) folders = {"/usr/local/share", "/usr/share"};
  return folders;
}

std::string ProgramFolder() {
  const std::string file = ProgramFilePath();
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return std::string();
  // A program directly in the root keeps "/" as its folder, where the plain cut would give an
  // empty string.
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

}  // namespace platform
