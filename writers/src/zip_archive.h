// A ZIP archive written through libzip: entries in the order added, names
// with "/", folder entries with a trailing "/", entries of at most 20 bytes
// stored and the rest deflated. Nothing appears at the path until Close
// succeeds (a temporary file beside it is renamed onto it); an
// archive dropped before that leaves the path as it was.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>

struct zip;

namespace epub {

class ZipArchive {
 public:
  ZipArchive();
  ~ZipArchive();  // discards an archive that was not closed
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // `stamp` becomes every entry's modification time.
  bool Create(const std::string& path, std::time_t stamp);
  bool AddFolder(const std::string& name);
  // The bytes must stay alive until Close.
  bool AddMemory(const std::string& name, const void* bytes, std::size_t size);
  // The file is read at Close and must stay until then.
  bool AddFile(const std::string& name, const std::string& path);
  bool Close();
  void Discard();

 private:
  bool Finish(long long index, std::size_t size);

  class Target;  // where the archive's bytes go
  std::unique_ptr<Target> target_;
  zip* archive_ = nullptr;
  std::time_t stamp_ = 0;
};

}  // namespace epub
