// Whether a text begins with a prefix: font names, link targets.
#pragma once

#include <cstring>
#include <string>

namespace engine {

inline bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace engine
