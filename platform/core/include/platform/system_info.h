// What the system tells about itself, from uname, sysconf, /proc and the
// mount table, for the system-information blocks of the logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct OsInfo {
  std::string name;     // "Linux"
  std::string release;  // "6.1.0-13-amd64"
  std::string version;  // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.55-1 (2023-09-29)"
  std::string machine;  // "x86_64"
  int build = 0;        // the number after '#' in the version
};
OsInfo GetOsInfo();

// The processor architecture numbers the logs write: 0 x86, 6 IA-64,
// 9 x64, 0xFFFF any other.
enum ProcessorArchitecture : unsigned {
  kArchX86 = 0,
  kArchIa64 = 6,
  kArchX64 = 9,
  kArchUnknown = 0xFFFF,
};
unsigned GetProcessorArchitecture();
// The processors the calling thread may run on (at least 1).
int GetProcessorCount();
// The first processor's clock in MHz from /proc/cpuinfo; false with *error
// (an errno) when the file cannot be read, true with *mhz = 0 when it names
// no clock.
bool GetProcessorMhz(int* mhz, int* error);

// The first processor's description, as the processor key of other systems
// names it: identifier ("Intel64 Family 6 Model 158 Stepping 10"), vendor
// ("GenuineIntel"), brand name and clock. Fields the file does not name stay
// empty (0 for the clock); the identifier needs family, model and stepping.
struct ProcessorDescription {
  std::string identifier;
  std::string vendor;
  std::string name;
  int mhz = 0;
};
// Reads `cpuinfo` (normally /proc/cpuinfo); false when it cannot be read.
bool ReadProcessorDescription(const std::string& cpuinfo, ProcessorDescription* out);

struct MemoryStatus {
  int load_percent = 0;         // physical memory in use
  uint64_t total_physical = 0;  // bytes
  uint64_t available_physical = 0;
  uint64_t total_virtual = 0;  // this process's address space
  uint64_t available_virtual = 0;
  uint64_t total_page_file = 0;  // commit limit
  uint64_t available_page_file = 0;
};
bool GetMemoryStatus(MemoryStatus* status);

struct DriveInfo {
  std::string mount_point;
  bool removable = false;
  uint64_t available_bytes = 0;  // to the calling user
};
// Mounted local disks (fixed or removable), in mount order; network shares,
// optical drives and loop images are left out.
std::vector<DriveInfo> GetDrives();

// The text of an errno value; empty when the system has none.
std::string SystemErrorMessage(int error);

}  // namespace platform
