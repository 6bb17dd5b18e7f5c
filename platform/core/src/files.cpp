#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <iterator>
#include <filesystem>
#include <fstream>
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

namespace {

// The longest name a folder entry may have.
constexpr std::size_t kNameMax = NAME_MAX;

// At most `most` bytes of a UTF-8 name, never cutting a character.
std::string Utf8Prefix(const std::string& text, std::size_t most) {
  if (text.size() <= most) return text;
  std::size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether the process that made an entry is gone: it cannot be signalled
// and the entry is ours (another user's are left alone, and so is anything
// whose maker may still run).
bool OrphanOfDeadProcess(const std::string& path, std::string_view pidText) {
  if (!AllDigits(pidText)) return false;
  const long pid = std::stol(std::string(pidText));
  if (pid <= 0 || pid == getpid()) return false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || st.st_uid != geteuid()) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  return names;
}

}  // namespace

mode_t CurrentUmask() {
  // Read, never set: setting it to learn it would change the mode of files
  // that other threads create meanwhile.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "Umask:") == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
  }
  return 022;
}

TempFolder TempFolder::ForThisProcess(std::string_view prefix, const std::string& parent) {
  // A process killed outright leaves its folders; they go with the next one.
  RemoveEntriesOfDeadProcesses(parent.empty() ? SpecialFolderPath(SpecialFolder::kTemp) : parent, prefix, '-');
  return TempFolder(std::string(prefix) + std::to_string(getpid()) + "-", parent);
}

void RemoveTempFoldersOfDeadProcesses() {
  // The EPUB writer's work folders keep the name they have always had.
  constexpr std::string_view kOurs[] = {"orvant-", "__epub-"};
  const std::string folder = SpecialFolderPath(SpecialFolder::kTemp);
  for (const std::string& name : FolderEntries(folder)) {
    const auto ours = std::find_if(std::begin(kOurs), std::end(kOurs),
                                   [&](std::string_view prefix) { return name.compare(0, prefix.size(), prefix) == 0; });
    if (ours == std::end(kOurs)) continue;
    // The prefix + more words of it + the process id + "-" + a unique part:
    // the id is the first part of digits that another part follows.
    std::string_view rest = std::string_view(name).substr(ours->size());
    for (std::size_t dash; (dash = rest.find('-')) != std::string_view::npos; rest.remove_prefix(dash + 1)) {
      if (!AllDigits(rest.substr(0, dash))) continue;
      const std::string path = folder + "/" + name;
      if (OrphanOfDeadProcess(path, rest.substr(0, dash))) RemoveTree(path);
      break;
    }
  }
}

void RemoveEntriesOfDeadProcesses(const std::string& folder, std::string_view prefix, char separator) {
  for (const std::string& name : FolderEntries(folder)) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const std::size_t end = rest.find(separator);
    if (end == std::string_view::npos) continue;
    const std::string path = folder + "/" + name;
    if (OrphanOfDeadProcess(path, rest.substr(0, end))) RemoveTree(path);
  }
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
  // rename never crosses file systems. A long name is cut so that the hidden
  // one fits wherever the target's own fits.
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  const std::string extension =
      dot == std::string::npos || name.size() - dot > 16 ? std::string() : name.substr(dot);
  // A file written by name may be replaced by one its writer makes beside it
  // under a suffix of its own (the EPUB archive adds ".pid-sequence.part",
  // at most 24 bytes), which must not cut the name that later cleaning
  // recognises the folder by.
  constexpr std::size_t kWriterSuffix = 24;
  std::string inner = name;
  if (keepName && inner.size() + kWriterSuffix > kNameMax)
    inner = Utf8Prefix(name.substr(0, name.size() - extension.size()), kNameMax - kWriterSuffix - extension.size()) +
            extension;
  static std::atomic<unsigned> sequence{0};
  error_ = EEXIST;
  for (int attempt = 0; attempt < 100 && error_ == EEXIST; ++attempt) {
    const std::string tail = "." + std::to_string(getpid()) + "." + std::to_string(sequence++);
    const std::size_t room = kNameMax - 1 - tail.size() - (keepName ? 0 : extension.size());
    const std::string hidden = folder + "." + Utf8Prefix(name, room) + tail;
    if (keepName) {
      if (mkdir(hidden.c_str(), 0700) != 0) {
        error_ = errno;
        continue;
      }
      temp_folder_ = hidden;
    }
    const std::string path = keepName ? hidden + "/" + inner : hidden + extension;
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

namespace {

std::string_view ExtensionOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 || name.size() - dot > 16 ? std::string_view() : name.substr(dot);
}

// Whether the hidden entry at path, of stem (the output's name, perhaps cut)
// and extension (what follows ".pid.sequence"), has the shape
// AtomicFileWriter gives its own, for an output of another name: a folder
// holding only files named like the stem, or a file ending with its stem's
// extension.
bool StagingOfAnotherOutput(const std::string& path, std::string_view stem, std::string_view extension) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode)) return !extension.empty() && ExtensionOf(stem) == extension;
  if (!S_ISDIR(st.st_mode) || !extension.empty()) return false;
  std::vector<std::string> inside = FolderEntries(path);
  inside.erase(std::remove_if(inside.begin(), inside.end(),
                              [](const std::string& n) { return n == "." || n == ".."; }),
               inside.end());
  // Empty: killed between making the folder and its file. Otherwise the
  // book under the stem's name, and what its writer made beside it under
  // that name and a suffix.
  return std::all_of(inside.begin(), inside.end(),
                     [&](const std::string& n) { return n.compare(0, stem.size(), stem) == 0; });
}

}  // namespace

void RemoveOrphanedStaging(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return;
  for (const std::string& entry : FolderEntries(folder)) {
    // "." + (a prefix of) the name + ".pid.sequence", perhaps + extension.
    if (entry.size() < 5 || entry[0] != '.') continue;
    std::string_view rest(entry);
    rest.remove_prefix(1);
    std::string_view extension;
    std::size_t last = rest.rfind('.');
    if (last != std::string_view::npos && !AllDigits(rest.substr(last + 1))) {
      extension = rest.substr(last);
      rest = rest.substr(0, last);
      last = rest.rfind('.');
    }
    if (last == std::string_view::npos || last == 0 || !AllDigits(rest.substr(last + 1))) continue;
    const std::size_t pidDot = rest.rfind('.', last - 1);
    if (pidDot == std::string_view::npos || pidDot == 0) continue;
    const std::string_view stem = rest.substr(0, pidDot);
    const std::string path = folder + entry;
    // Those of this output by their name; those of others (a converter
    // killed while it wrote another file here) by their shape too.
    if (name.compare(0, stem.size(), stem) != 0 && !StagingOfAnotherOutput(path, stem, extension)) continue;
    if (OrphanOfDeadProcess(path, rest.substr(pidDot + 1, last - pidDot - 1))) RemoveTree(path);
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
  // A replaced output keeps its permissions (a private book stays private);
  // a new one gets the usual mode for new files.
  struct stat old {};
  const mode_t mode = stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777)
                                                                                : (0666 & ~CurrentUmask());
  if (chmod(temp_path_.c_str(), mode) != 0) return fail(errno);
  if (rename(temp_path_.c_str(), target_.c_str()) != 0) return fail(errno);
  committed_ = true;
  if (!temp_folder_.empty() && RemoveTree(temp_folder_)) temp_folder_.clear();
  return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  AtomicFileWriter writer(path);
  return writer.Write(bytes) && writer.Commit();
}

bool WriteScratchFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    else bytes.remove_prefix(static_cast<size_t>(n));
  }
  return close(fd) == 0 && ok;
}

int OpenRegularFile(const std::string& path, std::uint64_t maxBytes) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0)
    error = errno;
  else if (S_ISDIR(st.st_mode))
    error = EISDIR;
  else if (!S_ISREG(st.st_mode))
    error = EINVAL;
  else if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
    error = EFBIG;
  else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    error = errno;
  if (error != 0) {
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool ReadFile(const std::string& path, std::string& bytes) {
  const int fd = OpenRegularFile(path, UINT64_MAX);
  if (fd < 0) return false;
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
