/*
 * Creates, compares and prints GUIDs. NewGuid uses the source installed by SetGuidSource, if there
 * is one, and otherwise builds a random version 4 GUID.
 */
#include "platform/guid.h"

#include <sys/random.h>

#include <cstring>
#include <mutex>
#include <random>

#include "platform/format.h"

namespace platform {
namespace {

std::mutex g_sourceLock;
std::function<Guid()> g_source;

Guid RandomGuid() {
  uint8_t bytes[16];
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked, so the loop collects the rest.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // After a failure all 16 bytes are drawn again, including those already received.
  if (got < sizeof bytes) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<uint8_t>(device());
  }
  Guid g;
  std::memcpy(&g.data1, bytes, 4);
  std::memcpy(&g.data2, bytes + 4, 2);
  std::memcpy(&g.data3, bytes + 6, 2);
  std::memcpy(g.data4, bytes + 8, 8);
  // Only the top four bits change: 0xABCD becomes 0x4BCD.
  g.data3 = static_cast<uint16_t>((g.data3 & 0x0FFF) | 0x4000);  // version 4
  g.data4[0] = static_cast<uint8_t>((g.data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return g;
}

}  // namespace

bool operator==(const Guid& a, const Guid& b) {
  return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
         std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

Guid NewGuid() {
  std::function<Guid()> source;
  {
    // The source is copied under the lock but called outside it, so it may itself call
    // SetGuidSource without deadlock.
    std::lock_guard<std::mutex> hold(g_sourceLock);
    source = g_source;
  }
  return source ? source() : RandomGuid();
}

void SetGuidSource(std::function<Guid()> source) {
  std::lock_guard<std::mutex> hold(g_sourceLock);
  // An empty function restores random GUIDs.
  g_source = std::move(source);
}

std::u16string GuidToString(const Guid& g, bool braces) {
  const std::u16string body =
      Format(u"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3, g.data4[0],
             g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return braces ? u"{" + body + u"}" : body;
}

}  // namespace platform
