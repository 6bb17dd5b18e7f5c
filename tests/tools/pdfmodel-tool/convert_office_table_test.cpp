// A table that LibreOffice exports to PDF (from a small flat ODT with ruled
// cells and a cell across two columns) becomes a table of the EPUB book with
// its rows, columns and cells, between the paragraphs around it; calibre
// finds every cell in the Mobi book. One LibreOffice call: a slow test.
#include <gtest/gtest.h>

#include <string>

#include "table_checks.h"

namespace {

using table_checks::Cells;

std::string Cell(const std::string& text, int span = 1) {
  return "<table:table-cell table:style-name=\"Cell\"" +
         (span > 1 ? " table:number-columns-spanned=\"" + std::to_string(span) + "\"" : std::string()) + "><text:p>" +
         text + "</text:p></table:table-cell>" + (span > 1 ? "<table:covered-table-cell/>" : "");
}

const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
    "<office:automatic-styles><style:style style:name=\"Cell\" style:family=\"table-cell\">"
    "<style:table-cell-properties fo:padding=\"0.1cm\" fo:border=\"0.5pt solid #000000\"/></style:style>"
    "</office:automatic-styles>\n<office:body><office:text>\n";

using TableBookTest = table_checks::TableBookTest;

TEST_F(TableBookTest, OfficeExportedTableBecomesATable) {
  ASSERT_TRUE(book_checks::HasProgram("soffice")) << "LibreOffice is needed (see tools/packages-test.txt)";
  const std::string fodt = dir_.Write(
      "office.fodt", std::string(kHead) + "<text:p>Text before the office table.</text:p>\n" +
                         "<table:table table:name=\"T1\"><table:table-column table:number-columns-repeated=\"3\"/>" +
                         "<table:table-row>" + Cell("Animal") + Cell("Food") + Cell("Weight") + "</table:table-row>" +
                         "<table:table-row>" + Cell("Gnu") + Cell("Grass") + Cell("250") + "</table:table-row>" +
                         "<table:table-row>" + Cell("Emu") + Cell("Seeds") + Cell("45") + "</table:table-row>" +
                         "<table:table-row>" + Cell("Total of both", 2) + Cell("295") + "</table:table-row>" +
                         "</table:table>\n<text:p>Text after the office table.</text:p>\n" +
                         "</office:text></office:body></office:document>\n");
  // A private profile, so that a LibreOffice open elsewhere does not serve
  // the call.
  ASSERT_EQ(pdfl_test::Run("HOME=" + book_checks::Quote(home_) + " soffice --headless --convert-to pdf --outdir " +
                           book_checks::Quote(dir_.path()) + " " + book_checks::Quote(fodt) + " >/dev/null 2>&1"),
            0);
  const std::string pdf = dir_.path() + "/office.pdf";
  const Cells cells = {
      {"Animal", "Food", "Weight"}, {"Gnu", "Grass", "250"}, {"Emu", "Seeds", "45"}, {"Total of both", "", "295"}};
  const std::string xhtml = EpubXhtml(pdf);
  const auto tables = table_checks::Tables(xhtml);
  ASSERT_EQ(tables.size(), 1u) << xhtml;
  table_checks::ExpectTable(tables[0], cells, "office table");
  const std::size_t before = xhtml.find("Text before the office table."), after = xhtml.find("Text after");
  const std::size_t open = xhtml.find("<table"), close = xhtml.find("</table>");
  EXPECT_LT(before, open);
  EXPECT_GT(after, close);
  EXPECT_NE(after, std::string::npos);
  ExpectMobiHasCells(MobiText(pdf), cells);
}

}  // namespace
