/*
 * Offers the path operations on UTF-8 text by borrowing those of PathBuffer. The path is kept
 * narrow in path_; an edit that needs path rules goes through Apply, which widens it, runs the
 * matching PathBuffer method and narrows the result, so those rules live in one class. Queries
 * widen a temporary copy and leave path_ alone.
 */
#include "app/path_buffer_a.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace app {
namespace {

std::u16string Wide(std::string_view text) { return platform::Utf8ToUtf16(text); }

}  // namespace

// path_ is written only after the operation has returned, so one that throws leaves the old path,
// and arguments may be views into path_ itself. The whole text is converted both ways, so bytes
// that are not valid UTF-8 may come back changed.
template <typename Operation>
PathBufferA& PathBufferA::Apply(Operation&& operation) {
  PathBuffer wide(Wide(path_));
  operation(wide);
  path_ = wide.ToUtf8();
  return *this;
}

// Counts the bytes that the wide text before at takes up in UTF-8. For é/a.txt the name starts at
// wide index 2, but é takes two bytes, so the result is the start of path_ plus 3.
const char* PathBufferA::NarrowPointer(const PathBuffer& wide, const char16_t* at) const {
  // The path was narrow text to begin with, so the wide prefix converts back
  // to the same bytes.
  const std::u16string_view prefix(wide.GetPath(), static_cast<size_t>(at - wide.GetPath()));
  // A path that is no UTF-8 does not convert back byte for byte: stay inside.
  return path_.c_str() + std::min(path_.size(), platform::Utf16ToUtf8(prefix).size());
}

PathBufferA& PathBufferA::Assign(std::string_view text) {
  path_.assign(text);
  return *this;
}

PathBufferA& PathBufferA::Clear() {
  path_.clear();
  return *this;
}

std::u16string PathBufferA::ToWString() const { return Wide(path_); }
bool PathBufferA::Exists() const { return PathBuffer(Wide(path_)).Exists(); }
bool PathBufferA::IsRoot() const { return PathBuffer(Wide(path_)).IsRoot(); }

PathBufferA& PathBufferA::Append(std::string_view part) {
  // The lambda may capture by reference because Apply runs it before returning.
  return Apply([&](PathBuffer& b) { b.Append(Wide(part)); });
}
PathBufferA& PathBufferA::AddExtension(std::string_view extension) {
  return Apply([&](PathBuffer& b) { b.AddExtension(Wide(extension)); });
}
PathBufferA& PathBufferA::RenameExtension(std::string_view extension) {
  return Apply([&](PathBuffer& b) { b.RenameExtension(Wide(extension)); });
}
PathBufferA& PathBufferA::RemoveExtension() {
  return Apply([](PathBuffer& b) { b.RemoveExtension(); });
}
PathBufferA& PathBufferA::RemoveFileSpec() {
  return Apply([](PathBuffer& b) { b.RemoveFileSpec(); });
}
PathBufferA& PathBufferA::AddBackslash() {
  return Apply([](PathBuffer& b) { b.AddBackslash(); });
}
PathBufferA& PathBufferA::RemoveBackslash() {
  return Apply([](PathBuffer& b) { b.RemoveBackslash(); });
}
PathBufferA& PathBufferA::QuoteSpaces() {
  return Apply([](PathBuffer& b) { b.QuoteSpaces(); });
}
PathBufferA& PathBufferA::StripToRoot() {
  return Apply([](PathBuffer& b) { b.StripToRoot(); });
}

const char* PathBufferA::FindFileName() const {
  const PathBuffer wide(Wide(path_));
  // The result must point into path_, since wide is gone when this returns; it lasts until the
  // path next changes.
  return NarrowPointer(wide, wide.FindFileName());
}
const char* PathBufferA::FindExtension() const {
  const PathBuffer wide(Wide(path_));
  return NarrowPointer(wide, wide.FindExtension());
}

PathBufferA& PathBufferA::SetTempFolder() {
  // The old path is still widened first but does not matter: the setter replaces it.
  return Apply([](PathBuffer& b) { b.SetTempFolder(); });
}
PathBufferA& PathBufferA::SetModuleFileName(const void* address_in_module) {
  return Apply([&](PathBuffer& b) { b.SetModuleFileName(address_in_module); });
}
PathBufferA& PathBufferA::SetSpecialFolder(platform::SpecialFolder folder) {
  return Apply([&](PathBuffer& b) { b.SetSpecialFolder(folder); });
}
PathBufferA& PathBufferA::SetModuleFolderFile(std::string_view file_name, const void* address_in_module) {
  return Apply([&](PathBuffer& b) { b.SetModuleFolderFile(Wide(file_name), address_in_module); });
}
PathBufferA& PathBufferA::SetSystemFolder() {
  return Apply([](PathBuffer& b) { b.SetSystemFolder(); });
}
PathBufferA& PathBufferA::SetCurrentFolder() {
  return Apply([](PathBuffer& b) { b.SetCurrentFolder(); });
}
PathBufferA& PathBufferA::SetDocumentsFolder() {
  return Apply([](PathBuffer& b) { b.SetDocumentsFolder(); });
}
PathBufferA& PathBufferA::SetVideosFolder() {
  return Apply([](PathBuffer& b) { b.SetVideosFolder(); });
}
// The wide buffer's generator and seed are shared, so the two never draw
// the same sequence of names in one process.
PathBufferA& PathBufferA::SetUniqueTempFile() {
  // The wide buffer creates the file; if that fails its path is empty, and so is path_ afterwards.
  return Apply([](PathBuffer& b) { b.SetUniqueTempFile(); });
}
PathBufferA& PathBufferA::MakeUniqueFileName() {
  return Apply([](PathBuffer& b) { b.MakeUniqueFileName(); });
}
PathBufferA& PathBufferA::SanitizeFileName() {
  return Apply([](PathBuffer& b) { b.SanitizeFileName(); });
}
PathBufferA& PathBufferA::ParentFolder() {
  return Apply([](PathBuffer& b) { b.ParentFolder(); });
}

void PathBufferA::Split(std::string& folder, std::string& name, std::string& extension) const {
  std::u16string f, n, e;
  // A temporary is split, so path_ stays as it is. For /a/b.txt the parts are /a, b and .txt.
  PathBuffer(Wide(path_)).Split(f, n, e);
  folder = platform::Utf16ToUtf8(f);
  name = platform::Utf16ToUtf8(n);
  extension = platform::Utf16ToUtf8(e);
}

PathBufferA& PathBufferA::Compose(std::string_view folder, std::string_view name, std::string_view extension) {
  return Apply([&](PathBuffer& b) { b.Compose(Wide(folder), Wide(name), Wide(extension)); });
}

}  // namespace app
