// The installed faces kept between runs. Reading every installed font file
// (hundreds on a desktop) costs a conversion far more than the document it
// converts; the records read from a file are kept in the user's cache folder
// and used again while the file keeps its size, modification time and inode.
// The cache is written under a temporary name and moved into place, in a
// folder only its user may enter; a cache that is damaged, of another
// format or of other FreeType and fontconfig versions is read as empty and
// rebuilt, never trusted in part.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gdi/windows_font.h"

namespace gdi {

// What one font file gives: a record per scalable face and fontconfig's
// family names of those faces, in face order.
struct InstalledFontFile {
  std::vector<WINDOWS_FONT> faces;
  std::vector<std::string> families;
};

// Reads the files the cache cannot answer for, one result per file in the
// order given.
using FontFilesReader = std::function<std::vector<InstalledFontFile>(const std::vector<std::string>& files)>;

// One result per file, in the order of `files`: from the cache at cachePath
// where its entry still matches the file, else from `read`. The cache is
// written again when a file was read or an entry is no longer asked for.
// An empty cachePath reads every file and keeps nothing.
std::vector<InstalledFontFile> ReadThroughFaceCache(const std::vector<std::string>& files,
                                                    const std::string& cachePath, const FontFilesReader& read);

// The cache of the system's fonts: $XDG_CACHE_HOME/orvant-fonts/installed-faces
// (~/.cache when the variable is not set); empty when no home is known.
std::string InstalledFaceCachePath();

}  // namespace gdi
