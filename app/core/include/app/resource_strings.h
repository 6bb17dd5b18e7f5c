// The converter's texts by number, and the formatting of their numbered
// inserts ("%1", "%2!d!", "%%"; see platform::FormatInserts).
#pragma once

#include <string>
#include <string_view>

#include "platform/format.h"

namespace app {

// The text of that number; "???" when there is none, so a wrong number shows.
std::u16string LoadResourceString(int id);

// The text of that number with its inserts filled; "???" (unformatted) when
// there is none. An insert without a fitting argument throws
// platform::FormatError.
template <typename... Args>
std::u16string FormatResourceString(int id, const Args&... args) {
  const std::u16string format = LoadResourceString(id);
  if (format == u"???") return format;
  return platform::FormatInserts(format, args...);
}

// Fills the inserts of a format that is not one of the numbered texts.
template <typename... Args>
std::u16string FormatMessageString(std::u16string_view format, const Args&... args) {
  return platform::FormatInserts(format, args...);
}

}  // namespace app
