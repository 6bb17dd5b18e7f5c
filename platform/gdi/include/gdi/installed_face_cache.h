// The installed faces kept between runs. Reading every installed font file
// (hundreds on a desktop), and even asking fontconfig for their list, costs
// a conversion far more than a small document; the list and the records
// read from each file are kept in the user's cache folder. The list is used
// again while the files and folders it came from (fontconfig's
// configuration and font folders) keep their modification times, a file's
// records while the file keeps its size, modification time and inode.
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

// The font files and what their list depends on.
struct FontFileListing {
  std::vector<std::string> files;
  // Files and folders whose change may change the list (a font folder that
  // gains a file, a configuration file); one that does not exist counts
  // as such, so that making it changes the list too.
  std::vector<std::string> watched;
};
using FontFileLister = std::function<FontFileListing()>;

// One result per listed file, in list order. The list comes from the cache
// at cachePath while its watched paths and `context` (what else the list
// depends on, say the environment) are as they were, else from `list`; each
// file's result comes from the cache while its entry matches the file,
// else from `read`. The cache is written again when anything was asked of
// `list` or `read` or an entry is no longer used. An empty cachePath asks
// for everything and keeps nothing.
std::vector<InstalledFontFile> ReadThroughFaceCache(const FontFileLister& list, const std::string& context,
                                                    const std::string& cachePath, const FontFilesReader& read);

// The cache of the system's fonts: $XDG_CACHE_HOME/orvant-fonts/installed-faces
// (~/.cache when the variable is not set); empty when no home is known.
std::string InstalledFaceCachePath();

// What fontconfig's list depends on besides files and folders: the
// variables it reads, an XDG base folder left unset or empty written as its
// default under HOME. Sessions that name the same folders differently (one
// sets XDG_CACHE_HOME=$HOME/.cache, another leaves it out) share the one
// cache file; unequal contexts would rebuild the list each time the other
// had written it.
std::string InstalledFaceCacheContext();

}  // namespace gdi
