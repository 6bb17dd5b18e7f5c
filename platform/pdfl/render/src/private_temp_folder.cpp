#include "private_temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "pdfl/render/render_error.h"

namespace pdfl::render::internal {

namespace {

std::string DefaultRoot() {
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

}  // namespace

PrivateTempFolder::PrivateTempFolder(const std::string& root) {
  std::string pattern = (root.empty() ? DefaultRoot() : root) + "/orvant-render-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    throw RenderError(RenderErrorCode::kOpenFailed,
                      "Cannot create a private temporary folder in " + pattern.substr(0, pattern.rfind('/')) +
                          ": " + std::strerror(errno));
  }
  path_ = buffer.data();
}

PrivateTempFolder::~PrivateTempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace pdfl::render::internal
