// Scripted Excel writer calls shared by the workbook tests, and a reader of
// the records of a "Workbook" stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writers/excel_writer.h"

namespace excel_test {

struct Record {
  std::uint16_t id = 0;
  std::size_t offset = 0;  // of the header in the stream
  std::vector<std::uint8_t> body;
};
std::vector<Record> Records(const std::vector<std::uint8_t>& stream);
std::vector<Record> WithId(const std::vector<Record>& records, std::uint16_t id);

MSWordCharFormat Font(const char* name = "Arial", int halfPoints = 20);
MSWordParagraphFormat Box(int left, int top, int right, int bottom);
void Paragraph(ExcelWriter& w, const MSWordParagraphFormat& box, const char16_t* text);
MSWordTableCell Cell(int left, int right, int colSpan = 1);
// A table row of cells 1500 twips wide; a null text leaves a cell empty.
void TableRow(ExcelWriter& w, const std::vector<const char16_t*>& texts, int height = 400,
              const std::vector<int>& spans = {});

// Two pages: paragraphs and a table with "1,234.50", "(12)", "007" and a
// merged cell on the first, a paragraph, a text box and a picture on the
// second.
void WriteScriptedWorkbook(ExcelWriter& w);

}  // namespace excel_test
