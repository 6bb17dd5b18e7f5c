// GUIDs: 128-bit identifiers in the Windows layout, from a process-wide source
// that tests replace with a fixed sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
};

bool operator==(const Guid& a, const Guid& b);
inline bool operator!=(const Guid& a, const Guid& b) { return !(a == b); }

// A new random (version 4) GUID from the process-wide source.
Guid NewGuid();

// Replaces the source of NewGuid; an empty function restores the random one.
void SetGuidSource(std::function<Guid()> source);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in capitals, as the system writes
// GUIDs; without the braces when `braces` is false.
std::u16string GuidToString(const Guid& guid, bool braces = true);

}  // namespace platform
