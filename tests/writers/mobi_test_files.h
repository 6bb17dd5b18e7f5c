// Helpers shared by the Mobi and PalmDOC tests: a private temporary folder,
// whole-file reading, a Palm database reader and a PalmDOC decoder written
// from the formats alone.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mobi_test {

using Bytes = std::vector<std::uint8_t>;

// Owns one fresh folder and deletes it with everything in it on destruction. Copies are forbidden
// because two owners would delete the same folder.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mobi-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing a file system error out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }
  // Names of everything in the folder, to see that nothing was left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened yields an empty vector, and the bounds-checked reads below then
// throw.
inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Big-endian, as Palm databases store numbers. at() throws past the end, which GoogleTest reports
// as a failure of the test.
inline std::uint32_t U16At(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b.at(at)} << 8) | b.at(at + 1);
}
inline std::uint32_t U32At(const Bytes& b, std::size_t at) {
  return (U16At(b, at) << 16) | U16At(b, at + 2);
}

// The records of a Palm database, cut at the offsets of its record list.
struct PalmDatabase {
  std::vector<std::uint32_t> offsets;
  std::vector<Bytes> records;
};

// A record has no stored length: it ends where the next begins, the last one at the end of the
// file. The offsets must therefore rise and stay within the file.
inline PalmDatabase ReadPalmDatabase(const Bytes& file) {
  PalmDatabase db;
  const std::size_t count = U16At(file, 76);
  for (std::size_t i = 0; i < count; ++i) db.offsets.push_back(U32At(file, 78 + 8 * i));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = i + 1 < count ? db.offsets[i + 1] : file.size();
    db.records.emplace_back(file.begin() + db.offsets[i], file.begin() + end);
  }
  return db;
}

// Bytes 1 to 8 announce that many literal bytes, 0 and 9 to 0x7F stand for themselves, 0x80 to
// 0xBF open a two-byte back reference, and 0xC0 upwards means a space and then the character with
// the top bit cleared.
inline Bytes PalmDocDecompress(const Bytes& in) {
  Bytes out;
  for (std::size_t i = 0; i < in.size();) {
    const std::uint8_t c = in[i++];
    if (c >= 0x01 && c <= 0x08) {
      if (i + c > in.size()) ADD_FAILURE() << "literal run past the end";
      for (int k = 0; k < c && i < in.size(); ++k) out.push_back(in[i++]);
    } else if (c < 0x80) {
      out.push_back(c);
    } else if (c >= 0xC0) {
      out.push_back(0x20);
      out.push_back(c ^ 0x80);
    } else {
      if (i >= in.size()) {
        ADD_FAILURE() << "back reference cut off";
        break;
      }
      const unsigned code = ((c & 0x3Fu) << 8) | in[i++];
      // The upper 11 of the 14 bits are the distance, the lower 3 the length less 3. The pair 0x80
      // 0x29 gives code 41: distance 5, length 1 + 3 = 4.
      const std::size_t distance = code >> 3, length = (code & 7) + 3;
      if (distance == 0 || distance > out.size()) {
        ADD_FAILURE() << "back reference before the start";
        break;
      }
      // Copied byte by byte because source and target may overlap: distance 1 repeats the last
      // byte.
      for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
    }
  }
  return out;
}

}  // namespace mobi_test
