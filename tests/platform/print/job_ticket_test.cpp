/*
 * Checks the job ticket, an ini file that holds a print job's document name, its preprocessing
 * state and its file paths. One test compares the exact text the setters write, another feeds
 * hand-written text to the getters, and the last edits a file that already has other content. The
 * fixture gives each test a path in its own temporary folder where no file exists yet, so a test
 * that needs one writes it first.
 */
#include "print/job_ticket.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/files.h"
#include "print/profile.h"

namespace print {
namespace {

std::string Text(const std::string& path) {
  std::string text;
  platform::ReadFile(path, text);
  return text;
}

class JobTicketTest : public ::testing::Test {
 protected:
  // Must be declared before path_, whose initializer uses it: members are initialized in order of
  // declaration.
  platform::TempFolder folder_;
  std::string path_ = folder_.path() + "/ticket.ini";
};

TEST_F(JobTicketTest, MissingFileAndKeysReadAsDefaults) {
  JobTicketIni ticket(path_);
  EXPECT_EQ(ticket.GetDocumentName(), u"");
  // Without the key the result counts as success; only the value Cancel turns it to false.
  EXPECT_TRUE(ticket.GetPreprocessingResult());
  EXPECT_FALSE(ticket.IsPreprocessedByMainApp());
  EXPECT_EQ(ticket.GetPdfFile(), u"");
  EXPECT_FALSE(platform::PathExists(path_));  // reading creates nothing
  // The parent folder does not exist, and the setter reports failure.
  EXPECT_FALSE(JobTicketIni(folder_.path() + "/no/such/folder.ini").SetDocumentName(u"x"));
}

TEST_F(JobTicketTest, WrittenTextIsTheProfileFormat) {
  JobTicketIni ticket(path_);
  ASSERT_TRUE(ticket.SetDocumentName(u"Report"));
  // Success is stored as an empty value and failure as Cancel, so an empty value and a missing key
  // read the same.
  ASSERT_TRUE(ticket.SetPreprocessingResult(true));
  ASSERT_TRUE(ticket.SetPreprocessedByMainApp(true));
  // This setter puts the path in quotes and SetPdfFile does not. Both read back alike because one
  // outer pair of quotes is removed on reading.
  ASSERT_TRUE(ticket.SetPreprocessFile(u"/tmp/My Files/a.pdf"));
  ASSERT_TRUE(ticket.SetPdfFile(u"/tmp/My Files/a.pdf"));
  ASSERT_TRUE(ticket.SetDocumentName(u"Report 2"));  // replaced in place
  EXPECT_EQ(Text(path_),
            "[Document]\nName=Report 2\nPreprocessingResult=\n"
            "[Preprocess]\nByMainApp=1\nFile0=\"/tmp/My Files/a.pdf\"\n"
            "[PDF]\nFile0=/tmp/My Files/a.pdf\n");
  EXPECT_TRUE(ticket.GetPreprocessingResult());
  EXPECT_TRUE(ticket.IsPreprocessedByMainApp());
  EXPECT_EQ(ticket.GetPreprocessFile(), u"/tmp/My Files/a.pdf");
  EXPECT_EQ(ticket.GetPdfFile(), u"/tmp/My Files/a.pdf");
  ASSERT_TRUE(ticket.SetPreprocessingResult(false));
  EXPECT_FALSE(ticket.GetPreprocessingResult());
}

TEST_F(JobTicketTest, HandWrittenTicketsReadLikeTheProfileFunctions) {
  const std::string longName(300, 'n');
  struct Case {
    std::string file;
    std::u16string name;
    // Section and key names match without regard to case, but this value does not: "cancel" still
    // means success and only "Cancel" means failure.
    bool result;
    // Read as a leading number, true when it is not zero: "12abc" gives 12, while "yes" and "-0"
    // give 0.
    bool byMainApp;
  } cases[] = {
      {"[Document]\nPreprocessingResult=cancel\n[Preprocess]\nByMainApp=yes\n", u"", true, false},
      {"[document]\r\n  NAME = 'Quoted' \r\nPreprocessingResult=Cancel\r\n[PREPROCESS]\r\nbymainapp=12abc\r\n",
       u"Quoted", false, true},
      {"; comment\n[Other]\nName=wrong\n[Document]\nName=\"A \"B\" C\"\n[Preprocess]\nByMainApp=-0\n", u"A \"B\" C",
       true, false},
      // A long name is not cut to a buffer.
      {"[Document]\nName=" + longName + "\n", std::u16string(300, u'n'), true, false},
      {"[Document]\nName=Grüße\n", u"Grüße", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // ticket reads it.
    std::ofstream(path_, std::ios::trunc) << c.file;
    JobTicketIni ticket(path_);
    EXPECT_EQ(ticket.GetDocumentName(), c.name);
    EXPECT_EQ(ticket.GetPreprocessingResult(), c.result);
    EXPECT_EQ(ticket.IsPreprocessedByMainApp(), c.byMainApp);
  }
}

TEST_F(JobTicketTest, WritesKeepOtherSectionsAndKeys) {
  std::ofstream(path_) << "; made by the driver\n[Document]\nName=Old\nPages=3\n\n[Driver]\nMode=fast\n";
  JobTicketIni ticket(path_);
  ASSERT_TRUE(ticket.SetPreprocessingResult(false));
  ASSERT_TRUE(ticket.SetDocumentName(u"New"));
  ASSERT_TRUE(ticket.SetPdfFile(u"/out/x.pdf"));
  // A new key goes after the last key of its section, ahead of the blank line, and a new section
  // goes to the end of the file. The comment and the unrelated keys stay as they were.
  EXPECT_EQ(Text(path_),
            "; made by the driver\n[Document]\nName=New\nPages=3\nPreprocessingResult=Cancel\n\n[Driver]\nMode=fast\n"
            "[PDF]\nFile0=/out/x.pdf\n");
  EXPECT_EQ(GetPrivateProfileInt(u"Missing", u"Key", 7, path_), 7);
}

}  // namespace
}  // namespace print
