// A private font folder for the tests: links to chosen files of the font
// packages the build installs, so matching never depends on the machine.
#pragma once

#include <string>
#include <vector>

namespace gdi_test {

class FontFolder {
 public:
  explicit FontFolder(const std::vector<std::string>& files);
  ~FontFolder();
  const std::string& path() const { return path_; }
  // Points the enumerator's folder variable at this folder.
  void Use() const;

 private:
  std::string path_;
  std::vector<std::string> links_;
};

constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation2/";
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kCrosextra = "/usr/share/fonts/truetype/crosextra/";

}  // namespace gdi_test
