// pdfmodel-tool convert to an Excel workbook: a PDF with a ruled table
// (typeset by groff's tbl) between headed paragraphs comes out as a
// workbook that passes the workbook check, whose cells xls2csv reads back
// one table cell per sheet cell, and that LibreOffice opens and prints with
// the table's rows in place and the paragraphs' text boxes apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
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

struct Word {
  int page;
  double left, top, right, bottom;
  std::string text;
};

// The words of a PDF with their pages and boxes, as pdftotext -bbox gives
// them.
std::vector<Word> PdfWords(const std::string& pdf) {
  const std::string xml = Capture("pdftotext -bbox " + Quote(pdf) + " - 2>&1");
  const std::regex item(
      R"re(<page |<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  int page = 0;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), item); it != std::sregex_iterator(); ++it) {
    if (!(*it)[1].matched) {
      ++page;
      continue;
    }
    words.push_back(
        {page, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  }
  return words;
}

TEST(ConvertXlsTest, RuledTableReachesTheWorkbook) {
  for (const char* program : {"soffice", "groff", "pdftotext"})
    ASSERT_TRUE(book_checks::HasProgram(program)) << program << " is needed (see tools/packages-test.txt)";
  platform::TempFolder dir("convert-xls-");
  // The paragraphs go to text boxes, each line of a paragraph its own; the
  // first one ends just above the table.
  ASSERT_TRUE(platform::WriteFileAtomic(
      dir.path() + "/table.tr",
      ".SH\nSales\n.LP\nThe quarterly report lists the sales of every branch. Each branch reports its numbers at "
      "the end of the quarter, and the figures are checked twice before they are printed in the table below, which "
      "gives the count and the price of each kind of fruit.\n"
      ".TS\nallbox center tab(;);\nl l l l.\nItem;Count;Price;Note\n"
      "Apples;12;1,234.50;red\nPears;7;(12);green\nPlums;007;3.5;blue\n.TE\n"
      ".SH\nNotes\n.LP\nApples and pears sold well in the north, plums in the south. The branches in the west sold "
      "less than last year, because the harvest came late and the markets opened a week after the usual date.\n"));
  int status = 0;
  std::string log = Capture("cd " + Quote(dir.path()) + " && groff -t -ms -Tpdf table.tr > table.pdf 2>&1", &status);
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

  // The page has one font size, and so has LibreOffice's print of it: the
  // lines after the first of a text box once came out larger, and the box
  // grew over the table below it. No word is drawn over another (touching
  // the line above or below is not being drawn over).
  const std::vector<Word> words = PdfWords(dir.path() + "/out/table.pdf");
  ASSERT_GT(words.size(), 60u) << text;
  const double height = words[0].bottom - words[0].top;
  std::string otherSize, drawnOver;
  for (const Word& w : words)
    if (std::abs(w.bottom - w.top - height) > 0.5) otherSize += w.text + " ";
  for (std::size_t i = 0; i < words.size(); ++i)
    for (std::size_t j = i + 1; j < words.size(); ++j) {
      const Word &a = words[i], &b = words[j];
      const double across = std::min(a.right, b.right) - std::max(a.left, b.left);
      const double down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      if (a.page == b.page && across > 0.2 * std::min(a.right - a.left, b.right - b.left) &&
          down > 0.4 * std::min(a.bottom - a.top, b.bottom - b.top))
        drawnOver += a.text + " over " + b.text + "; ";
    }
  EXPECT_EQ(otherSize, "") << text;
  EXPECT_EQ(drawnOver, "") << text;
}

}  // namespace
