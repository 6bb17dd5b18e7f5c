/*
 * Builds MobiBook values by hand, saves them with SaveMobiBook and checks the bytes of the
 * resulting Palm database. The expected file is record 0 with its headers, then the text records,
 * the pictures and three closing records, and the offsets in the tests follow from that order.
 * Fixed positions are read with U16At and U32At, or the file is cut into records by
 * ReadPalmDatabase. The last tests cover books that are refused and a path that cannot be written.
 */
#include "writers/mobi_book_file.h"

#include "mobi_test_files.h"

#include <gtest/gtest.h>

namespace {

using mobi_test::Bytes;
using mobi_test::ReadFile;
using mobi_test::ReadPalmDatabase;
using mobi_test::TempDir;
using mobi_test::U16At;
using mobi_test::U32At;

// The content is plain x bytes and not compressed text, because only the number and sizes of the
// records matter here.
MobiBook BookWithTextRecords(std::initializer_list<std::size_t> sizes) {
  MobiBook book;
  book.databaseName = "book";
  for (std::size_t size : sizes) book.textRecords.emplace_back(size, 'x');
  return book;
}

TEST(MobiBookFile, RecordOffsetsOfTwoTextRecords) {
  TempDir dir;
  MobiBook book = BookWithTextRecords({2999, 499});
  book.textLength = 5000;
  book.creationTime = 0x01020304;
  book.uniqueId = 0x0A0B0C0D;
  ASSERT_TRUE(SaveMobiBook(book, dir.File("b.mobi")));
  const Bytes file = ReadFile(dir.File("b.mobi"));

  ASSERT_EQ(file.size(), 6016u);
  EXPECT_EQ(U16At(file, 76), 6u);
  EXPECT_EQ(U32At(file, 68), 6u);  // unique id seed
  // The record list ends at 78 + 6 * 8 = 126, and two more bytes lead to 128. Record 0 takes 244 +
  // 12 + 2048 = 2304 bytes, the text records 3000 and 500 with their trailing byte, then come 36
  // and 44 bytes and a last record of 4.
  const std::vector<std::uint32_t> offsets = {128, 2432, 5432, 5932, 5968, 6012};
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_EQ(U32At(file, 78 + 8 * i), offsets[i]) << "record " << i;
    // The index fits in the low three bytes and the attribute byte above them is zero, so the
    // whole word equals i.
    EXPECT_EQ(U32At(file, 82 + 8 * i), i) << "attributes and unique id of " << i;
  }
  EXPECT_EQ(std::string(file.begin() + 60, file.begin() + 68), "BOOKMOBI");
  EXPECT_EQ(U32At(file, 36), 0x01020304u);
  EXPECT_EQ(U32At(file, 40), 0x01020304u);

  const Bytes record0(file.begin() + 128, file.begin() + 2432);
  // PalmDOC header: compression, text length, record count and size.
  EXPECT_EQ(U32At(record0, 0), 0x00020000u);
  EXPECT_EQ(U32At(record0, 4), 5000u);
  EXPECT_EQ(U32At(record0, 8), 0x00021000u);
  EXPECT_EQ(U32At(record0, 12), 0u);
  EXPECT_EQ(std::string(record0.begin() + 16, record0.begin() + 20), "MOBI");
  // Offsets count from the start of record 0. The header of length 228 starts at offset 16, so it
  // ends at 244, where the EXTH block begins; with no EXTH records that block is just its 12-byte
  // header.
  const std::vector<std::pair<std::size_t, std::uint32_t>> fields = {
      {20, 228}, {24, 2}, {28, 65001}, {32, 0x0A0B0C0D}, {36, 5}, {40, 0xFFFFFFFF},
      {76, 0xFFFFFFFF},
      {80, 3},    // first non-book record: FLIS
      {84, 257},  // full name offset 245 + E
      {88, 0}, {92, 9}, {96, 0}, {100, 0}, {104, 5},
      {108, 3},  // first image record, also without pictures
      {112, 0}, {124, 0}, {128, 0x40}, {132, 0}, {160, 0}, {164, 0xFFFFFFFF},
      {168, 0xFFFFFFFF}, {172, 0}, {176, 0}, {180, 0}, {236, 0}, {240, 1}, {248, 12}, {252, 0}};
  for (const auto& [offset, value] : fields) EXPECT_EQ(U32At(record0, offset), value) << offset;
  EXPECT_EQ(std::string(record0.begin() + 244, record0.begin() + 248), "EXTH");

  EXPECT_EQ(file[5431], 0);  // trailing bytes of the text records
  EXPECT_EQ(file[5931], 0);
  const Bytes flis = {'F', 'L', 'I', 'S', 0, 0, 0, 8, 0, 0x41, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF,
                      0xFF, 0xFF, 0, 1, 0, 3, 0, 0, 0, 3, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  const Bytes fcis = {'F', 'C', 'I', 'S', 0, 0, 0, 20, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
                      0x13, 0x88, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 8, 0, 1, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(file.begin() + 5932, file.begin() + 5968), flis);
  EXPECT_EQ(Bytes(file.begin() + 5968, file.begin() + 6012), fcis);
  EXPECT_EQ(Bytes(file.begin() + 6012, file.end()), (Bytes{0xE9, 0x8E, 0x0D, 0x0A}));
}

// Whatever the title's length up to the limit, the area after the EXTH
// block is 2048 bytes and holds the separator, the name and zeros.
TEST(MobiBookFile, FullNameAreaHasFixedSize) {
  TempDir dir;
  for (std::size_t length : {0, 1, 2, 3, 7, 2040, 2041}) {
    MobiBook book = BookWithTextRecords({10});
    book.fullName = std::string(length, 'T');
    AddMobiExthRecord(book.exth, kExthAuthor, "Ann");
    ASSERT_TRUE(SaveMobiBook(book, dir.File("t.mobi"))) << length;
    const mobi_test::PalmDatabase db = ReadPalmDatabase(ReadFile(dir.File("t.mobi")));
    const Bytes& record0 = db.records.at(0);
    // EXTH header, then one record with an 8-byte head and the three letters of Ann: 23 bytes in
    // all.
    const std::size_t e = 12 + 8 + 3;
    // Fatal, because the reads below rely on this size. At length 2041 the name still leaves six
    // zero bytes: 1 + 2041 + 6 = 2048.
    ASSERT_EQ(record0.size(), 244 + e + 2048) << length;
    EXPECT_EQ(U32At(record0, 84), 245 + e);
    EXPECT_EQ(U32At(record0, 88), length);
    EXPECT_EQ(record0[244 + e], 0);
    EXPECT_EQ(std::string(record0.begin() + 245 + e, record0.begin() + 245 + e + length),
              book.fullName);
    for (std::size_t k = 245 + e + length; k < record0.size(); ++k) ASSERT_EQ(record0[k], 0);
  }
}

TEST(MobiBookFile, ExthRecordsAreReplacedInPlace) {
  std::vector<MobiExthRecord> exth;
  AddMobiExthRecord(exth, kExthSubject, "Maths");
  AddMobiExthRecord(exth, kExthAuthor, "First Author");
  AddMobiExthRecord(exth, kExthPublisher, "2.1");
  // The second author takes the slot of the first, so three records remain. Each is 8 bytes longer
  // than its data, which gives 12 + 13 + 10 + 11 = 46 bytes.
  AddMobiExthRecord(exth, kExthAuthor, "Bo");
  ASSERT_EQ(exth.size(), 3u);
  EXPECT_EQ(exth[0].type, 105u);
  EXPECT_EQ(exth[1].type, 100u);
  EXPECT_EQ(exth[1].data, "Bo");
  EXPECT_EQ(MobiExthLength(exth), 12u + 13 + 10 + 11);

  TempDir dir;
  MobiBook book = BookWithTextRecords({5});
  book.exth = exth;
  ASSERT_TRUE(SaveMobiBook(book, dir.File("e.mobi")));
  const Bytes record0 = ReadPalmDatabase(ReadFile(dir.File("e.mobi"))).records.at(0);
  EXPECT_EQ(U32At(record0, 248), 46u);
  EXPECT_EQ(U32At(record0, 252), 3u);
  // The subject record is 13 bytes long and the author follows it with no padding; the stored
  // length 10 counts the 8-byte head as well as Bo.
  EXPECT_EQ(U32At(record0, 256 + 13), 100u);
  EXPECT_EQ(U32At(record0, 256 + 13 + 4), 10u);
  EXPECT_EQ(std::string(record0.begin() + 256 + 13 + 8, record0.begin() + 256 + 13 + 10), "Bo");
}

TEST(MobiBookFile, LastPictureCarriesOneExtraByte) {
  TempDir dir;
  MobiBook book = BookWithTextRecords({20});
  book.pictures = {Bytes(100, 0xAB), Bytes(50, 0xCD)};
  ASSERT_TRUE(SaveMobiBook(book, dir.File("p.mobi")));
  const mobi_test::PalmDatabase db = ReadPalmDatabase(ReadFile(dir.File("p.mobi")));
  // Record 0, one text record, two pictures and three closing records. Pictures follow the text,
  // so the first one is record 2, as offset 108 of record 0 must say.
  ASSERT_EQ(db.records.size(), 7u);
  EXPECT_EQ(db.records[2], Bytes(100, 0xAB));
  Bytes last(50, 0xCD);
  last.push_back(0);
  EXPECT_EQ(db.records[3], last);
  EXPECT_EQ(std::string(db.records[4].begin(), db.records[4].begin() + 4), "FLIS");
  EXPECT_EQ(U32At(db.records[0], 108), 2u);
}

TEST(MobiBookFile, DatabaseNameFromOutputPath) {
  const struct {
    std::u16string path;
    std::string name;
  } cases[] = {
      {u"/books/Short Title.mobi", "Short Title"},
      {u"/a.b/name.with.dots.mobi", "name.with.dots"},
      {u"noext", "noext"},
      {u"/x/" + std::u16string(31, u'n') + u".mobi", std::string(31, 'n')},
      {u"/x/" + std::u16string(40, u'n') + u".mobi", std::string(31, 'n')},
      {u"/x/caf\u00e9.mobi", "caf\xe9"},
  };
  // Only the last extension goes, the name is cut to 31 characters, and é becomes the single byte
  // 0xE9 instead of UTF-8.
  for (const auto& c : cases) EXPECT_EQ(MobiDatabaseName(c.path), c.name);

  TempDir dir;
  MobiBook book = BookWithTextRecords({1});
  // Saving cuts the name too, since the 32-byte field needs a zero at its end.
  book.databaseName = std::string(40, 'n');
  ASSERT_TRUE(SaveMobiBook(book, dir.File("n.mobi")));
  const Bytes file = ReadFile(dir.File("n.mobi"));
  EXPECT_EQ(std::string(file.begin(), file.begin() + 32), std::string(31, 'n') + '\0');
}

// A book the format cannot hold is refused before anything is written, and
// an earlier file at the output path stays as it was.
TEST(MobiBookFile, BooksBeyondTheLimitsAreRefused) {
  TempDir dir;
  const std::string path = dir.File("old.mobi");
  { std::ofstream(path) << "earlier book"; }

  MobiBook longName = BookWithTextRecords({1});
  longName.fullName = std::string(kMobiMaxFullNameLength + 1, 'T');
  MobiBook noText;
  MobiBook fits = BookWithTextRecords({});
  // Record 0 and the three closing records need four places, so this many text records reach the
  // limit exactly. One more record of either kind must be refused.
  fits.textRecords.resize(kMobiMaxRecords - 4);
  MobiBook tooMany = fits;
  tooMany.pictures.push_back(Bytes(1, 1));
  MobiBook tooManyText = fits;
  tooManyText.textRecords.emplace_back();

  EXPECT_FALSE(SaveMobiBook(longName, path));
  EXPECT_FALSE(SaveMobiBook(noText, path));
  EXPECT_FALSE(SaveMobiBook(tooMany, path));
  EXPECT_FALSE(SaveMobiBook(tooManyText, path));
  const Bytes kept = ReadFile(path);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier book");
  EXPECT_EQ(dir.Entries().size(), 1u);

  // The limit itself is allowed, and a successful save replaces the old file.
  ASSERT_TRUE(SaveMobiBook(fits, path));
  EXPECT_EQ(U16At(ReadFile(path), 76), kMobiMaxRecords);
}

TEST(MobiBookFile, UnwritableFolderFailsAndLeavesNothing) {
  TempDir dir;
  EXPECT_FALSE(SaveMobiBook(BookWithTextRecords({3}), dir.File("missing/b.mobi")));
  EXPECT_TRUE(dir.Entries().empty());
}

}  // namespace
