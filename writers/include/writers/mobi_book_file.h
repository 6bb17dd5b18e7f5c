// The Palm database that holds a Mobipocket book: record 0 with the PalmDOC,
// MOBI and EXTH headers and the full name, the compressed text records, one
// record per picture, FLIS, FCIS and the end record. Every number is
// big-endian. The layout is computed from the content in full before any
// byte is written, so no offset is patched afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Size of the uncompressed text records; the last one holds the remainder.
constexpr std::size_t kMobiTextRecordSize = 4096;

// The full name, its two-byte terminator and its padding must fit the 2048
// bytes that follow the EXTH block of record 0.
constexpr std::size_t kMobiMaxFullNameLength = 2041;

// Record counts and record numbers are two-byte fields.
constexpr std::size_t kMobiMaxRecords = 65535;

// EXTH record types the writer produces.
enum MobiExthType : std::uint32_t {
  kExthAuthor = 100,
  kExthPublisher = 101,  // the writer stores the creating program's version here
  kExthSubject = 105,
};

struct MobiExthRecord {
  std::uint32_t type = 0;
  std::string data;  // the record's length field is 8 + data.size()
};

// Replaces the data of every record of `type`, or appends one record when
// there is none: records keep the order their types were first added in.
void AddMobiExthRecord(std::vector<MobiExthRecord>& records, std::uint32_t type,
                       const std::string& data);

// 12 + the sum of 8 + data length over the records.
std::uint32_t MobiExthLength(const std::vector<MobiExthRecord>& records);

struct MobiBook {
  std::string databaseName;     // ANSI bytes; only the first 31 are stored
  std::uint32_t creationTime = 0;  // seconds since 1970-01-01 UTC
  std::uint32_t uniqueId = 0;
  std::string fullName;         // at most kMobiMaxFullNameLength bytes
  std::uint32_t textLength = 0; // uncompressed bytes in all text records
  std::vector<MobiExthRecord> exth;
  // PalmDOC-compressed text records without their trailing byte; at least one.
  std::vector<std::vector<std::uint8_t>> textRecords;
  std::vector<std::vector<std::uint8_t>> pictures;  // encoded bytes as received
};

// The database name for an output path: the file name without its folder
// and extension, in Windows-1252, cut to 31 bytes.
std::string MobiDatabaseName(std::u16string_view outputPath);

// Writes the book to `path` (UTF-8), the caller's file to put in place. False
// when the book breaks a limit of the format (no text record, too many
// records, a full name that does not fit, a file past 4 GB), with nothing
// written, or when the file cannot be written, which leaves `path` to the
// caller to discard.
bool SaveMobiBook(const MobiBook& book, const std::string& pathUtf8);
