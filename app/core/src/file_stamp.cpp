/*
 * Takes a snapshot of a file's metadata through stat, for comparing two moments; whenever stat
 * fails the stamp keeps its defaults, so two failed snapshots compare equal.
 */
#include "file_stamp.h"

#include <sys/stat.h>

namespace app::internal {

FileStamp FileStamp::Of(const std::string& path) {
  FileStamp stamp;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return stamp;
  stamp.exists = true;
  stamp.device = static_cast<uint64_t>(info.st_dev);
  stamp.inode = static_cast<uint64_t>(info.st_ino);
  stamp.size = static_cast<int64_t>(info.st_size);
  stamp.modified_ns = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return stamp;
}

}  // namespace app::internal
