#include "gdi/installed_face_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/files.h"
#include "platform/special_folders.h"

namespace gdi {
namespace {

// The first bytes of a cache; the number after them changes whenever the
// records or the way they are read change, so that an older cache is
// rebuilt rather than misread.
constexpr std::string_view kMagic = "Orvant installed faces\n";
constexpr std::uint32_t kFormat = 1;
// Larger than any real cache by far; a larger file is not read.
constexpr off_t kMostCacheBytes = 64 << 20;

// What makes an entry still valid: the size, inode and modification time
// of a file or folder; all zero for a path that does not exist.
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t inode = 0;
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  bool operator==(const FileStamp& o) const {
    return size == o.size && inode == o.inode && seconds == o.seconds && nanoseconds == o.nanoseconds;
  }
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// False (and a zero stamp) when the path is missing or, with onlyFiles,
// not a plain file.
bool StampOf(const std::string& path, FileStamp* stamp, bool onlyFiles = true) {
  *stamp = FileStamp();
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || (onlyFiles && !S_ISREG(info.st_mode))) return false;
  stamp->size = static_cast<std::uint64_t>(info.st_size);
  stamp->inode = static_cast<std::uint64_t>(info.st_ino);
  stamp->seconds = info.st_mtim.tv_sec;
  stamp->nanoseconds = info.st_mtim.tv_nsec;
  return true;
}

// The FreeType and fontconfig versions the records were read with: another
// version may read a face differently.
std::uint64_t LibraryVersions() {
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) == 0) {
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
  }
  const std::uint64_t freetype = (static_cast<std::uint64_t>(major) << 20) | (minor << 10) | patch;
  return (freetype << 32) | static_cast<std::uint32_t>(FcGetVersion());
}

// FNV-1a: any damaged byte changes it.
std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

class Out {
 public:
  void U64(std::uint64_t v) { bytes_.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void I64(std::int64_t v) { U64(static_cast<std::uint64_t>(v)); }
  void U32(std::uint32_t v) { bytes_.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void Int(int v) { U32(static_cast<std::uint32_t>(v)); }
  void Text(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    bytes_ += s;
  }
  void Stamp(const FileStamp& stamp) {
    U64(stamp.size);
    U64(stamp.inode);
    I64(stamp.seconds);
    I64(stamp.nanoseconds);
  }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// Reads what Out wrote; past the end or on a count larger than the bytes
// left, ok() turns false and every later read gives zeros.
class In {
 public:
  explicit In(std::string_view bytes) : rest_(bytes) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return rest_.empty(); }
  std::uint64_t U64() { return Fixed<std::uint64_t>(); }
  std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
  std::uint32_t U32() { return Fixed<std::uint32_t>(); }
  std::uint8_t Byte() { return Fixed<std::uint8_t>(); }
  int Int() { return static_cast<int>(U32()); }
  std::string Text() {
    const std::uint32_t size = U32();
    if (!ok_ || size > rest_.size()) return Fail<std::string>();
    std::string s(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return s;
  }
  FileStamp Stamp() {
    FileStamp stamp;
    stamp.size = U64();
    stamp.inode = U64();
    stamp.seconds = I64();
    stamp.nanoseconds = I64();
    return stamp;
  }
  // A count of items each at least `least` bytes long.
  std::uint32_t Count(std::size_t least) {
    const std::uint32_t n = U32();
    return ok_ && n <= rest_.size() / least ? n : Fail<std::uint32_t>();
  }

 private:
  template <typename T>
  T Fail() {
    ok_ = false;
    rest_ = std::string_view();
    return T();
  }
  template <typename T>
  T Fixed() {
    if (rest_.size() < sizeof(T)) return Fail<T>();
    T v;
    std::memcpy(&v, rest_.data(), sizeof v);
    rest_.remove_prefix(sizeof v);
    return v;
  }
  std::string_view rest_;
  bool ok_ = true;
};

void PutFace(Out& out, const WINDOWS_FONT& f) {
  for (const std::string* s : {&f.postscript_name, &f.full_name, &f.full_name_no_spaces, &f.family_name,
                               &f.device_face_name, &f.file_path})
    out.Text(*s);
  for (int v : {f.face_index, f.ascender, f.descender, f.win_ascent, f.win_descent, f.external_leading,
                f.units_per_em, f.glyph_count, f.weight, f.width_class, f.charset})
    out.Int(v);
  for (std::uint8_t b : f.panose) out.bytes().push_back(static_cast<char>(b));
  out.U32((f.italic ? 1u : 0u) | (f.italic_by_style_name ? 2u : 0u) | (f.bold_by_style_name ? 4u : 0u));
  for (std::uint32_t v : f.unicode_range) out.U32(v);
  for (std::uint32_t v : f.code_page_range) out.U32(v);
}

WINDOWS_FONT GetFace(In& in) {
  WINDOWS_FONT f;
  for (std::string* s : {&f.postscript_name, &f.full_name, &f.full_name_no_spaces, &f.family_name,
                         &f.device_face_name, &f.file_path})
    *s = in.Text();
  for (int* v : {&f.face_index, &f.ascender, &f.descender, &f.win_ascent, &f.win_descent, &f.external_leading,
                 &f.units_per_em, &f.glyph_count, &f.weight, &f.width_class, &f.charset})
    *v = in.Int();
  for (std::uint8_t& b : f.panose) b = in.Byte();
  const std::uint32_t flags = in.U32();
  f.italic = flags & 1u;
  f.italic_by_style_name = flags & 2u;
  f.bold_by_style_name = flags & 4u;
  for (std::uint32_t& v : f.unicode_range) v = in.U32();
  for (std::uint32_t& v : f.code_page_range) v = in.U32();
  return f;
}

struct Entry {
  FileStamp stamp;
  InstalledFontFile file;
};

// What a cache holds: the listing, what it was made under, and the files'
// entries.
struct Cache {
  std::string context;
  std::vector<std::pair<std::string, FileStamp>> watched;
  std::vector<std::string> files;
  std::unordered_map<std::string, Entry> entries;
};

// The header: magic, format, library versions, payload size and checksum.
std::string Header(std::uint64_t versions, std::string_view payload) {
  Out out;
  out.bytes() = std::string(kMagic);
  out.U32(kFormat);
  out.U64(versions);
  out.U64(payload.size());
  out.U64(Checksum(payload));
  return std::move(out.bytes());
}

// A stamp and a text or count take at least these many bytes.
constexpr std::size_t kStampBytes = 32;

// The cache; empty when any part of it is not as written.
Cache Parse(std::string_view bytes, std::uint64_t versions) {
  const std::size_t headerSize = Header(0, {}).size();
  if (bytes.size() < headerSize || bytes.substr(0, kMagic.size()) != kMagic) return {};
  const std::string_view payload = bytes.substr(headerSize);
  if (bytes.substr(0, headerSize) != Header(versions, payload)) return {};
  In in(payload);
  Cache cache;
  cache.context = in.Text();
  const std::uint32_t watchedCount = in.Count(4 + kStampBytes);
  for (std::uint32_t i = 0; i < watchedCount && in.ok(); ++i) {
    std::string path = in.Text();
    cache.watched.emplace_back(std::move(path), in.Stamp());
  }
  const std::uint32_t listed = in.Count(4);
  for (std::uint32_t i = 0; i < listed && in.ok(); ++i) cache.files.push_back(in.Text());
  const std::uint32_t fileCount = in.Count(4 + kStampBytes + 8);
  for (std::uint32_t i = 0; i < fileCount && in.ok(); ++i) {
    std::string path = in.Text();
    Entry entry;
    entry.stamp = in.Stamp();
    const std::uint32_t faceCount = in.Count(6 * 4);
    for (std::uint32_t k = 0; k < faceCount && in.ok(); ++k) entry.file.faces.push_back(GetFace(in));
    const std::uint32_t familyCount = in.Count(4);
    for (std::uint32_t k = 0; k < familyCount && in.ok(); ++k) entry.file.families.push_back(in.Text());
    cache.entries.emplace(std::move(path), std::move(entry));
  }
  if (!in.ok() || !in.AtEnd()) return {};
  return cache;
}

// Whether the listing still stands: the same context and every watched
// path as it was.
bool ListingHolds(const Cache& cache, const std::string& context) {
  if (cache.context != context || cache.watched.empty()) return false;
  FileStamp now;
  for (const auto& [path, stamp] : cache.watched) {
    StampOf(path, &now, false);
    if (now != stamp) return false;
  }
  return true;
}

// The cache's folder when it is this user's alone: made (mode 0700) when
// missing; a folder of another user is not used.
bool PrivateFolder(const std::string& folder) {
  if (folder.empty()) return false;
  const std::size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0) platform::CreateDirectories(folder.substr(0, slash));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
  return (info.st_mode & 077) == 0 || chmod(folder.c_str(), 0700) == 0;
}

// The cache's bytes when it is a plain file of this user of a sane size.
bool ReadCacheFile(const std::string& path, std::string* bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            info.st_size <= kMostCacheBytes;
  if (ok) {
    bytes->resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (ok && got < bytes->size()) {
      const ssize_t n = ::read(fd, &(*bytes)[got], bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else got += static_cast<std::size_t>(n);
    }
  }
  close(fd);
  return ok;
}

void WriteCacheFile(const std::string& path, std::uint64_t versions, const Cache& cache,
                    const std::vector<FileStamp>& stamps, const std::vector<bool>& stamped,
                    const std::vector<InstalledFontFile>& results) {
  Out out;
  out.Text(cache.context);
  out.U32(static_cast<std::uint32_t>(cache.watched.size()));
  for (const auto& [watched, stamp] : cache.watched) {
    out.Text(watched);
    out.Stamp(stamp);
  }
  const std::vector<std::string>& files = cache.files;
  out.U32(static_cast<std::uint32_t>(files.size()));
  for (const std::string& file : files) out.Text(file);
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < files.size(); ++i) count += stamped[i] ? 1 : 0;
  out.U32(count);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!stamped[i]) continue;
    out.Text(files[i]);
    out.Stamp(stamps[i]);
    out.U32(static_cast<std::uint32_t>(results[i].faces.size()));
    for (const WINDOWS_FONT& face : results[i].faces) PutFace(out, face);
    out.U32(static_cast<std::uint32_t>(results[i].families.size()));
    for (const std::string& family : results[i].families) out.Text(family);
  }
  platform::AtomicFileWriter writer(path);
  if (writer.Write(Header(versions, out.bytes())) && writer.Write(out.bytes()) && writer.Commit())
    chmod(path.c_str(), 0600);
}

}  // namespace

std::vector<InstalledFontFile> ReadThroughFaceCache(const FontFileLister& list, const std::string& context,
                                                    const std::string& cachePath, const FontFilesReader& read) {
  const std::size_t slash = cachePath.rfind('/');
  const bool usable = !cachePath.empty() && PrivateFolder(slash == std::string::npos ? "." : cachePath.substr(0, slash));
  if (!usable) return read(list().files);

  const std::uint64_t versions = LibraryVersions();
  Cache cache;
  {
    std::string bytes;
    if (ReadCacheFile(cachePath, &bytes)) cache = Parse(bytes, versions);
  }
  bool changed = false;
  if (!ListingHolds(cache, context)) {
    FontFileListing listing = list();
    cache.context = context;
    cache.files = std::move(listing.files);
    cache.watched.clear();
    for (std::string& watched : listing.watched) {
      FileStamp stamp;
      StampOf(watched, &stamp, false);
      cache.watched.emplace_back(std::move(watched), stamp);
    }
    changed = true;
  }

  const std::vector<std::string>& files = cache.files;
  std::vector<InstalledFontFile> results(files.size());
  std::vector<FileStamp> stamps(files.size());
  std::vector<bool> stamped(files.size());
  std::vector<std::string> missing;
  std::vector<std::size_t> missingAt;
  std::size_t used = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    stamped[i] = StampOf(files[i], &stamps[i]);
    auto known = cache.entries.find(files[i]);
    if (stamped[i] && known != cache.entries.end() && known->second.stamp == stamps[i]) {
      results[i] = std::move(known->second.file);
      ++used;
    } else {
      missing.push_back(files[i]);
      missingAt.push_back(i);
      // A file that is gone is read (to nothing) every time and never kept.
      if (stamped[i]) changed = true;
    }
  }
  if (!missing.empty()) {
    std::vector<InstalledFontFile> read_now = read(missing);
    for (std::size_t k = 0; k < missing.size() && k < read_now.size(); ++k)
      results[missingAt[k]] = std::move(read_now[k]);
  }
  if (changed || used != cache.entries.size()) WriteCacheFile(cachePath, versions, cache, stamps, stamped, results);
  return results;
}

std::string InstalledFaceCacheContext() {
  const char* home = std::getenv("HOME");
  std::string context;
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME"}) {
    const char* value = std::getenv(name);
    context += std::string(name) + "=" + (value ? value : "") + '\n';
  }
  static const std::pair<const char*, const char*> kBaseFolders[] = {
      {"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CACHE_HOME", "/.cache"}};
  for (const auto& [name, underHome] : kBaseFolders) {
    const char* value = std::getenv(name);
    std::string folder;
    if (value && *value) folder = value;
    else if (home && *home) folder = std::string(home) + underHome;
    context += std::string(name) + "=" + folder + '\n';
  }
  return context;
}

std::string InstalledFaceCachePath() {
  const std::string cache = platform::SpecialFolderPath(platform::SpecialFolder::kCache);
  return cache.empty() ? std::string() : cache + "/orvant-fonts/installed-faces";
}

}  // namespace gdi
