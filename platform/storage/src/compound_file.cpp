// Layout of the file written: header, the big streams (each in consecutive
// sectors), the mini stream, the mini FAT, the directory, the FAT and, for
// files whose FAT needs more than 109 sectors, the DIFAT.
#include "platform/compound_file.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

#include "compound_file_chain.h"

namespace platform {

namespace {

// Sizes in bytes. A FAT, mini FAT or DIFAT entry takes 4 bytes, so one sector holds 128 of them.
constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderDifatEntries = 109;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
// Highest regular sector number (MAXREGSECT).
constexpr std::uint64_t kMaxSectors = 0xFFFFFFFA;

// Rounds up: 513 bytes in units of 512 give 2, and 0 bytes give 0, so empty parts take no sectors.
// The 64-bit sum cannot wrap for the 32-bit stream sizes Build admits.
std::uint64_t SectorsFor(std::uint64_t bytes, std::uint64_t unit) { return (bytes + unit - 1) / unit; }

// Low byte first, written in place: the string must already reach past the last byte.
void Put16(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Folds ASCII and the Latin-1 letters; 0xF7, the division sign, lies within that range but is no
// letter. Other units are compared as they stand.
char16_t Upper(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 0x20);
  return c;
}

// Directory order: shorter names first, then unit by unit in upper case.
bool NameLess(const std::u16string& a, const std::u16string& b) {
  // The length decides before any letter does, so "Zz" sorts before "Abc".
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t x = Upper(a[i]), y = Upper(b[i]);
    if (x != y) return x < y;
  }
  return false;
}

// An entry's index in the vector is its slot number in the directory, and left, right and child
// hold such numbers.
struct DirEntry {
  std::u16string name;
  std::uint8_t type = 2;  // 2 stream, 5 root
  std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  std::uint32_t start = kEndOfChain;
  std::uint32_t size = 0;
};

// Links the sorted entries ids[lo, hi) as a balanced search tree; its root.
std::uint32_t LinkTree(std::vector<DirEntry>& entries, const std::vector<std::uint32_t>& ids, std::size_t lo,
                       std::size_t hi) {
  // The middle entry becomes the subtree's root. With three ids the second is the root and the
  // others its children; with two, the second is the root and the first its left child. The result
  // is a slot number, not a position in ids.
  if (lo >= hi) return kNoStream;
  const std::size_t mid = lo + (hi - lo) / 2;
  DirEntry& e = entries[ids[mid]];
  e.left = LinkTree(entries, ids, lo, mid);
  e.right = LinkTree(entries, ids, mid + 1, hi);
  return ids[mid];
}

}  // namespace

void CompoundFileWriter::SetRootClassId(const std::uint8_t classId[16]) {
  std::memcpy(rootClassId_, classId, sizeof rootClassId_);
}

bool CompoundFileWriter::AddStream(const std::u16string& name, std::vector<std::uint8_t> bytes) {
  // The 64-byte name field of a directory entry holds 31 units and the terminating zero.
  if (name.empty() || name.size() > 31 || name.find_first_of(u"/\\:!") != std::u16string::npos) return false;
  for (Stream& s : streams_) {
    // Neither name sorting before the other means they are equal apart from case. "Data" and
    // "data" are thus one stream, which keeps its first spelling and its place; two equal names
    // would leave the directory tree ambiguous.
    if (!NameLess(s.name, name) && !NameLess(name, s.name)) {
      s.bytes = std::move(bytes);
      return true;
    }
  }
  streams_.push_back({name, std::move(bytes)});
  return true;
}

// Plans every sector number first, then fills the tables, and only then allocates the file and
// copies into it. out is assigned at the very end, so a false return leaves it untouched.
bool CompoundFileWriter::Build(std::string* out) const {
  // Sector plan.
  std::vector<DirEntry> entries(1);
  // The root takes slot 0, so streams_[i] is described by entries[i + 1] throughout.
  entries[0].name = u"Root Entry";
  entries[0].type = 5;
  std::uint64_t next = 0;  // next free regular sector
  std::uint64_t miniSize = 0;
  std::vector<std::uint32_t> fatChains;  // per big stream: first sector
  for (const Stream& s : streams_) {
    if (s.bytes.size() > 0xFFFFFFFFull) return false;
    DirEntry e;
    e.name = s.name;
    e.size = static_cast<std::uint32_t>(s.bytes.size());
    if (s.bytes.empty()) {
      e.start = kEndOfChain;
    } else if (s.bytes.size() < kMiniStreamCutoff) {
      // Small streams count their start in mini sectors. A 100-byte stream takes 2 of them, so
      // miniSize grows by 128 and the next small stream starts 2 higher.
      e.start = static_cast<std::uint32_t>(miniSize / kMiniSectorSize);
      miniSize += SectorsFor(s.bytes.size(), kMiniSectorSize) * kMiniSectorSize;
    } else {
      // The cast fits because next was checked against kMaxSectors after the previous big stream.
      e.start = static_cast<std::uint32_t>(next);
      next += SectorsFor(s.bytes.size(), kSectorSize);
      if (next > kMaxSectors) return false;
    }
    entries.push_back(e);
  }
  const std::uint64_t bigSectors = next;
  const std::uint64_t miniStreamSectors = SectorsFor(miniSize, kSectorSize);
  const std::uint64_t miniSectors = miniSize / kMiniSectorSize;
  const std::uint64_t miniFatSectors = SectorsFor(miniSectors * 4, kSectorSize);
  const std::uint64_t dirSectors = SectorsFor(entries.size() * 128, kSectorSize);
  const std::uint64_t dataSectors = bigSectors + miniStreamSectors + miniFatSectors + dirSectors;
  std::uint64_t fatSectors = 0, difatSectors = 0;
  // The FAT also has entries for its own sectors and the DIFAT's, so adding these can call for
  // more. Repeat until the counts settle: 128 data sectors first ask for 1 FAT sector, the 129 in
  // all then ask for 2, and 130 still need 2. Starting from zero the counts only grow.
  for (;;) {
    const std::uint64_t needFat = SectorsFor(dataSectors + fatSectors + difatSectors, kEntriesPerSector);
    // The header lists the first 109 FAT sectors; each DIFAT sector lists 127 more, as its last
    // entry links to the next one. 110 FAT sectors therefore need one DIFAT sector.
    const std::uint64_t needDifat =
        needFat > kHeaderDifatEntries ? SectorsFor(needFat - kHeaderDifatEntries, kEntriesPerSector - 1) : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }
  const std::uint64_t total = dataSectors + fatSectors + difatSectors;
  // Must precede the casts below: with total in range, every start number fits in 32 bits.
  if (total > kMaxSectors || miniSize > 0xFFFFFFFFull) return false;
  const std::uint32_t miniStart = static_cast<std::uint32_t>(bigSectors);
  const std::uint32_t miniFatStart = static_cast<std::uint32_t>(miniStart + miniStreamSectors);
  const std::uint32_t dirStart = static_cast<std::uint32_t>(miniFatStart + miniFatSectors);
  const std::uint32_t fatStart = static_cast<std::uint32_t>(dirStart + dirSectors);
  const std::uint32_t difatStart = static_cast<std::uint32_t>(fatStart + fatSectors);
  // The root entry's start and size describe the mini stream, which is itself a chain of regular
  // sectors.
  entries[0].start = miniSize ? miniStart : kEndOfChain;
  entries[0].size = static_cast<std::uint32_t>(miniSize);

  // Directory tree: the root's child is the root of a balanced tree.
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 1; i < entries.size(); ++i) ids.push_back(i);
  // Sorts the slot numbers, not the entries: the slots must stay in the order of streams_ for the
  // copying of stream data below.
  std::sort(ids.begin(), ids.end(),
            [&](std::uint32_t a, std::uint32_t b) { return NameLess(entries[a].name, entries[b].name); });
  entries[0].child = LinkTree(entries, ids, 0, ids.size());

  // FAT and mini FAT.
  std::vector<std::uint32_t> fat(fatSectors * kEntriesPerSector, kFree);
  // Links count consecutive sectors: first 5 and count 3 give 5 to 6, 6 to 7, and 7 the end mark.
  // A count of 0 writes nothing, so absent parts need no test.
  auto chain = [&fat](std::uint64_t first, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) fat[first + i] = i + 1 < count ? static_cast<std::uint32_t>(first + i + 1) : kEndOfChain;
  };
  std::vector<std::uint32_t> miniFat(miniFatSectors * kEntriesPerSector, kFree);
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const DirEntry& e = entries[i];
    if (e.size == 0) continue;
    // Must choose as the sector plan did, since e.start counts mini sectors on one side of the
    // cutoff and regular sectors on the other.
    if (e.size < kMiniStreamCutoff) {
      const std::uint64_t n = SectorsFor(e.size, kMiniSectorSize);
      for (std::uint64_t k = 0; k < n; ++k)
        miniFat[e.start + k] = k + 1 < n ? static_cast<std::uint32_t>(e.start + k + 1) : kEndOfChain;
    } else {
      chain(e.start, SectorsFor(e.size, kSectorSize));
    }
  }
  chain(miniStart, miniStreamSectors);
  chain(miniFatStart, miniFatSectors);
  chain(dirStart, dirSectors);
  // FAT and DIFAT sectors are not chained in the FAT; they carry marks of their own and are found
  // through the header.
  for (std::uint64_t i = 0; i < fatSectors; ++i) fat[fatStart + i] = kFatSector;
  for (std::uint64_t i = 0; i < difatSectors; ++i) fat[difatStart + i] = kDifatSector;

  // One extra sector for the header, so sector n begins at (n + 1) * 512. The zero fill supplies
  // the header and directory fields not set below.
  std::string file(static_cast<std::size_t>((1 + total) * kSectorSize), '\0');
  auto sectorAt = [](std::uint64_t sector) { return static_cast<std::size_t>((sector + 1) * kSectorSize); };

  // Header.
  static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(&file[0], kSignature, 8);
  Put16(file, 24, 0x003E);
  Put16(file, 26, 3);
  Put16(file, 28, 0xFFFE);
  // Sector sizes are stored as powers of two: 9 for 512 bytes, and 6 below for 64.
  Put16(file, 30, 9);
  Put16(file, 32, 6);
  Put32(file, 44, static_cast<std::uint32_t>(fatSectors));
  Put32(file, 48, dirStart);
  Put32(file, 56, kMiniStreamCutoff);
  Put32(file, 60, miniFatSectors ? miniFatStart : kEndOfChain);
  Put32(file, 64, static_cast<std::uint32_t>(miniFatSectors));
  Put32(file, 68, difatSectors ? difatStart : kEndOfChain);
  Put32(file, 72, static_cast<std::uint32_t>(difatSectors));
  for (std::uint32_t i = 0; i < kHeaderDifatEntries; ++i)
    Put32(file, 76 + 4 * i, i < fatSectors ? fatStart + i : kFree);
  // DIFAT sectors: 127 FAT sector numbers, then the next DIFAT sector.
  for (std::uint64_t d = 0; d < difatSectors; ++d) {
    const std::size_t at = sectorAt(difatStart + d);
    for (std::uint32_t k = 0; k < kEntriesPerSector - 1; ++k) {
      // Position in the list of FAT sectors, continuing after the header's 109: the second DIFAT
      // sector (d = 1) begins at 109 + 127 = 236.
      const std::uint64_t f = kHeaderDifatEntries + d * (kEntriesPerSector - 1) + k;
      Put32(file, at + 4 * k, f < fatSectors ? static_cast<std::uint32_t>(fatStart + f) : kFree);
    }
    Put32(file, at + 4 * (kEntriesPerSector - 1),
          d + 1 < difatSectors ? static_cast<std::uint32_t>(difatStart + d + 1) : kEndOfChain);
  }

  // Stream data.
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    const DirEntry& e = entries[i + 1];
    if (e.size == 0) continue;
    // The mini stream's sectors are consecutive, so a small stream's place is a plain offset from
    // its first byte, without following the FAT.
    const std::size_t at = e.size < kMiniStreamCutoff
                               ? sectorAt(miniStart) + static_cast<std::size_t>(e.start) * kMiniSectorSize
                               : sectorAt(e.start);
    std::memcpy(&file[at], streams_[i].bytes.data(), e.size);
  }
  for (std::size_t i = 0; i < miniFat.size(); ++i) Put32(file, sectorAt(miniFatStart) + 4 * i, miniFat[i]);
  for (std::size_t i = 0; i < fat.size(); ++i) Put32(file, sectorAt(fatStart) + 4 * i, fat[i]);

  // Directory: unused slots are empty entries without siblings.
  for (std::size_t i = 0; i < dirSectors * 4; ++i) {
    const std::size_t at = sectorAt(dirStart) + 128 * i;
    if (i >= entries.size()) {
      Put32(file, at + 68, kNoStream);
      Put32(file, at + 72, kNoStream);
      Put32(file, at + 76, kNoStream);
      continue;
    }
    const DirEntry& e = entries[i];
    for (std::size_t k = 0; k < e.name.size(); ++k) Put16(file, at + 2 * k, e.name[k]);
    // The length is in bytes and counts the terminating zero: "Root Entry" gives 22.
    Put16(file, at + 64, static_cast<std::uint16_t>(2 * (e.name.size() + 1)));
    file[at + 66] = static_cast<char>(e.type);
    file[at + 67] = 1;  // black
    Put32(file, at + 68, e.left);
    Put32(file, at + 72, e.right);
    Put32(file, at + 76, e.child);
    if (e.type == 5) std::memcpy(&file[at + 80], rootClassId_, 16);
    Put32(file, at + 116, e.start);
    Put32(file, at + 120, e.size);
  }
  *out = std::move(file);
  return true;
}

bool CompoundFileWriter::WriteTo(const std::string& path) const {
  std::string bytes;
  // When Build fails, nothing is written to path.
  return Build(&bytes) && WriteFileAtomic(path, bytes);
}

}  // namespace platform
