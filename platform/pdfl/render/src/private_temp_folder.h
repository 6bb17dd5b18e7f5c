#pragma once

#include <string>

namespace pdfl::render::internal {

// A folder only this user can enter (mkdtemp, mode 0700), removed with
// everything in it when the object goes away.
class PrivateTempFolder {
 public:
  // `root` empty: $TMPDIR, else /tmp. Throws RenderError (kOpenFailed).
  explicit PrivateTempFolder(const std::string& root);
  ~PrivateTempFolder();

  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace pdfl::render::internal
