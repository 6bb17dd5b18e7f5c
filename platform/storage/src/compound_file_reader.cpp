/*
 * Loads a whole compound file into memory and hands out its streams by name. Open checks the
 * header, gathers the FAT through the DIFAT, and with it reads the directory, the mini FAT and the
 * mini stream into members. ReadStream then scans the directory and follows the stream's chain,
 * through the FAT for large streams or the mini FAT for small ones. It relies on those members, so
 * Open must have returned true first.
 */
#include "platform/compound_file_reader.h"

#include <cctype>
#include <cstring>

#include "compound_file_chain.h"

namespace platform {
namespace {

std::uint32_t Get32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
unsigned Get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

}  // namespace

// Sector 0 follows the header, which takes up one whole sector, hence the + 1. Null when the
// sector does not lie entirely within the bytes; the 64-bit offset keeps large indexes from
// wrapping.
const std::uint8_t* CompoundFileReader::Sector(std::uint32_t index) const {
  const std::uint64_t offset = (static_cast<std::uint64_t>(index) + 1) * sectorSize_;
  if (offset + sectorSize_ > bytes_.size()) return nullptr;
  return reinterpret_cast<const std::uint8_t*>(bytes_.data()) + offset;
}

// Works on either table, FAT or mini FAT. The free mark and other special numbers are not below
// table.size(), so a chain that runs into one fails.
bool CompoundFileReader::Chain(std::uint32_t first, const std::vector<std::uint32_t>& table,
                               std::vector<std::uint32_t>* sectors) const {
  sectors->clear();
  for (std::uint32_t s = first; s != kEndOfChain;) {
    // A chain longer than the table loops.
    if (s >= table.size() || sectors->size() > table.size()) return false;
    sectors->push_back(s);
    s = table[s];
  }
  return true;
}

bool CompoundFileReader::ReadChain(std::uint32_t first, std::uint64_t size, std::vector<std::uint8_t>* out) const {
  std::vector<std::uint32_t> sectors;
  if (!Chain(first, fat_, &sectors)) return false;
  out->clear();
  for (std::uint32_t s : sectors) {
    const std::uint8_t* p = Sector(s);
    if (!p) return false;
    out->insert(out->end(), p, p + sectorSize_);
  }
  // A chain covers whole sectors, so the surplus is cut off: 700 bytes come from two 512-byte
  // sectors. A chain too short for the size is an error, and out may then already hold data.
  if (out->size() < size) return false;
  out->resize(size);
  return true;
}

bool CompoundFileReader::Open(std::string bytes) {
  bytes_ = std::move(bytes);
  // Drops the tables of a file opened earlier, since the steps below append to them.
  fat_.clear(), miniFat_.clear(), directory_.clear(), miniStream_.clear();
  if (bytes_.size() < 512 || std::memcmp(bytes_.data(), kSignature, 8) != 0) return false;
  const auto* h = reinterpret_cast<const std::uint8_t*>(bytes_.data());
  const unsigned shift = Get16(h + 30);
  if (shift != 9 && shift != 12) return false;
  // 512 bytes for shift 9 and 4096 for shift 12.
  sectorSize_ = std::size_t{1} << shift;
  miniCutoff_ = Get32(h + 56);
  const std::uint32_t fatSectors = Get32(h + 44);
  std::vector<std::uint32_t> difat;
  for (int i = 0; i < 109; ++i) difat.push_back(Get32(h + 76 + 4 * i));
  std::uint32_t next = Get32(h + 68);
  // The header's count bounds the walk, so a DIFAT chain that loops still ends; a special sector
  // number ends it early.
  for (std::uint32_t n = Get32(h + 72); n > 0 && next < 0xFFFFFFFA; --n) {
    const std::uint8_t* p = Sector(next);
    if (!p) return false;
    // The last entry of the sector is the link to the next one, not a FAT sector number.
    for (std::size_t i = 0; i + 1 < sectorSize_ / 4; ++i) difat.push_back(Get32(p + 4 * i));
    next = Get32(p + sectorSize_ - 4);
  }
  if (fatSectors > difat.size()) return false;
  for (std::uint32_t i = 0; i < fatSectors; ++i) {
    const std::uint8_t* p = Sector(difat[i]);
    if (!p) return false;
    for (std::size_t k = 0; k < sectorSize_ / 4; ++k) fat_.push_back(Get32(p + 4 * k));
  }
  std::vector<std::uint32_t> sectors;
  // The directory's length is not taken from the header; it is wherever its chain ends.
  if (!Chain(Get32(h + 48), fat_, &sectors)) return false;
  for (std::uint32_t s : sectors) directory_.insert(directory_.end(), Sector(s), Sector(s) + sectorSize_);
  if (directory_.size() < 128) return false;
  std::vector<std::uint8_t> miniFat;
  if (Get32(h + 64) > 0 && !ReadChain(Get32(h + 60), static_cast<std::uint64_t>(Get32(h + 64)) * sectorSize_, &miniFat))
    return false;
  for (std::size_t k = 0; k + 4 <= miniFat.size(); k += 4) miniFat_.push_back(Get32(miniFat.data() + k));
  const std::uint8_t* root = directory_.data();
  const std::uint32_t rootStart = Get32(root + 116);
  const std::uint64_t rootSize = Get32(root + 120);
  // The root entry holds the start and size of the mini stream. This needs fat_ and directory_ to
  // be filled already.
  if (rootSize > 0 && !ReadChain(rootStart, rootSize, &miniStream_)) return false;
  return true;
}

bool CompoundFileReader::ReadStream(const std::u16string& name, std::vector<std::uint8_t>* out) const {
  // Starts after the root's slot and looks at each slot in turn, without using the tree links.
  for (std::size_t e = 128; e + 128 <= directory_.size(); e += 128) {
    const std::uint8_t* d = directory_.data() + e;
    if (d[66] != 2) continue;  // not a stream
    const unsigned nameBytes = Get16(d + 64);
    // The stored length is in bytes with the terminating zero, so a name of 10 units has 22.
    if (nameBytes < 2 || nameBytes > 64 || (nameBytes - 2) / 2 != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      char16_t a = static_cast<char16_t>(Get16(d + 2 * i)), b = name[i];
      // Case is ignored for ASCII letters only; other units must be identical.
      if (a < 128 && b < 128) a = static_cast<char16_t>(std::toupper(a)), b = static_cast<char16_t>(std::toupper(b));
      same = a == b;
    }
    if (!same) continue;
    const std::uint32_t start = Get32(d + 116);
    const std::uint64_t size = Get32(d + 120);
    // The size alone tells which table start refers to. An empty stream takes the mini path, where
    // a start of kEndOfChain gives an empty result.
    if (size >= miniCutoff_) return ReadChain(start, size, out);
    std::vector<std::uint32_t> sectors;
    if (!Chain(start, miniFat_, &sectors)) return false;
    out->clear();
    for (std::uint32_t s : sectors) {
      const std::size_t offset = static_cast<std::size_t>(s) * 64;
      if (offset + 64 > miniStream_.size()) return false;
      out->insert(out->end(), miniStream_.begin() + static_cast<std::ptrdiff_t>(offset),
                  miniStream_.begin() + static_cast<std::ptrdiff_t>(offset + 64));
    }
    if (out->size() < size) return false;
    out->resize(size);
    return true;
  }
  return false;
}

}  // namespace platform
