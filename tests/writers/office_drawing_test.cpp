// The Office drawing store: path compaction and segments, the property
// tables of each kind of shape, the blip store, and the records written from
// them.
#include "writers/office_drawing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

std::uint16_t U16(const std::vector<std::uint8_t>& v, std::size_t at) {
  return static_cast<std::uint16_t>(v[at] | v[at + 1] << 8);
}
std::uint32_t U32(const std::vector<std::uint8_t>& v, std::size_t at) {
  // The top byte is made unsigned before its shift; as an int, 0x80 or more would reach the sign
  // bit.
  return static_cast<std::uint32_t>(v[at] | v[at + 1] << 8 | v[at + 2] << 16) | static_cast<std::uint32_t>(v[at + 3]) << 24;
}

// opid -> op of a property table.
std::map<std::uint16_t, std::int32_t> Properties(const std::vector<std::uint8_t>& table) {
  // Each entry is 6 bytes, opid then op. If an opid comes twice, the later entry wins.
  std::map<std::uint16_t, std::int32_t> props;
  for (std::size_t at = 0; at + 6 <= table.size(); at += 6) props[U16(table, at)] = static_cast<std::int32_t>(U32(table, at + 2));
  return props;
}

// Call this only before the drawing is written: writing leaves null pointers in Shapes().
const OfficeDrawingShape& Last(const OfficeDrawing& d) { return *d.Shapes().back(); }

// pSegmentInfo of a free-form shape: the entries after the 6-byte header.
std::vector<std::uint16_t> Segments(const OfficeDrawingShape& s) {
  // A 6-byte header led by the count comes before 4 bytes a vertex, and the segment array has a
  // header of the same size. With five vertices it starts at 26 and its first entry is at 32.
  const std::vector<std::uint8_t>& c = s.primaryComplex;
  const std::size_t vertices = U16(c, 0);
  const std::size_t at = 6 + 4 * vertices;
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i < U16(c, at); ++i) out.push_back(U16(c, at + 6 + 2 * i));
  return out;
}

// A segment entry has its kind in the top three bits and a count below: 0x4000 moves, 0x0004 draws
// four lines, 0x6001 closes and 0x8000 ends. The last LineTo returns to the start, hence five
// vertices.
TEST(OfficeDrawingTest, RectangleBecomesOneMoveFourLinesAndAClose) {
  OfficeDrawing d;
  d.BeginPath();
  d.MoveTo(100, 200);
  d.LineTo(500, 200);
  d.LineTo(500, 600);
  d.LineTo(100, 600);
  d.LineTo(100, 200);
  d.ClosePath();
  SpaRecord spa;
  const std::uint8_t anchor[4] = {7, 0, 0, 0};
  ASSERT_TRUE(d.AddPath(&spa, false, 0, false, nullptr, anchor, 4));
  EXPECT_TRUE(d.Path().empty());
  const OfficeDrawingShape& s = Last(d);
  EXPECT_EQ(s.spid, 1026u);
  EXPECT_EQ(spa.spid, 1026);
  EXPECT_EQ(spa.xaLeft, 100);
  EXPECT_EQ(spa.yaBottom, 600);
  EXPECT_EQ(spa.flags, 0x406A);
  EXPECT_EQ(U16(s.primaryComplex, 0), 5);  // vertices
  EXPECT_EQ(Segments(s), (std::vector<std::uint16_t>{0x4000, 0x0004, 0x6001, 0x8000}));
  const std::size_t seg = 6 + 4 * 5;
  EXPECT_EQ(U16(s.primaryComplex, seg), 4);      // nElems
  EXPECT_EQ(U16(s.primaryComplex, seg + 2), 4);  // nElemsAlloc
  const auto p = Properties(s.primary);
  EXPECT_EQ(p.at(0x0142), 400);
  EXPECT_EQ(p.at(0x0143), 400);
  // The two lengths are counted differently: 20 is the five vertices without their 6-byte header,
  // 14 the four segment entries with theirs.
  EXPECT_EQ(p.at(0xC145), 20);
  EXPECT_EQ(p.at(0xC146), 2 * 3 + 8);
  // Default colours write no colour property; line and fill are on.
  EXPECT_FALSE(p.count(0x0181));
  EXPECT_FALSE(p.count(0x01C0));
  // In a boolean property the upper half marks the bits that are given and the lower half holds
  // their values: here the line is given and on.
  EXPECT_EQ(p.at(0x01FF), 0x00080008);
  EXPECT_FALSE(p.count(0x03BF));
  EXPECT_EQ(Properties(s.tertiary), (std::map<std::uint16_t, std::int32_t>{{0x0390, 1}, {0x0392, 1}}));
}

// Six calls leave four points: (0,0), (10,0), (30,0) and (30,40). The repeated point is dropped
// and (30,0) replaces (20,0), but (10,0) stays.
TEST(OfficeDrawingTest, PathCompaction) {
  OfficeDrawing d;
  d.MoveTo(0, 0);
  d.LineTo(10, 0);
  d.LineTo(10, 0);  // the same point again
  d.LineTo(20, 0);
  d.LineTo(30, 0);  // one horizontal run keeps its ends
  d.LineTo(30, 40);
  ASSERT_EQ(d.Path().size(), 4u);
  EXPECT_EQ(d.Path()[1].x, 10);
  EXPECT_EQ(d.Path()[2].x, 30);
  d.CurveTo(1, 2, 3, 4, 5, 6);
  // A curve adds three points, here 4 to 6; its own entry, 0x2001 for one curve, sits on the
  // third.
  EXPECT_EQ(d.Path()[4].segment, 0xE000);
  EXPECT_EQ(d.Path()[6].segment, 0x2001);
}

// AddPath reports a shape only when one was made; the path is emptied
// either way.
TEST(OfficeDrawingTest, PathWithoutShapeReportsFalse) {
  OfficeDrawing d;
  d.MoveTo(5, 5);
  EXPECT_FALSE(d.AddPath(nullptr, false, 0, false, nullptr, nullptr, 0));
  EXPECT_TRUE(d.Path().empty());
  d.ClosePath();
  d.LineTo(1, 1);
  EXPECT_FALSE(d.AddPath(nullptr, false, 0, false, nullptr, nullptr, 0));
  EXPECT_TRUE(d.Shapes().empty());
}

TEST(OfficeDrawingTest, VertexLimitIsSetOnceExceeded) {
  OfficeDrawing d;
  auto zigzag = [&d](int vertices) {
    d.MoveTo(0, 0);
    // Alternating y keeps neighbours from being equal or forming a straight run, so compaction
    // drops nothing and the vertex count is exact.
    for (int i = 1; i < vertices; ++i) d.LineTo(i, i % 2 ? 5 : 0);
    ASSERT_TRUE(d.AddPath(nullptr, false, 0, false, nullptr, nullptr, 0));
  };
  zigzag(9216);
  EXPECT_TRUE(d.IsWithinLimits());
  // One vertex too many still makes a shape; only IsWithinLimits tells. The small shape after it
  // does not clear the result, so one check at the end is enough.
  zigzag(9217);
  EXPECT_FALSE(d.IsWithinLimits());
  zigzag(3);
  EXPECT_FALSE(d.IsWithinLimits());
}

TEST(OfficeDrawingTest, RelativePathHangsFromTheParagraph) {
  OfficeDrawing d;
  d.MoveTo(0, 1000);
  d.LineTo(100, 1500);
  SpaRecord spa;
  ASSERT_TRUE(d.AddPath(&spa, true, 900, true, nullptr, nullptr, 0));
  // The top is 1000 - 900 = 100, the bottom 1500 - 900 plus one.
  EXPECT_EQ(spa.yaTop, 100);
  EXPECT_EQ(spa.yaBottom, 601);
  // Bits 3 and 4 are the vertical origin: 2, the paragraph, where the page-relative 0x406A has 1.
  EXPECT_EQ(spa.flags, 0x4072);
  EXPECT_EQ(Properties(Last(d).primary).at(0x03BF), 0x00200020);
  // Measured from the paragraph, as the offset is.
  EXPECT_EQ(Properties(Last(d).tertiary).at(0x0392), 2);
}

// Equal pictures are not shared: each call adds its own store entry, and a shape refers to its
// entry counting from 1.
TEST(OfficeDrawingTest, PictureTwiceGivesTwoEntriesWithOneDigest) {
  OfficeDrawing d;
  const std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
  MSWordPicture pic;
  pic.left = 10, pic.top = 20, pic.right = 110, pic.bottom = 220;
  pic.format = kPictureJpeg;
  pic.data = jpeg;
  pic.dataLength = sizeof jpeg;
  pic.flipHorizontal = 1;
  SpaRecord spa;
  ASSERT_TRUE(d.AddPicture(&spa, &pic, nullptr, nullptr, 0));
  ASSERT_TRUE(d.AddPicture(&spa, &pic, nullptr, nullptr, 0));
  ASSERT_EQ(d.BlipStore().size(), 2u);
  EXPECT_EQ(std::memcmp(d.BlipStore()[0].uid, d.BlipStore()[1].uid, 16), 0);
  EXPECT_EQ(d.BlipStore()[0].btWin32, 5);
  EXPECT_EQ(spa.xaRight, 111);
  EXPECT_EQ(Last(d).flags, 0x0A40u);
  EXPECT_EQ(Properties(Last(d).primary).at(0x4104), 2);
  pic.data = nullptr;
  EXPECT_FALSE(d.AddPicture(&spa, &pic, nullptr, nullptr, 0));
}

TEST(OfficeDrawingTest, AnchorBytesAndLinkLimits) {
  OfficeDrawing d;
  const std::uint8_t bytes[33] = {};
  const std::string longUrl = "http://e.org/" + std::string(2048 - 13, 'a');
  d.MoveTo(0, 0);
  d.LineTo(1, 1);
  ASSERT_TRUE(d.AddPath(nullptr, false, 0, false, longUrl.c_str(), bytes, 33));
  // Too many anchor bytes are dropped as a whole, not cut to 32, and the 2048-character link
  // leaves neither property nor flag. AddPath still returns true.
  EXPECT_EQ(Last(d).anchorCount, 0);
  EXPECT_FALSE(Properties(Last(d).primary).count(0xC382));
  EXPECT_FALSE(Properties(Last(d).primary).count(0x03BF));
  d.MoveTo(0, 0);
  d.LineTo(1, 1);
  ASSERT_TRUE(d.AddPath(nullptr, false, 0, false, "http://e.org/", bytes, 32));
  EXPECT_EQ(Last(d).anchorCount, 32);
  EXPECT_TRUE(Properties(Last(d).primary).count(0xC382));
  EXPECT_EQ(Properties(Last(d).primary).at(0x03BF), 0x00080008);
}

TEST(OfficeDrawingTest, TextBoxStylesStayForLaterShapes) {
  OfficeDrawing d;
  MSWordTextBox box;
  box.left = 0, box.top = 0, box.right = 1000, box.bottom = 500;
  box.insetLeft = 2;
  box.lineOn = false;
  box.fillOn = true;
  box.fillColor = 0x00FF00;
  ASSERT_TRUE(d.AddTextBox(nullptr, &box, false, 0, nullptr, 0, 65536));
  const auto p = Properties(Last(d).primary);
  EXPECT_EQ(p.at(0x0080), 65536);
  // An inset of 2 twips is stored in EMU, 635 to the twip.
  EXPECT_EQ(p.at(0x0081), 2 * 635);
  EXPECT_EQ(p.at(0x0181), 0x00FF00);
  EXPECT_EQ(Last(d).clientTextbox, 65536);
  // The path sets no style, so it takes the one the text box left: the line is given as off, not
  // left out.
  d.MoveTo(0, 0);
  d.LineTo(1, 1);
  ASSERT_TRUE(d.AddPath(nullptr, false, 0, false, nullptr, nullptr, 0));
  EXPECT_EQ(Properties(Last(d).primary).at(0x01FF), 0x00080000);  // line still off
  EXPECT_FALSE(d.AddTextBox(nullptr, nullptr, false, 0, nullptr, 0, -1));
}

// A box that shows nothing of itself grows to fit its text, so a reader
// setting the text a little wider does not clip its last line; a box with a
// line, fill or shadow keeps its size unless asked to fit.
TEST(OfficeDrawingTest, TextBoxFitsItsTextWhenNothingOfItShows) {
  struct Case {
    bool line, fill, shadow, fit, grows;
  } cases[] = {
      {false, false, false, false, true}, {true, false, false, false, false}, {false, true, false, false, false},
      {false, false, true, false, false}, {true, true, false, true, true},
  };
  for (const Case& c : cases) {
    OfficeDrawing d;
    MSWordTextBox box;
    box.right = 1000, box.bottom = 300;
    box.lineOn = c.line, box.fillOn = c.fill, box.shadowOn = c.shadow, box.fitToText = c.fit;
    ASSERT_TRUE(d.AddTextBox(nullptr, &box, false, 0, nullptr, 0, 65536));
    const auto p = Properties(Last(d).primary);
    // count is asked first because at() throws when the property is missing.
    EXPECT_EQ(p.count(0x00BF) && p.at(0x00BF) == 0x00020002, c.grows)
        << c.line << c.fill << c.shadow << c.fit;
  }
}

TEST(OfficeDrawingTest, TextShapeCarriesTextFontAndStyle) {
  OfficeDrawing d;
  MSWordCharFormat f;
  std::strcpy(f.fontName, "Arial");
  f.size = 24;
  f.bold = 1;
  ASSERT_TRUE(d.AddTextShape(nullptr, 0, 0, 100, 100, &f, 90 << 16, 0, u"Hi", nullptr, nullptr, 0));
  const auto p = Properties(Last(d).primary);
  EXPECT_EQ(p.at(0x0004), 90 << 16);
  // Both strings are UTF-16 with a terminator: "Hi" takes 3 * 2 = 6 bytes, "Arial" 6 * 2 = 12.
  EXPECT_EQ(p.at(0xC0C0), 6);
  EXPECT_EQ(p.at(0xC0C5), 12);
  // The size of 24 half points is stored as 16.16 points, 12 * 65536.
  EXPECT_EQ(p.at(0x00C3), 24 * 32768);
  EXPECT_EQ(static_cast<std::uint32_t>(p.at(0x00FF)), 0x40204020u);
  EXPECT_EQ(p.at(0x03BF), 0x00280020);
  EXPECT_FALSE(d.AddTextShape(nullptr, 0, 0, 1, 1, &f, 0, 0, nullptr, nullptr, nullptr, 0));
}

// The records of an OfficeArt stream: (offset, type) in order, descending
// into containers (version 0xF).
std::vector<std::pair<std::size_t, std::uint16_t>> Records(const std::vector<std::uint8_t>& v, std::size_t from,
                                                           std::size_t to) {
  std::vector<std::pair<std::size_t, std::uint16_t>> out;
  // A record starts with 8 bytes: version and instance, type, body length. A container's body is
  // walked by the recursion and then stepped over as a whole, so children follow their parent,
  // with offsets from the start of v.
  while (from + 8 <= to) {
    out.push_back({from, U16(v, from + 2)});
    const std::size_t length = U32(v, from + 4);
    if ((U16(v, from) & 0xF) == 0xF) {
      auto inner = Records(v, from + 8, from + 8 + length);
      out.insert(out.end(), inner.begin(), inner.end());
    }
    from += 8 + length;
  }
  return out;
}

// The records of a Word OfficeArtContent at from: the drawing group, the
// one-byte dgglbl, the drawing.
std::vector<std::pair<std::size_t, std::uint16_t>> WordContent(const std::vector<std::uint8_t>& v, std::size_t from) {
  const std::size_t dggEnd = from + 8 + U32(v, from + 4);
  auto out = Records(v, from, dggEnd);
  // The byte between the two parts belongs to no record; read as one, it would shift every header
  // after it.
  const auto drawing = Records(v, dggEnd + 1, v.size());
  out.insert(out.end(), drawing.begin(), drawing.end());
  return out;
}

// Gives the offset of the header, so the body is 8 bytes on. A missing type fails the test without
// stopping it, and the caller goes on with 0.
std::size_t Find(const std::vector<std::pair<std::size_t, std::uint16_t>>& records, std::uint16_t type) {
  for (const auto& r : records)
    if (r.second == type) return r.first;
  ADD_FAILURE() << std::hex << type << " missing";
  return 0;
}

TEST(OfficeDrawingOutputTest, EmptyWordContentHasItsFixedFigures) {
  OfficeDrawing d;
  // The three bytes already there show that the content is appended.
  std::vector<std::uint8_t> table(3, 0);
  d.WriteWordContent(table);
  const auto records = WordContent(table, 3);
  std::vector<std::uint16_t> types;
  for (const auto& r : records) types.push_back(r.second);
  EXPECT_EQ(types, (std::vector<std::uint16_t>{0xF000, 0xF006, 0xF11E, 0xF002, 0xF008, 0xF003, 0xF004, 0xF009,
                                               0xF00A, 0xF004, 0xF00A, 0xF00B, 0xF011}));
  const std::size_t fdgg = Find(records, 0xF006) + 8;
  EXPECT_EQ(U32(table, fdgg), 2050u);
  // cidcl is one more than the number of clusters. The single cluster follows at 16: drawing 1,
  // with two identifiers used.
  EXPECT_EQ(U32(table, fdgg + 4), 2u);
  EXPECT_EQ(U32(table, fdgg + 8), 1u);
  EXPECT_EQ(U32(table, fdgg + 12), 1u);
  EXPECT_EQ(U32(table, fdgg + 16), 1u);
  EXPECT_EQ(U32(table, fdgg + 20), 2u);
  const std::size_t fdg = Find(records, 0xF008);
  EXPECT_EQ(U16(table, fdg), 0x10);
  EXPECT_EQ(U32(table, fdg + 8), 1u);
  EXPECT_EQ(U32(table, fdg + 12), 1025u);
  // Every container's length ends at the stream's end.
  EXPECT_EQ(Find(records, 0xF002) + 8 + U32(table, Find(records, 0xF002) + 4), table.size());
}

// A cluster spans 1024 identifiers. The 1023 shapes take 1026 to 2048, so the last falls past 2047
// and opens a second cluster: 1024 are used in the first, 1 in the second, and cidcl is 3.
TEST(OfficeDrawingOutputTest, ManyShapesSplitTheIdentifierClusters) {
  OfficeDrawing d;
  for (int i = 0; i < 1023; ++i) {
    d.MoveTo(0, 0);
    d.LineTo(1, 1);
    ASSERT_TRUE(d.AddPath(nullptr, false, 0, false, nullptr, nullptr, 0));
  }
  std::vector<std::uint8_t> table;
  d.WriteWordContent(table);
  const std::size_t fdgg = 8 + 8;
  EXPECT_EQ(U32(table, fdgg + 4), 3u);  // cidcl
  EXPECT_EQ(U32(table, fdgg + 20), 1024u);
  EXPECT_EQ(U32(table, fdgg + 28), 1u);
  // Writing frees each shape but keeps its empty slot.
  EXPECT_TRUE(std::all_of(d.Shapes().begin(), d.Shapes().end(), [](const auto& s) { return !s; }));
}

TEST(OfficeDrawingOutputTest, BlipSizesAndDelayReference) {
  OfficeDrawing d;
  const std::vector<std::uint8_t> jpeg(100, 0x5A);
  MSWordPicture pic;
  pic.format = kPictureJpeg;
  pic.data = jpeg.data();
  pic.dataLength = 100;
  ASSERT_TRUE(d.AddPicture(nullptr, &pic, nullptr, nullptr, 0));
  // A stream that is not empty shows that foDelay counts from the stream's start, not from the
  // first blip.
  std::vector<std::uint8_t> word(1536, 0);
  d.WriteBlips(word);
  EXPECT_EQ(U16(word, 1536), 0x46A0);
  EXPECT_EQ(U16(word, 1538), 0xF01D);
  // The 100 data bytes follow a 16-byte digest and one tag byte; the entry's size of 125 adds the
  // 8-byte header.
  EXPECT_EQ(U32(word, 1540), 117u);
  EXPECT_EQ(word.size(), 1536u + 8 + 117);
  EXPECT_EQ(d.BlipStore()[0].size, 125u);
  EXPECT_EQ(d.BlipStore()[0].foDelay, 1536u);
  d.WriteBlips(word);  // written once
  EXPECT_EQ(word.size(), 1536u + 125);
  std::vector<std::uint8_t> table;
  // WriteBlips has to come first: the store entries carry the offset it sets.
  d.WriteWordContent(table);
  const std::size_t store = Find(WordContent(table, 0), 0xF001);
  // One entry without its picture: an 8-byte header and 36 bytes of body.
  EXPECT_EQ(U32(table, store + 4), 44u);
}

TEST(OfficeDrawingOutputTest, ExcelDrawingHoldsTheListedShapes) {
  OfficeDrawing d;
  for (int i = 0; i < 2; ++i) {
    d.MoveTo(0, 0);
    d.LineTo(1, 1);
    ASSERT_TRUE(d.AddPath(nullptr, false, 0, false, nullptr, nullptr, 0));
  }
  OfficeDrawingMemFile file;
  d.WriteDrawingGroup(file);
  const std::int64_t start = file.Size();
  // 1027 is the second shape and 4000 belongs to none; an offset still at -5 was not set.
  OfficeDrawing::ShapeOffset pairs[2] = {{1027, -5}, {4000, -5}};
  d.WriteDrawing(file, pairs, 2);
  const std::vector<std::uint8_t> bytes = file.Detach();
  EXPECT_EQ(U16(bytes, static_cast<std::size_t>(start) + 2), 0xF002);
  ASSERT_GT(pairs[0].offset, start);
  EXPECT_EQ(U16(bytes, static_cast<std::size_t>(pairs[0].offset) + 2), 0xF004);
  EXPECT_EQ(pairs[1].offset, -5);
  // Only the shape that was listed is freed; the other stays held.
  EXPECT_TRUE(d.Shapes()[0] != nullptr);
  EXPECT_TRUE(d.Shapes()[1] == nullptr);
  EXPECT_EQ(file.Size(), 0);
}

TEST(OfficeDrawingMemFileTest, PagesSeekAndRead) {
  OfficeDrawingMemFile f;
  EXPECT_TRUE(f.Detach().empty());
  std::vector<std::uint8_t> data(100);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
  // The write puts 40 bytes before the 65536 mark and 60 after it, so it and the read below cross
  // the mark. Write returns the new position, not a count, but 0 when given no bytes.
  ASSERT_EQ(f.Seek(65536 - 40, 0), 65536 - 40);
  EXPECT_EQ(f.Write(data.data(), data.size()), 65536 + 60);
  EXPECT_EQ(f.Write(data.data(), 0), 0);
  // An unknown origin is refused and leaves the position alone.
  EXPECT_EQ(f.Seek(3, 3), -1);
  EXPECT_EQ(f.Tell(), 65536 + 60);
  std::vector<std::uint8_t> back(100);
  f.Seek(-100, 2);
  // A read stops at the end of the file: 200 bytes asked, 100 given.
  EXPECT_EQ(f.Read(back.data(), 200), 100u);
  EXPECT_EQ(back, data);
  f.Seek(10, 2);
  EXPECT_EQ(f.Read(back.data(), 1), 0u);
}

}  // namespace
