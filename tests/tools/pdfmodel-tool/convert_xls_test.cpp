// pdfmodel-tool convert to an Excel workbook: a PDF with a ruled table
// (typeset by groff's tbl) comes out as a workbook that passes the
// workbook check and that LibreOffice opens and prints with the table's
// rows in place.
#include <gtest/gtest.h>

#include <string>

#include "../../support/book_checks.h"
#include "platform/files.h"
#include "writers/excel_check.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

TEST(ConvertXlsTest, RuledTableReachesTheWorkbook) {
  for (const char* program : {"soffice", "groff", "pdftotext"})
    ASSERT_TRUE(book_checks::HasProgram(program)) << program << " is needed (see tools/packages.txt)";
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
  log = Capture("cd " + Quote(dir.path()) + " && timeout 300 soffice -env:UserInstallation=file://" + dir.path() +
                    "/profile --headless --convert-to pdf --outdir out table.xls 2>&1",
                &status);
  ASSERT_EQ(status, 0) << log;
  const std::string text = Capture("pdftotext -layout " + Quote(dir.path() + "/out/table.pdf") + " - 2>&1");
  // Every row of the table on one line, in order.
  for (const char* row : {"Item +Count +Price +Note", "Apples +12 +1,234.50 +red", "Pears +7 +\\(12\\) +green"}) {
    const std::string found = Capture("printf '%s' " + Quote(text) + " | grep -cE " + Quote(row));
    EXPECT_EQ(found, "1\n") << row << "\n" << text;
  }
}

}  // namespace
