// Ruled tables end to end: PDFs with ruled tables (drawn here, and made by
// groff's tbl) become EPUB books whose XHTML holds one table per drawn table
// with the PDF's rows and columns and each cell's text in its cell, with
// the text around it before and after it; epubcheck passes the books and
// calibre finds every cell's text in the Mobi books.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_checks.h"

namespace {

using table_checks::Cells;
using table_checks::ExpectTable;
using table_checks::ParsedTable;
using table_checks::Tables;

std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  return buffer;
}

std::string Text(double x, double y, const std::string& text) {
  return "BT /F1 10 Tf 1 0 0 1 " + Number(x) + " " + Number(y) + " Tm (" + text + ") Tj ET\n";
}

std::string Line(double x1, double y1, double x2, double y2) {
  return Number(x1) + " " + Number(y1) + " m " + Number(x2) + " " + Number(y2) + " l S\n";
}

// A ruled grid of cells w x h points from (x, top) down, with each cell's
// text; an empty text leaves the cell empty. skip lists the vertical pieces
// (row, column line) left out to merge two cells.
std::string Grid(double x, double top, double w, double h, const Cells& cells,
                 const std::vector<std::pair<int, int>>& skip = {}) {
  const int rows = static_cast<int>(cells.size()), columns = static_cast<int>(cells[0].size());
  std::string out = "0.8 w\n";
  for (int r = 0; r <= rows; ++r) out += Line(x, top - h * r, x + w * columns, top - h * r);
  for (int c = 0; c <= columns; ++c)
    for (int r = 0; r < rows; ++r) {
      bool skipped = false;
      for (const auto& s : skip) skipped = skipped || (s.first == r && s.second == c);
      if (!skipped) out += Line(x + w * c, top - h * r, x + w * c, top - h * (r + 1));
    }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      if (!cells[r][c].empty()) out += Text(x + w * c + 6, top - h * r - h + 8, cells[r][c]);
  return out;
}

std::string PagesPdf(const std::vector<std::string>& contents) {
  pdfl_test::PdfBuilder b;
  const int catalog = b.Reserve(), root = b.Reserve();
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::string kids;
  for (const std::string& content : contents) {
    const int stream = b.AddStream("<< >>", content);
    const int page = b.Add("<< /Type /Page /Parent " + std::to_string(root) +
                           " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) +
                           " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>");
    kids += std::to_string(page) + " 0 R ";
  }
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R >>");
  b.Set(root, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
  return b.Build(catalog);
}

// The text is in the XHTML before (after) the first (last) cell of the
// table.
void ExpectAround(const std::string& xhtml, const std::string& before, const std::string& firstCell,
                  const std::string& lastCell, const std::string& after) {
  const std::size_t b = xhtml.find(before), f = xhtml.find(firstCell), l = xhtml.rfind(lastCell), a = xhtml.find(after);
  ASSERT_NE(b, std::string::npos) << before;
  ASSERT_NE(a, std::string::npos) << after;
  EXPECT_LT(b, f) << before << " comes after the table";
  EXPECT_GT(a, l) << after << " comes before the table";
}

using TableBookTest = table_checks::TableBookTest;

const Cells kSpanning = {{"Wide heading cell", "", "Third"}, {"Gnu", "Grass", "250"}, {"Emu", "Seeds", "45"}};
const Cells kInner = {{"Inner one", "Inner two"}, {"Inner three", "Inner four"}};
const Cells kOuter = {{"", "Outer right"}, {"Outer low left", "Outer low right"}};
const Cells kFirstPart = {{"Month", "Rain", "Sun"}, {"January", "Wet", "Little"}, {"February", "Damp", "Some"}};
const Cells kSecondPart = {{"March", "Mild", "More"}, {"April", "Showers", "Plenty"}};
const Cells kRulesOnly = {{"Alder", "Birch", "Cedar"}, {"Damson", "Elder", "Fir"}};

std::string DrawnTablesPdf() {
  std::vector<std::string> pages;
  // A 3 x 3 grid whose top-left cell spans two columns.
  pages.push_back(Text(72, 740, "Text before the spanning table.") + Grid(72, 700, 150, 24, kSpanning, {{0, 1}}) +
                  Text(72, 600, "Text after the spanning table."));
  // A 2 x 2 table inside the top-left cell of another.
  Cells outer = kOuter;
  pages.push_back(Text(72, 740, "Text before the nested tables.") + Grid(72, 700, 220, 110, outer) +
                  Grid(84, 690, 96, 30, kInner) + Text(72, 440, "Text after the nested tables."));
  // A table that goes on over the next page.
  pages.push_back(Text(72, 740, "Text before the long table.") + Grid(72, 120, 150, 24, kFirstPart));
  pages.push_back(Grid(72, 740, 150, 24, kSecondPart) + Text(72, 660, "Text after the long table."));
  // Rows between horizontal rules only, as LaTeX's booktabs draws them: no
  // cell is drawn, so no table is made, but the rows stay in order.
  std::string booktabs = Text(72, 740, "Text before the rules.") + "1.2 w\n" + Line(72, 700, 372, 700) + "0.5 w\n" +
                         Line(72, 676, 372, 676) + "1.2 w\n" + Line(72, 628, 372, 628);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) booktabs += Text(78 + 100 * c, 682 - 24 * r, kRulesOnly[r][c]);
  pages.push_back(booktabs + Text(72, 600, "Text after the rules."));
  return PagesPdf(pages);
}

TEST_F(TableBookTest, DrawnTablesBecomeTablesWithTheirCells) {
  const std::string pdf = dir_.Write("drawn.pdf", DrawnTablesPdf());
  const std::string xhtml = EpubXhtml(pdf);
  const std::vector<ParsedTable> tables = Tables(xhtml);
  ASSERT_EQ(tables.size(), 5u) << xhtml;
  ExpectTable(tables[0], kSpanning, "spanning");
  ExpectTable(tables[1], kOuter, "outer");
  EXPECT_EQ(tables[2].depth, 1);
  ExpectTable(tables[2], kInner, "inner");
  ExpectTable(tables[3], kFirstPart, "first part");
  ExpectTable(tables[4], kSecondPart, "second part");
  for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_EQ(tables[i].depth, 0) << i;
  ExpectAround(xhtml, "Text before the spanning table.", "Wide heading cell", "Seeds", "Text after the spanning");
  ExpectAround(xhtml, "Text before the nested tables.", "Inner one", "Outer low right", "Text after the nested");
  ExpectAround(xhtml, "Text before the long table.", "Month", "Plenty", "Text after the long table.");
  // The rows between rules only keep their order.
  const std::string flat = table_checks::DecodeEntities(xhtml);
  std::size_t from = flat.find("Text before the rules.");
  for (const auto& row : kRulesOnly)
    for (const std::string& cell : row) {
      const std::size_t at = flat.find(cell, from);
      EXPECT_NE(at, std::string::npos) << cell;
      from = at == std::string::npos ? from : at;
    }

  const std::string mobi = MobiText(pdf);
  for (const Cells* cells : {&kSpanning, &kInner, &kOuter, &kFirstPart, &kSecondPart, &kRulesOnly})
    ExpectMobiHasCells(mobi, *cells);
}

// groff's tbl: an "allbox" table rules every cell and becomes a table; a
// "box" table is only framed (four rules, too few for a grid) and its text
// stays text.
TEST_F(TableBookTest, GroffTablesKeepTheirCells) {
  for (const char* program : {"groff", "ps2pdf"})
    ASSERT_TRUE(book_checks::HasProgram(program)) << program << " is needed (see tools/packages-test.txt)";
  const std::string source = dir_.Write("tables.tr",
                                        "Text before the boxed tables.\n"
                                        ".TS\nallbox;\nl l l.\n"
                                        "Fruit\tColour\tAmount\nApples\tCrimson\tTwelve\nBananas\tYellow\tSeven\n"
                                        ".TE\n"
                                        "Text between the two tables.\n"
                                        ".TS\nbox;\nl l.\nOwl\tNocturnal\nHen\tDiurnal\n.TE\n"
                                        "Text after the boxed tables.\n");
  const std::string pdf = dir_.path() + "/tables.pdf";
  ASSERT_EQ(pdfl_test::Run("groff -t -Tps " + book_checks::Quote(source) + " > " +
                           book_checks::Quote(dir_.path() + "/tables.ps") + " && ps2pdf " +
                           book_checks::Quote(dir_.path() + "/tables.ps") + " " + book_checks::Quote(pdf)),
            0);
  const Cells allbox = {{"Fruit", "Colour", "Amount"}, {"Apples", "Crimson", "Twelve"}, {"Bananas", "Yellow", "Seven"}};
  const std::string xhtml = EpubXhtml(pdf);
  const std::vector<ParsedTable> tables = Tables(xhtml);
  ASSERT_EQ(tables.size(), 1u) << xhtml;
  ExpectTable(tables[0], allbox, "allbox");
  ExpectAround(xhtml, "Text before the boxed tables.", "Fruit", "Seven", "Text between the two tables.");
  const std::string flat = table_checks::DecodeEntities(xhtml);
  for (const char* word : {"Owl", "Nocturnal", "Hen", "Diurnal"}) EXPECT_NE(flat.find(word), std::string::npos) << word;

  const std::string mobi = MobiText(pdf);
  ExpectMobiHasCells(mobi, allbox);
  ExpectMobiHasCells(mobi, {{"Owl", "Nocturnal"}, {"Hen", "Diurnal"}});
}

}  // namespace
