// A path that the converter builds step by step: every operation changes the
// path in place and returns the buffer, so calls chain in one expression:
//   PathBuffer().SetSpecialFolder(kAppData).Append(u"Orvant").GetPath()
// The path operations are the shell's (platform/shell_path.h) on '/' paths.
// There is no length limit: nothing is ever cut.
#pragma once

#include <string>
#include <string_view>

#include "platform/special_folders.h"

namespace app {

class PathBuffer {
 public:
  PathBuffer() = default;
  explicit PathBuffer(std::u16string_view text) : path_(text) {}
  PathBuffer& operator=(std::u16string_view text) { return Assign(text); }
  PathBuffer& Assign(std::u16string_view text);
  PathBuffer& Clear();

  const char16_t* GetPath() const { return path_.c_str(); }
  const std::u16string& Text() const { return path_; }
  std::u16string ToWString() const { return path_; }
  std::string ToUtf8() const;
  bool IsEmpty() const { return path_.empty(); }
  size_t Length() const { return path_.size(); }
  bool Exists() const;
  bool IsRoot() const;

  PathBuffer& Append(std::u16string_view part);
  PathBuffer& AddExtension(std::u16string_view extension);
  PathBuffer& RenameExtension(std::u16string_view extension);
  PathBuffer& RemoveExtension();
  PathBuffer& RemoveFileSpec();
  PathBuffer& AddBackslash();     // the separator is '/'
  PathBuffer& RemoveBackslash();
  PathBuffer& QuoteSpaces();
  PathBuffer& StripToRoot();
  // Pointers into the buffer, valid until it changes.
  const char16_t* FindFileName() const;
  const char16_t* FindExtension() const;

  // The temporary folder, without a trailing '/'.
  PathBuffer& SetTempFolder();
  // The file of the module that holds `address_in_module`; null means the
  // program's own file.
  PathBuffer& SetModuleFileName(const void* address_in_module = nullptr);
  // A special folder, as it is (it is not created); empty when unknown.
  PathBuffer& SetSpecialFolder(platform::SpecialFolder folder);
  // The file `file_name` beside the module (the program when null).
  PathBuffer& SetModuleFolderFile(std::u16string_view file_name, const void* address_in_module = nullptr);
  PathBuffer& SetCurrentFolder();
  // The folder of the system's shared libraries (where the C library lives).
  PathBuffer& SetSystemFolder();
  // The documents folder; "/" when none is known.
  PathBuffer& SetDocumentsFolder();
  // The videos folder when it exists, else the documents folder when it
  // exists, else "/".
  PathBuffer& SetVideosFolder();

  // A new, empty file "__XXXXXXXX__" (eight random hexadecimal digits) in the
  // temporary folder, created exclusively so that no other process can have
  // it; the buffer is empty when no such file could be created.
  PathBuffer& SetUniqueTempFile();
  // While the path exists, tries "name(1).ext", "name(2).ext", ...
  PathBuffer& MakeUniqueFileName();

  // '"' becomes an apostrophe; * / : < > ? \ | become '_'.
  PathBuffer& SanitizeFileName();
  // Unless the path is the root: drops a trailing '/', then the last part.
  PathBuffer& ParentFolder();
  // The folder, the file name without extension and the extension (dot included).
  void Split(std::u16string& folder, std::u16string& name, std::u16string& extension) const;
  PathBuffer& Compose(std::u16string_view folder, std::u16string_view name, std::u16string_view extension);

 private:
  std::u16string path_;
};

}  // namespace app
