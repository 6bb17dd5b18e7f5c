/*
 * Builds a temporary folder of links to chosen fonts plus one text file, points the enumerator at
 * it through an environment variable, and removes it all on destruction.
 */
#include "font_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "gdi/font_enumerator.h"

namespace gdi_test {

FontFolder::FontFolder(const std::vector<std::string>& files) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/gdi-fonts-XXXXXX";
  // mkdtemp replaces the Xs in place, so path_ is taken from pattern afterwards.
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a font folder";
  path_ = pattern;
  for (const std::string& file : files) {
    EXPECT_EQ(access(file.c_str(), R_OK), 0) << "font package file missing: " << file;
    const std::string link = path_ + "/" + file.substr(file.rfind('/') + 1);
    EXPECT_EQ(symlink(file.c_str(), link.c_str()), 0);
    links_.push_back(link);
  }
  // A file that is no font only leaves no record.
  links_.push_back(path_ + "/readme.txt");
  std::ofstream(links_.back()) << "not a font\n";
}

FontFolder::~FontFolder() {
  for (const std::string& link : links_) unlink(link.c_str());
  // Works only on an empty folder: a test must delete any file it added itself.
  rmdir(path_.c_str());
}

void FontFolder::Use() const { setenv(gdi::kFontsFolderVariable, path_.c_str(), 1); }

}  // namespace gdi_test
