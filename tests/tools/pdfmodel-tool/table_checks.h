// What the end-to-end table tests share: converting a PDF with the tool,
// the tables of a book's XHTML (rows of cells, each cell's own text without
// the text of tables nested in it) and calibre's text of a Mobi book.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../support/book_checks.h"
#include "pdf_builder.h"

namespace table_checks {

using book_checks::Capture;
using book_checks::OneLine;
using book_checks::Quote;

struct ParsedTable {
  int depth = 0;  // 0 for a table in the flow, 1 for one in a cell, ...
  std::vector<std::vector<std::string>> rows;
};

inline std::string DecodeEntities(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&nbsp;", " "}, {"&#160;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"},
  };
  for (const auto& [entity, plain] : entities)
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::strlen(entity), plain);
  return OneLine(text);
}

// The tables of an XHTML text in the order they open.
inline std::vector<ParsedTable> Tables(const std::string& xhtml) {
  std::vector<ParsedTable> tables;
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < xhtml.size();) {
    if (xhtml[i] != '<') {
      if (!open.empty()) {
        ParsedTable& t = tables[open.back()];
        if (!t.rows.empty() && !t.rows.back().empty()) t.rows.back().back() += xhtml[i];
      }
      ++i;
      continue;
    }
    const std::size_t end = xhtml.find('>', i);
    if (end == std::string::npos) break;
    std::string name = xhtml.substr(i + 1, end - i - 1);
    name = name.substr(0, name.find_first_of(" \t\n/", name[0] == '/' ? 1 : 0));
    if (name == "table") {
      tables.push_back(ParsedTable{static_cast<int>(open.size()), {}});
      open.push_back(tables.size() - 1);
    } else if (name == "/table" && !open.empty()) {
      open.pop_back();
    } else if (name == "tr" && !open.empty()) {
      tables[open.back()].rows.emplace_back();
    } else if (name == "td" && !open.empty() && !tables[open.back()].rows.empty()) {
      tables[open.back()].rows.back().emplace_back();
    } else if (!open.empty() && (name == "p" || name == "/p" || name == "br")) {
      ParsedTable& t = tables[open.back()];
      if (!t.rows.empty() && !t.rows.back().empty()) t.rows.back().back() += ' ';
    }
    i = end + 1;
  }
  for (ParsedTable& t : tables)
    for (auto& row : t.rows)
      for (std::string& cell : row) cell = DecodeEntities(cell);
  return tables;
}

// The expected text of every cell, row by row ("" for an empty cell).
using Cells = std::vector<std::vector<std::string>>;

inline void ExpectTable(const ParsedTable& table, const Cells& cells, const std::string& what) {
  ASSERT_EQ(table.rows.size(), cells.size()) << what;
  for (std::size_t r = 0; r < cells.size(); ++r) {
    ASSERT_EQ(table.rows[r].size(), cells[r].size()) << what << " row " << r;
    for (std::size_t c = 0; c < cells[r].size(); ++c)
      EXPECT_EQ(table.rows[r][c], cells[r][c]) << what << " row " << r << " cell " << c;
  }
}

// A book's files through unzip.
inline std::string ReadFromZip(const std::string& zip, const std::string& name) {
  return Capture("unzip -p " + Quote(zip) + " " + Quote(name));
}

// The XHTML chapters of an EPUB book, joined in the order the package lists
// them.
inline std::string BookXhtml(const std::string& epub) {
  const std::string container = ReadFromZip(epub, "META-INF/container.xml");
  const std::size_t at = container.find("full-path=\"");
  if (at == std::string::npos) return "";
  const std::string opfPath = container.substr(at + 11, container.find('"', at + 11) - at - 11);
  const std::string folder = opfPath.substr(0, opfPath.rfind('/') + 1);
  const std::string opf = ReadFromZip(epub, opfPath);
  std::string all;
  for (std::size_t item = opf.find("<item "); item != std::string::npos; item = opf.find("<item ", item + 1)) {
    const std::string tag = opf.substr(item, opf.find('>', item) - item);
    if (tag.find("application/xhtml+xml") == std::string::npos) continue;
    const std::size_t href = tag.find("href=\"");
    all += ReadFromZip(epub, folder + tag.substr(href + 6, tag.find('"', href + 6) - href - 6));
  }
  return all;
}

class TableBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"java", "ebook-convert", "unzip"})
      ASSERT_TRUE(book_checks::HasProgram(program)) << program << " is needed (see tools/packages-test.txt)";
    struct stat st;
    ASSERT_EQ(stat("/usr/share/java/epubcheck.jar", &st), 0) << "epubcheck is needed";
    home_ = dir_.path() + "/home";
    ASSERT_EQ(pdfl_test::Run("mkdir -p " + Quote(home_)), 0);
  }

  // The XHTML of the PDF's EPUB book, which epubcheck must pass ("" when
  // the conversion fails).
  std::string EpubXhtml(const std::string& pdf) {
    const std::string epub = pdf + ".epub";
    int status = 0;
    const std::string log =
        Capture(Quote(PDFMODEL_TOOL) + " convert " + Quote(pdf) + " " + Quote(epub) + " 2>&1", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    const std::string report = book_checks::Epubcheck(epub, &status);
    EXPECT_EQ(status, 0) << report;
    return BookXhtml(epub);
  }

  // calibre's text of the PDF's Mobi book, flattened to one line.
  std::string MobiText(const std::string& pdf) {
    const std::string mobi = pdf + ".mobi";
    int status = 0;
    const std::string log =
        Capture(Quote(PDFMODEL_TOOL) + " convert " + Quote(pdf) + " " + Quote(mobi) + " 2>&1", &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    std::string calibreLog;
    EXPECT_TRUE(book_checks::CalibreConvert(mobi, mobi + ".txt", home_, &calibreLog)) << calibreLog;
    return OneLine(pdfl_test::ReadFile(mobi + ".txt"));
  }

  // Every cell's text is in calibre's text of the Mobi book, row after row.
  void ExpectMobiHasCells(const std::string& text, const Cells& cells) {
    std::size_t from = 0;
    for (const auto& row : cells)
      for (const std::string& cell : row) {
        if (cell.empty()) continue;
        const std::size_t at = text.find(cell, from);
        EXPECT_NE(at, std::string::npos) << "\"" << cell << "\" is missing (or out of order) in:\n" << text;
        if (at != std::string::npos) from = at;
      }
  }

  pdfl_test::TempDir dir_;
  std::string home_;
};

}  // namespace table_checks
