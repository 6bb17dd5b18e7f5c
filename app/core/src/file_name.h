// The last component of a path, for messages and the log.
#pragma once

#include <string>

#include "platform/shell_path.h"

namespace app {
namespace internal {

inline std::u16string FileName(const std::u16string& path) { return path.substr(platform::PathFindFileName(path)); }

}  // namespace internal
}  // namespace app
