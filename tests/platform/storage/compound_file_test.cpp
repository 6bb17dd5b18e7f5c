// Compound files read back by olefile (python3-olefile), a reader nobody
// here wrote: every stream with its bytes, and the summary properties.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/book_checks.h"
#include "platform/compound_file.h"
#include "platform/files.h"
#include "platform/property_set.h"
#include "platform/text_codec.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

// The i / 251 term keeps the bytes from repeating every 256: 512 * 7 is a multiple of 256, so
// without it all 512-byte sectors would be alike. With it, bytes 512 apart differ by 2 or 3, and a
// misplaced sector holds other bytes.
std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed) {
  std::vector<std::uint8_t> v(size);
  for (std::size_t i = 0; i < size; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + seed + i / 251);
  return v;
}

// The checksum the reader script computes too.
std::uint32_t Checksum(const std::vector<std::uint8_t>& v) {
  // Every seventh byte, from the first, counts four times, so most changes of order show where a
  // plain sum would not. For bytes 10 and 1 this gives 40 + 1 = 41, and the script gets 11 + 3 *
  // 10 = 41. The script's mask matches the wrap of 32 bits.
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < v.size(); ++i) sum += v[i] * (i % 7 == 0 ? 4u : 1u);
  return sum;
}

// olefile's view: "name size checksum" per stream (names as UTF-8), then
// the title and author of the summary information.
std::map<std::string, std::string> ReadWithOlefile(const std::string& path, std::string* meta) {
  const std::string script =
      "import olefile,sys\n"
      "o=olefile.OleFileIO(sys.argv[1])\n"
      "for e in o.listdir():\n"
      "  n='/'.join(e); d=o.openstream(n).read()\n"
      "  print(n.encode('unicode_escape').decode(), len(d), (sum(d)+3*sum(d[::7])) & 0xFFFFFFFF)\n"
      "m=o.get_metadata()\n"
      "print('META', m.title, m.author, m.num_pages)\n";
  int status = 0;
  // Error output is merged in so that a Python traceback appears in the failure message.
  const std::string out = Capture("/usr/bin/python3 -c " + Quote(script) + " " + Quote(path) + " 2>&1", &status);
  // An ASSERT cannot be used here, since it returns without a value and this function returns a
  // map.
  EXPECT_EQ(status, 0) << out;
  std::map<std::string, std::string> streams;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("META ", 0) == 0) {
      *meta = line.substr(5);
      continue;
    }
    // The name ends at the first space, so stream names must not contain one. The rest, such as
    // "130 N", has the form that Expected builds.
    const std::size_t space = line.find(' ');
    if (space != std::string::npos) streams[line.substr(0, space)] = line.substr(space + 1);
  }
  return streams;
}

std::string Expected(const std::vector<std::uint8_t>& v) {
  return std::to_string(v.size()) + " " + std::to_string(Checksum(v));
}

TEST(CompoundFileTest, OlefileReadsEveryStreamAndTheSummary) {
  ASSERT_TRUE(book_checks::HasProgram("/usr/bin/python3"));
  platform::TempFolder dir("storage-test-");
  std::map<std::string, std::vector<std::uint8_t>> expected;
  platform::CompoundFileWriter file;
  // Big streams (sectors), small ones (mini stream, one spanning several
  // mini sectors), an empty one, and enough entries for several directory
  // sectors and a tree several levels deep.
  const std::pair<const char*, std::size_t> streams[] = {
      {"WordDocument", 70000}, {"1Table", 4096}, {"Data", 4095}, {"small", 130}, {"empty", 0}};
  unsigned seed = 1;
  for (const auto& [name, size] : streams) {
    // A new seed for each stream gives streams different bytes, so mixed-up contents are noticed
    // too.
    expected[name] = Pattern(size, seed++);
    ASSERT_TRUE(file.AddStream(platform::Utf8ToUtf16(name), expected[name]));
  }
  for (int i = 0; i < 23; ++i) {
    // 37 and 23 share no factor, so the numbers 0 to 22 each come once but out of order: s0, s14x,
    // s5 and so on. The writer thus gets its names unsorted. Sizes run from 0 to 880.
    const std::string name = "s" + std::to_string(i * 37 % 23) + (i % 2 ? "x" : "");
    expected[name] = Pattern(static_cast<std::size_t>(i * 40), seed++);
    ASSERT_TRUE(file.AddStream(platform::Utf8ToUtf16(name), expected[name]));
  }
  platform::PropertySetBuilder summary(platform::kFmtidSummaryInformation);
  summary.SetString(platform::kPidsiTitle, "Caf\xE9 title");
  summary.SetString(platform::kPidsiAuthor, "An author");
  summary.SetInt(platform::kPidsiPageCount, 7);
  ASSERT_TRUE(file.AddStream(platform::kSummaryInformationName, summary.Build()));
  const std::string path = dir.path() + "/file.cfb";
  ASSERT_TRUE(file.WriteTo(path));

  std::string meta;
  const std::map<std::string, std::string> read = ReadWithOlefile(path, &meta);
  // The extra one is the summary stream, which is added to the file but not to expected.
  EXPECT_EQ(read.size(), expected.size() + 1);
  for (const auto& [name, bytes] : expected) {
    const auto found = read.find(name);
    ASSERT_NE(found, read.end()) << name;
    EXPECT_EQ(found->second, Expected(bytes)) << name;
  }
  // The script escapes the control character, so the key starts with a backslash and the text x05,
  // not with byte 5.
  EXPECT_TRUE(read.count("\\x05SummaryInformation"));
  // olefile returns the strings as bytes, hence the b'' form and the single byte E9 for the
  // accented letter.
  EXPECT_EQ(meta, "b'Caf\\xe9 title' b'An author' 7");
}

// A file whose FAT needs more than the header's 109 entries goes on in a
// DIFAT sector.
TEST(CompoundFileTest, LargeFileKeepsItsFatInDifatSectors) {
  platform::TempFolder dir("storage-test-");
  // 8 MiB is 16384 sectors of 512 bytes. At 128 entries a FAT sector, that takes at least 128 FAT
  // sectors, more than 109 but few enough for one DIFAT sector.
  const std::vector<std::uint8_t> big = Pattern(8u << 20, 3);
  platform::CompoundFileWriter file;
  ASSERT_TRUE(file.AddStream(u"big", big));
  const std::string path = dir.path() + "/big.cfb";
  ASSERT_TRUE(file.WriteTo(path));
  std::string meta;
  const std::map<std::string, std::string> read = ReadWithOlefile(path, &meta);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read.at("big"), Expected(big));
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(path, bytes));
  // Offset 72 is the low byte of the header's little-endian DIFAT sector count.
  EXPECT_EQ(static_cast<unsigned char>(bytes[72]), 1u);  // one DIFAT sector
}

TEST(CompoundFileTest, RefusesNamesTheFormatCannotHold) {
  platform::CompoundFileWriter file;
  // A directory entry has room for 32 UTF-16 units including the terminator, so 32 letters are one
  // too many and the 31 below just fit.
  for (const std::u16string& name : {std::u16string(), std::u16string(32, u'a'), std::u16string(u"a/b"),
                                     std::u16string(u"a!b")})
    EXPECT_FALSE(file.AddStream(name, {1}));
  EXPECT_TRUE(file.AddStream(std::u16string(31, u'a'), {1}));
}

TEST(CompoundFileTest, FileTimeCountsFrom1601) {
  // File times count steps of 100 ns, so 1970 lies 11644473600 seconds times 10^7 after 1601, and
  // one microsecond adds 10.
  EXPECT_EQ(platform::UnixMicrosecondsToFileTime(0), 116444736000000000ull);
  EXPECT_EQ(platform::UnixMicrosecondsToFileTime(1), 116444736000000010ull);
}

}  // namespace
