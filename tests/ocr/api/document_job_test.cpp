// The option parser behind the record's format number and the console road.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ocr/api/document_job.h"
#include "platform/files.h"
#include "support/scoped_env.h"

namespace {

using ocr::DocumentJob;

// Apart from name and arguments, each field is the value expected after all the arguments are fed
// in, so -1 and 0 stand for settings the input left alone.
struct ParseCase {
  const char* name;
  std::vector<std::u16string> arguments;  // "-x" sets the pending option, "" clears it
  std::u16string inputPath;
  int32_t formatId;
  std::u16string outputFolder;
  std::u16string outputPath;
  int16_t zip;
  int16_t layout;
};

// A leading "=" marks an option: it is cut off and the rest goes to SetPendingOption, so u"=-zip"
// arrives as u"-zip". Anything else, an empty string included, goes to ParseArgument.
void Feed(DocumentJob& job, const std::vector<std::u16string>& arguments) {
  for (const auto& a : arguments) {
    if (!a.empty() && a[0] == u'=') {
      job.SetPendingOption(a.substr(1));
    } else {
      job.ParseArgument(a);
    }
  }
}

// Format texts are not the ids stored: "1" gives 4, "4" gives 6, "5" gives 7 and "6" gives 8. The
// zip value 65537 is 0x10001, whose low 16 bits are 1.
TEST(DocumentJobParser, ArgumentsFillTheSettings) {
  const ParseCase cases[] = {
      {"unknown format leaves RTF", {u"=-format", u"9"}, u"", 0, u"", u"", -1, -1},
      {"format texts", {u"=-format", u"5"}, u"", 7, u"", u"", -1, -1},
      {"format text must be whole", {u"=-format", u"05"}, u"", 0, u"", u"", -1, -1},
      {"outputdir with folders", {u"=-outputdir", u"C:\\out\\docs"}, u"", 0, u"C:\\out\\docs\\", u"docs", -1, -1},
      {"outputdir bare", {u"=-outputdir", u"docs"}, u"", 0, u"docs\\", u"docs", -1, -1},
      {"positional", {u"a.pdf", u"1", u"C:\\out", u"5", u"7", u"extra"}, u"a.pdf", 4, u"C:\\out\\", u"out", 5, 7},
      {"unknown format text moves on", {u"a.pdf", u"9", u"4"}, u"a.pdf", 6, u"", u"", -1, -1},
      {"pending option sticks", {u"=-format", u"1", u"6"}, u"", 8, u"", u"", -1, -1},
      {"numbers as the C library reads them", {u"=-zip", u" -12abc"}, u"", 0, u"", u"", -12, -1},
      {"no digit reads 0", {u"=-layout", u"x1"}, u"", 0, u"", u"", -1, 0},
      {"low 16 bits", {u"=-zip", u"65537"}, u"", 0, u"", u"", 1, -1},
      {"input kind option", {u"=-pdfdll", u"in.pdf"}, u"in.pdf", 0, u"", u"", -1, -1},
      {"unknown option ignored", {u"=-nope", u"in.pdf"}, u"", 0, u"", u"", -1, -1},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh job per row keeps a pending option or filled position from reaching the next row,
    // and lets the untouched fields check the defaults.
    DocumentJob job;
    Feed(job, c.arguments);
    EXPECT_EQ(job.inputPath, c.inputPath);
    EXPECT_EQ(job.formatId, c.formatId);
    EXPECT_EQ(job.outputFolder, c.outputFolder);
    EXPECT_EQ(job.outputPath, c.outputPath);
    EXPECT_EQ(job.zip, c.zip);
    EXPECT_EQ(job.layout, c.layout);
  }
}

TEST(DocumentJobParser, InputKindsByOption) {
  const std::pair<const char16_t*, int32_t> kinds[] = {{u"-mac", 0}, {u"-arr", 1}, {u"-pdf", 2}, {u"-pdfdll", 3}};
  for (const auto& [option, kind] : kinds) {
    DocumentJob job;
    // -1 is none of the expected kinds, so the "-mac" row passes only if parsing really writes 0.
    job.inputKind = -1;
    job.SetPendingOption(option);
    job.ParseArgument(u"x");
    EXPECT_EQ(job.inputKind, kind);
  }
}

TEST(DocumentJobRun, RecordWithEndBeforeFirstAddsNoPage) {
  platform::TempFolder dir;
  test_support::ScopedEnv tmp("TMPDIR", dir.path().c_str());
  DocumentJob job;
  DocumentParams params{};
  // The range runs from 5 to 3 and is therefore empty. Only the page list is checked, not what Run
  // returns.
  params.firstPage = 5;
  params.endPage = 3;
  params.outputPath = u"";
  params.libDir = u"/nonexistent-folder-for-the-log/";
  job.logEnabled = 0;
  job.Run(&params);
  EXPECT_TRUE(job.document.pages.empty());
}

}  // namespace
