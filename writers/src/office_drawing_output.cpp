// Writing the collected shapes as OfficeArt records: the Word form (BLIPs in
// the document stream, OfficeArtContent in the table stream) and the Excel
// form (drawing group and drawings in a memory file). Container lengths are
// patched once their content is written.
#include <cstring>

#include "writers/office_drawing.h"

// Where records go: the end of a Word stream or a memory file.
class OfficeDrawing::Output {
 public:
  virtual ~Output() = default;
  // A derived class supplies only these three primitives, and everything below is built on them.
  // End must give the place where the next Write lands, because record offsets and lengths are
  // both worked out from it.
  virtual void Write(const void* bytes, std::size_t count) = 0;
  virtual std::int64_t End() = 0;
  virtual void Patch32(std::int64_t at, std::uint32_t value) = 0;

  // Numbers go out low byte first whatever the host's byte order: 0xF004 becomes 04 F0.
  void Write16(std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    Write(b, 2);
  }
  void Write32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    Write(b, 4);
  }
  void Write(const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) Write(bytes.data(), bytes.size());
  }
  // A record header; its position, for EndRecord.
  std::int64_t BeginRecord(int version, int instance, std::uint16_t type, std::uint32_t length) {
    // The first 16 bits hold the version in the low four and the instance above it, so version 3
    // with instance 3 gives 0x0033. A caller that knows the content size passes it as length; one
    // that does not passes 0 and keeps the returned position.
    const std::int64_t at = End();
    Write16(static_cast<std::uint16_t>((version & 0xF) | (instance << 4)));
    Write16(type);
    Write32(length);
    return at;
  }
  // The length field sits 4 bytes into the header and leaves out the 8 header bytes: a record
  // begun at 100 whose content ends at 150 gets 42 written at 104. The length runs to the current
  // end, so nested records must be finished first.
  void EndRecord(std::int64_t at) { Patch32(at + 4, static_cast<std::uint32_t>(End() - at - 8)); }
};

namespace {

class VectorOutput : public OfficeDrawing::Output {
 public:
  explicit VectorOutput(std::vector<std::uint8_t>& v) : v_(v) {}
  // Overriding this Write hides the base class overloads; the using declaration below brings the
  // vector form back for calls on the derived type.
  void Write(const void* bytes, std::size_t count) override {
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    v_.insert(v_.end(), b, b + count);
  }
  std::int64_t End() override { return static_cast<std::int64_t>(v_.size()); }
  void Patch32(std::int64_t at, std::uint32_t value) override {
    // Overwrites four bytes already there and never grows the vector, so the header must have been
    // written before.
    for (int i = 0; i < 4; ++i) v_[static_cast<std::size_t>(at) + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(value >> (8 * i));
  }
  using Output::Write;

 private:
  std::vector<std::uint8_t>& v_;
};

class MemFileOutput : public OfficeDrawing::Output {
 public:
  explicit MemFileOutput(OfficeDrawingMemFile& f) : f_(f) {}
  void Write(const void* bytes, std::size_t count) override { f_.Write(bytes, count); }
  // This is the file's size, not its position. The two agree only while the position stays at the
  // end, which is why the writers seek there before their first record.
  std::int64_t End() override { return f_.Size(); }
  void Patch32(std::int64_t at, std::uint32_t value) override {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    f_.Seek(at, 0);
    f_.Write(b, 4);
    // Without this seek the next record would overwrite what follows the patched length.
    f_.Seek(0, 2);
  }
  using Output::Write;

 private:
  OfficeDrawingMemFile& f_;
};

int BlipInstance(std::uint8_t btWin32) {
  switch (btWin32) {
    case 5: return 0x46A;
    case 6: return 0x6E0;
    case 7: return 0x7A8;
    default: return 0;
  }
}

void WritePatriarch(OfficeDrawing::Output& out) {
  // The 40 is two 8-byte headers plus 16 and 8 bytes of content, so EndRecord writes the same
  // value again.
  const std::int64_t sp = out.BeginRecord(0xF, 0, 0xF004, 40);
  out.BeginRecord(1, 0, 0xF009, 16);
  for (int i = 0; i < 4; ++i) out.Write32(0);
  out.BeginRecord(2, 0, 0xF00A, 8);
  out.Write32(1024);
  out.Write32(5);  // fGroup, fPatriarch
  out.EndRecord(sp);
}

}  // namespace

void OfficeDrawing::WriteShape(Output& out, const OfficeDrawingShape& shape, bool word) {
  const std::int64_t sp = out.BeginRecord(0xF, 0, 0xF004, 0);
  out.BeginRecord(2, shape.type, 0xF00A, 8);
  out.Write32(shape.spid);
  // Bit 0x200 is made to agree with whether an anchor record follows, whatever the stored flags
  // say: 0x0A00 without an anchor is written as 0x0800.
  out.Write32(shape.anchorCount > 0 ? shape.flags | 0x200 : shape.flags & ~0x200u);
  const std::int64_t opt = out.BeginRecord(3, shape.primaryCount, 0xF00B, 0);
  // The entries come first and their complex data follows in one block, both counted in the same
  // record length.
  out.Write(shape.primary);
  out.Write(shape.primaryComplex);
  out.EndRecord(opt);
  if (!shape.tertiary.empty() || !shape.tertiaryComplex.empty()) {
    const std::int64_t ter = out.BeginRecord(3, shape.tertiaryCount, 0xF122, 0);
    out.Write(shape.tertiary);
    out.Write(shape.tertiaryComplex);
    out.EndRecord(ter);
  }
  if (shape.anchorCount > 0) {
    out.BeginRecord(0, 0, 0xF010, static_cast<std::uint32_t>(shape.anchorCount));
    out.Write(shape.anchor, static_cast<std::size_t>(shape.anchorCount));
  }
  // Word gets a 4-byte value here even when it is -1, while the Excel form takes -1 as no value
  // and writes an empty record.
  if (word || shape.clientData != -1) {
    out.BeginRecord(0, 0, 0xF011, 4);
    out.Write32(static_cast<std::uint32_t>(shape.clientData));
  } else {
    out.BeginRecord(0, 0, 0xF011, 0);
  }
  // With 0 there is no text box record at all. Word stores the value; the Excel form uses it only
  // as a switch and writes a bare header.
  if (shape.clientTextbox != 0) {
    if (word) {
      out.BeginRecord(0, 0, 0xF00D, 4);
      out.Write32(static_cast<std::uint32_t>(shape.clientTextbox));
    } else {
      out.BeginRecord(0, 0, 0xF00D, 0);
    }
  }
  out.EndRecord(sp);
}

// OfficeArtFDGG with its identifier clusters; S counts every shape made.
void OfficeDrawing::WriteDrawingGroupFigures(Output& out) {
  const std::uint32_t s = ShapesEverMade();
  // Becomes the smallest power of two that is at least s + 2048: 2048 when s is 0, so 2050 is
  // written.
  std::uint32_t spidMax = 1;
  while (spidMax < s + 2048) spidMax <<= 1;
  const std::int64_t fdgg = out.BeginRecord(0, 0, 0xF006, 0);
  out.Write32(spidMax + 2);
  // The division gives s + 2 over 1024, rounded up, which is the number of clusters the loop below
  // writes; the field holds one more. With s = 1023 the loop writes clusters of 1024 and 1, and
  // the field is 3.
  out.Write32((s + 1025) / 1024 + 1);
  out.Write32(s + 1);
  out.Write32(1);
  for (std::uint32_t left = s + 2; left > 0;) {
    const std::uint32_t chunk = left < 1024 ? left : 1024;
    out.Write32(1);
    out.Write32(chunk);
    left -= chunk;
  }
  out.EndRecord(fdgg);
}

void OfficeDrawing::WriteBlips(std::vector<std::uint8_t>& wordDocument) {
  VectorOutput out(wordDocument);
  for (BlipStoreEntry& e : blips_) {
    // Such an entry already has its record in the stream, so a repeated call writes just the
    // pictures added since.
    if (e.tag == 0xFF && e.foDelay != 0) continue;
    const std::int64_t offset = out.End();
    // The content is the picture plus 16 identifier bytes and one tag byte, so 1000 picture bytes
    // give a length of 1017.
    out.BeginRecord(0, BlipInstance(e.btWin32), static_cast<std::uint16_t>(0xF018 + e.btWin32),
                    static_cast<std::uint32_t>(e.bytes.size() + 17));
    out.Write(e.uid, 16);
    const std::uint8_t tag = 0xFF;
    out.Write(&tag, 1);
    out.Write(e.bytes);
    // The swap releases the picture's memory, which clear() would keep as capacity.
    std::vector<std::uint8_t>().swap(e.bytes);
    // The entry now knows where its record starts. WriteWordContent stores the entries, so
    // WriteBlips has to run before it.
    e.foDelay = static_cast<std::uint32_t>(offset);
    // Adds the 8-byte header, the 16-byte identifier and the tag byte.
    e.size += 25;
    e.tag = 0xFF;
  }
}

void OfficeDrawing::WriteWordContent(std::vector<std::uint8_t>& table) {
  VectorOutput out(table);
  const std::int64_t dgg = out.BeginRecord(0xF, 0, 0xF000, 0);
  WriteDrawingGroupFigures(out);
  if (!blips_.empty()) {
    // Each entry takes an 8-byte header and a 36-byte body, so the store's length is known
    // beforehand; it holds only while AppendRecord yields exactly 36 bytes.
    out.BeginRecord(0xF, static_cast<int>(blips_.size()), 0xF001, static_cast<std::uint32_t>(44 * blips_.size()));
    for (const BlipStoreEntry& e : blips_) {
      out.BeginRecord(2, e.btWin32, 0xF007, 36);
      std::vector<std::uint8_t> body;
      e.AppendRecord(body);
      out.Write(body);
    }
  }
  out.BeginRecord(0, 4, 0xF11E, 16);
  for (std::uint32_t c : {0x0000FFFFu, 0x00FF0000u, 0x00808080u, 0x100000F7u}) out.Write32(c);
  out.EndRecord(dgg);
  // This byte stands between the two containers and is counted in neither.
  const std::uint8_t mainDocument = 0;
  out.Write(&mainDocument, 1);

  const std::int64_t dg = out.BeginRecord(0xF, 0, 0xF002, 0);
  out.BeginRecord(0, 1, 0xF008, 8);
  out.Write32(ShapesEverMade() + 1);
  out.Write32(lastSpid_);
  const std::int64_t spgr = out.BeginRecord(0xF, 0, 0xF003, 0);
  WritePatriarch(out);
  for (auto& shape : shapes_) {
    if (!shape) continue;
    WriteShape(out, *shape, true);
    // Frees each shape as soon as it is written, so a second call would find none of them.
    shape.reset();
  }
  out.EndRecord(spgr);
  // The background belongs to the drawing but not to the shape group, so the group is closed
  // before it is written.
  OfficeDrawingShape background;
  background.type = 1;
  background.spid = 1025;
  background.flags = 0x0C00;  // fBackground, fHaveSpt
  background.AddPrimary(0x01BF, 0x00100000);
  background.AddPrimary(0x01CB, 0);
  background.AddPrimary(0x01FF, 0x00080000);
  background.AddPrimary(0x0304, 9);
  background.AddPrimary(0x033F, 0x00010001);
  WriteShape(out, background, true);
  out.EndRecord(dg);
}

void OfficeDrawing::WriteDrawingGroup(OfficeDrawingMemFile& file) {
  MemFileOutput out(file);
  file.Seek(0, 2);
  const std::int64_t dgg = out.BeginRecord(0xF, 0, 0xF000, 0);
  WriteDrawingGroupFigures(out);
  if (!blips_.empty()) {
    const std::int64_t store = out.BeginRecord(0xF, static_cast<int>(blips_.size()), 0xF001, 0);
    for (BlipStoreEntry& e : blips_) {
      const std::int64_t fbse = out.BeginRecord(2, e.btWin32, 0xF007, 0);
      // The adjusted figures go into a copy, leaving the entry's own size, tag and offset as they
      // were. The offset is 0 because the picture follows inside this same record.
      BlipStoreEntry written = e;
      written.size = e.size + 25;
      written.tag = 0xFF;
      written.foDelay = 0;
      std::vector<std::uint8_t> body;
      written.AppendRecord(body);
      out.Write(body);
      const std::int64_t blip =
          out.BeginRecord(0, BlipInstance(e.btWin32), static_cast<std::uint16_t>(0xF018 + e.btWin32), 0);
      out.Write(e.uid, 16);
      const std::uint8_t tag = 0xFF;
      out.Write(&tag, 1);
      out.Write(e.bytes);
      out.EndRecord(blip);
      out.EndRecord(fbse);
      // After this the picture bytes are gone, and a later call would write the entry without
      // them.
      std::vector<std::uint8_t>().swap(e.bytes);
    }
    out.EndRecord(store);
  }
  // Three properties of 2 + 4 bytes each give instance 3 and a patched length of 18.
  const std::int64_t opt = out.BeginRecord(3, 3, 0xF00B, 0);
  out.Write16(0x00BF);
  out.Write32(0x00080008);
  out.Write16(0x0181);
  out.Write32(0x08000041);
  out.Write16(0x01C0);
  out.Write32(0x08000040);
  out.EndRecord(opt);
  out.BeginRecord(0, 4, 0xF11E, 16);
  for (std::uint32_t c : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u}) out.Write32(c);
  out.EndRecord(dgg);
}

// Writes the shapes in the order of pairs and sets each offset to where the shape's container
// starts, counted from the beginning of the file. A spid with no stored shape left keeps its
// offset unchanged.
void OfficeDrawing::WriteDrawing(OfficeDrawingMemFile& file, ShapeOffset* pairs, int count) {
  if (!pairs || count <= 0) return;
  MemFileOutput out(file);
  file.Seek(0, 2);
  const std::int64_t dg = out.BeginRecord(0xF, 0, 0xF002, 0);
  out.BeginRecord(0, 1, 0xF008, 8);
  out.Write32(ShapesEverMade() + 1);
  out.Write32(lastSpid_);
  const std::int64_t spgr = out.BeginRecord(0xF, 0, 0xF003, 0);
  WritePatriarch(out);
  for (int i = 0; i < count; ++i) {
    for (auto& shape : shapes_) {
      if (!shape || shape->spid != pairs[i].spid) continue;
      pairs[i].offset = out.End();
      WriteShape(out, *shape, false);
      shape.reset();
      break;
    }
  }
  out.EndRecord(spgr);
  out.EndRecord(dg);
}

std::int64_t OfficeDrawingMemFile::Write(const void* bytes, std::size_t count) {
  if (count == 0) return 0;
  // Pages are added until they cover the end of the write. Each starts zeroed, so a gap left by
  // seeking past the end reads as zeros.
  const std::size_t end = static_cast<std::size_t>(position_) + count;
  while (pages_.size() * kPageSize < end) pages_.emplace_back(new std::uint8_t[kPageSize]());
  const auto* src = static_cast<const std::uint8_t*>(bytes);
  std::size_t at = static_cast<std::size_t>(position_);
  while (count > 0) {
    const std::size_t inPage = at % kPageSize;
    const std::size_t take = count < kPageSize - inPage ? count : kPageSize - inPage;
    std::memcpy(pages_[at / kPageSize].get() + inPage, src, take);
    src += take;
    at += take;
    count -= take;
  }
  position_ = static_cast<std::int64_t>(at);
  if (position_ > size_) size_ = position_;
  return position_;
}

std::size_t OfficeDrawingMemFile::Read(void* buffer, std::size_t count) {
  // Besides ending the read, this test keeps the subtraction below from going negative before it
  // is cast to an unsigned type.
  if (count == 0 || position_ >= size_) return 0;
  const std::size_t available = static_cast<std::size_t>(size_ - position_);
  if (count > available) count = available;
  auto* dst = static_cast<std::uint8_t*>(buffer);
  std::size_t at = static_cast<std::size_t>(position_), done = 0;
  while (done < count) {
    const std::size_t inPage = at % kPageSize;
    const std::size_t take = count - done < kPageSize - inPage ? count - done : kPageSize - inPage;
    std::memcpy(dst + done, pages_[at / kPageSize].get() + inPage, take);
    at += take;
    done += take;
  }
  position_ = static_cast<std::int64_t>(at);
  return done;
}

std::int64_t OfficeDrawingMemFile::Seek(std::int64_t offset, int origin) {
  std::int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = position_; break;
    case 2: base = size_; break;
    default: return -1;
  }
  // A refused seek leaves the position alone. Going past the end is allowed, and the size changes
  // only with the next write.
  if (base + offset < 0) return -1;
  position_ = base + offset;
  return position_;
}

void OfficeDrawingMemFile::Clear() {
  pages_.clear();
  position_ = size_ = 0;
}

// The vector is allocated before anything is cleared, so the content is still in the file if that
// allocation throws.
std::vector<std::uint8_t> OfficeDrawingMemFile::Detach() {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size_));
  Seek(0, 0);
  if (!out.empty()) Read(out.data(), out.size());
  Clear();
  return out;
}
