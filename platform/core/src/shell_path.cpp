/*
 * Edits UTF-16 paths in place, or returns an index into them, with '/' as the separator. The work
 * is done on the text alone; only PathFileExists asks the file system. A search for an extension
 * that finds none returns the path's length, so erasing from there removes nothing and the callers
 * need no special case.
 */
#include "platform/shell_path.h"

#include <vector>

#include "platform/files.h"
#include "platform/text_codec.h"

namespace platform {
namespace {

// Resolves "." and ".." parts and doubled separators; ".." above the root
// or above the start of a relative path is dropped, as the shell does.
std::u16string Canonical(const std::u16string& path) {
  const bool absolute = !path.empty() && path[0] == u'/';
  const bool trailing = path.size() > 1 && path.back() == u'/';
  std::vector<std::u16string_view> parts;
  const std::u16string_view view(path);
  size_t i = 0;
  while (i < view.size()) {
    size_t j = view.find(u'/', i);
    if (j == std::u16string_view::npos) j = view.size();
    const std::u16string_view part = view.substr(i, j - i);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::u16string out = absolute ? u"/" : u"";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += u'/';
    out += parts[k];
  }
  // The trailing separator survives only after a remaining part: "/a/../" becomes "/", not "//".
  if (trailing && !parts.empty()) out += u'/';
  return out;
}

}  // namespace

void PathAppend(std::u16string& path, std::u16string_view more) {
  while (!more.empty() && more.front() == u'/') more.remove_prefix(1);
  // Joining in a copy leaves the path untouched until the result is ready, so `more` may point
  // into it.
  std::u16string joined = path;
  if (!joined.empty() && !more.empty() && joined.back() != u'/') joined += u'/';
  joined += more;
  path = Canonical(joined);
}

// A separator counts only when a name follows it, so a trailing one stays with the last part:
// "/a/b/" gives 3, the start of "b/".
size_t PathFindFileName(std::u16string_view path) {
  size_t start = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    if (path[i] == u'/' && path[i + 1] != u'/') start = i + 1;
  }
  return start;
}

// A later separator or blank cancels an earlier dot: "x.tar.gz" gives 5, while "/a.b/c" gives 6,
// its length.
size_t PathFindExtension(std::u16string_view path) {
  size_t dot = path.size();
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == u'.') dot = i;
    else if (path[i] == u'/' || path[i] == u' ') dot = path.size();
  }
  return dot;
}

bool PathAddExtension(std::u16string& path, std::u16string_view extension) {
  // A lone final dot counts as an extension too, so "a." is left alone.
  if (PathFindExtension(path) != path.size()) return false;
  path += extension;
  return true;
}

void PathRenameExtension(std::u16string& path, std::u16string_view extension) {
  path.erase(PathFindExtension(path));
  path += extension;
}

void PathRemoveExtension(std::u16string& path) { path.erase(PathFindExtension(path)); }

bool PathRemoveFileSpec(std::u16string& path) {
  if (path.empty() || path == u"/") return false;
  const size_t slash = path.rfind(u'/');
  if (slash == std::u16string::npos) {
    path.clear();
  } else if (slash == 0) {
    // The root's own separator is kept: "/a" becomes "/", not an empty path.
    path.resize(1);
  } else {
    path.resize(slash);
  }
  return true;
}

void PathAddBackslash(std::u16string& path) {
  if (!path.empty() && path.back() != u'/') path += u'/';
}

void PathRemoveBackslash(std::u16string& path) {
  if (!PathIsRoot(path) && !path.empty() && path.back() == u'/') path.pop_back();
}

void PathQuoteSpaces(std::u16string& path) {
  if (path.find(u' ') != std::u16string::npos) path = u"\"" + path + u"\"";
}

bool PathIsRoot(std::u16string_view path) { return path == u"/"; }

// Each pass shortens the path, so the loop ends. A relative path has no root to reach: it is
// emptied and the result is false.
bool PathStripToRoot(std::u16string& path) {
  while (!PathIsRoot(path)) {
    if (!PathRemoveFileSpec(path)) return false;
  }
  return true;
}

bool PathFileExists(std::u16string_view path) { return PathExists(Utf16ToPath(path)); }

}  // namespace platform
