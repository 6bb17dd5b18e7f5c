// The converter's texts by number, and the formatting of their numbered
// inserts ("%1", "%2!d!", "%%"; see platform::FormatInserts).
#pragma once

#include <memory>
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

// A message filled into a buffer of its own, freed with the holder.
struct MessageBuffer {
  std::unique_ptr<char16_t[]> text;
  size_t length = 0;
};

// Fills the inserts of `format` into a new buffer and hands it to `holder`
// (any buffer it held is freed); throws platform::FormatError as above.
template <typename... Args>
MessageBuffer& FormatMessageBuffer(MessageBuffer& holder, std::u16string_view format, const Args&... args) {
  const std::u16string filled = platform::FormatInserts(format, args...);
  auto buffer = std::make_unique<char16_t[]>(filled.size() + 1);
  filled.copy(buffer.get(), filled.size());
  buffer[filled.size()] = 0;
  holder.text = std::move(buffer);
  holder.length = filled.size();
  return holder;
}

}  // namespace app
