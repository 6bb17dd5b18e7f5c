// Files and folders: existence tests, private temporary folders, outputs that
// are written under a temporary name and moved into place, recursive removal.
// Paths are UTF-8.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);

// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateDirectories(const std::string& path);

// Removes a file or a folder with everything inside it; symbolic links are
// removed, never followed. True when nothing is left at `path`.
bool RemoveTree(const std::string& path);

// Removes the entries of `folder` named prefix + a process id + separator +
// anything, made by this user for a process that is gone (killed before it
// could remove them). Those of running processes and of other users stay.
void RemoveEntriesOfDeadProcesses(const std::string& folder, std::string_view prefix, char separator);

// Removes the folders in the temporary folder that ForThisProcess made
// under any of this system's prefixes ("orvant-…", "__epub-") for processes
// that are gone, so that one program's leftovers go with any next run.
void RemoveTempFoldersOfDeadProcesses();

// A folder only the current user can enter (mode 0700), made with mkdtemp
// under `parent` (the temporary folder when empty) and removed with its
// content when the owner goes.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "orvant-", const std::string& parent = std::string());
  // A folder under `parent` (the temporary folder when empty) named prefix +
  // this process's id + "-" + a unique part. Folders of that prefix whose
  // process is gone (killed before it could remove them) are removed first.
  static TempFolder ForThisProcess(std::string_view prefix, const std::string& parent = std::string());
  ~TempFolder();
  TempFolder(TempFolder&& other) noexcept;
  TempFolder& operator=(TempFolder&& other) noexcept;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  // The folder's path, empty when it could not be made.
  const std::string& path() const { return path_; }
  // Keeps the folder: the owner no longer removes it.
  std::string Release();

 private:
  std::string path_;
};

// Writes an output under a temporary name in the target's folder and renames
// it over the target on Commit, so a reader never sees a half-written file and
// a failed write leaves an existing target as it was. Without Commit the
// temporary file is removed. The bytes may come through Write or from
// whoever is handed temp_path() and writes the file by its name.
class AtomicFileWriter {
 public:
  // keepName: the temporary file carries the target's own name, inside a
  // private hidden folder beside the target, for writers that take the
  // document's name from the file they are given.
  explicit AtomicFileWriter(const std::string& target, bool keepName = false);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False when no temporary file could be made beside the target (a
  // missing or unwritable folder) or a write failed.
  bool ok() const { return fd_ >= 0 && !failed_; }
  // Hidden, beside the target, with the target's extension (or its name).
  const std::string& temp_path() const { return temp_path_; }
  // Appends bytes; false (and the writer failed) when the disk refuses them.
  bool Write(std::string_view bytes);
  // Flushes to disk and renames over the target, which keeps the permission
  // bits of the file it replaces; false when any step failed.
  bool Commit();
  // errno of the first failure, 0 when none.
  int error() const { return error_; }

 private:
  std::string target_;
  std::string temp_path_;
  std::string temp_folder_;  // only with keepName
  int fd_ = -1;
  bool failed_ = false;
  bool committed_ = false;
  int error_ = 0;
};

// Removes the hidden temporary files and folders that AtomicFileWriter made
// beside target, for target or any other output of that folder, for
// processes that are gone (killed before they could remove them). Those of
// running processes and of other users stay, and so does a hidden entry
// that only looks like one: a file whose name does not end with its
// stem's extension, a folder that holds anything but a file of its stem's
// name.
void RemoveOrphanedStaging(const std::string& target);

// The process's file mode creation mask, read without changing it.
mode_t CurrentUmask();

// The whole file at once through AtomicFileWriter.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

// The whole file at once, written in place (a file already there is
// replaced) and not flushed to disk: for the parts of an output gathered in
// a private temporary folder, which nothing reads after a crash, so that an
// output is synced once, when it is committed, not once per part. False
// when the file cannot be made or the disk refuses the bytes.
bool WriteScratchFile(const std::string& path, std::string_view bytes);

// Reads a whole regular file; false when it cannot be read or is no
// regular file (a FIFO in its place is refused, never waited on).
bool ReadFile(const std::string& path, std::string& bytes);

// Opens `path` for reading only when it is a regular file of at most
// `maxBytes`: a FIFO, a device or a folder in its place is refused without
// waiting on it. A descriptor (close-on-exec), or -1 with errno set: EINVAL
// for what is no regular file, EFBIG for a file beyond the limit.
int OpenRegularFile(const std::string& path, std::uint64_t maxBytes);

}  // namespace platform
