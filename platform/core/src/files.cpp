#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/special_folders.h"

namespace platform {

namespace fs = std::filesystem;

bool PathExists(const std::string& path) {
  struct stat st;
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CreateDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return IsDirectory(path);
}

bool RemoveTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  return !PathExists(path);
}

TempFolder::TempFolder(std::string_view prefix, const std::string& parent) {
  std::string base = parent.empty() ? SpecialFolderPath(SpecialFolder::kTemp) : parent;
  if (!base.empty() && base.back() != '/') base.push_back('/');
  std::string pattern = base + std::string(prefix) + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();  // mkdtemp makes it 0700
}

TempFolder::~TempFolder() {
  if (!path_.empty()) RemoveTree(path_);
}

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
  if (this != &other) {
    if (!path_.empty()) RemoveTree(path_);
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

std::string TempFolder::Release() {
  std::string kept = std::move(path_);
  path_.clear();
  return kept;
}

AtomicFileWriter::AtomicFileWriter(const std::string& target, bool keepName) : target_(target) {
  // A hidden name beside the target: "." + name + "." + process + "." +
  // sequence, then the target's extension, or with keepName a folder of that
  // name holding a file of the target's name. Beside the target so the final
  // rename never crosses file systems.
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  static std::atomic<unsigned> sequence{0};
  error_ = EEXIST;
  for (int attempt = 0; attempt < 100 && error_ == EEXIST; ++attempt) {
    const std::string hidden = folder + "." + name + "." + std::to_string(getpid()) + "." + std::to_string(sequence++);
    if (keepName) {
      if (mkdir(hidden.c_str(), 0700) != 0) {
        error_ = errno;
        continue;
      }
      temp_folder_ = hidden;
    }
    const std::string path = keepName ? hidden + "/" + name : hidden + extension;
    // Exclusive create with the usual mode for new files.
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_path_ = path;
      error_ = 0;
    } else {
      error_ = errno;
    }
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !temp_path_.empty()) unlink(temp_path_.c_str());
  // Whatever a writer left beside its file goes with the folder.
  if (!temp_folder_.empty()) RemoveTree(temp_folder_);
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (!ok()) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      failed_ = true;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (!ok() || committed_) return false;
  auto fail = [this](int error) {
    error_ = error;
    failed_ = true;
    return false;
  };
  if (fsync(fd_) != 0 && errno != EINVAL) return fail(errno);
  struct stat held {};
  const bool heldKnown = fstat(fd_, &held) == 0;
  const int rc = close(fd_);
  fd_ = -1;
  if (rc != 0) return fail(errno);
  // Whoever wrote by temp_path() may have put a file of its own there (an
  // archive library that renames its copy into place): that one is synced.
  struct stat now {};
  if (stat(temp_path_.c_str(), &now) != 0) return fail(errno);
  if (!heldKnown || now.st_ino != held.st_ino || now.st_dev != held.st_dev) {
    const int fd = open(temp_path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    close(fd);
    if (!synced) return fail(error);
  }
  if (rename(temp_path_.c_str(), target_.c_str()) != 0) return fail(errno);
  committed_ = true;
  if (!temp_folder_.empty() && RemoveTree(temp_folder_)) temp_folder_.clear();
  return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  AtomicFileWriter writer(path);
  return writer.Write(bytes) && writer.Commit();
}

bool ReadFile(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  bytes.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

}  // namespace platform
