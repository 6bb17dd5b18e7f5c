/*
 * Creates the private folder when constructed and turns a failure into a RenderError that names
 * the parent folder and the system's reason.
 */
#include "private_temp_folder.h"

#include <cerrno>
#include <cstring>

#include "pdfl/render/render_error.h"
#include "platform/special_folders.h"

namespace pdfl::render::internal {

PrivateTempFolder::PrivateTempFolder(const std::string& root) : folder_(platform::TempFolder::ForThisProcess("orvant-render-", root)) {
  if (!folder_.ok()) {
    // Saved at once, since the path lookup and string building below may change errno.
    const int error = errno;
    const std::string parent = root.empty() ? platform::SpecialFolderPath(platform::SpecialFolder::kTemp) : root;
    throw RenderError(RenderErrorCode::kOpenFailed,
                      "Cannot create a private temporary folder in " + parent + ": " + std::strerror(error));
  }
}

}  // namespace pdfl::render::internal
