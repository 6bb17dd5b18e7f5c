/*
 * Checks printing through named queues, from looking up a queue to the finished PDF. A queue is
 * either an ini file under the spool folder or a name the system's print service knows; the first
 * kind leaves a PDF and a ticket in the spool folder, the second hands the PDF to lp. A device
 * context has to be driven in order: StartDoc, then StartPage and EndPage, then EndDoc, with Reset
 * allowed only between pages. The tests also make calls out of order to see them refused.
 */
#include "print/spooler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/files.h"
#include "platform/process.h"
#include "print/job_ticket.h"

namespace print {
namespace {

class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be set before a queue is opened, so that the tests use the temporary folder and not
    // the user's spool folder.
    setenv("ORVANT_SPOOL_DIR", (folder_.path() + "/spool").c_str(), 1);
    ASSERT_TRUE(platform::CreateDirectories(folder_.path() + "/spool/queues"));
    std::ofstream(folder_.path() + "/spool/queues/Keep.ini") << "[Queue]\nPaperWidth=1000\nPaperLength=500\n";
  }
  void TearDown() override { unsetenv("ORVANT_SPOOL_DIR"); }
  platform::TempFolder folder_;
};

TEST_F(SpoolerTest, QueuesAndSettings) {
  EXPECT_EQ(PrinterQueue::Open("Missing"), nullptr);
  // This path would lead to the existing Keep.ini, so the refusal comes from the form of the name
  // and not from a missing file.
  EXPECT_EQ(PrinterQueue::Open("../queues/Keep"), nullptr);
  EXPECT_EQ(PrinterDC::Create("Missing"), nullptr);
  auto queue = PrinterQueue::Open("Keep");
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(queue->DefaultDevMode().paperWidth, 1000);
  DevMode mode;
  // Only members whose bit is set here are candidates for the merge.
  mode.fields = DevMode::kPaperWidthField | DevMode::kPaperLengthField | DevMode::kPrintQualityField;
  mode.paperWidth = -5;  // a wrapped 16-bit side is refused, the default kept
  mode.paperLength = 254;
  mode.printQuality = 96;
  const DevMode merged = queue->Merge(mode);
  EXPECT_EQ(merged.paperWidth, 1000);
  EXPECT_EQ(merged.paperLength, 254);
  EXPECT_EQ(merged.printQuality, 96);
}

TEST_F(SpoolerTest, JobsAreSpooledAsPdf) {
  auto dc = PrinterDC::Create("Keep");
  ASSERT_NE(dc, nullptr);
  EXPECT_FALSE(dc->StartPage());  // no job yet
  ASSERT_TRUE(dc->StartDoc("Book"));
  DevMode mode;
  mode.fields = DevMode::kPaperWidthField | DevMode::kPaperLengthField | DevMode::kPrintQualityField;
  mode.paperWidth = 2540;
  mode.paperLength = 1270;
  mode.printQuality = 96;
  ASSERT_TRUE(dc->Reset(mode));
  ASSERT_TRUE(dc->StartPage());
  EXPECT_FALSE(dc->Reset(DevMode()));  // never inside a page
  ASSERT_NE(dc->Canvas(), nullptr);
  // Paper sides are in tenths of a millimetre: 2540 is 254 mm or 10 inches, which makes 960 pixels
  // at 96 per inch, and 1270 makes 480.
  EXPECT_EQ(dc->Canvas()->Width(), 960);
  EXPECT_EQ(dc->Canvas()->Height(), 480);
  EXPECT_DOUBLE_EQ(dc->HorzSizeMm(), 254);
  dc->Canvas()->SetPixelColor(5, 5, imagekit::Rgb::Of(0, 0, 0));
  // The refused call must leave the job running, since the same job is ended properly just below.
  EXPECT_FALSE(dc->EndDoc());  // a page is open
  ASSERT_TRUE(dc->EndPage());
  ASSERT_TRUE(dc->EndDoc());

  EXPECT_EQ(JobTicketIni(dc->ticketPath()).GetDocumentName(), u"Book");
  EXPECT_EQ(platform::RunProcess({"/usr/bin/qpdf", "--check", dc->spooledPdf()}), 0);
  const std::string info = folder_.path() + "/info.txt";
  // A shell is needed for the redirection of pdfinfo's output into a file.
  ASSERT_EQ(platform::RunProcess({"/bin/sh", "-c", "pdfinfo '" + dc->spooledPdf() + "' > '" + info + "'"}), 0);
  std::string text;
  platform::ReadFile(info, text);
  EXPECT_NE(text.find("Pages:           1"), std::string::npos) << text;
  // The same 10 by 5 inches in PDF points, at 72 per inch.
  EXPECT_NE(text.find("720 x 360 pts"), std::string::npos) << text;
}


// A name without a local definition that the system's print service knows
// goes to `lp` (stand-ins on PATH answer for the service here) and leaves
// nothing in the spool folder; a name it does not know is no queue.
TEST_F(SpoolerTest, SystemQueuesPrintThroughLp) {
  const std::string bin = folder_.path() + "/bin", out = folder_.path() + "/lp-out";
  ASSERT_TRUE(platform::CreateDirectories(bin));
  // The script's exit status is that of its last test, so it succeeds only for "-p Office" and
  // reports any other queue as unknown.
  std::ofstream(bin + "/lpstat") << "#!/bin/sh\n[ \"$1\" = -p ] && [ \"$2\" = Office ]\n";
  // Records its arguments, then loops over them so that last ends up as the final one, the file to
  // print. It copies that file because the spooled one is gone once EndDoc returns.
  std::ofstream(bin + "/lp") << "#!/bin/sh\necho \"$@\" > '" << out << ".args'\nfor a; do last=$a; done\ncp \"$last\" '"
                             << out << ".pdf'\n";
  ASSERT_EQ(platform::RunProcess({"/bin/chmod", "+x", bin + "/lpstat", bin + "/lp"}), 0);
  // Copied into a string because a later setenv may invalidate the pointer from getenv.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Placed in front so that these two scripts win, while commands such as cp are still found
  // further along.
  setenv("PATH", (bin + ":" + path).c_str(), 1);

  EXPECT_EQ(PrinterQueue::Open("Elsewhere"), nullptr);
  auto dc = PrinterDC::Create("Office");
  ASSERT_NE(dc, nullptr);
  ASSERT_TRUE(dc->StartDoc("Letter"));
  ASSERT_TRUE(dc->StartPage());
  ASSERT_TRUE(dc->EndPage());
  // The result is kept so that PATH can be restored before an ASSERT may leave the test.
  const bool printed = dc->EndDoc();
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(printed);

  std::string args;
  platform::ReadFile(out + ".args", args);
  // rfind with position 0 matches only at the start, so this is a prefix test. The file path
  // follows the "--" that ends the options.
  EXPECT_EQ(args.rfind("-d Office -t Letter -- ", 0), 0u) << args;
  EXPECT_EQ(platform::RunProcess({"/usr/bin/qpdf", "--check", out + ".pdf"}), 0);
  EXPECT_FALSE(platform::IsRegularFile(dc->spooledPdf()));
  EXPECT_FALSE(platform::IsRegularFile(dc->ticketPath()));
}

}  // namespace
}  // namespace print
