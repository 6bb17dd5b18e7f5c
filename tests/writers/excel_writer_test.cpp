// The Excel writer: strings and the shared string table, numbers, fonts and
// cell formats, worksheet records, placement, drawings, the workbook check,
// and limits; the workbook read back by xls2csv, olefile and xlrd.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../support/book_checks.h"
#include "platform/compound_file.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "support/excel_test_support.h"
#include "writers/excel_check.h"
#include "writers/excel_number.h"
#include "writers/excel_writer.h"

namespace {

using book_checks::Capture;
using book_checks::HasProgram;
using book_checks::Quote;
using excel_test::Box;
using excel_test::Paragraph;
using excel_test::Records;
using excel_test::TableRow;
using excel_test::WithId;

// Serialize is called twice: with null it returns the byte count, which sizes the buffer for the
// second call that fills it. The string must not change between the two calls.
std::vector<std::uint8_t> RichStringBytes(const ExcelWorksheetRichTextString& s) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(s.Serialize(nullptr)));
  s.Serialize(out.data());
  return out;
}

// A writer with a document open on a path nobody writes (tests build the
// stream without writing the file).
struct OpenWriter {
  // The folder and the writer already exist when this body runs, so the path can be built from
  // dir.
  OpenWriter(int options = 0) {
    EXPECT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(dir.path() + "/t.xls").c_str(), options));
  }
  // Declared before the writer, so it is created first and, members being destroyed in reverse
  // order, outlives it.
  platform::TempFolder dir{"xls-test-"};
  ExcelWriter w;
};

TEST(ExcelRichText, SharedStringAndTextObjectForms) {
  ExcelWorksheetRichTextString abc;
  ASSERT_TRUE(abc.Append(u"abc", 7));
  // Character count 3, flags 8 (formatting runs follow), run count 1, the characters at one byte
  // each, then the run: start 0, font 7. Two-byte values are stored low byte first.
  EXPECT_EQ(RichStringBytes(abc), (std::vector<std::uint8_t>{3, 0, 8, 1, 0, 'a', 'b', 'c', 0, 0, 7, 0}));

  ExcelWorksheetRichTextString wide;
  // U+0410 does not fit in one byte, which widens the whole string: bit 0 joins the run flag, so 8
  // becomes 9, and even the 'a' takes two bytes in GetTextBytes.
  wide.Append(u"a\u0410", 0);
  EXPECT_EQ(RichStringBytes(wide)[2], 0x09);
  EXPECT_EQ(wide.GetTextBytes(), (std::vector<std::uint8_t>{1, 'a', 0, 0x10, 0x04}));

  ExcelWorksheetRichTextString runs;
  // Lengths 3, 4 and 3 put the run starts at 0, 3 and 7. The text object form adds a closing entry
  // at the text's end, 10, with font 0, so four entries of 8 bytes make 32.
  runs.Append(u"aaa", 0), runs.Append(u"bbbb", 5), runs.Append(u"ccc", 0);
  EXPECT_EQ(runs.RunCount(), 3);
  const std::vector<std::uint8_t> t = runs.GetTextRuns();
  ASSERT_EQ(t.size(), 32u);
  const int expected[4][2] = {{0, 0}, {3, 5}, {7, 0}, {10, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t[8 * i] | (t[8 * i + 1] << 8), expected[i][0]);
    EXPECT_EQ(t[8 * i + 2] | (t[8 * i + 3] << 8), expected[i][1]);
  }
  // Without text there is not even a closing entry.
  EXPECT_TRUE(ExcelWorksheetRichTextString().GetTextRuns().empty());

  // The 65535-character limit refuses a piece whole.
  ExcelWorksheetRichTextString big;
  // 65534 + 2 would be 65536, so "yz" is refused and the count stays as it was. One character more
  // makes exactly 65535, which still fits.
  ASSERT_TRUE(big.Append(std::u16string(65534, u'x').c_str(), 0));
  EXPECT_FALSE(big.Append(u"yz", 0));
  EXPECT_EQ(big.GetCount(), 65534);
  EXPECT_TRUE(big.Append(u"y", 0));
}

// The sizes here are chosen so that the second string begins at a known offset and has to cross
// from the SST record into a CONTINUE record.
TEST(ExcelSharedStrings, DuplicatesShareAnIndexAndLongStringsAreContinued) {
  OpenWriter o;
  ExcelWriter& w = o.w;
  auto make = [](const std::u16string& text) {
    auto s = std::make_unique<ExcelWorksheetRichTextString>();
    s->Append(text.c_str(), 0);
    return s;
  };
  // 8 bytes of counts and this string fill the first 4000 bytes.
  EXPECT_EQ(w.AddSharedString(make(std::u16string(3983, u'a'))), 0);
  // This character needs two bytes, so the text alone is 10000 bytes, more than a single record
  // body can hold.
  EXPECT_EQ(w.AddSharedString(make(std::u16string(5000, u'\u0416'))), 1);
  // The same text gets index 0 again but still counts as another reference, which is why the
  // totals checked below differ: 4 references to 3 strings.
  EXPECT_EQ(w.AddSharedString(make(std::u16string(3983, u'a'))), 0);
  // An empty string gets no table entry, and -1 stands for no content.
  EXPECT_EQ(w.AddSharedString(make(u"")), -1);
  w.BuildWorkbookStream();
  const auto records = Records(w.Stream());
  // The loop has no bound of its own: it relies on the stream holding an SST record, which the
  // strings added above ensure.
  std::size_t sst = 0;
  while (records[sst].id != 0x00FC) ++sst;
  const auto& first = records[sst].body;
  // A body may hold 8224 bytes, but after the header 4219 are left, an odd number. A two-byte
  // character is not split, so 2109 of them take 4218 and one byte stays unused.
  ASSERT_EQ(first.size(), 8223u);  // 4000 + the 5-byte header + 2109 characters
  // Total 3 references (the empty sheet's A1 cell adds one more), 3 strings.
  EXPECT_EQ(first[0], 4);
  EXPECT_EQ(first[4], 3);
  EXPECT_EQ(first[4000], 0x88);  // 5000 = 0x1388
  EXPECT_EQ(first[4002], 0x09);
  const auto& next = records[sst + 1];
  ASSERT_EQ(next.id, 0x003C);
  EXPECT_EQ(next.body[0], 1);  // the width flag again
  // The rest of the characters, the run, and the A1 string after it.
  EXPECT_EQ(next.body.size(), 1u + 5782 + 4 + 10);
  // Starts as true so that the check has to clear it.
  bool noCells = true;
  EXPECT_TRUE(CheckWorkbookStream(w.Stream(), &noCells));
  EXPECT_FALSE(noCells);
}

TEST(ExcelRecords, BodiesPast8224BytesGoOnInContinueRecords) {
  ExcelWriter w;
  // The two sizes lie on either side of the limit: 8224 bytes still fit in one record, and 8225
  // leave a single byte for the CONTINUE record.
  for (std::size_t size : {8224u, 8225u}) {
    // Both rounds append to the same stream, so the old length marks where this round's records
    // begin.
    const std::size_t before = w.Stream().size();
    const std::vector<std::uint8_t> body(size, 0xAB);
    w.WriteRecord(0x00EB, body.data(), body.size());
    const std::vector<std::uint8_t> tail(w.Stream().begin() + static_cast<std::ptrdiff_t>(before), w.Stream().end());
    const auto records = Records(tail);
    ASSERT_EQ(records.size(), size == 8224 ? 1u : 2u);
    if (size == 8225) {
      EXPECT_EQ(records[1].id, 0x003C);
      EXPECT_EQ(records[1].body.size(), 1u);
    }
  }
}

// For text that is not a number, value and format are placeholders: the loop goes on to the next
// case before reading them.
struct NumberCase {
  const char16_t* text;
  bool recognised;
  double value;
  const char16_t* format;
};

TEST(ExcelNumbers, RecognitionAndFormats) {
  // The separators are passed in, so the results do not depend on the locale of the machine.
  const NumberSeparators english{u".", u","};
  // The format has to show the number as it was typed: "007" needs "000" to keep its zeros, and
  // "12.50" needs "0.00" to keep the last one. "1 234,5" and "1.234,5" are read as 1234.5 even
  // with English separators, while "1,234", which could be either, follows the separators and
  // gives 1234.
  const NumberCase cases[] = {
      {u"42", true, 42, u"General"},
      {u"3.14", true, 3.14, u"General"},
      {u"12.50", true, 12.5, u"0.00"},
      {u"1,234.50", true, 1234.5, u"#,##0.00"},
      {u"1,234.5", true, 1234.5, u"#,##0.#"},
      {u"007", true, 7, u"000"},
      {u"(12)", true, -12, u"General"},
      {u"12-", true, -12, u"General"},
      {u".5", true, 0.5, u"#.#"},
      {u"1.5E+20", true, 1.5e20, u"General"},
      {u"1.5E+05", true, 150000, u"0.#E+00"},
      {u"1E+20", true, 1e20, u"General"},
      {u"1 234,5", true, 1234.5, u"#,##0.#"},
      {u"1.234,5", true, 1234.5, u"#,##0.#"},
      {u"1,234", true, 1234, u"#,##0"},
      {u"5.", true, 5, u"General"},
      {u"\u00a0- 3 ", true, -3, u"General"},
      {u"1e5", false, 0, nullptr},
      {u"12%", false, 0, nullptr},
      {u"1,,2", false, 0, nullptr},
      {u"abc", false, 0, nullptr},
      {u"", false, 0, nullptr},
      {u"-", false, 0, nullptr},
      {u"1.5.2", false, 0, nullptr},
      // The exponent is in range but the value is not finite.
      {u"99E+308", false, 0, nullptr},
      {u"1E+308", true, 1e308, u"General"},
  };
  for (const NumberCase& c : cases) {
    const std::string name = platform::Utf16ToUtf8(c.text);
    double value = 0;
    NumberTextInfo info;
    // An assertion, since a wrong answer here would leave value and info meaningless for the
    // checks below.
    ASSERT_EQ(ParseNumberText(c.text, &value, &info, &english), c.recognised) << name;
    if (!c.recognised) continue;
    EXPECT_DOUBLE_EQ(value, c.value) << name;
    std::u16string format;
    // Builds on the info that ParseNumberText filled for the same text, so the parse has to come
    // first.
    BuildNumberFormat(&info, &format);
    EXPECT_EQ(platform::Utf16ToUtf8(format), platform::Utf16ToUtf8(c.format)) << name;
  }
  // "1,234" with a decimal comma is a decimal fraction.
  const NumberSeparators german{u",", u"."};
  double value = 0;
  NumberTextInfo info;
  ASSERT_TRUE(ParseNumberText(u"1,234", &value, &info, &german));
  EXPECT_DOUBLE_EQ(value, 1.234);
  std::u16string format;
  BuildNumberFormat(&info, &format);
  EXPECT_EQ(format, u"General");

  // Built-in formats keep their indexes, custom ones count from 164.
  OpenWriter o;
  EXPECT_EQ(o.w.AddNumberFormat(u"General"), 0);
  EXPECT_EQ(o.w.AddNumberFormat(u"0.00"), 2);
  EXPECT_EQ(o.w.AddNumberFormat(u"#,##0.00"), 4);
  EXPECT_EQ(o.w.AddNumberFormat(u"#,##0.#"), 164);
  EXPECT_EQ(o.w.AddNumberFormat(u"000"), 165);
  // A custom format added a second time gets its first index back instead of 166.
  EXPECT_EQ(o.w.AddNumberFormat(u"#,##0.#"), 164);
  // Cell text of 256 characters is never a number.
  ExcelWorksheetRichTextString longText;
  // 255 ones and the 2 make 256 characters, all of them digits, so the length alone is what rules
  // the number out.
  longText.Append((std::u16string(255, u'1') + u"2").c_str(), 0);
  EXPECT_FALSE(longText.RecognizeNumber(nullptr, nullptr, nullptr, nullptr));
}

TEST(ExcelNumbers, UserLocaleSeparatorsAreRead) {
  // A decimal-comma locale made for the test, since the machine may have
  // none installed.
  platform::TempFolder dir("xls-locale-");
  int status = 0;
  // The test goes by whether the locale folder exists and not by the exit status; the program's
  // output is shown if the folder is missing.
  const std::string log =
      Capture("localedef -i de_DE -f UTF-8 " + Quote(dir.path() + "/de_DE.UTF-8") + " 2>&1", &status);
  ASSERT_TRUE(platform::IsDirectory(dir.path() + "/de_DE.UTF-8")) << log;
  const char* savedPath = std::getenv("LOCPATH");
  const char* savedAll = std::getenv("LC_ALL");
  // Copied into strings because a later setenv may make the pointers from getenv invalid. After
  // that the pointers serve only to tell whether the variable was set.
  const std::string keepPath = savedPath ? savedPath : "", keepAll = savedAll ? savedAll : "";
  setenv("LOCPATH", dir.path().c_str(), 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  const NumberSeparators user = UserNumberSeparators();
  double value = 0;
  NumberTextInfo info;
  // No separators are passed, so the parser has to take them from the locale set above.
  const bool parsed = ParseNumberText(u"1,234", &value, &info);
  // The environment is put back before the first assertion on the results, so that a failure does
  // not leave later tests with a German locale. A variable that was not set is removed, not set to
  // an empty string.
  savedPath ? setenv("LOCPATH", keepPath.c_str(), 1) : unsetenv("LOCPATH");
  savedAll ? setenv("LC_ALL", keepAll.c_str(), 1) : unsetenv("LC_ALL");
  EXPECT_EQ(user.decimal, u",");
  EXPECT_EQ(user.thousands, u".");
  ASSERT_TRUE(parsed);
  EXPECT_DOUBLE_EQ(value, 1.234);
}

TEST(ExcelFormats, FontsPaletteAndCellFormats) {
  OpenWriter o;
  ExcelWriter& w = o.w;
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  MSWordCharFormat f = excel_test::Font("Times New Roman", 14);
  w.SetCharFormat(&f);
  // The file format leaves font index 4 out, so the four fonts at the front have indexes 0 to 3
  // and the first one added gets 5. In the list of FONT records that font is therefore at position
  // 4.
  EXPECT_EQ(w.CurrentFont(), 5);
  f.color = 0x00000001;  // still black in the palette
  w.SetCharFormat(&f);
  EXPECT_EQ(w.CurrentFont(), 5);
  // Differs from the first font in size and in the case of its name. It gets an index of its own,
  // and its family byte is 0, so the family lookup goes by the exact spelling.
  f = excel_test::Font("times new roman", 0);
  w.SetCharFormat(&f);
  EXPECT_EQ(w.CurrentFont(), 6);
  f.size = 1000;
  w.SetCharFormat(&f);
  w.BuildWorkbookStream();
  const auto fonts = WithId(Records(w.Stream()), 0x0031);
  ASSERT_EQ(fonts.size(), 7u);
  // Sizes are given in half points and stored in twentieths of a point, so 14 becomes 140. Size 0
  // is raised to 10, and 1000, which would be 10000, is held at 8191.
  EXPECT_EQ(fonts[4].body[0] | (fonts[4].body[1] << 8), 140);
  EXPECT_EQ(fonts[4].body[11], 1);  // roman
  EXPECT_EQ(fonts[5].body[0] | (fonts[5].body[1] << 8), 10);
  EXPECT_EQ(fonts[5].body[11], 0);
  EXPECT_EQ(fonts[6].body[0] | (fonts[6].body[1] << 8), 8191);

  // COLORREF has red in its lowest byte, so 0x00FF0000 is blue.
  struct Colour {
    COLORREF rgb;
    int index;
  };
  for (const Colour& c : {Colour{0x00FF0000, 12}, {0x00808080, 23}, {0x00969696, 55}, {0, 8}, {0x00FFFFFF, 9}})
    EXPECT_EQ(ExcelWriter::NearestPaletteIndex(c.rgb), c.index) << std::hex << c.rgb;

  OpenWriter o2;
  ExcelWriter& x = o2.w;
  // A workbook starts with 16 cell formats, so formats made by the test add to that count.
  EXPECT_EQ(x.XfCount(), 16);
  // One width for each line style: 20 twips give style 1, 45 give 2 and 60 give 5. The colour is
  // pure red, which is palette index 10.
  for (int width : {20, 45, 60}) {
    TableCellEntry entry;
    entry.cell.borderPresent[0] = true;
    entry.cell.borderWidth[0] = width;
    entry.cell.borderColor[0] = 0x000000FF;
    const auto& xf = x.Xf(x.MakeXf(0, 0, 0, false, &entry));
    EXPECT_EQ(xf[10] & 0x0F, width == 20 ? 1 : width == 45 ? 2 : 5);
    EXPECT_EQ(xf[12] & 0x7F, 10);
    EXPECT_TRUE(xf[9] & 0x20);  // border attribute 0x2000
  }
  // Built afresh with the same border as the first entry of the loop. It finds the format already
  // there, so the count is 16 + 3 and not 16 + 4.
  TableCellEntry same;
  same.cell.borderPresent[0] = true, same.cell.borderWidth[0] = 20, same.cell.borderColor[0] = 0x000000FF;
  x.MakeXf(0, 0, 0, false, &same);
  EXPECT_EQ(x.XfCount(), 19);
}

// The rows and DBCELL index of a sheet of 33 rows, and the column widths.
TEST(ExcelWorksheetStream, RowBlocksIndexAndColumnWidths) {
  OpenWriter o;
  ExcelWriter& w = o.w;
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  // Paragraphs 300 twips apart land on rows of their own. 33 rows are one more than a block of 32
  // holds, so a second block is needed.
  for (int i = 0; i < 33; ++i) Paragraph(w, Box(1440, 1440 + 300 * i, 9000, 1700 + 300 * i), u"row");
  // Has to come before the stream is built, as the column records are written from the sheet's
  // widths.
  w.OpenWorksheet()->WidenColumn(2, 1440);
  w.EndPage(true);
  w.BuildWorkbookStream();
  const auto records = Records(w.Stream());
  const auto index = WithId(records, 0x020B);
  ASSERT_EQ(index.size(), 1u);
  // The row after the last one used, not the last row itself.
  EXPECT_EQ(index[0].body[8], 33);
  // 16 fixed bytes and a 4-byte offset for each of the two row blocks.
  ASSERT_EQ(index[0].body.size(), 16u + 8);
  const auto dbcells = WithId(records, 0x00D7);
  ASSERT_EQ(dbcells.size(), 2u);
  // 4 bytes lead back to the block's first row, then come 2 bytes a row: 64 for the full block of
  // 32 and 2 for the block with the single row.
  EXPECT_EQ(dbcells[0].body.size(), 4u + 64);
  EXPECT_EQ(dbcells[1].body.size(), 4u + 2);
  // The INDEX points at the DBCELL records; the first row offset of a block
  // leads over the other ROW records.
  const auto& ib = index[0].body;
  EXPECT_EQ(ib[16] | (ib[17] << 8) | (ib[18] << 16), static_cast<int>(dbcells[0].offset));
  EXPECT_EQ(ib[20] | (ib[21] << 8) | (ib[22] << 16), static_cast<int>(dbcells[1].offset));
  // 31 further ROW records of 20 bytes, a 4-byte header and a 16-byte body, lie between the end of
  // the first ROW record and the first cell.
  EXPECT_EQ(dbcells[0].body[4] | (dbcells[0].body[5] << 8), 20 * 31);
  const auto colinfo = WithId(records, 0x007D);
  // Neighbouring columns of equal width share a record, so widening column 2 splits the 256
  // columns into 0-1, 2 and 3-255.
  ASSERT_EQ(colinfo.size(), 3u);
  EXPECT_EQ(colinfo[0].body[2], 1);  // columns 0-1
  EXPECT_EQ(colinfo[1].body[0], 2);  // column 2 alone
  EXPECT_EQ(colinfo[2].body[2], 255);
  EXPECT_EQ(ExcelWriter::ColumnWidthUnits(969), 2230);
  // 65535 is the largest width the 16-bit field can hold.
  EXPECT_EQ(ExcelWriter::ColumnWidthUnits(28475), 65535);
}

TEST(ExcelWorksheetModel, MergedRangesAndCellLimits) {
  ExcelWorksheet sheet(12240, 15840, 1440, 1440, 1440, 1440);
  // At 8 bytes a range, 1030 of them take 8240 bytes, more than one record body, yet the model
  // keeps the full number.
  for (int i = 0; i < 1030; ++i) sheet.AddMergedRange(2 * i, 2 * i + 1, 0, 1);
  sheet.AddMergedRange(0, 0, 0, 0);  // inside the first range
  // Column 256 is one past the last, and the range also overlaps the first one. Neither this call
  // nor the one before it changes the count.
  sheet.AddMergedRange(0, 1, 0, 256);
  EXPECT_EQ(sheet.GetMergedRangeCount(), 1030);
  ExcelWorksheetCell cell;
  cell.content = 3;
  // A column past 255 is not reported as a failure: the call returns true and the row stays at 256
  // cells. A row past 65535 returns false.
  EXPECT_TRUE(sheet.SetCell(0, 300, cell));
  EXPECT_EQ(sheet.GetRow(0)->GetCellCount(), 256);
  EXPECT_FALSE(sheet.SetCell(65536, 0, cell));
  // A height above the limit is held at kMaxHeight instead of being refused.
  sheet.SetRowHeight(1, 100000);
  EXPECT_EQ(sheet.GetRow(1)->GetHeight(), ExcelWorksheetRow::kMaxHeight);
}

TEST(ExcelPlacement, ParagraphColumnsAndLeadingSpaces) {
  OpenWriter o;
  ExcelWriter& w = o.w;
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  // A left edge that falls between two column boundaries is made up of a column and leading
  // spaces: 2000 twips from the margin reach column 2 and leave one space, 500 stay in column 0
  // and leave nine.
  Paragraph(w, Box(1440 + 2000, 1440, 9000, 1700), u"C");
  Paragraph(w, Box(1440 + 500, 1800, 9000, 2060), u"A");
  ExcelWorksheet& sheet = *w.OpenWorksheet();
  ExcelWorksheetCell cell;
  ASSERT_TRUE(sheet.GetCell(0, 2, &cell));
  ASSERT_TRUE(sheet.GetCell(1, 0, &cell));
  EXPECT_FALSE(sheet.GetCell(1, 1, &cell));
  w.EndPage(true);
  w.BuildWorkbookStream();
  // The SST holds " C" (one leading space) and nine spaces before "A".
  const auto sst = WithId(Records(w.Stream()), 0x00FC);
  const std::string body(sst[0].body.begin(), sst[0].body.end());
  EXPECT_NE(body.find(" C"), std::string::npos);
  EXPECT_NE(body.find(std::string(9, ' ') + "A"), std::string::npos);
  // Together with the check before it this pins the number to exactly nine, since a longer run of
  // spaces would contain the shorter one.
  EXPECT_EQ(body.find(std::string(10, ' ') + "A"), std::string::npos);
}

TEST(ExcelPlacement, GridFromTablesAndMergedCells) {
  OpenWriter o;
  ExcelWriter& w = o.w;
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  w.BeginTable(1440, 1440 + 1000);
  TableRow(w, {u"a", u"b"});
  TableRow(w, {u"wide", nullptr}, 400, {2, 1});
  w.EndTable();
  // Fetched before EndPage, while the sheet is still the open one, and used afterwards. BuildGrid
  // has to run before PlaceTables, which puts the cells on the rows and columns it laid out.
  ExcelWorksheet* sheet = w.OpenWorksheet();
  w.EndPage(true);
  w.BuildGrid(*sheet);
  // The table starts 1000 twips below the margin. Two default rows of 300 and one of 400 fill that
  // space, so the table's own two rows, 400 high, are rows 3 and 4.
  const int heights[] = {300, 300, 400, 400, 400};
  ASSERT_GE(sheet->GetRowCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sheet->GetRow(i)->GetHeight(), heights[i]) << i;
  w.PlaceTables(*sheet);
  ExcelWorksheetCell a, wide, cover;
  ASSERT_TRUE(sheet->GetCell(3, 0, &a));
  EXPECT_GE(a.content, 0);
  ASSERT_TRUE(sheet->GetCell(4, 0, &wide));
  EXPECT_GE(wide.content, 0);
  ASSERT_TRUE(sheet->GetCell(4, 1, &cover));
  // A covered cell has no content of its own but keeps the format of the cell it belongs to, so
  // that the merged area is formatted alike throughout.
  EXPECT_EQ(cover.content, -1);
  EXPECT_EQ(cover.xf, wide.xf);
  ASSERT_EQ(sheet->GetMergedRangeCount(), 1);
  // The order is first row, last row, first column, last column.
  EXPECT_EQ(sheet->GetMergedRange(0), (std::array<std::uint16_t, 4>{4, 4, 0, 1}));
}

// Columns of text with unruled gaps between them: each cell gets a column
// of its own, where one reaching from a boundary to the same lost its text.
TEST(ExcelPlacement, CellsSetApartKeepTheirText) {
  OpenWriter o;
  ExcelWriter& w = o.w;
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  w.BeginTable(1440, 2440);
  w.BeginRow();
  const char16_t* texts[] = {u"one", u"two", u"three"};
  for (int i = 0; i < 3; ++i) {
    // Cells are 1000 wide and start 2500 apart, so the boundaries are 0, 1000, 2500, 3500, 5000
    // and 6000. Columns 1 and 3 are the gaps, which leaves the text in 0, 2 and 4.
    const int left = 2500 * i;
    w.BeginCell();
    Paragraph(w, Box(1440 + left, 2440, 1440 + left + 1000, 2740), texts[i]);
    const MSWordTableCell cell = excel_test::Cell(left, left + 1000, 1);
    w.EndCell(&cell);
  }
  w.EndRow(300, true);
  w.EndTable();
  ExcelWorksheet* sheet = w.OpenWorksheet();
  w.EndPage(true);
  w.BuildGrid(*sheet);
  w.PlaceTables(*sheet);
  const int row = w.NearestRow(*sheet, 2440);
  std::vector<int> columns;
  for (int c = 0; c < 256; ++c) {
    ExcelWorksheetCell cell;
    // Cells without text also exist in the row, with content -1, so finding a cell is not enough.
    if (sheet->GetCell(row, c, &cell) && cell.content >= 0) columns.push_back(c);
  }
  EXPECT_EQ(columns, (std::vector<int>{0, 2, 4}));
}

// Rows of different lengths used to be dropped with their text.
TEST(ExcelPlacement, IrregularTablesKeepTheirText) {
  // Runs with the grid taken from the tables and without it, since the two ways place cells
  // differently.
  for (int options : {0, static_cast<int>(kExcelNoGridFromTables)}) {
    OpenWriter o(options);
    ExcelWriter& w = o.w;
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    w.BeginTable(1440, 2000);
    TableRow(w, {u"one", u"two", u"three", u"four"});
    TableRow(w, {u"five", u"six", u"seven"});
    w.EndTable();
    w.EndPage(true);
    w.BuildWorkbookStream();
    const auto sst = WithId(Records(w.Stream()), 0x00FC);
    const std::string body(sst[0].body.begin(), sst[0].body.end());
    // The first and last word of each row: the ends are where a difference in length would show.
    for (const char* word : {"one", "four", "five", "seven"}) EXPECT_NE(body.find(word), std::string::npos) << word;
  }
}

TEST(ExcelPlacement, PagesAndSheets) {
  struct Case {
    int options;
    int sheets;
  };
  for (const Case& c : {Case{0, 2}, Case{kExcelOneSheet, 1}}) {
    OpenWriter o(c.options);
    ExcelWriter& w = o.w;
    for (int page = 0; page < 2; ++page) {
      w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
      Paragraph(w, Box(1440, 1440, 9000, 1700), u"line");
      w.EndPage(page == 1);
    }
    w.BuildWorkbookStream();
    const auto records = Records(w.Stream());
    // One BOUNDSHEET record for each worksheet.
    EXPECT_EQ(WithId(records, 0x0085).size(), static_cast<std::size_t>(c.sheets));
    const auto windows = WithId(records, 0x023E);
    ASSERT_EQ(windows.size(), static_cast<std::size_t>(c.sheets));
    // The high byte of the window options: both bits mark the sheet as selected and in front. Just
    // the first sheet has them.
    EXPECT_EQ(windows[0].body[1], 0x06);
    if (c.sheets == 2) {
      EXPECT_EQ(windows[1].body[1], 0x00);
    }
    EXPECT_TRUE(CheckWorkbookStream(w.Stream(), nullptr));
  }
}

TEST(ExcelDrawings, TextBoxRecordsAndLongText) {
  for (int length : {3, 10000}) {
    OpenWriter o;
    ExcelWriter& w = o.w;
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    MSWordTextBox box;
    box.left = box.innerLeft = 2000, box.top = box.innerTop = 2000;
    box.right = box.innerRight = 5000, box.bottom = box.innerBottom = 3000;
    w.BeginTextBox(&box);
    Paragraph(w, Box(2000, 2000, 5000, 2300), length == 3 ? u"abc" : std::u16string(10000, u'x').c_str());
    w.EndTextBox();
    w.EndPage(true);
    w.BuildWorkbookStream();
    const auto records = Records(w.Stream());
    // Finds the text object record. The records around it are then checked by their distance from
    // it, because their order is fixed: drawing, object, drawing, text object, text, runs.
    std::size_t i = 0;
    while (records[i].id != 0x01B6) ++i;
    ASSERT_GE(i, 3u);
    EXPECT_EQ(records[i - 3].id, 0x00EC);
    EXPECT_EQ(records[i - 2].id, 0x005D);
    // A common part of 22 bytes and an end mark of 4.
    EXPECT_EQ(records[i - 2].body.size(), 26u);
    EXPECT_EQ(records[i - 1].id, 0x00EC);
    // The header of the text box in the drawing data and nothing more; the text itself is in the
    // records that follow.
    EXPECT_EQ(records[i - 1].body.size(), 8u);
    const auto& txo = records[i].body;
    EXPECT_EQ(txo[10] | (txo[11] << 8), length);
    // The size of the runs in bytes: two entries of 8, one for the text's only run and one that
    // closes it.
    EXPECT_EQ(txo[12], 16);
    if (length == 3) {
      EXPECT_EQ(records[i + 1].body, (std::vector<std::uint8_t>{0, 'a', 'b', 'c'}));
      EXPECT_EQ(records[i + 2].body.size(), 16u);
    } else {
      // The flag byte and 8223 characters fill the first record. The other 1777 need a flag byte
      // of their own, which makes 1778.
      EXPECT_EQ(records[i + 1].body.size(), 8224u);
      EXPECT_EQ(records[i + 2].body.size(), 1778u);
      EXPECT_EQ(records[i + 3].body.size(), 16u);
    }
    EXPECT_TRUE(CheckWorkbookStream(w.Stream(), nullptr));
  }
}

// Spreadsheet programs set the text after a carriage return in their own
// default font, larger than the box was made for: it overflowed onto the
// boxes below. Lines are broken by line feeds.
TEST(ExcelDrawings, TextBoxLinesAreBrokenByLineFeeds) {
  OpenWriter o;
  ExcelWriter& w = o.w;
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  MSWordTextBox box;
  box.left = box.innerLeft = 2000, box.top = box.innerTop = 2000;
  box.right = box.innerRight = 5000, box.bottom = box.innerBottom = 3000;
  w.BeginTextBox(&box);
  Paragraph(w, Box(2000, 2000, 5000, 2300), u"one");
  Paragraph(w, Box(2000, 2300, 5000, 2600), u"two");
  w.EndTextBox();
  w.EndPage(true);
  w.BuildWorkbookStream();
  const auto records = Records(w.Stream());
  std::size_t i = 0;
  while (records[i].id != 0x01B6) ++i;
  // The line feed stands between the two paragraphs, with none after the last. The leading 0 is
  // the flag for one-byte characters.
  EXPECT_EQ(records[i + 1].body, (std::vector<std::uint8_t>{0, 'o', 'n', 'e', '\n', 't', 'w', 'o'}));
}

// Each sheet is laid out on the margins of its own page: with the last
// page's larger top margin, both boxes of the first page lay above it and
// were clamped onto its first row, one over the other.
TEST(ExcelDrawings, ShapesAreAnchoredOnTheirOwnPagesMargins) {
  OpenWriter o;
  ExcelWriter& w = o.w;
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  for (int top : {2000, 3000}) {
    MSWordTextBox box;
    box.left = box.innerLeft = 2000, box.right = box.innerRight = 5000;
    box.top = box.innerTop = top, box.bottom = box.innerBottom = top + 400;
    w.BeginTextBox(&box);
    Paragraph(w, Box(2000, top, 5000, top + 400), u"box");
    w.EndTextBox();
  }
  w.EndPage(false);
  // This page has nothing on it; its top margin of 5000 is what matters, as it lies below both
  // boxes of the first page.
  w.BeginPage(12240, 15840, 1440, 5000, 1440, 1440);
  w.EndPage(true);
  w.BuildWorkbookStream();
  // The rwT of each OfficeArtClientAnchor (record 0xF010, 18 bytes).
  std::vector<int> rows;
  for (const auto& record : WithId(Records(w.Stream()), 0x00EC)) {
    const auto& b = record.body;
    // Looks at every byte position for an 8-byte header with this type and length, since the
    // anchors are nested inside larger drawing records. The top row is 6 bytes into the body,
    // hence i + 14.
    for (std::size_t i = 0; i + 8 + 18 <= b.size(); ++i)
      if (b[i + 2] == 0x10 && b[i + 3] == 0xF0 && b[i + 4] == 18 && b[i + 5] == 0)
        rows.push_back(b[i + 14] | b[i + 15] << 8);
  }
  // (2000 - 1440) / 300 and (3000 - 1440) / 300.
  EXPECT_EQ(rows, (std::vector<int>{1, 5}));
}

TEST(ExcelDrawings, OptionsLeaveOutShapesAndPictures) {
  struct Case {
    int options;
    std::size_t objects;
  };
  for (const Case& c : {Case{0, 2}, Case{kExcelNoShapes, 1}, Case{kOptionNoPictures, 1}}) {
    OpenWriter o(c.options);
    ExcelWriter& w = o.w;
    // The script makes two objects, and either option takes away one of them.
    excel_test::WriteScriptedWorkbook(w);
    w.BuildWorkbookStream();
    EXPECT_EQ(WithId(Records(w.Stream()), 0x005D).size(), c.objects) << c.options;
  }
}

TEST(ExcelCheck, AcceptsWrittenWorkbooksAndRefusesBrokenOnes) {
  platform::TempFolder dir("xls-check-");
  // Not a compound file: sound, without cells.
  ASSERT_TRUE(platform::WriteFileAtomic(dir.path() + "/plain.xls", "hello"));
  // Starts as false so that the check has to set it.
  bool noCells = false;
  EXPECT_TRUE(CheckWorkbookFile(dir.path() + "/plain.xls", &noCells));
  EXPECT_TRUE(noCells);
  // A compound file without a workbook stream.
  platform::CompoundFileWriter other;
  other.AddStream(u"Other", std::vector<std::uint8_t>(10, 1));
  ASSERT_TRUE(other.WriteTo(dir.path() + "/other.xls"));
  EXPECT_FALSE(CheckWorkbookFile(dir.path() + "/other.xls", &noCells));

  // A string continued with the other character width.
  OpenWriter o;
  auto s = std::make_unique<ExcelWorksheetRichTextString>();
  // Too long for one record, so its end goes into a CONTINUE record that starts with a width flag
  // of 0.
  s->Append(std::u16string(9000, u'a').c_str(), 0);
  o.w.AddSharedString(std::move(s));
  o.w.BuildWorkbookStream();
  std::vector<std::uint8_t> stream = o.w.Stream();
  // Checked before the change, so that the refusal below can come only from the altered byte.
  EXPECT_TRUE(CheckWorkbookStream(stream, nullptr));
  for (const auto& r : Records(stream))
    if (r.id == 0x003C && r.body.size() > 700) stream[r.offset + 4] = 1;
  EXPECT_FALSE(CheckWorkbookStream(stream, nullptr));
}

// A workbook always has a worksheet, even for a document without pages.
TEST(ExcelLimits, DocumentWithoutPagesGetsOneSheet) {
  platform::TempFolder dir("xls-empty-");
  const std::string path = dir.path() + "/empty.xls";
  ExcelWriter w;
  // No page is begun, so the worksheet has to come from EndDocument itself.
  ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(path).c_str(), 0));
  ASSERT_TRUE(w.EndDocument());
  EXPECT_FALSE(w.EndDocument());  // nothing open any more
  bool noCells = true;
  EXPECT_TRUE(CheckWorkbookFile(path, &noCells));
  EXPECT_FALSE(noCells);
}

// Row numbers are 16 bits: past 65536 rows the writer refuses and writes
// no file instead of a wrapped one.
TEST(ExcelLimits, TooManyRowsFailCleanly) {
  platform::TempFolder dir("xls-rows-");
  const std::string path = dir.path() + "/big.xls";
  ExcelWriter w;
  ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(path).c_str(), 0));
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  const MSWordParagraphFormat box = Box(1440, 1440, 9000, 1700);
  int refused = 0;
  // Each accepted call takes a new row although the box is the same, so the first 65536 succeed
  // and the remaining 4464 are counted as refused.
  for (int i = 0; i < 70000; ++i) refused += !w.BeginParagraph(&box);
  EXPECT_EQ(refused, 70000 - 65536);
  EXPECT_FALSE(w.IsWithinLimits());
  w.EndPage(true);
  EXPECT_FALSE(w.EndDocument());
  EXPECT_FALSE(platform::PathExists(path));
  // The user is told which limit, once.
  const std::vector<MSWordWriter::Notice> notices = w.TakeNotices();
  // The 4464 refusals above are told as a single notice.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].page, 1);
  EXPECT_NE(notices[0].what.find("65536 rows"), std::string::npos) << notices[0].what;
}

// What a worksheet cannot hold is left out, and the user is told with the
// page it came from (the writer's second page here) and how much.
TEST(ExcelLimits, WhatDoesNotFitIsToldWithItsPage) {
  const std::vector<const char16_t*> wideRow(300, u"x");
  struct Case {
    const char* name;
    int options;
    // A plain function pointer, so the lambdas cannot capture anything; the wide row is handed to
    // them as an argument.
    void (*content)(ExcelWriter& w, const std::vector<const char16_t*>& wideRow);
    const char* notice;
  };
  const Case cases[] = {
      // 300 cells of 1500 twips: the grid gives up its 301 lines and the
      // default columns end where cell 165 begins.
      {"grid", 0,
       [](ExcelWriter& w, const std::vector<const char16_t*>& row) {
         // Cells 0 to 164 find a place, which leaves 300 - 165 = 135.
         w.BeginTable(1440, 2000);
         TableRow(w, row);
         w.EndTable();
       },
       "table cells past the 256 columns or 65536 rows of a worksheet were left out: 135"},
      {"flow", kExcelNoGridFromTables,
       [](ExcelWriter& w, const std::vector<const char16_t*>& row) {
         // Without the grid a cell takes one column, so 300 - 256 = 44 are left out.
         w.BeginTable(1440, 2000);
         TableRow(w, row);
         w.EndTable();
       },
       "table cells past the 256 columns or 65536 rows of a worksheet were left out: 44"},
      {"text box below the last row", 0,
       [](ExcelWriter& w, const std::vector<const char16_t*>&) {
         MSWordTextBox box;
         box.left = box.innerLeft = 2000, box.right = box.innerRight = 4000;
         // 70000 rows of the default height of 300 twips, well past row 65535.
         box.top = box.innerTop = 300 * 70000, box.bottom = box.innerBottom = 300 * 70000 + 400;
         w.BeginTextBox(&box);
         Paragraph(w, Box(2000, box.top, 4000, box.bottom), u"deep");
         w.EndTextBox();
       },
       "text boxes, pictures or drawings past the 65536 rows of a worksheet were left out: 1"},
      {"long text box", 0,
       [](ExcelWriter& w, const std::vector<const char16_t*>&) {
         MSWordTextBox box;
         box.left = box.innerLeft = 2000, box.right = box.innerRight = 4000;
         box.top = box.innerTop = 2000, box.bottom = box.innerBottom = 4000;
         w.BeginTextBox(&box);
         const MSWordParagraphFormat paragraph = Box(2000, 2000, 4000, 4000);
         w.BeginParagraph(&paragraph);
         // Written one character at a time, so the 70000 - 65535 = 4465 losses come from separate
         // calls and have to be added up into one notice.
         for (int i = 0; i < 70000; ++i) w.WriteText(u"a");
         w.EndParagraph(false);
         w.EndTextBox();
       },
       "characters past the 65535 of a cell or text box were left out: 4465"},
  };
  for (const Case& c : cases) {
    OpenWriter o(c.options);
    ExcelWriter& w = o.w;
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    // Gives the first page content that fits, so that a notice bearing page 2 shows the page is
    // really tracked.
    Paragraph(w, Box(1440, 1440, 9000, 1700), u"first page");
    w.EndPage(false);
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    c.content(w, wideRow);
    w.EndPage(true);
    // Comes before the notices are taken, because cells and shapes may be found not to fit only
    // when they are placed.
    w.BuildWorkbookStream();
    const std::vector<MSWordWriter::Notice> notices = w.TakeNotices();
    ASSERT_EQ(notices.size(), 1u) << c.name;
    EXPECT_EQ(notices[0].page, 2) << c.name;
    EXPECT_EQ(notices[0].what, c.notice) << c.name;
    // Taking the notices also clears them, so the user is not told twice.
    EXPECT_TRUE(w.TakeNotices().empty()) << c.name;
  }
}

// One sheet a table: past the worksheets a workbook holds, the tables
// share the last sheet, and the user is told once.
TEST(ExcelLimits, SheetPerTableStopsAtTheWorksheetLimit) {
  OpenWriter o(kExcelSheetPerTable);
  ExcelWriter& w = o.w;
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  for (int t = 0; t < ExcelWriter::kMostWorksheets + 5; ++t) {
    w.BeginTable(1440, 2000);
    TableRow(w, {u"t"});
    w.EndTable();
  }
  // WorksheetCount leaves out the sheet that is still open, hence the 1 added.
  EXPECT_EQ(w.WorksheetCount() + 1, ExcelWriter::kMostWorksheets);
  // The last sheet's own table and the 5 tables past the limit.
  EXPECT_EQ(w.OpenWorksheet()->GetTableCount(), 6);
  w.EndPage(true);
  const std::vector<MSWordWriter::Notice> notices = w.TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].page, 1);
  EXPECT_EQ(
      notices[0].what,
      "a workbook holds at most 10000 worksheets, one for each table: the tables from here on share the last one");
}

TEST(ExcelFile, ReadBackByXls2csvOlefileAndXlrd) {
  // A missing program fails the test instead of skipping it.
  for (const char* program : {"xls2csv", "/usr/bin/python3"}) ASSERT_TRUE(HasProgram(program)) << program;
  platform::TempFolder dir("xls-read-");
  const std::string path = dir.path() + "/out.xls";
  {
    // The inner block destroys the writer before the file is read back.
    ExcelWriter w;
    ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(path).c_str(), 0));
    excel_test::WriteScriptedWorkbook(w);
    ASSERT_TRUE(w.IsWithinLimits());
    ASSERT_TRUE(w.EndDocument());
  }
  bool noCells = true;
  EXPECT_TRUE(CheckWorkbookFile(path, &noCells));
  EXPECT_FALSE(noCells);

  int status = 0;
  const std::string csv = Capture("xls2csv -q 0 " + Quote(path) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << csv;
  // Text from both pages, so this also shows that the second sheet can be read.
  for (const char* text : {"Heading one", "Second line", "Merged", "Tail", "Page two text"})
    EXPECT_NE(csv.find(text), std::string::npos) << text << "\n" << csv;

  // Prints text cells (type 1) and number cells (type 2) of the first sheet, with the number
  // format found through the cell's format index. The checks below search for these lines as
  // printed.
  const std::string script =
      "import sys, olefile, xlrd\n"
      "ole = olefile.OleFileIO(sys.argv[1])\n"
      "print('streams', sorted('/'.join(s) for s in ole.listdir()))\n"
      "print('title', ole.get_metadata().title)\n"
      "book = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
      "print('sheets', book.nsheets)\n"
      "s = book.sheet_by_index(0)\n"
      "for r in range(s.nrows):\n"
      "  for c in range(s.ncols):\n"
      "    cell = s.cell(r, c)\n"
      "    if cell.ctype in (1, 2):\n"
      "      fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str\n"
      "      print('cell', cell.ctype, repr(cell.value), fmt)\n"
      "print('merged', s.merged_cells)\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir.path() + "/read.py", script));
  const std::string out =
      Capture("/usr/bin/python3 " + Quote(dir.path() + "/read.py") + " " + Quote(path) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("'Workbook'"), std::string::npos) << out;
  EXPECT_NE(out.find("title b'Scripted workbook'"), std::string::npos) << out;
  EXPECT_NE(out.find("sheets 2"), std::string::npos) << out;
  // Type 2 shows that the text was stored as a number, and the format that it will still look as
  // it was written.
  EXPECT_NE(out.find("cell 2 1234.5 #,##0.00"), std::string::npos) << out;
  EXPECT_NE(out.find("cell 2 -12.0 General"), std::string::npos) << out;
  EXPECT_NE(out.find("cell 2 7.0 000"), std::string::npos) << out;
  EXPECT_NE(out.find("cell 1 'Merged'"), std::string::npos) << out;
  EXPECT_NE(out.find("merged [("), std::string::npos) << out;
}

}  // namespace
