// pdfmodel-tool convert to an Excel workbook: a PDF with a ruled table
// (typeset by groff's tbl) comes out as a workbook LibreOffice opens, with
// the table's cells in cells.
#include <gtest/gtest.h>

#include <string>

#include "../../support/book_checks.h"
#include "platform/files.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

TEST(ConvertXlsTest, RuledTableLandsInCells) {
  for (const char* program : {"soffice", "groff"})
    ASSERT_TRUE(book_checks::HasProgram(program)) << program << " is needed (see tools/packages.txt)";
  platform::TempFolder dir("convert-xls-");
  ASSERT_TRUE(platform::WriteFileAtomic(dir.path() + "/table.tr",
                                        ".TS\nallbox;\nl l l.\nItem\tCount\tPrice\nApples\t12\t1,234.50\n"
                                        "Pears\t7\t(12)\n.TE\n"));
  int status = 0;
  std::string log = Capture("cd " + Quote(dir.path()) + " && groff -t -Tpdf table.tr > table.pdf 2>&1", &status);
  ASSERT_EQ(status, 0) << log;
  const std::string xls = dir.path() + "/table.xls";
  log = Capture(Quote(PDFMODEL_TOOL) + " convert " + Quote(dir.path() + "/table.pdf") + " " + Quote(xls) + " 2>&1",
                &status);
  ASSERT_EQ(status, 0) << log;
  log = Capture("cd " + Quote(dir.path()) + " && timeout 300 soffice -env:UserInstallation=file://" + dir.path() +
                    "/profile --headless --convert-to csv --outdir out table.xls 2>&1",
                &status);
  ASSERT_EQ(status, 0) << log;
  std::string csv;
  ASSERT_TRUE(platform::ReadFile(dir.path() + "/out/table.csv", csv)) << log;
  // Each word of the table is a cell of its own: between commas or at a
  // line's start or end.
  for (const char* cell : {"Item", "Count", "Price", "Apples", "Pears"}) {
    const std::string c = cell;
    const bool alone = csv.find("," + c + ",") != std::string::npos || csv.find("\n" + c + ",") != std::string::npos ||
                       csv.rfind(c + ",", 0) == 0 || csv.find("," + c + "\n") != std::string::npos;
    EXPECT_TRUE(alone) << cell << "\n" << csv;
  }
}

}  // namespace
