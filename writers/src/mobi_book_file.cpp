/*
 * Writes a MOBI book as a PDB file: a header with the record list, record zero with the book's own
 * headers, then text, pictures and three closing records. The list at the front holds file
 * offsets, so ComputeLayout works out the sizes before anything is written, and the functions that
 * build and write the records must then produce exactly those sizes. A field, pad or trailing byte
 * added to a record therefore has to be counted in ComputeLayout or its size constants too.
 */
#include "writers/mobi_book_file.h"

#include <fstream>

#include "platform/text_codec.h"

namespace {

constexpr std::size_t kPdbHeaderSize = 78;
constexpr std::size_t kRecordEntrySize = 8;
constexpr std::size_t kRecordListGap = 2;
constexpr std::size_t kPalmDocHeaderSize = 16;
constexpr std::size_t kMobiHeaderSize = 228;
// Separator, full name, terminator, padding and zero fill after the EXTH block.
constexpr std::size_t kFullNameArea = 2048;
constexpr std::size_t kFlisSize = 36;
constexpr std::size_t kFcisSize = 44;
constexpr std::size_t kEndRecordSize = 4;
constexpr std::size_t kDatabaseNameMax = 31;

class BigEndianBuffer {
 public:
  void U8(std::uint8_t v) { bytes.push_back(v); }
  void U16(std::uint32_t v) {
    U8(static_cast<std::uint8_t>(v >> 8));
    U8(static_cast<std::uint8_t>(v));
  }
  void U24(std::uint32_t v) {
    U8(static_cast<std::uint8_t>(v >> 16));
    U16(v & 0xFFFF);
  }
  void U32(std::uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFF);
  }
  void Text(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
  void Zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }
  void ZerosUpTo(std::size_t size) {
    if (bytes.size() < size) Zeros(size - bytes.size());
  }

  std::vector<std::uint8_t> bytes;
};

struct Layout {
  std::size_t textCount = 0;
  std::size_t recordCount = 0;
  std::uint32_t exthLength = 0;
  std::vector<std::uint64_t> offsets;  // file offset of every record
  std::uint64_t fileSize = 0;
};

bool ComputeLayout(const MobiBook& book, Layout& layout) {
  layout.textCount = book.textRecords.size();
  // Record zero comes first; the 3 are FLIS, FCIS and the end record.
  layout.recordCount = 1 + book.textRecords.size() + book.pictures.size() + 3;
  if (layout.textCount == 0 || layout.recordCount > kMobiMaxRecords) return false;
  if (book.fullName.size() > kMobiMaxFullNameLength) return false;
  layout.exthLength = MobiExthLength(book.exth);

  // With one 100-byte text record, no pictures and no EXTH records there are 5 records: record
  // zero starts at 78 + 40 + 2 = 120, the text at 120 + 2304 = 2424 and FLIS at 2525.
  std::uint64_t offset = kPdbHeaderSize + kRecordEntrySize * layout.recordCount + kRecordListGap;
  auto add = [&](std::uint64_t size) {
    layout.offsets.push_back(offset);
    offset += size;
  };
  add(kPalmDocHeaderSize + kMobiHeaderSize + layout.exthLength + kFullNameArea);
  for (const auto& record : book.textRecords) add(record.size() + 1);  // + trailing byte
  for (std::size_t k = 0; k < book.pictures.size(); ++k) {
    // Only the last picture is followed by a zero byte, as WriteBook writes it.
    add(book.pictures[k].size() + (k + 1 == book.pictures.size() ? 1 : 0));
  }
  add(kFlisSize);
  add(kFcisSize);
  add(kEndRecordSize);
  layout.fileSize = offset;
  // Offsets are stored in 32 bits, so a larger file is refused.
  return offset <= 0xFFFFFFFFu;
}

std::vector<std::uint8_t> PdbHeader(const MobiBook& book, const Layout& layout) {
  BigEndianBuffer b;
  // At most 31 bytes, so the 32-byte field always ends in a zero.
  b.Text(book.databaseName.substr(0, kDatabaseNameMax));
  b.ZerosUpTo(32);
  b.U16(0);  // attributes
  b.U16(0);  // version
  b.U32(book.creationTime);
  b.U32(book.creationTime);  // modification date
  b.U32(0);                  // last backup
  b.U32(0);                  // modification number
  b.U32(0);                  // application info
  b.U32(0);                  // sort info
  b.Text("BOOK");
  b.Text("MOBI");
  b.U32(static_cast<std::uint32_t>(layout.recordCount));  // unique id seed
  b.U32(0);                                                // next record list
  b.U16(static_cast<std::uint32_t>(layout.recordCount));
  for (std::size_t i = 0; i < layout.recordCount; ++i) {
    b.U32(static_cast<std::uint32_t>(layout.offsets[i]));
    b.U8(0);  // attributes
    b.U24(static_cast<std::uint32_t>(i));
  }
  b.U16(0);  // gap
  return b.bytes;
}

std::vector<std::uint8_t> RecordZero(const MobiBook& book, const Layout& layout) {
  const auto textCount = static_cast<std::uint32_t>(layout.textCount);
  // Record zero precedes the text, so 10 text records take 1 to 10 and this is 11. Without
  // pictures it is the FLIS record.
  const std::uint32_t firstNonText = textCount + 1;
  BigEndianBuffer b;
  // PalmDOC header.
  b.U16(2);  // PalmDOC compression
  b.U16(0);
  b.U32(book.textLength);
  b.U16(textCount);
  b.U16(kMobiTextRecordSize);
  b.U16(0);  // no encryption
  b.U16(0);
  // MOBI header.
  b.Text("MOBI");
  b.U32(kMobiHeaderSize);
  b.U32(2);      // MOBI type: book
  b.U32(65001);  // text encoding: UTF-8
  b.U32(book.uniqueId);
  b.U32(5);  // file version
  for (int k = 0; k < 10; ++k) b.U32(0xFFFFFFFFu);  // no indexes
  b.U32(firstNonText);
  // Offset of the full name within record zero; the 1 is the separator byte before it. An EXTH
  // block without records, 12 bytes long, gives 257.
  b.U32(static_cast<std::uint32_t>(kPalmDocHeaderSize + kMobiHeaderSize + 1) + layout.exthLength);
  b.U32(static_cast<std::uint32_t>(book.fullName.size()));
  b.U32(9);  // locale
  b.U32(0);  // input language
  b.U32(0);  // output language
  b.U32(5);  // minimum version
  b.U32(firstNonText);  // first image record, also without pictures
  b.Zeros(16);          // no Huffman records
  b.U32(0x40);          // EXTH present
  b.Zeros(32);
  b.U32(0xFFFFFFFFu);
  b.U32(0xFFFFFFFFu);  // no DRM
  b.U32(0);
  b.U32(0);
  b.Zeros(60);
  b.U32(1);  // every text record ends with one trailing byte
  // EXTH block.
  b.Text("EXTH");
  b.U32(layout.exthLength);
  b.U32(static_cast<std::uint32_t>(book.exth.size()));
  for (const MobiExthRecord& r : book.exth) {
    b.U32(r.type);
    // The length counts its own 8 bytes of type and length.
    b.U32(static_cast<std::uint32_t>(8 + r.data.size()));
    b.Text(r.data);
  }
  // Full name.
  const std::size_t nameStart = b.bytes.size();
  b.U8(0);
  b.Text(book.fullName);
  b.Zeros(2);
  // Adds 1 to 4 zeros, never none: a 6-byte name plus 2 gets 4 more.
  b.Zeros(4 - (book.fullName.size() + 2) % 4);
  // The area must come to exactly kFullNameArea bytes. ZerosUpTo cannot shrink it, so a name too
  // long for it would push the later records off their offsets; the length limit in ComputeLayout
  // has to rule that out.
  b.ZerosUpTo(nameStart + kFullNameArea);
  return b.bytes;
}

std::vector<std::uint8_t> FlisRecord() {
  BigEndianBuffer b;
  b.Text("FLIS");
  b.U32(8);
  b.U16(0x41);
  b.U16(0);
  b.U32(0);
  b.U32(0xFFFFFFFFu);
  b.U16(1);
  b.U16(3);
  b.U32(3);
  b.U32(1);
  b.U32(0xFFFFFFFFu);
  return b.bytes;
}

std::vector<std::uint8_t> FcisRecord(std::uint32_t textLength) {
  BigEndianBuffer b;
  b.Text("FCIS");
  b.U32(20);
  b.U32(16);
  b.U32(1);
  b.U32(0);
  b.U32(textLength);
  b.U32(0);
  b.U32(32);
  b.U32(8);
  b.U16(1);
  b.U16(1);
  b.U32(0);
  return b.bytes;
}

void Put(std::ofstream& out, const std::uint8_t* data, std::size_t size) {
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
void Put(std::ofstream& out, const std::vector<std::uint8_t>& bytes) { Put(out, bytes.data(), bytes.size()); }

bool WriteBook(const MobiBook& book, const Layout& layout, std::ofstream& out) {
  static const std::uint8_t kZero = 0;
  static const std::uint8_t kEndRecord[kEndRecordSize] = {0xE9, 0x8E, 0x0D, 0x0A};
  // The stream stays failed after the first refused write; later writes do nothing.
  Put(out, PdbHeader(book, layout));
  Put(out, RecordZero(book, layout));
  for (const auto& record : book.textRecords) {
    Put(out, record);
    Put(out, &kZero, 1);
  }
  for (const auto& picture : book.pictures) Put(out, picture);
  if (!book.pictures.empty()) Put(out, &kZero, 1);
  Put(out, FlisRecord());
  Put(out, FcisRecord(book.textLength));
  Put(out, kEndRecord, sizeof kEndRecord);
  // Closing flushes buffered data, which can still fail, so the check comes after.
  out.close();
  return !out.fail();
}

}  // namespace

// Replaces the data in place, in all records of that type, so the order is kept and a record is
// appended only when the type is absent.
void AddMobiExthRecord(std::vector<MobiExthRecord>& records, std::uint32_t type,
                       const std::string& data) {
  bool found = false;
  for (MobiExthRecord& r : records) {
    if (r.type == type) {
      r.data = data;
      found = true;
    }
  }
  if (!found) records.push_back({type, data});
}

// The 12 bytes are the tag, the length and the count. One record with 5 bytes of data gives 12 + 8
// + 5 = 25.
std::uint32_t MobiExthLength(const std::vector<MobiExthRecord>& records) {
  std::size_t length = 12;
  for (const MobiExthRecord& r : records) length += 8 + r.data.size();
  return static_cast<std::uint32_t>(length);
}

std::string MobiDatabaseName(std::u16string_view outputPath) {
  std::string name = platform::Utf16ToCp1252(outputPath);
  const std::size_t slash = name.rfind('/');
  // The directory goes first so that a dot in it is not taken for the extension: /a.b/c.d.mobi
  // gives c.d.
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  // Cp1252 has one byte per character, so the cut splits none.
  if (name.size() > kDatabaseNameMax) name.resize(kDatabaseNameMax);
  return name;
}

bool SaveMobiBook(const MobiBook& book, const std::string& pathUtf8) {
  Layout layout;
  // Checked before opening, since trunc would empty an existing file even for a refused book.
  if (!ComputeLayout(book, layout)) return false;
  std::ofstream out(pathUtf8, std::ios::binary | std::ios::trunc);
  return out.is_open() && WriteBook(book, layout, out);
}
