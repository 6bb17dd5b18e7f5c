/*
 * Keeps one UTF-16 path and edits it in place, mostly by handing path_ to platform helpers; the
 * editing methods return the buffer so that calls can be chained. The Set methods replace the path
 * with a folder or file that the system reports, which arrives as UTF-8 and is widened by
 * FromNative. Where a lookup fails, some leave the path empty and others fall back to the root, so
 * callers need to check for an empty path.
 */
#include "app/path_buffer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/format.h"
#include "platform/shell_path.h"
#include "platform/text_codec.h"
#include "platform/win_rand.h"

namespace app {
namespace {

// Shared by all buffers in the process, so the generator is seeded once and not reset by a later
// call.
std::once_flag g_seeded;

std::u16string FromNative(const std::string& path) { return platform::Utf8ToUtf16(path); }

}  // namespace

PathBuffer& PathBuffer::Assign(std::u16string_view text) {
  path_.assign(text);
  return *this;
}

PathBuffer& PathBuffer::Clear() {
  path_.clear();
  return *this;
}

std::string PathBuffer::ToUtf8() const { return platform::Utf16ToUtf8(path_); }
bool PathBuffer::Exists() const { return platform::PathFileExists(path_); }
bool PathBuffer::IsRoot() const { return platform::PathIsRoot(path_); }

PathBuffer& PathBuffer::Append(std::u16string_view part) {
  platform::PathAppend(path_, part);
  return *this;
}

PathBuffer& PathBuffer::AddExtension(std::u16string_view extension) {
  platform::PathAddExtension(path_, extension);
  return *this;
}

PathBuffer& PathBuffer::RenameExtension(std::u16string_view extension) {
  platform::PathRenameExtension(path_, extension);
  return *this;
}

PathBuffer& PathBuffer::RemoveExtension() {
  platform::PathRemoveExtension(path_);
  return *this;
}

PathBuffer& PathBuffer::RemoveFileSpec() {
  platform::PathRemoveFileSpec(path_);
  return *this;
}

PathBuffer& PathBuffer::AddBackslash() {
  platform::PathAddBackslash(path_);
  return *this;
}

PathBuffer& PathBuffer::RemoveBackslash() {
  platform::PathRemoveBackslash(path_);
  return *this;
}

PathBuffer& PathBuffer::QuoteSpaces() {
  platform::PathQuoteSpaces(path_);
  return *this;
}

PathBuffer& PathBuffer::StripToRoot() {
  platform::PathStripToRoot(path_);
  return *this;
}

// Both finders return a pointer into path_, which a later change to the buffer can invalidate.
const char16_t* PathBuffer::FindFileName() const { return path_.c_str() + platform::PathFindFileName(path_); }
const char16_t* PathBuffer::FindExtension() const { return path_.c_str() + platform::PathFindExtension(path_); }

PathBuffer& PathBuffer::SetTempFolder() {
  path_ = FromNative(platform::SpecialFolderPath(platform::SpecialFolder::kTemp));
  platform::PathRemoveBackslash(path_);
  return *this;
}

PathBuffer& PathBuffer::SetModuleFileName(const void* address_in_module) {
  if (!address_in_module) {
    path_ = FromNative(platform::ProgramFilePath());
    return *this;
  }
  Dl_info info{};
  path_.clear();
  // dladdr finds the loaded module that contains the address and returns 0 if there is none; the
  // path then stays empty.
  if (dladdr(address_in_module, &info) != 0 && info.dli_fname) path_ = FromNative(info.dli_fname);
  return *this;
}

PathBuffer& PathBuffer::SetSpecialFolder(platform::SpecialFolder folder) {
  path_ = FromNative(platform::SpecialFolderPath(folder));
  return *this;
}

PathBuffer& PathBuffer::SetModuleFolderFile(std::u16string_view file_name, const void* address_in_module) {
  SetModuleFileName(address_in_module);
  platform::PathRemoveFileSpec(path_);
  platform::PathAppend(path_, file_name);
  return *this;
}

PathBuffer& PathBuffer::SetCurrentFolder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means only that the buffer is too small, so it grows from 4096 to 8192 and on.
    // Another error, such as a removed working folder, gives an empty path.
    if (errno != ERANGE) {
      path_.clear();
      return *this;
    }
    buffer.resize(buffer.size() * 2);
  }
  path_ = FromNative(buffer.data());
  return *this;
}

PathBuffer& PathBuffer::SetSystemFolder() {
  // Any function of the C library names the module that holds it.
  SetModuleFileName(reinterpret_cast<const void*>(&::getcwd));
  platform::PathRemoveFileSpec(path_);
  return *this;
}

PathBuffer& PathBuffer::SetDocumentsFolder() {
  SetSpecialFolder(platform::SpecialFolder::kDocuments);
  if (path_.empty()) path_ = u"/";
  return *this;
}

PathBuffer& PathBuffer::SetVideosFolder() {
  SetSpecialFolder(platform::SpecialFolder::kVideos);
  // Unlike SetDocumentsFolder, this one also wants the folder to be on disk before accepting it.
  if (!path_.empty() && Exists()) return *this;
  SetSpecialFolder(platform::SpecialFolder::kDocuments);
  if (!path_.empty() && Exists()) return *this;
  path_ = u"/";
  return *this;
}

PathBuffer& PathBuffer::SetUniqueTempFile() {
  SetTempFolder();
  const std::u16string folder = path_;
  std::call_once(g_seeded, [] { platform::SeedRand(platform::TimeSeed()); });
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  // The name is taken by creating the file, so no other process can take it
  // between the choice and the use. Any failure but a taken name is final.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::u16string name = u"__00000000__";
    // Positions 2 to 9 are the eight zeros; each gets a hex digit, for example __3FA0C7D1__.
    for (int i = 2; i < 10; ++i) name[i] = kDigits[platform::Rand() % 16];
    path_ = folder;
    platform::PathAppend(path_, name);
    // O_EXCL makes open fail with EEXIST when the name is there already. The mode lets only the
    // owner read and write, and the empty file stays for the caller to use or delete.
    const int fd = open(ToUtf8().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return *this;
    }
    if (errno != EEXIST) break;
  }
  // An empty path is the sign of failure.
  path_.clear();
  return *this;
}

// For a taken report.pdf the candidates are report(1).pdf, report(2).pdf and so on; a free path is
// kept unchanged. Nothing is created here.
PathBuffer& PathBuffer::MakeUniqueFileName() {
  if (!Exists()) return *this;
  const size_t dot = platform::PathFindExtension(path_);
  const std::u16string extension = path_.substr(dot);
  const std::u16string stem = path_.substr(0, dot);
  // Every candidate is longer than the last one's number, never cut, so the
  // loop ends at the first free number.
  for (int n = 1;; ++n) {
    path_ = platform::Format(u"%s(%d)%s", stem, n, extension);
    if (!Exists()) return *this;
  }
}

// Suits a bare file name, not a full path: slashes are replaced too, so a/b:c becomes a_b_c.
PathBuffer& PathBuffer::SanitizeFileName() {
  for (auto& c : path_) {
    if (c == u'"') c = u'\'';
    else if (std::u16string_view(u"*/:<>?\\|").find(c) != std::u16string_view::npos) c = u'_';
  }
  return *this;
}

PathBuffer& PathBuffer::ParentFolder() {
  if (!platform::PathIsRoot(path_)) {
    // A trailing separator goes first, or only it would be cut off: /usr/lib/ must give /usr.
    platform::PathRemoveBackslash(path_);
    platform::PathRemoveFileSpec(path_);
  }
  return *this;
}

void PathBuffer::Split(std::u16string& folder, std::u16string& name, std::u16string& extension) const {
  const size_t dot = platform::PathFindExtension(path_);
  const size_t start = platform::PathFindFileName(path_);
  extension = path_.substr(dot);
  // A dot that lies before the name would make the unsigned difference wrap around, so the name is
  // then empty.
  name = path_.substr(start, dot >= start ? dot - start : 0);
  folder = path_;
  platform::PathRemoveFileSpec(folder);
}

PathBuffer& PathBuffer::Compose(std::u16string_view folder, std::u16string_view name, std::u16string_view extension) {
  path_.assign(folder);
  platform::PathAppend(path_, name);
  platform::PathAddExtension(path_, extension);
  return *this;
}

}  // namespace app
