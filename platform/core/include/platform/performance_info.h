// The system's performance figures as the diagnostic log reports them, from
// /proc. Memory figures are in pages of page_size bytes.
#pragma once

#include <cstdint>

namespace platform {

struct PerformanceInfo {
  uint64_t commit_total = 0;      // memory promised to processes (Committed_AS)
  uint64_t commit_limit = 0;      // CommitLimit
  uint64_t commit_peak = 0;       // the kernel keeps no peak: 0
  uint64_t physical_total = 0;    // MemTotal
  uint64_t physical_available = 0;  // MemAvailable
  uint64_t system_cache = 0;      // Cached
  uint64_t kernel_total = 0;      // Slab
  uint64_t kernel_paged = 0;      // SReclaimable
  uint64_t kernel_nonpaged = 0;   // SUnreclaim
  uint64_t page_size = 0;
  uint64_t handle_count = 0;      // open files of the whole system
  uint64_t process_count = 0;
  uint64_t thread_count = 0;
};

// False when /proc/meminfo cannot be read; the other figures stay 0 when
// their files are missing.
bool GetPerformanceInfo(PerformanceInfo* info);

}  // namespace platform
