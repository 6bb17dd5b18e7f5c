/*
 * Checks that a workbook's stream is well formed and tells whether it holds cells.
 * CheckWorkbookFile takes the stream out of the compound file, and CheckWorkbookStream cuts it
 * into records, gathering each with the 0x003C chunks behind it and handing it to Examine when the
 * next record begins. Examine sets marks in one shared Verdict that are never cleared, so a single
 * bad record fails the whole stream. CheckSst walks the string table with the cursor kept in
 * ExcelRecordChunks, which its helpers move from chunk to chunk.
 */
#include "writers/excel_check.h"

#include <algorithm>

#include "excel_bytes.h"
#include "platform/compound_file_reader.h"
#include "platform/files.h"

using excel_bytes::Get16;

// Moves the cursor across chunk ends: 3 bytes with 1 left take that one, then 2 from the next
// chunk. A null buffer skips the bytes. On false the cursor has still moved past what was there.
bool ReadRecordBytes(ExcelRecordChunks& c, std::size_t count, std::uint8_t* buffer) {
  while (count > 0) {
    if (c.chunk >= c.chunks.size()) return false;
    const std::size_t left = c.LeftInChunk();
    if (left == 0) {
      ++c.chunk, c.position = 0;
      continue;
    }
    const std::size_t n = std::min(left, count);
    if (buffer) {
      std::copy_n(c.chunks[c.chunk].body.begin() + static_cast<std::ptrdiff_t>(c.position), n, buffer);
      buffer += n;
    }
    c.position += n, count -= n;
  }
  return true;
}

namespace {

// Moves to the next chunk when the current one is used up; false when
// none is left.
bool NextIfDone(ExcelRecordChunks& c) {
  while (c.chunk < c.chunks.size() && c.LeftInChunk() == 0) ++c.chunk, c.position = 0;
  return c.chunk < c.chunks.size();
}

bool CheckSst(ExcelRecordChunks& c) {
  std::uint8_t counts[8];
  // Both counts must lie whole in the first chunk.
  if (c.chunks[0].body.size() < 8 || !ReadRecordBytes(c, 8, counts)) return false;
  const std::uint32_t total = excel_bytes::Get32(counts), unique = excel_bytes::Get32(counts + 4);
  if (total < unique) return false;
  for (std::uint32_t s = 0; s < unique; ++s) {
    // A string may begin in a new chunk, but its three header bytes may not be split.
    if (!NextIfDone(c) || c.LeftInChunk() < 3) return false;
    std::uint8_t header[3];
    ReadRecordBytes(c, 3, header);
    const unsigned count = Get16(header), flags = header[2];
    // 0x0D lets through 0x01, 0x04 and 0x08; any other bit fails, and so does an empty string.
    if (count == 0 || (flags & ~0x0Du) != 0) return false;
    unsigned runs = 0;
    std::uint32_t phonetic = 0;
    std::uint8_t word[4];
    if (flags & 0x08) {
      if (!ReadRecordBytes(c, 2, word)) return false;
      runs = Get16(word);
    }
    if (flags & 0x04) {
      if (!ReadRecordBytes(c, 4, word)) return false;
      phonetic = excel_bytes::Get32(word);
    }
    if (runs > count + 1) return false;
    bool wide = flags & 0x01;
    for (unsigned k = 0; k < count; ++k) {
      if (c.LeftInChunk() == 0) {
        // The characters go on in a CONTINUE that repeats their width.
        if (!NextIfDone(c)) return false;
        std::uint8_t width;
        ReadRecordBytes(c, 1, &width);
        if (width != (flags & 0x01)) return false;
        wide = width;
      }
      // A two-byte character may not be split between chunks.
      if (wide && c.LeftInChunk() == 1) return false;
      if (!ReadRecordBytes(c, wide ? 2 : 1, nullptr)) return false;
    }
    for (unsigned r = 0; r < runs; ++r) {
      if (!NextIfDone(c)) return false;
      if (c.LeftInChunk() < 4) return false;
      ReadRecordBytes(c, 4, nullptr);
    }
    // These bytes may cross chunks freely; a size larger than the data ends at the first failed
    // read.
    for (std::uint32_t p = 0; p < phonetic; ++p)
      if (!ReadRecordBytes(c, 1, nullptr)) return false;
  }
  // Nothing may follow the last string.
  return c.chunk + 1 >= c.chunks.size() && (c.chunk >= c.chunks.size() || c.LeftInChunk() == 0);
}

struct Verdict {
  bool badBof = false, badSst = false, badFont = false, badColInfo = false;
  int worksheets = 0;
};

void Examine(ExcelRecordChunks& c, Verdict& v, bool* noCells) {
  if (c.chunks.empty()) return;
  const std::uint16_t id = c.chunks[0].id;
  const std::vector<std::uint8_t>& body = c.chunks[0].body;
  switch (id) {
    // One record with any of these ids is enough; the flag is never set back to true.
    case 0x0006:
    case 0x00BD:
    case 0x00FD:
    case 0x0203:
    case 0x0205:
    case 0x027E:
      *noCells = false;
      break;
    case 0x0031:
      if (c.chunks.size() > 1 || body.size() <= 1) {
        v.badFont = true;
      } else if (body.size() >= 2) {
        const unsigned height = Get16(body.data());
        if (height < 10 || height > 8191) v.badFont = true;
      }
      break;
    case 0x007D:
      if (body.size() != 12 || Get16(body.data()) > 255 || Get16(body.data() + 2) > 255) v.badColInfo = true;
      break;
    case 0x0809:
      if (body.size() != 16)
        v.badBof = true;
      else if (Get16(body.data() + 2) == 0x0010)
        ++v.worksheets;
      break;
    case 0x00FC:
      if (!CheckSst(c)) v.badSst = true;
      break;
    default:
      break;
  }
}

}  // namespace

bool CheckWorkbookStream(const std::vector<std::uint8_t>& stream, bool* noCells) {
  bool cellsMissing = true;
  Verdict v;
  bool readError = false;
  int records = 0;
  ExcelRecordChunks current;
  std::size_t at = 0;
  while (at < stream.size()) {
    if (stream.size() - at < 4) {
      readError = true;
      break;
    }
    const std::uint16_t id = static_cast<std::uint16_t>(Get16(stream.data() + at));
    const std::size_t length = Get16(stream.data() + at + 2);
    // At least four bytes remain, so the subtraction cannot wrap: with 10 left and a length of 7,
    // the 6 after the header are too few and the stream fails.
    if (length > 8224 || stream.size() - at - 4 < length) {
      readError = true;
      break;
    }
    ExcelRecordChunks::Chunk chunk;
    chunk.id = id;
    chunk.body.assign(stream.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
    at += 4 + length;
    ++records;
    // A 0x003C record belongs to the one before it; as the first in the stream it stands as its
    // own record.
    if (id == 0x003C && !current.chunks.empty()) {
      current.chunks.push_back(std::move(chunk));
      continue;
    }
    Examine(current, v, &cellsMissing);
    current = ExcelRecordChunks();
    current.chunks.push_back(std::move(chunk));
  }
  if (noCells) *noCells = cellsMissing;
  return records > 0 && !readError && !v.badBof && !v.badSst && !v.badFont && !v.badColInfo && v.worksheets > 0;
}

bool CheckWorkbookFile(const std::string& path, bool* noCells) {
  if (noCells) *noCells = true;
  std::string bytes;
  platform::CompoundFileReader file;
  // A file that cannot be read or opened as a compound file returns true with noCells left true;
  // false means a missing Workbook stream or a failed check.
  if (!platform::ReadFile(path, bytes) || !file.Open(std::move(bytes))) return true;
  std::vector<std::uint8_t> stream;
  if (!file.ReadStream(u"Workbook", &stream)) return false;
  return CheckWorkbookStream(stream, noCells);
}
