// pdfmodel-tool convert to a Word document: a real manual typeset by TeX
// (glpk-doc's cnfsat.pdf, fetched with apt-get download) must come out as a
// document LibreOffice and antiword read, holding 98 % of pdftotext's
// letters in order.
#include <gtest/gtest.h>

#include <string>

#include "../../support/book_checks.h"
#include "platform/files.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

// Converts once, then has two independent readers extract the text, each compared with the same
// pdftotext reference, so a file that only one of them tolerates still fails.
TEST(ConvertDocTest, ManualToDocKeepsTheText) {
  for (const char* program : {"soffice", "antiword", "pdftotext", "file"})
    ASSERT_TRUE(book_checks::HasProgram(program)) << program << " is needed (see tools/packages-test.txt)";
  platform::TempFolder dir("convert-doc-");
  std::string log;
  const std::string pdf = book_checks::FetchManual(dir.path(), "glpk-doc", "usr/share/doc/glpk-doc/cnfsat.pdf", &log);
  ASSERT_FALSE(pdf.empty()) << log;
  const std::string doc = dir.path() + "/cnfsat.doc";
  int status = 0;
  // Stderr is merged into the captured output so that a failed assertion prints the tool's own
  // message.
  log = Capture(Quote(PDFMODEL_TOOL) + " convert " + Quote(pdf) + " " + Quote(doc) + " 2>&1", &status);
  ASSERT_EQ(status, 0) << log;
  EXPECT_EQ(Capture("file -b --mime-type " + Quote(doc)), "application/msword\n");

  const std::u32string reference = book_checks::Letters(Capture("pdftotext -q " + Quote(pdf) + " -"));
  // A floor on the reference keeps the ratios below meaningful: an empty or tiny extraction would
  // prove nothing.
  ASSERT_GT(reference.size(), 2000u);
  // The cd makes the relative out and cnfsat.doc resolve in the temporary folder. The private
  // profile keeps a LibreOffice already running from taking the call, and timeout turns a hang
  // into a nonzero status after 300 seconds.
  log = Capture("cd " + Quote(dir.path()) + " && timeout 300 soffice -env:UserInstallation=file://" + dir.path() +
                    "/profile --headless --convert-to txt:Text --outdir out cnfsat.doc 2>&1",
                &status);
  ASSERT_EQ(status, 0) << log;
  std::string text;
  // A zero status from soffice does not prove that it wrote a file, so the output must also be
  // readable.
  ASSERT_TRUE(platform::ReadFile(dir.path() + "/out/cnfsat.txt", text)) << log;
  EXPECT_GE(book_checks::SharedInOrder(reference, book_checks::Letters(text)), 0.98) << text.substr(0, 3000);
  const std::string antiword = Capture("antiword " + Quote(doc) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << antiword;
  EXPECT_GE(book_checks::SharedInOrder(reference, book_checks::Letters(antiword)), 0.98) << antiword.substr(0, 3000);
}

}  // namespace
