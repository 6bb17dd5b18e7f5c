/*
 * Splits a byte stream into records for inspection and drives an ExcelWriter through a fixed
 * script of pages, table, text box and picture. WriteScriptedWorkbook is the full script; it
 * builds on TableRow and Paragraph, which get their geometry and formats from Box, Cell and Font.
 * Begin and End calls must stay paired and nested as they are here.
 */
#include "excel_test_support.h"

#include <cstring>

namespace excel_test {
namespace {

// A 4x4 red PNG.
const unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
                              0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x02, 0x00, 0x00, 0x00, 0x26,
                              0x93, 0x09, 0x29, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
                              0xCF, 0xC0, 0x00, 0x47, 0x0C, 0xC4, 0x71, 0x00, 0xAE, 0x93, 0x0F, 0xF1, 0xD0, 0x5F, 0x23,
                              0x9E, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

}  // namespace

// Each record is a little-endian 16-bit id, a 16-bit body length and the body. The bytes 09 08 02
// 00 AA BB give id 0x0809, a two-byte body and a next position of 6.
std::vector<Record> Records(const std::vector<std::uint8_t>& s) {
  std::vector<Record> out;
  for (std::size_t at = 0; at + 4 <= s.size();) {
    Record r;
    r.id = static_cast<std::uint16_t>(s[at] | (s[at + 1] << 8));
    const std::size_t n = s[at + 2] | (s[at + 3] << 8);
    r.offset = at;
    // A body that runs past the end stops the walk, and the partial record is left out; copying it
    // would read beyond the buffer.
    if (at + 4 + n > s.size()) break;
    r.body.assign(s.begin() + static_cast<std::ptrdiff_t>(at + 4), s.begin() + static_cast<std::ptrdiff_t>(at + 4 + n));
    out.push_back(std::move(r));
    at += 4 + n;
  }
  return out;
}

// Copies the matches in stream order, so their offsets still refer to the original stream.
std::vector<Record> WithId(const std::vector<Record>& records, std::uint16_t id) {
  std::vector<Record> out;
  for (const Record& r : records)
    if (r.id == id) out.push_back(r);
  return out;
}

MSWordCharFormat Font(const char* name, int halfPoints) {
  MSWordCharFormat f;
  std::strncpy(f.fontName, name, sizeof f.fontName - 1);
  f.size = halfPoints;
  f.spaceWidth = 50;
  return f;
}

MSWordParagraphFormat Box(int left, int top, int right, int bottom) {
  MSWordParagraphFormat p;
  p.left = left, p.top = top, p.right = right, p.bottom = bottom;
  p.lineSpacing = 240;
  return p;
}

void Paragraph(ExcelWriter& w, const MSWordParagraphFormat& box, const char16_t* text) {
  w.BeginParagraph(&box);
  const MSWordCharFormat f = Font();
  w.SetCharFormat(&f);
  w.WriteText(text);
  w.EndParagraph(false);
}

MSWordTableCell Cell(int left, int right, int colSpan) {
  MSWordTableCell c;
  c.left = left, c.right = right, c.colSpan = colSpan;
  for (int side = 0; side < 4; ++side) c.borderPresent[side] = true, c.borderWidth[side] = 15;
  return c;
}

// Column i covers 1500*i to 1500*(i+1), whatever its span. The text box is shifted by a further
// 1500, the value the script gives BeginTable, so column 1 has cell edges 1500 and 3000 but text
// from 3000 to 4500.
void TableRow(ExcelWriter& w, const std::vector<const char16_t*>& texts, int height, const std::vector<int>& spans) {
  w.BeginRow();
  int left = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    w.BeginCell();
    // A null text still produces a cell, only without a paragraph.
    if (texts[i]) Paragraph(w, Box(1500 + left, 0, 1500 + left + 1500, 300), texts[i]);
    // A span list shorter than the texts is filled up with 1.
    const int span = i < spans.size() ? spans[i] : 1;
    const MSWordTableCell cell = Cell(left, left + 1500, span);
    w.EndCell(&cell);
    left += 1500;
  }
  w.EndRow(height, false);
}

void WriteScriptedWorkbook(ExcelWriter& w) {
  w.SetTitle(u"Scripted workbook");
  w.SetAuthor(u"Scripted author");
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  Paragraph(w, Box(1440, 1440, 9000, 1700), u"Heading one");
  Paragraph(w, Box(1440, 1800, 9000, 2060), u"Second line");
  w.BeginTable(1500, 3000);
  TableRow(w, {u"1,234.50", u"(12)", u"007"});
  // "Merged" spans two columns, and the null text is the column it covers; that cell is still
  // sent, so "Tail" stays at index 2.
  TableRow(w, {u"Merged", nullptr, u"Tail"}, 400, {2, 1, 1});
  w.EndTable();
  w.EndPage(false);

  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  Paragraph(w, Box(1440, 1440, 9000, 1700), u"Page two text");
  MSWordTextBox box;
  box.left = box.innerLeft = 1440, box.top = box.innerTop = 3000;
  box.right = box.innerRight = 5000, box.bottom = box.innerBottom = 4000;
  box.lineOn = true, box.lineColor = 0, box.lineWidth = 20;
  w.BeginTextBox(&box);
  Paragraph(w, Box(1500, 3050, 4900, 3300), u"Box text");
  w.EndTextBox();
  MSWordPicture picture;
  picture.left = 6000, picture.top = 3000, picture.right = 8000, picture.bottom = 5000;
  // Matches the 4x4 image in kPng.
  picture.pixelWidth = picture.pixelHeight = 4;
  picture.format = kPicturePng;
  picture.data = kPng;
  picture.dataLength = sizeof kPng;
  w.InsertPicture(&picture, nullptr);
  // The last page passes true where the first passed false.
  w.EndPage(true);
}

}  // namespace excel_test
