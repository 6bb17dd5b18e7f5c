#include "zip_archive.h"

#include <cerrno>

#include <sys/stat.h>
#include <zip.h>

namespace epub {

namespace {

// OCF wants "mimetype" stored; small entries gain nothing from deflate.
constexpr std::size_t kLargestStoredEntry = 20;

}  // namespace

ZipArchive::~ZipArchive() { Discard(); }

bool ZipArchive::Create(const std::string& path, std::time_t stamp) {
  Discard();
  int error = 0;
  archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  stamp_ = stamp;
  return archive_ != nullptr;
}

bool ZipArchive::Finish(long long index, std::size_t size) {
  if (index < 0) return false;
  const zip_uint64_t entry = static_cast<zip_uint64_t>(index);
  const zip_int32_t method = size <= kLargestStoredEntry ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  return zip_set_file_compression(archive_, entry, method, 0) == 0 &&
         zip_file_set_mtime(archive_, entry, stamp_, 0) == 0;
}

bool ZipArchive::AddFolder(const std::string& name) {
  if (!archive_) return false;
  const zip_int64_t index = zip_dir_add(archive_, name.c_str(), ZIP_FL_ENC_UTF_8);
  return index >= 0 && zip_file_set_mtime(archive_, zip_uint64_t(index), stamp_, 0) == 0;
}

bool ZipArchive::AddMemory(const std::string& name, const void* bytes, std::size_t size) {
  if (!archive_) return false;
  zip_source_t* source = zip_source_buffer(archive_, bytes, size, 0);
  if (!source) return false;
  const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  return Finish(index, size);
}

bool ZipArchive::AddFile(const std::string& name, const std::string& path) {
  if (!archive_) return false;
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  zip_source_t* source = zip_source_file(archive_, path.c_str(), 0, -1);
  if (!source) return false;
  const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  return Finish(index, std::size_t(info.st_size));
}

bool ZipArchive::Close() {
  if (!archive_) return false;
  if (zip_close(archive_) != 0) {
    // The system's reason (a full disk) outlives the discarding.
    zip_error_t* error = zip_get_error(archive_);
    const int reason = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : errno;
    zip_discard(archive_);
    archive_ = nullptr;
    errno = reason;
    return false;
  }
  archive_ = nullptr;
  return true;
}

void ZipArchive::Discard() {
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
}

}  // namespace epub
