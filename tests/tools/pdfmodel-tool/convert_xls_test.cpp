// pdfmodel-tool convert to an Excel workbook: a PDF with a ruled table
// (typeset by groff's tbl) comes out as a workbook that passes the
// workbook check, whose cells xls2csv reads back one table cell per sheet
// cell, and that LibreOffice opens and prints with the table's rows in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/book_checks.h"
#include "platform/files.h"
#include "writers/excel_check.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

// xls2csv's output as rows of cells, quotes removed and the spaces around
// each cell trimmed (cell text keeps the gap before it as leading spaces).
std::vector<std::vector<std::string>> ParseCsv(const std::string& csv) {
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false;
  auto endCell = [&] {
    const auto first = cell.find_first_not_of(' ');
    rows.back().push_back(first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
    cell.clear();
  };
  for (std::size_t i = 0; i < csv.size(); ++i) {
    const char c = csv[i];
    if (quoted) {
      if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      endCell();
    } else if (c == '\n') {
      endCell();
      rows.emplace_back();
    } else if (c != '\r' && c != '\f') {
      cell += c;
    }
  }
  if (!cell.empty() || !rows.back().empty()) endCell();
  return rows;
}

TEST(ConvertXlsTest, RuledTableReachesTheWorkbook) {
  for (const char* program : {"soffice", "groff", "pdftotext"})
    ASSERT_TRUE(book_checks::HasProgram(program)) << program << " is needed (see tools/packages-test.txt)";
  platform::TempFolder dir("convert-xls-");
  ASSERT_TRUE(platform::WriteFileAtomic(dir.path() + "/table.tr",
                                        ".TS\nallbox center tab(;);\nl l l l.\nItem;Count;Price;Note\n"
                                        "Apples;12;1,234.50;red\nPears;7;(12);green\nPlums;007;3.5;blue\n.TE\n"));
  int status = 0;
  std::string log = Capture("cd " + Quote(dir.path()) + " && groff -t -Tpdf table.tr > table.pdf 2>&1", &status);
  ASSERT_EQ(status, 0) << log;
  const std::string xls = dir.path() + "/table.xls";
  log = Capture(Quote(PDFMODEL_TOOL) + " convert " + Quote(dir.path() + "/table.pdf") + " " + Quote(xls) + " 2>&1",
                &status);
  ASSERT_EQ(status, 0) << log;
  bool noCells = true;
  EXPECT_TRUE(CheckWorkbookFile(xls, &noCells));
  EXPECT_FALSE(noCells);

  // Each table cell in a sheet cell of its own, rows and columns as in the
  // PDF: the four rows consecutive, the four columns side by side. Numbers
  // come back as values ("(12)" is -12, "007" is 7 shown through "000").
  const std::string csv = Capture("xls2csv " + Quote(xls) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << csv;
  const std::vector<std::vector<std::string>> expected = {{"Item", "Count", "Price", "Note"},
                                                          {"Apples", "12", "1234.5", "red"},
                                                          {"Pears", "7", "-12", "green"},
                                                          {"Plums", "7", "3.5", "blue"}};
  const auto rows = ParseCsv(csv);
  std::size_t top = 0, left = 0;
  bool found = false;
  for (std::size_t r = 0; r < rows.size() && !found; ++r)
    for (std::size_t c = 0; c < rows[r].size() && !found; ++c)
      if (rows[r][c] == "Item") top = r, left = c, found = true;
  ASSERT_TRUE(found) << csv;
  ASSERT_LE(top + expected.size(), rows.size()) << csv;
  for (std::size_t r = 0; r < expected.size(); ++r) {
    const auto& row = rows[top + r];
    ASSERT_LE(left + expected[r].size(), row.size()) << "row " << r << "\n" << csv;
    for (std::size_t c = 0; c < expected[r].size(); ++c)
      EXPECT_EQ(row[left + c], expected[r][c]) << "row " << r << " column " << c << "\n" << csv;
    // Nothing else on the table's rows: no text left over in stray cells.
    for (std::size_t c = 0; c < row.size(); ++c)
      if (c < left || c >= left + expected[r].size()) EXPECT_EQ(row[c], "") << "row " << r << "\n" << csv;
  }

  log = Capture("cd " + Quote(dir.path()) + " && timeout 300 soffice -env:UserInstallation=file://" + dir.path() +
                    "/profile --headless --convert-to pdf --outdir out table.xls 2>&1",
                &status);
  ASSERT_EQ(status, 0) << log;
  const std::string text = Capture("pdftotext -layout " + Quote(dir.path() + "/out/table.pdf") + " - 2>&1");
  // Every row of the table on one line, numbers shown through their formats.
  for (const char* row :
       {"Item +Count +Price +Note", "Apples +12 +1,234.50 +red", "Pears +7 +-12 +green", "Plums +007 +3.5 +blue"}) {
    const std::string found = Capture("printf '%s' " + Quote(text) + " | grep -cE " + Quote(row));
    EXPECT_EQ(found, "1\n") << row << "\n" << text;
  }
}

}  // namespace
