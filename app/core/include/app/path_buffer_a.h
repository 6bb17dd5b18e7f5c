// The narrow twin of PathBuffer: the same operations and rules on the
// system's narrow text (UTF-8 here), for code that holds narrow paths.
#pragma once

#include <string>
#include <string_view>

#include "app/path_buffer.h"

namespace app {

class PathBufferA {
 public:
  PathBufferA() = default;
  explicit PathBufferA(std::string_view text) : path_(text) {}
  PathBufferA& operator=(std::string_view text) { return Assign(text); }
  PathBufferA& Assign(std::string_view text);
  PathBufferA& Clear();

  const char* GetPath() const { return path_.c_str(); }
  const std::string& Text() const { return path_; }
  // Decoded as UTF-8; a byte that is no UTF-8 becomes U+FFFD.
  std::u16string ToWString() const;
  bool IsEmpty() const { return path_.empty(); }
  size_t Length() const { return path_.size(); }
  bool Exists() const;
  bool IsRoot() const;

  PathBufferA& Append(std::string_view part);
  PathBufferA& AddExtension(std::string_view extension);
  PathBufferA& RenameExtension(std::string_view extension);
  PathBufferA& RemoveExtension();
  PathBufferA& RemoveFileSpec();
  PathBufferA& AddBackslash();
  PathBufferA& RemoveBackslash();
  PathBufferA& QuoteSpaces();
  PathBufferA& StripToRoot();
  const char* FindFileName() const;
  const char* FindExtension() const;

  PathBufferA& SetTempFolder();
  PathBufferA& SetModuleFileName(const void* address_in_module = nullptr);
  PathBufferA& SetSpecialFolder(platform::SpecialFolder folder);
  PathBufferA& SetModuleFolderFile(std::string_view file_name, const void* address_in_module = nullptr);
  PathBufferA& SetSystemFolder();
  PathBufferA& SetCurrentFolder();
  PathBufferA& SetDocumentsFolder();
  PathBufferA& SetVideosFolder();
  PathBufferA& SetUniqueTempFile();
  PathBufferA& MakeUniqueFileName();
  PathBufferA& SanitizeFileName();
  PathBufferA& ParentFolder();
  void Split(std::string& folder, std::string& name, std::string& extension) const;
  PathBufferA& Compose(std::string_view folder, std::string_view name, std::string_view extension);

 private:
  // Runs one operation of the wide buffer on this path.
  template <typename Operation>
  PathBufferA& Apply(Operation&& operation);
  // The byte offset of the character the wide buffer's pointer names.
  const char* NarrowPointer(const PathBuffer& wide, const char16_t* at) const;

  std::string path_;
};

}  // namespace app
