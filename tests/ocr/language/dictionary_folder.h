// A library folder provisioned as the plug-in's data folder is: its
// Dictionary/en_US.{aff,dic} copied from the system's Hunspell dictionary by
// tools/copy-ocr-dictionary.sh.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/text_codec.h"

namespace ocr_test {

class DictionaryFolder {
 public:
  // `depth` extra folder levels make the path as long as a user's may be.
  explicit DictionaryFolder(int depth = 0) {
    std::string folder = temp_.path();
    for (int i = 0; i < depth; ++i) {
      folder += "/a-folder-name-of-forty-characters-long-" + std::to_string(i);
      platform::CreateDirectories(folder);
    }
    const std::string command =
        std::string("bash " ORVANT_SOURCE_DIR "/tools/copy-ocr-dictionary.sh '") + folder + "' > /dev/null";
    ok_ = std::system(command.c_str()) == 0;
    libraryFolder_ = platform::Utf8ToUtf16(folder + "/");
  }
  bool ok() const { return ok_ && temp_.ok(); }
  const std::u16string& libraryFolder() const { return libraryFolder_; }

 private:
  platform::TempFolder temp_{"orvant-dict-"};
  std::u16string libraryFolder_;
  bool ok_ = true;
};

}  // namespace ocr_test
