#pragma once

#include <string>

#include "platform/files.h"

namespace pdfl::render::internal {

// A folder only this user can enter (mkdtemp, mode 0700), removed with
// everything in it when the object goes away.
class PrivateTempFolder {
 public:
  // `root` empty: the user's temporary folder. Throws RenderError (kOpenFailed).
  explicit PrivateTempFolder(const std::string& root);

  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

  const std::string& path() const { return folder_.path(); }

 private:
  platform::TempFolder folder_;
};

}  // namespace pdfl::render::internal
