// Formatting records of the Word writer: the character property list of a
// format, Word's colour index, the font table, and at the end the disk
// pages of character and paragraph properties with their bin tables and the
// section table.
#include <algorithm>
#include <cstring>

#include "writers/doc_writer.h"
#include "writers/doc_writer_format.h"
#include "doc_bytes.h"

namespace {

using doc_bytes::Append16;
using doc_bytes::Append32;

// Pages are written whole and numbered by dividing the stream size by this value, so flush and
// AddBinEntry must use the same size.
constexpr std::size_t kPageBytes = 512;

// One disk page under construction: FCs from the front, property records
// from the back.
struct DiskPage {
  // The last byte, 511, holds the run count, so records have to end before it.
  std::uint8_t bytes[kPageBytes] = {};
  // Neighbouring runs share a boundary: runs 2048-2080 and 2080-2096 give 2048, 2080, 2096.
  std::vector<std::uint32_t> fcs;  // n + 1 once a run is on the page
  // Byte offsets halved to fit 8 bits, which is why records start at even positions: a record at
  // 502 is kept as 251.
  std::vector<std::uint8_t> offsets;
  // Start of the lowest record so far. New records go below it, and the arrays at the front must
  // not grow past it.
  int lowest = 511;
  int Count() const { return static_cast<int>(offsets.size()); }
  // The offset of a record with these bytes, or -1.
  int Find(const std::vector<std::uint8_t>& record) const {
    // Records begin with their own length information, so equal leading bytes mean an equal
    // record, not just a shared prefix. The bound keeps the compare away from the count byte.
    for (std::uint8_t o : offsets) {
      const int at = 2 * o;
      if (at + static_cast<int>(record.size()) <= 511 && std::memcmp(bytes + at, record.data(), record.size()) == 0)
        return at;
    }
    return -1;
  }
};

}  // namespace

// Returns 1 to 16, the table position plus one, or 0 when nothing is close enough. An exact match
// is looked for in the whole table before a near one is accepted, and only the exact case sets the
// flag.
int LookupWordColorIndex(COLORREF color, bool* exact) {
  static const std::uint8_t kTable[16][3] = {{0, 0, 0},     {0, 0, 255},   {0, 255, 255}, {0, 255, 0},
                                             {255, 0, 255}, {255, 0, 0},   {255, 255, 0}, {255, 255, 255},
                                             {0, 0, 128},   {0, 128, 128}, {0, 128, 0},   {128, 0, 128},
                                             {128, 0, 0},   {128, 128, 0}, {128, 128, 128}, {192, 192, 192}};
  // A COLORREF keeps red in the low byte, then green, then blue.
  const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  if (exact) *exact = false;
  for (int i = 0; i < 16; ++i) {
    if (kTable[i][0] == r && kTable[i][1] == g && kTable[i][2] == b) {
      if (exact) *exact = true;
      return i + 1;
    }
  }
  // Takes the first entry whose three channels are each less than 64 away, not the nearest one. So
  // 200,200,200 gives 8 (white) before 192,192,192 at 16 is tried, while 64,64,64 is exactly 64
  // from both black and mid grey and gives 0.
  for (int i = 0; i < 16; ++i) {
    if (std::abs(kTable[i][0] - r) < 64 && std::abs(kTable[i][1] - g) < 64 && std::abs(kTable[i][2] - b) < 64)
      return i + 1;
  }
  return 0;
}

// Appends opcode and operand pairs to what is already in the buffer. A switch that is off writes
// nothing, while the font and the full colour are written on each call.
void DocWriter::AppendCharacterProperties(std::vector<std::uint8_t>& out, const MSWordCharFormat& f, int ftc) const {
  if (f.bold) AppendSprm8(out, 0x0835, 0x81);
  if (f.italic) AppendSprm8(out, 0x0836, 0x81);
  if (f.underline) AppendSprm8(out, 0x2A3E, static_cast<std::uint8_t>(f.underline));
  if (f.strike) AppendSprm8(out, 0x0837, 0x81);
  if (f.shadow) AppendSprm8(out, 0x0839, 0x81);
  if (f.smallCaps) AppendSprm8(out, 0x083A, 0x81);
  if (f.allCaps) AppendSprm8(out, 0x083B, 0x81);
  if (f.spacing) AppendSprm16(out, 0x8840, f.spacing);
  // The index can only approximate a colour or be missing, so the full colour is also written
  // further down.
  const int ico = LookupWordColorIndex(f.color, nullptr);
  if (ico > 0) AppendSprm8(out, 0x2A42, static_cast<std::uint8_t>(ico));
  // 0x80000000 marks a format without a size. Both size properties are then left out, so the
  // marker never reaches the file as a number.
  const bool sized = static_cast<unsigned>(f.size) != 0x80000000u;
  if (sized) AppendSprm16(out, 0x4A43, f.size);
  if (f.baselineShift) AppendSprm16(out, 0x4845, f.baselineShift);
  // Subscript wins when both flags are set.
  if (f.subscript) {
    AppendSprm8(out, 0x2A48, 2);
  } else if (f.superscript) {
    AppendSprm8(out, 0x2A48, 1);
  }
  if (f.bold) AppendSprm8(out, 0x085C, 0x81);
  if (f.italic) AppendSprm8(out, 0x085D, 0x81);
  if (sized) AppendSprm16(out, 0x4A61, f.size);
  AppendSprm16(out, 0x4A4F, ftc);
  AppendSprm16(out, 0x4A51, ftc);
  if (f.horizontalScale != 100) AppendSprm16(out, 0x4852, f.horizontalScale);
  // Only the opcode comes from the helper. The operand is pushed by hand as red, green, blue and a
  // zero, so the top byte of the colour value is dropped.
  AppendSprm(out, 0x6870);
  out.push_back(static_cast<std::uint8_t>(f.color & 0xFF));
  out.push_back(static_cast<std::uint8_t>((f.color >> 8) & 0xFF));
  out.push_back(static_cast<std::uint8_t>((f.color >> 16) & 0xFF));
  out.push_back(0);
}

// Returns the position in fonts_, which is also the order WriteFontTable writes, so entries must
// not be moved or removed once an index is in use. Entries are matched by name alone: the first
// format to use a face fixes its other details.
int DocWriter::FindOrAddFont(const MSWordCharFormat& f) {
  // The name may fill its array with no terminator, so the length is bounded by the array size.
  const std::string face(f.fontName, strnlen(f.fontName, sizeof f.fontName));
  std::u16string name;
  for (unsigned char c : face) name += static_cast<char16_t>(c);
  // Webdings must match exactly, while Wingdings is a prefix test that also takes in names such as
  // Wingdings 2.
  const bool symbol = face == "Webdings" || face.rfind("Wingdings", 0) == 0;
  // Symbol faces are kept under their name with a space in front; the
  // lookup uses that name too, so a face is entered once.
  std::u16string entryName = symbol ? u" " + name : name;
  // Cutting before the search makes two names with the same first 65 units share an entry. It also
  // keeps the record size in WriteFontTable within one byte: 2 * 65 + 41 = 171.
  if (entryName.size() > 65) entryName.resize(65);
  for (std::size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i].name == entryName) return static_cast<int>(i);
  // The font table's count is 16 bits.
  if (fonts_.size() >= 0xFFFF) {
    Overflow();
    return 0;
  }
  Font font;
  std::memcpy(font.panose, f.panose, 10);
  // The signature holds four 32-bit words for usb, followed by the csb words. Only the first csb
  // word is taken over, without its top two bits.
  for (int i = 0; i < 4; ++i) std::memcpy(&font.usb[i], f.fontSignature + 4 * i, 4);
  std::memcpy(&font.csb[0], f.fontSignature + 16, 4);
  font.csb[0] &= 0x3FFFFFFF;
  font.csb[1] = 0;
  int ff = 0;
  // An entry holds 65 name units.
  font.name = entryName;
  if (face == "Times New Roman") {
    ff = 1;
  } else if (face == "Arial") {
    ff = 2;
  } else if (symbol) {
    ff = 2;
    font.weight = 400;
    font.usb[0] = 3;
  }
  // The pitch goes in the low bit and ff from bit 4 up: a fixed-pitch face with ff 2 gives 0x21.
  font.flags = static_cast<std::uint8_t>((f.fixedPitch ? 1 : 0) | (ff << 4));
  fonts_.push_back(font);
  return static_cast<int>(fonts_.size() - 1);
}

// A null format leaves the current one in force. Otherwise the format is copied and its font
// entered at once, so currentFont_ always belongs to format_ afterwards.
void DocWriter::SetCharFormat(const MSWordCharFormat* format) {
  if (!format) return;
  format_ = *format;
  // The caller's link text may not outlive the call.
  hasFormatLink_ = format->link != nullptr;
  // format_.link points into formatLink_, so it has to be set again after each assignment to that
  // string.
  formatLink_ = format->link ? format->link : "";
  format_.link = hasFormatLink_ ? formatLink_.c_str() : nullptr;
  formatSet_ = true;
  currentFont_ = FindOrAddFont(format_);
}

// Must be called before the page is appended, because the page number is taken from the stream
// size: at 2048 bytes the next page is number 4. The stream has to stand on a multiple of 512 for
// that to hold.
void DocWriter::AddBinEntry(std::vector<BinEntry>& table, std::int32_t first, std::int32_t last) {
  const std::uint32_t page = static_cast<std::uint32_t>(wordDocument_.size() / kPageBytes);
  if (!table.empty() && table.back().page == page) {
    table.back().last = last;
    return;
  }
  table.push_back({first, last, page});
}

// Places each run on the current page in one of three ways: the previous run grows, an equal
// record is shared, or a new record is stored. When there is no room the page is flushed and the
// loop tries the same run again on an empty one.
void DocWriter::WriteCharacterPages() {
  DiskPage page;
  auto flush = [&] {
    const int n = page.Count();
    AddBinEntry(chpBins_, static_cast<std::int32_t>(page.fcs[0]), static_cast<std::int32_t>(page.fcs[n]));
    // From the front: n + 1 FCs of four bytes, then n offset bytes. The gap up to the lowest
    // record stays zero.
    for (int i = 0; i <= n; ++i) doc_bytes::Put32(page.bytes + 4 * i, page.fcs[static_cast<std::size_t>(i)]);
    for (int i = 0; i < n; ++i) page.bytes[4 * (n + 1) + i] = page.offsets[static_cast<std::size_t>(i)];
    page.bytes[511] = static_cast<std::uint8_t>(n);
    wordDocument_.insert(wordDocument_.end(), page.bytes, page.bytes + kPageBytes);
    page = DiskPage();
  };
  for (DocWriterText& story : stories_) {
    for (const auto& runPtr : story.CharacterRuns()) {
      PropertyRun& run = *runPtr;
      // The length byte has to be right before Find compares the record and before it is copied.
      run.FixLength();
      // Text units take two bytes, so position 10 lies 20 bytes after textStartFc_.
      const std::uint32_t start = static_cast<std::uint32_t>(textStartFc_ + 2 * run.first);
      const std::uint32_t end = static_cast<std::uint32_t>(textStartFc_ + 2 * run.limit);
      const int size = static_cast<int>(run.bytes.size());
      for (;;) {
        const int n = page.Count();
        const int found = n >= 1 ? page.Find(run.bytes) : -1;
        // Growing needs both the same record as the last run and no gap between them, since one
        // entry covers one unbroken range.
        if (found >= 0 && found == 2 * page.offsets.back() && page.fcs.back() == start) {
          page.fcs.back() = end;  // the previous run grows
          break;
        }
        int at;
        if (found >= 0) {
          // Room needed with one more run: 4 * (n + 2) for the FCs plus n + 1 offsets, which is 5
          // * n + 9. A shared record needs no other space.
          if (5 * n + 9 > page.lowest) {
            flush();
            continue;
          }
          at = found;
        } else {
          at = page.lowest - size;
          // Rounds down to an even start: a first record of 10 bytes would begin at 501 and goes
          // to 500, stored as 250.
          if (at % 2) --at;
          if (5 * n + 9 > at) {
            flush();
            continue;
          }
          std::memcpy(page.bytes + at, run.bytes.data(), static_cast<std::size_t>(size));
        }
        if (page.fcs.empty()) page.fcs.push_back(start);
        // The former end becomes this run's start, which keeps n + 1 boundaries for n runs.
        page.fcs.back() = start;
        page.fcs.push_back(end);
        page.offsets.push_back(static_cast<std::uint8_t>(at / 2));
        page.lowest = std::min(page.lowest, at);
        break;
      }
    }
  }
  // Writes the last, partly filled page. With no runs at all there is none.
  if (page.Count() >= 1) flush();
}

// Works like WriteCharacterPages, but equal neighbours are not joined: each paragraph keeps its
// own entry and shares at most the record.
void DocWriter::WriteParagraphPages() {
  DiskPage page;
  auto flush = [&] {
    const int n = page.Count();
    AddBinEntry(papBins_, static_cast<std::int32_t>(page.fcs[0]), static_cast<std::int32_t>(page.fcs[n]));
    for (int i = 0; i <= n; ++i) doc_bytes::Put32(page.bytes + 4 * i, page.fcs[static_cast<std::size_t>(i)]);
    for (int i = 0; i < n; ++i) {
      // Each paragraph entry is 13 bytes: the halved record offset and 12 zero bytes.
      std::uint8_t* bx = page.bytes + 4 * (n + 1) + 13 * i;
      bx[0] = page.offsets[static_cast<std::size_t>(i)];
      std::memset(bx + 1, 0, 12);
    }
    page.bytes[511] = static_cast<std::uint8_t>(n);
    wordDocument_.insert(wordDocument_.end(), page.bytes, page.bytes + kPageBytes);
    page = DiskPage();
  };
  for (DocWriterText& story : stories_) {
    for (const auto& runPtr : story.ParagraphRuns()) {
      const std::vector<std::uint8_t>& grpprl = runPtr->bytes;
      const std::size_t length = grpprl.size();
      std::vector<std::uint8_t> papx;
      // The sum is the finished record size, which is even in both forms. The limit of 488 just
      // fits an empty page: 511 - 488 = 23, rounded to 22, and the first entry needs 21.
      if ((length % 2 ? length + 3 : length + 4) > 488) {
        // Too large for a page: the properties go to the Data stream.
        const std::size_t offset = data_.size();
        if (offset > UINT32_MAX || length > 0xFFFF) Overflow();
        Append16(data_, static_cast<std::uint16_t>(length));
        data_.insert(data_.end(), grpprl.begin(), grpprl.end());
        // The page keeps a 10-byte record: this four-byte head and one property with the Data
        // offset. The 4 counts the remaining eight bytes in pairs.
        papx = {0, 4, 0, 0};
        AppendSprm32(papx, 0x6646, static_cast<std::uint32_t>(offset));
      } else if (length % 2 == 0) {
        // Even lengths need the longer head to keep the record even: 6 bytes of properties give 0,
        // 4, 0, 0 and a record of 10.
        papx = {0, static_cast<std::uint8_t>((length + 2) / 2), 0, 0};
        papx.insert(papx.end(), grpprl.begin(), grpprl.end());
      } else {
        // For odd lengths one count byte is enough: 5 bytes of properties give a count of 4 and a
        // record of 8.
        papx = {static_cast<std::uint8_t>((length + 3) / 2), 0, 0};
        papx.insert(papx.end(), grpprl.begin(), grpprl.end());
      }
      const std::uint32_t start = static_cast<std::uint32_t>(textStartFc_ + 2 * runPtr->first);
      const std::uint32_t end = static_cast<std::uint32_t>(textStartFc_ + 2 * runPtr->limit);
      for (;;) {
        const int n = page.Count();
        const int found = n >= 1 ? page.Find(papx) : -1;
        int at;
        if (found >= 0) {
          // One more paragraph needs 4 * (n + 2) bytes of FCs and 13 * (n + 1) of entries,
          // together 17 * n + 21.
          if (17 * n + 21 > page.lowest) {
            flush();
            continue;
          }
          at = found;
        } else {
          at = page.lowest - static_cast<int>(papx.size());
          if (at % 2) --at;
          if (17 * n + 21 > at) {
            flush();
            continue;
          }
          std::memcpy(page.bytes + at, papx.data(), papx.size());
        }
        if (page.fcs.empty()) page.fcs.push_back(start);
        page.fcs.back() = start;
        page.fcs.push_back(end);
        page.offsets.push_back(static_cast<std::uint8_t>(at / 2));
        page.lowest = std::min(page.lowest, at);
        break;
      }
    }
  }
  if (page.Count() >= 1) flush();
}

// Records the present end of the stream as the place of the section's properties, so it must run
// before they are appended. If the previous section appended nothing, the place is unchanged and
// that entry is extended instead.
void DocWriter::AddSectionEntry(std::int32_t first, std::int32_t limit) {
  const std::uint32_t fcSepx = static_cast<std::uint32_t>(wordDocument_.size());
  if (!sections_.empty() && sections_.back().fcSepx == fcSepx) {
    sections_.back().limit = limit;
    return;
  }
  sections_.push_back({first, limit, fcSepx});
}

// Writes n + 1 boundaries, then n page numbers: three pages take 4 * 4 + 3 * 4 = 28 bytes.
void DocWriter::WriteBinTable(const std::vector<BinEntry>& table) {
  if (table.empty()) return;
  for (const BinEntry& e : table) Append32(table_, static_cast<std::uint32_t>(e.first));
  Append32(table_, static_cast<std::uint32_t>(table.back().last));
  for (const BinEntry& e : table) Append32(table_, e.page);
}

void DocWriter::WriteSectionTable() {
  if (sections_.empty()) return;
  for (const SectionEntry& e : sections_) Append32(table_, static_cast<std::uint32_t>(e.first));
  // The closing boundary is the total text length, not the last entry's limit.
  Append32(table_, static_cast<std::uint32_t>(totalCp_));
  // Each descriptor is 12 bytes, so two sections take 12 bytes of boundaries and 24 of
  // descriptors.
  for (const SectionEntry& e : sections_) {
    Append16(table_, 5);
    Append32(table_, e.fcSepx);
    Append16(table_, 0);
    Append32(table_, 0xFFFFFFFF);
  }
}

void DocWriter::WriteFontTable() {
  Append16(table_, static_cast<std::uint16_t>(fonts_.size()));
  Append16(table_, 0);
  for (const Font& f : fonts_) {
    // Size of the record without this byte: 39 fixed bytes, the name at two bytes a unit and a
    // two-byte terminator. Arial gives 2 * 5 + 41 = 51.
    table_.push_back(static_cast<std::uint8_t>(2 * f.name.size() + 41));
    table_.push_back(f.flags);
    Append16(table_, static_cast<std::uint16_t>(f.weight));
    table_.push_back(f.charset);
    table_.push_back(0);  // ixchSzAlt
    table_.insert(table_.end(), f.panose, f.panose + 10);
    for (std::uint32_t u : f.usb) Append32(table_, u);
    for (std::uint32_t c : f.csb) Append32(table_, c);
    for (char16_t c : f.name) Append16(table_, c);
    Append16(table_, 0);
  }
}
