/*
 * Drives the command line parser with argument vectors and with list files written to a temporary
 * folder, then compares the file names it collected. Parse covers the cases where just the files
 * matter; the format and output folder are read from a parser directly. A scripted message handler
 * catches what the parser reports about a list it cannot open.
 */
#include "app/command_line_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion_fakes.h"
#include "platform/files.h"

namespace app {
namespace {

// Puts a program name in front, since argv[0] is not a file. The pointers in argv refer to the
// strings in `args`, so `args` must not change once they are taken.
std::vector<std::u16string> Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "OrvantPdfConverter");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  CommandLineParser parser;
  parser.ParseArguments(static_cast<int>(argv.size()), argv.data());
  return parser.GetFiles();
}

class CommandLineParserTest : public ::testing::Test {
 protected:
  std::string WriteList(const std::string& name, const std::string& bytes) {
    const std::string path = folder_.path() + "/" + name;
    EXPECT_TRUE(platform::WriteFileAtomic(path, bytes));
    return path;
  }
  platform::TempFolder folder_;
};

TEST_F(CommandLineParserTest, ArgumentVectors) {
  const std::string list = WriteList("list.txt", "/in/one.pdf\n/in/two.pdf\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::u16string> files;
  };
  // Files keep the order of the arguments, with a list expanded where it stands. "-L" is not the
  // list option, so its "list.txt" is an ordinary file; "-x" between "-l" and the list is skipped
  // while "-l" still waits for its name.
  const Case cases[] = {
      {{"a.pdf", "-l", list, "b.pdf"}, {u"a.pdf", u"/in/one.pdf", u"/in/two.pdf", u"b.pdf"}},
      {{"-L", "list.txt"}, {u"list.txt"}},
      {{"-format", "epub", "-outputdir", "/out", "c.pdf"}, {u"c.pdf"}},
      {{"-l", "-x", list}, {u"/in/one.pdf", u"/in/two.pdf"}},
      {{"a.pdf", "-l"}, {u"a.pdf"}},
      {{"-l", folder_.path() + "/missing.txt", "d.pdf"}, {u"d.pdf"}},
      {{"/abs/path/e.pdf", ""}, {u"/abs/path/e.pdf"}},
      {{"-l", list, "-l", list}, {u"/in/one.pdf", u"/in/two.pdf", u"/in/one.pdf", u"/in/two.pdf"}},
  };
  testing::ScriptedMessages messages;
  for (const Case& c : cases) EXPECT_EQ(Parse(c.args), c.files) << c.args.front();
  // The list that is not there is named, once.
  EXPECT_EQ(messages.texts(), std::vector<std::u16string>{u"Could not open file " +
                                                           platform::Utf8ToUtf16(folder_.path() + "/missing.txt") +
                                                           u" for reading. No such file or directory"});
}

TEST_F(CommandLineParserTest, FormatAndOutputFolderAreKeptWithoutEffect) {
  // The count of 7 includes "prog". Of the two output folders the later one, "/b", wins.
  const char* argv[] = {"prog", "-format", "mobi", "-outputdir", "/a", "-outputdir", "/b"};
  CommandLineParser parser;
  parser.ParseArguments(7, argv);
  EXPECT_EQ(parser.GetFormat(), u"mobi");
  EXPECT_EQ(parser.GetOutputDir(), u"/b");
  EXPECT_TRUE(parser.GetFiles().empty());
}

TEST_F(CommandLineParserTest, ListFileLines) {
  const std::string long_name = "/in/" + std::string(1200, 'x') + ".pdf";
  // The byte order mark and the carriage returns are dropped, the blank line stays as an empty
  // name, the 1208-character line arrives whole, and the last line counts without a line end.
  const std::string list = WriteList(
      "crlf.txt", "\xEF\xBB\xBF/in/caf\xC3\xA9.pdf\r\n\r\n" + long_name + "\r\n/in/last.pdf");
  const std::vector<std::u16string> expected = {
      u"/in/caf\u00e9.pdf", u"", std::u16string(long_name.begin(), long_name.end()), u"/in/last.pdf"};
  EXPECT_EQ(Parse({"-l", list}), expected);
}

}  // namespace
}  // namespace app
