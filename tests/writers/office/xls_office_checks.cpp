// The scripted workbook read back by LibreOffice (slow): its CSV of the
// first sheet holds the paragraphs and the table, numbers as numbers.
#include <gtest/gtest.h>

#include <string>

#include "../../support/book_checks.h"
#include "../support/excel_test_support.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

TEST(XlsOfficeCheck, ScriptedWorkbookIsReadByLibreOffice) {
  ASSERT_TRUE(book_checks::HasProgram("soffice")) << "soffice is needed (see tools/packages-test.txt)";
  platform::TempFolder dir("xls-office-");
  {
    ExcelWriter w;
    ASSERT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(dir.path() + "/out.xls").c_str(), 0));
    excel_test::WriteScriptedWorkbook(w);
    ASSERT_TRUE(w.EndDocument());
  }
  int status = 0;
  const std::string log = Capture("cd " + Quote(dir.path()) + " && timeout 300 soffice -env:UserInstallation=file://" +
                                      dir.path() + "/profile --headless --convert-to csv --outdir out out.xls 2>&1",
                                  &status);
  ASSERT_EQ(status, 0) << log;
  std::string csv;
  ASSERT_TRUE(platform::ReadFile(dir.path() + "/out/out.csv", csv)) << log;
  // The CSV holds the cells' values: the table's numbers as numbers.
  for (const char* text : {"Heading one", "Second line", ",1234.5,-12,7", "Merged", "Tail"})
    EXPECT_NE(csv.find(text), std::string::npos) << text << "\n" << csv;
}

}  // namespace
