// The shell's path operations with their Windows behaviour, on '/' paths:
// the separator is '/', the only root is "/", an extension is the text from
// the last '.' of the last part (a blank after the dot means there is none).
// There is no length limit.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Joins `more` to `path` with one '/', leading '/' of `more` dropped, and
// resolves "." and ".." parts as the shell's path combination does.
void PathAppend(std::u16string& path, std::u16string_view more);
// Adds `extension` (with its dot) unless the path already has one; false then.
bool PathAddExtension(std::u16string& path, std::u16string_view extension);
// Replaces the extension (or adds one when there is none).
void PathRenameExtension(std::u16string& path, std::u16string_view extension);
void PathRemoveExtension(std::u16string& path);
// Removes the last part and its separator, keeping the root; false when
// there was nothing to remove.
bool PathRemoveFileSpec(std::u16string& path);
// Ends a non-empty path with '/'.
void PathAddBackslash(std::u16string& path);
// Removes one trailing '/' unless the path is the root.
void PathRemoveBackslash(std::u16string& path);
// Puts a path that contains a blank between double quotes.
void PathQuoteSpaces(std::u16string& path);
// Cuts the path to its root; false (and empty) for a relative path.
bool PathStripToRoot(std::u16string& path);
bool PathIsRoot(std::u16string_view path);

// Index of the last part's first character; a trailing '/' stays with its
// part, as in the shell ("a/b/" gives "b/").
size_t PathFindFileName(std::u16string_view path);
// Index of the extension's dot, or the path's size when there is none.
size_t PathFindExtension(std::u16string_view path);

// Whether anything exists at the path.
bool PathFileExists(std::u16string_view path);

}  // namespace platform
