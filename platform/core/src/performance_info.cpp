/*
 * Fills a snapshot of system-wide memory, handle, thread and process counts from files under
 * /proc. Memory figures arrive in kilobytes and leave as pages, so the page size is settled before
 * any of them is computed. Only a /proc/meminfo that yields nothing makes the call fail; the other
 * sources just leave their counts as they were reset.
 */
#include "platform/performance_info.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace platform {
namespace {

std::map<std::string, uint64_t> MeminfoKilobytes() {
  std::map<std::string, uint64_t> kb;
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t value = 0;
  std::string unit;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    // The key keeps its trailing colon, which is why the lookups spell "MemTotal:". A line with no
    // number after its first word is skipped.
    if (fields >> key >> value) kb[key] = value;
  }
  return kb;
}

uint64_t CountProcesses() {
  uint64_t count = 0;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* entry = readdir(proc)) {
      // A process's folder is named by its pid, so the whole name must be digits; "self" and "sys"
      // fail the test.
      if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' &&
          std::strspn(entry->d_name, "0123456789") == std::strlen(entry->d_name)) {
        ++count;
      }
    }
    closedir(proc);
  }
  return count;
}

}  // namespace

bool GetPerformanceInfo(PerformanceInfo* info) {
  *info = PerformanceInfo();
  const long page = sysconf(_SC_PAGESIZE);
  info->page_size = page > 0 ? static_cast<uint64_t>(page) : 4096;
  const std::map<std::string, uint64_t> kb = MeminfoKilobytes();
  if (kb.empty()) return false;
  auto pages = [&](const char* key) {
    const auto it = kb.find(key);
    // A key the kernel does not list counts as 0. With 4096-byte pages, 8192 kB gives 8192 * 1024
    // / 4096 = 2048 pages.
    return it == kb.end() ? 0 : it->second * 1024 / info->page_size;
  };
  info->commit_total = pages("Committed_AS:");
  info->commit_limit = pages("CommitLimit:");
  info->physical_total = pages("MemTotal:");
  info->physical_available = pages("MemAvailable:");
  info->system_cache = pages("Cached:");
  info->kernel_total = pages("Slab:");
  info->kernel_paged = pages("SReclaimable:");
  info->kernel_nonpaged = pages("SUnreclaim:");
  // "allocated unused maximum"
  if (std::FILE* f = std::fopen("/proc/sys/fs/file-nr", "re")) {
    unsigned long long handles = 0;
    if (std::fscanf(f, "%llu", &handles) == 1) info->handle_count = handles;
    std::fclose(f);
  }
  // "load1 load5 load15 running/total last-pid": total counts every thread.
  if (std::FILE* f = std::fopen("/proc/loadavg", "re")) {
    unsigned long long running = 0, total = 0;
    if (std::fscanf(f, "%*s %*s %*s %llu/%llu", &running, &total) == 2) info->thread_count = total;
    std::fclose(f);
  }
  info->process_count = CountProcesses();
  return true;
}

}  // namespace platform
