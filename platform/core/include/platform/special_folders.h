// The user's special folders, from the XDG base and user directories. Every
// one can be set by environment, so tests run in temporary folders:
// XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DOCUMENTS_DIR, XDG_VIDEOS_DIR, TMPDIR
// and HOME. Paths are UTF-8, without a trailing '/'.
#pragma once

#include <string>
#include <vector>

namespace platform {

enum class SpecialFolder {
  kAppData,    // $XDG_DATA_HOME, else ~/.local/share
  kConfig,     // $XDG_CONFIG_HOME, else ~/.config
  kCache,      // $XDG_CACHE_HOME, else ~/.cache
  kState,      // $XDG_STATE_HOME, else ~/.local/state (logs)
  kDocuments,  // $XDG_DOCUMENTS_DIR or user-dirs.dirs, else the home folder
  kVideos,     // $XDG_VIDEOS_DIR or user-dirs.dirs, else empty
  kTemp,       // $TMPDIR when it names a folder, else /tmp
  kHome,       // $HOME, else the password database
};

// The folder's path; empty when it is not known. Nothing is created.
std::string SpecialFolderPath(SpecialFolder folder);

// The system's data folders after the user's own, in their order of
// preference: the absolute entries of $XDG_DATA_DIRS, else /usr/local/share
// and /usr/share.
std::vector<std::string> SystemDataFolders();

// The running program's file (from /proc/self/exe) and its folder.
std::string ProgramFilePath();
std::string ProgramFolder();

}  // namespace platform
