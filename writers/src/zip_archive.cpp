/*
 * Builds a zip archive through libzip and puts it at its path only once it is complete. Create
 * opens an empty archive over a Target, the Add methods register entries, and Close makes libzip
 * pull in the entry data and send the result to Target::Callback. Buffers and files given to the
 * Add methods must therefore stay unchanged until Close. The archive calls into the Target even
 * while being freed, so archive_ always goes before target_.
 */
#include "zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdio>

namespace epub {

namespace {

// OCF wants "mimetype" stored; small entries gain nothing from deflate.
constexpr std::size_t kLargestStoredEntry = 20;

}  // namespace

// Where libzip writes the archive: a new file beside the path, renamed onto
// it when the archive is committed and removed when it is rolled back.
// libzip's own file source does the same but names its temporary file with
// a cryptographic random number, and starting OpenSSL's generator for it
// cost a small book more processor time than its whole page.
class ZipArchive::Target {
 public:
  explicit Target(std::string path) : path_(std::move(path)) { zip_error_init(&error_); }
  ~Target() {
    Rollback();
    zip_error_fini(&error_);
  }

  static zip_int64_t Callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    return static_cast<Target*>(self)->Handle(data, length, command);
  }

 private:
  zip_int64_t Fail(int zipError) {
    // libzip fetches this error later with ZIP_SOURCE_ERROR, so errno is saved along with it;
    // Close reads the system code back from the archive.
    zip_error_set(&error_, zipError, errno);
    return -1;
  }

  // The path with ".<tag>.part" added, its last component cut to fit the
  // longest name a folder holds: a book may itself have the longest name.
  std::string TemporaryName(const std::string& tag) const {
    const std::string suffix = "." + tag + ".part";
    const std::size_t slash = path_.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // With the tag "12-0" the suffix takes 10 bytes; where NAME_MAX is 255, a 255-byte name keeps
    // its first 245. The folder part stays whole, since rename cannot move a file to another
    // filesystem.
    const std::size_t room = NAME_MAX > suffix.size() ? NAME_MAX - suffix.size() : 0;
    return path_.substr(0, nameStart + std::min(room, path_.size() - nameStart)) + suffix;
  }

  bool OpenTemporary() {
    // Shared by all archives of the process, so two written at once get different names; the
    // process id keeps other processes apart.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      temp_ = TemporaryName(std::to_string(getpid()) + "-" + std::to_string(counter++));
      // O_EXCL refuses a name already in use, and the loop then tries the next number. Any other
      // error ends the search at once.
      const int fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        file_ = fdopen(fd, "wb");
        if (file_) return true;
        // Without a stream nothing else owns the descriptor, and Rollback, seeing file_ null,
        // would leave the empty file behind.
        close(fd);
        unlink(temp_.c_str());
        return false;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  void Rollback() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    unlink(temp_.c_str());
  }

  zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        // The reading commands are declared although Handle refuses them, because libzip opens an
        // archive only over a source that claims to be seekable. The -1 ends the list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
      case ZIP_SOURCE_STAT:
        // A new archive: no file yet, told the way libzip's own file source
        // tells it.
        errno = ENOENT;
        return Fail(ZIP_ER_READ);
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_READ:
      case ZIP_SOURCE_SEEK:
      case ZIP_SOURCE_TELL:
        // Clears a leftover errno so that Fail does not record an unrelated system error.
        errno = 0;
        return Fail(ZIP_ER_OPNOTSUPP);
      case ZIP_SOURCE_CLOSE:
      // Nothing is deleted here: ZipArchive owns the Target through target_.
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_BEGIN_WRITE:
        Rollback();
        return OpenTemporary() ? 0 : Fail(ZIP_ER_TMPOPEN);
      case ZIP_SOURCE_WRITE: {
        if (!file_) return Fail(ZIP_ER_INTERNAL);
        const std::size_t written = std::fwrite(data, 1, static_cast<std::size_t>(length), file_);
        if (written != length) return Fail(ZIP_ER_WRITE);
        return static_cast<zip_int64_t>(written);
      }
      case ZIP_SOURCE_SEEK_WRITE: {
        if (!file_) return Fail(ZIP_ER_INTERNAL);
        const auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error_);
        if (!args) return -1;
        const int whence = args->whence == SEEK_END ? SEEK_END : args->whence == SEEK_CUR ? SEEK_CUR : SEEK_SET;
        return fseeko(file_, static_cast<off_t>(args->offset), whence) == 0 ? 0 : Fail(ZIP_ER_SEEK);
      }
      case ZIP_SOURCE_TELL_WRITE: {
        if (!file_) return Fail(ZIP_ER_INTERNAL);
        const off_t at = ftello(file_);
        return at < 0 ? Fail(ZIP_ER_TELL) : static_cast<zip_int64_t>(at);
      }
      case ZIP_SOURCE_COMMIT_WRITE: {
        if (!file_) return Fail(ZIP_ER_INTERNAL);
        FILE* file = file_;
        // Cleared first because fclose gives up the stream even when it fails, and a later
        // Rollback must not close it twice. fclose also flushes the last buffered bytes, so its
        // result is checked before the rename can replace an existing book.
        file_ = nullptr;
        if (std::fclose(file) != 0) {
          unlink(temp_.c_str());
          return Fail(ZIP_ER_WRITE);
        }
        if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
          unlink(temp_.c_str());
          return Fail(ZIP_ER_RENAME);
        }
        return 0;
      }
      case ZIP_SOURCE_ROLLBACK_WRITE:
        Rollback();
        return 0;
      case ZIP_SOURCE_REMOVE:
        // libzip asks for this when an archive is closed without entries; a file that was never
        // there counts as removed.
        return unlink(path_.c_str()) == 0 || errno == ENOENT ? 0 : Fail(ZIP_ER_REMOVE);
      default:
        errno = 0;
        return Fail(ZIP_ER_OPNOTSUPP);
    }
  }

  const std::string path_;
  std::string temp_;
  // Non-null only while the temporary file is being written, which is how Rollback knows there is
  // something to remove.
  FILE* file_ = nullptr;
  zip_error_t error_;
};

ZipArchive::ZipArchive() = default;

ZipArchive::~ZipArchive() { Discard(); }

// Drops any unfinished archive first. No file is created yet, so an unwritable path shows up only
// in Close.
bool ZipArchive::Create(const std::string& path, std::time_t stamp) {
  Discard();
  target_ = std::make_unique<Target>(path);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&Target::Callback, target_.get(), &error);
  if (source) {
    archive_ = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A successful open hands the source to the archive; after a failure it is still ours to free,
    // while its Target is alive.
    if (!archive_) zip_source_free(source);
  }
  zip_error_fini(&error);
  stamp_ = stamp;
  if (!archive_) target_.reset();
  return archive_ != nullptr;
}

bool ZipArchive::Finish(long long index, std::size_t size) {
  if (index < 0) return false;
  const zip_uint64_t entry = static_cast<zip_uint64_t>(index);
  // An entry of 20 bytes is stored, one of 21 deflated.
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
  // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it.
  zip_source_t* source = zip_source_buffer(archive_, bytes, size, 0);
  if (!source) return false;
  const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  // The archive takes over the source only on success. A name already present fails here, as
  // overwriting is not requested.
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  return Finish(index, size);
}

bool ZipArchive::AddFile(const std::string& name, const std::string& path) {
  if (!archive_) return false;
  struct stat info;
  // Rejects missing files and folders now rather than in Close. The size found here only picks the
  // compression method.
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

// A failed zip_close leaves the archive open, so it is discarded here. The reason is read before
// that, while the error still exists, and put back into errno last because the cleanup may change
// it.
bool ZipArchive::Close() {
  if (!archive_) return false;
  if (zip_close(archive_) != 0) {
    // The system's reason (a full disk) outlives the discarding.
    zip_error_t* error = zip_get_error(archive_);
    const int reason = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : errno;
    zip_discard(archive_);
    archive_ = nullptr;
    target_.reset();
    errno = reason;
    return false;
  }
  archive_ = nullptr;
  target_.reset();
  return true;
}

// Can be called repeatedly or with nothing open; a file already committed stays in place.
void ZipArchive::Discard() {
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
  target_.reset();
}

}  // namespace epub
