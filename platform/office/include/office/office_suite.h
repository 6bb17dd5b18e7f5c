// A headless LibreOffice run with a private profile: every conversion is one
// soffice process, waited for no longer than the time-out and killed when it
// takes longer. The profile folder is removed with the object.
#pragma once

#include <string>

#include "platform/files.h"

namespace office {

class OfficeSuite {
 public:
  // Whether soffice can be started (it is in $PATH).
  static bool Available();
  OfficeSuite();

  // Converts `input` to `format` ("pdf", "doc", "odt"...) into `outDir`;
  // the converted file's path, or empty with the reason in *error.
  std::string Convert(const std::string& input, const std::string& format, const std::string& outDir,
                      std::string* error);
  void set_timeout_seconds(int seconds) { timeoutSeconds_ = seconds; }

 private:
  platform::TempFolder profile_;
  int timeoutSeconds_ = 300;
};

}  // namespace office
