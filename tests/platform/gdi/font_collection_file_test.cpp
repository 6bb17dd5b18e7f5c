// A TrueType collection contributes one record per face, each with its
// index. The collection is assembled by the test from two package fonts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font_folder.h"
#include "gdi/font_enumerator.h"

namespace {

// Reads four bytes, highest first. Each goes through uint8_t because a signed char above 0x7F
// would spread its sign over the other bytes.
std::uint32_t Read32(const std::string& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

void Write32(std::string* b, std::size_t at, std::uint32_t v) {
  // The shifts run 24, 16, 8, 0, so 0x00010000 is stored as 00 01 00 00.
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

std::string Put32(std::uint32_t v) {
  std::string s(4, '\0');
  Write32(&s, 0, v);
  return s;
}

// 'ttcf' header, then each font's table directory, then every table with
// its offset rewritten to the new place.
std::string MakeCollection(const std::vector<std::string>& fonts) {
  std::string header = "ttcf" + Put32(0x00010000) + Put32(static_cast<std::uint32_t>(fonts.size()));
  // The first directory follows the 12 bytes so far and one 4-byte offset per font: 12 + 4 * 2 =
  // 20 for two fonts.
  std::size_t directories = header.size() + 4 * fonts.size();
  std::vector<std::string> dirs;
  for (const std::string& f : fonts) {
    // The table count is a 16-bit value at byte 4. Ten tables would make a directory of 12 + 16 *
    // 10 = 172 bytes.
    const std::size_t tables = (std::uint8_t(f[4]) << 8) | std::uint8_t(f[5]);
    dirs.push_back(f.substr(0, 12 + 16 * tables));
  }
  // All directories are measured before data is placed, because table offsets count from the start
  // of the whole file.
  std::size_t data_at = directories;
  for (const std::string& d : dirs) data_at += d.size();
  std::string data;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    header += Put32(static_cast<std::uint32_t>(directories));
    directories += dirs[i].size();
    const std::size_t tables = (dirs[i].size() - 12) / 16;
    for (std::size_t t = 0; t < tables; ++t) {
      const std::size_t record = 12 + 16 * t;
      // The old offset comes from the untouched font; the new one goes into the copied directory.
      const std::uint32_t offset = Read32(fonts[i], record + 8), length = Read32(fonts[i], record + 12);
      Write32(&dirs[i], record + 8, static_cast<std::uint32_t>(data_at + data.size()));
      data += fonts[i].substr(offset, length);
      while (data.size() % 4) data.push_back('\0');
    }
  }
  std::string out = header;
  for (const std::string& d : dirs) out += d;
  return out + data;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FontCollectionFile, OneRecordPerFaceWithItsIndex) {
  const std::string lib = gdi_test::kLiberation;
  gdi_test::FontFolder folder({});
  const std::string ttc = folder.path() + "/Pair.ttc";
  {
    std::ofstream out(ttc, std::ios::binary);
    out << MakeCollection({ReadFile(lib + "LiberationMono-Regular.ttf"), ReadFile(lib + "LiberationMono-Bold.ttf")});
  }
  folder.Use();
  gdi::CFontEnumerator fonts;
  fonts.Enumerate();
  // FontFolder deletes only the links it made, so this file must go first or its rmdir would fail.
  unlink(ttc.c_str());
  int regular = -1, bold = -1;
  EXPECT_STREQ(fonts.FindByPostScriptName("LiberationMono", &regular), ttc.c_str());
  EXPECT_STREQ(fonts.FindByPostScriptName("LiberationMono-Bold", &bold), ttc.c_str());
  EXPECT_EQ(regular, 0);
  EXPECT_EQ(bold, 1);
  // The Windows names of the stand-in faces point into the collection too.
  EXPECT_STREQ(fonts.FindByPostScriptName("CourierNewPS-BoldMT", &bold), ttc.c_str());
  EXPECT_EQ(bold, 1);
  // Two faces, each listed again under its Windows name.
  EXPECT_EQ(fonts.faces().size(), 4u);
}

}  // namespace
