/*
 * Reports the operating system, processors, memory, mounted drives and error texts, reading /proc,
 * /sys and system calls anew each time; nothing is cached. Most functions stand alone, but the
 * processor identifier depends on GetProcessorArchitecture, which in turn takes the machine name
 * from GetOsInfo. A function returning bool fails only when its main source cannot be read or
 * yields nothing; single missing values become zero or stay empty.
 */
#include "platform/system_info.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {
namespace {

std::map<std::string, uint64_t> MeminfoBytes() {
  std::map<std::string, uint64_t> values;
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kb = 0;
  std::string unit;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (fields >> key >> kb) {
      // Dropping the colon lets the lookups use the bare name, as in "MemTotal".
      if (!key.empty() && key.back() == ':') key.pop_back();
      values[key] = kb * 1024;
    }
  }
  return values;
}

uint64_t ProcessVirtualSize() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // strtoull skips the blanks before the number and stops at the "kB" after it.
    if (line.compare(0, 7, "VmSize:") == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
  }
  return 0;
}

// The block device's "removable" flag in sysfs ("/dev/sdb1" -> sdb).
bool IsRemovable(const std::string& device) {
  // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole name is taken.
  std::string name = device.substr(device.rfind('/') + 1);
  // The first try takes the name as it is, the second the disk behind a partition: /sys/block
  // lists whole disks, so "sdb1" is not found there and "sdb" is tried.
  for (int strip = 0; strip < 2 && !name.empty(); ++strip) {
    std::ifstream in("/sys/block/" + name + "/removable");
    int flag = 0;
    if (in >> flag) return flag == 1;
    // A partition: drop its number (and a 'p' before it) and try the disk.
    while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.pop_back();
    // The 'p' goes only when a digit stands before it: "nvme0n1p2" becomes "nvme0n1", while "sdp1"
    // becomes "sdp" and keeps its letter.
    if (name.size() > 1 && name.back() == 'p' && name[name.size() - 2] >= '0' && name[name.size() - 2] <= '9') {
      name.pop_back();
    }
  }
  return false;
}

}  // namespace

OsInfo GetOsInfo() {
  OsInfo info;
  utsname u{};
  if (uname(&u) != 0) return info;
  info.name = u.sysname;
  info.release = u.release;
  info.version = u.version;
  info.machine = u.machine;
  const char* hash = std::strchr(u.version, '#');
  // atoi stops at the first non-digit, so "#45 SMP" gives 45.
  if (hash) info.build = std::atoi(hash + 1);
  return info;
}

unsigned GetProcessorArchitecture() {
  const std::string machine = GetOsInfo().machine;
  if (machine == "x86_64") return kArchX64;
  if (machine == "ia64") return kArchIa64;
  // Accepts i386 to i686; the second character is left open.
  if (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0) return kArchX86;
  return kArchUnknown;
}

int GetProcessorCount() {
  // The processors this process may run on: under taskset or a container's
  // cpuset, more workers than that only queue behind each other.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // The call fails when the kernel's processor mask is larger than cpu_set_t; the count of online
  // processors then serves, and 1 if even that is unknown.
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) return CPU_COUNT(&allowed);
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

bool GetProcessorMhz(int* mhz, int* error) {
  *mhz = 0;
  std::ifstream in("/proc/cpuinfo");
  if (!in) {
    *error = errno ? errno : ENOENT;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 7, "cpu MHz") == 0) {
      const size_t colon = line.find(':');
      // The fraction is cut, not rounded: 2399.998 gives 2399.
      if (colon != std::string::npos) *mhz = static_cast<int>(std::strtod(line.c_str() + colon + 1, nullptr));
      break;
    }
  }
  // A readable file without a clock line still counts as success, with the speed left at 0.
  return true;
}

bool ReadProcessorDescription(const std::string& cpuinfo, ProcessorDescription* out) {
  *out = ProcessorDescription();
  std::ifstream in(cpuinfo);
  if (!in) return false;
  std::string family, model, stepping;
  std::string line;
  while (std::getline(in, line)) {
    // A blank line ends the first processor's block.
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      // Blank lines ahead of the first block are passed over; once a vendor, name or family has
      // been read, a blank line means the block is complete.
      if (!out->vendor.empty() || !out->name.empty() || !family.empty()) break;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    // Keys are padded with tabs before the colon, and the comparisons below need them bare. For an
    // all-blank key npos + 1 is 0, so everything is erased.
    key.erase(key.find_last_not_of(" \t") + 1);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t\r") + 1);
    if (key == "vendor_id") {
      out->vendor = value;
    } else if (key == "model name") {
      out->name = value;
    } else if (key == "cpu family") {
      family = value;
    } else if (key == "model") {
      model = value;
    } else if (key == "stepping") {
      stepping = value;
    } else if (key == "cpu MHz") {
      out->mhz = static_cast<int>(std::strtod(value.c_str(), nullptr));
    }
  }
  // The identifier is built only from all three numbers, as in "Intel64 Family 6 Model 158
  // Stepping 10"; otherwise it stays empty.
  if (!family.empty() && !model.empty() && !stepping.empty()) {
    // The architecture is that of the running machine, even when the caller passes some other
    // cpuinfo file.
    const unsigned arch = GetProcessorArchitecture();
    const char* prefix = arch == kArchX86 ? "x86" : out->vendor == "GenuineIntel" ? "Intel64" : "AMD64";
    out->identifier = std::string(prefix) + " Family " + family + " Model " + model + " Stepping " + stepping;
  }
  return true;
}

bool GetMemoryStatus(MemoryStatus* s) {
  const auto m = MeminfoBytes();
  if (m.empty()) return false;
  auto get = [&](const char* key) {
    const auto it = m.find(key);
    return it == m.end() ? uint64_t{0} : it->second;
  };
  s->total_physical = get("MemTotal");
  s->available_physical = m.count("MemAvailable") ? get("MemAvailable") : get("MemFree");
  // With 16000 in total and 4000 available this gives 100 - 25 = 75. The share available is
  // rounded down, so the load rounds up; a total of 0 must not reach the division.
  s->load_percent = s->total_physical ? static_cast<int>(100 - s->available_physical * 100 / s->total_physical) : 0;
  rlimit limit{};
  // Without a limit on address space, the usual user range stands in: 1 << 47 is 128 TiB for
  // 64-bit programs, 3 << 30 is 3 GiB for 32-bit ones.
  s->total_virtual = (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
                         ? static_cast<uint64_t>(limit.rlim_cur)
                         : (sizeof(void*) == 8 ? uint64_t{1} << 47 : uint64_t{3} << 30);
  const uint64_t used = ProcessVirtualSize();
  s->available_virtual = s->total_virtual > used ? s->total_virtual - used : 0;
  s->total_page_file = get("CommitLimit");
  const uint64_t committed = get("Committed_AS");
  // Overcommit can push the committed amount past the limit, and the unsigned difference would
  // then wrap to a huge number.
  s->available_page_file = s->total_page_file > committed ? s->total_page_file - committed : 0;
  return true;
}

std::vector<DriveInfo> GetDrives() {
  std::vector<DriveInfo> drives;
  std::ifstream in("/proc/self/mounts");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, mount_point;
    if (!(fields >> device >> mount_point)) continue;
    // Local disks only: network shares have no /dev source, and optical
    // drives (sr*) and loop images are neither fixed nor removable disks.
    if (device.compare(0, 5, "/dev/") != 0 || device.compare(0, 9, "/dev/loop") == 0 ||
        device.compare(0, 7, "/dev/sr") == 0) {
      continue;
    }
    // The mount table escapes blanks as \040.
    std::string decoded;
    for (size_t i = 0; i < mount_point.size(); ++i) {
      // The bound makes sure three digits follow the backslash. For \040 the octal value is 32, a
      // blank; skipping 3 here and 1 in the loop passes the whole escape.
      if (mount_point[i] == '\\' && i + 3 < mount_point.size()) {
        decoded.push_back(static_cast<char>(std::strtol(mount_point.substr(i + 1, 3).c_str(), nullptr, 8)));
        i += 3;
      } else {
        decoded.push_back(mount_point[i]);
      }
    }
    DriveInfo d;
    d.mount_point = decoded;
    d.removable = IsRemovable(device);
    struct statvfs st {};
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. When the call fails
    // the drive is still listed.
    if (statvfs(decoded.c_str(), &st) == 0) d.available_bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    drives.push_back(d);
  }
  return drives;
}

std::string SystemErrorMessage(int error) {
  char buffer[256];
  // This is the GNU form of strerror_r, whose result may point to a fixed text instead of the
  // buffer, so only the returned pointer is used.
  const char* text = strerror_r(error, buffer, sizeof buffer);
  if (!text || std::strncmp(text, "Unknown error", 13) == 0) return std::string();
  return text;
}

}  // namespace platform
