/*
 * Tests the layout test kit by building one sample page, dumping it as text, and sending its
 * content through a writer interface. A recording writer turns the calls into a log, and a replay
 * of that log must drive a second writer to the same calls, or drive the EPUB writer to a book
 * that epubcheck accepts. BuildSamplePage and EmitSample depend on each other, since the second
 * fetches objects by the index the first gave them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "layoutkit/domain_dump.h"
#include "layoutkit/fake_document.h"
#include "layoutkit/page_builder.h"
#include "layoutkit/recording_writer.h"
#include "pagemodel/table.h"
#include "writers/epub_writer.h"

namespace pagemodel {
namespace {

using layoutkit::PageBuilder;
using layoutkit::RecordingWriter;

// A small page: a chained line of text under a link, a filled box, a rule,
// an image and a one-cell table.
void BuildSamplePage(PageBuilder& page) {
  // The order of these additions fixes the indexes: the two letters are 0 and 1, the shapes 2 and
  // 3, the image 4 and the table 5. EmitSample and the expected dump rely on them.
  page.AddLine(u"Hi", 1440, 1440);
  page.AddRect(RECT{1440, 2000, 2440, 2500}, 0x0000FF);
  page.AddRule(1440, 3000, 5000, 3000, 20);
  page.AddImage(RECT{6000, 1000, 7000, 2000});
  auto* table = new PDFTable;
  page.Page().Add(table);
  // The cell must exist before its border is set and before its domain is fetched, because both
  // calls work on the current cell. The border gives the cell its bounds: 1440 + 2000 = 3440 and
  // 4000 + 20 = 4020.
  table->AddCell(0, 0);
  RuleSegment top;
  top.x = 1440;
  top.y = 4000;
  top.width = 2000;
  top.height = 20;
  table->SetCellTopBorder(&top);
  page.AddRun(u"cell", 1500, 4300, 240, table->GetCurrentCellDomain());
  page.AddLink(RECT{1400, 1200, 1700, 1500}, "http://example.org/");
  // Links are assigned once the text is in place. The link area 1400 1200 1700 1500 encloses the
  // boxes of "H" and "i", so both carry the address in the dump, while the text in the cell lies
  // far below it.
  page.Page().AssignLinks();
}

TEST(LayoutKit, DumpIsDeterministic) {
  PageBuilder page;
  BuildSamplePage(page);
  // Text boxes follow from size 240: each letter is 120 wide, and the box runs from 192 above the
  // origin to 48 below it. For "cell" that gives 1500 + 4 * 120 = 1980 on the right, and 4108 to
  // 4348 vertically.
  const std::string expected =
      "domain box 0 0 12240 15840 page-root\n"
      "  [0] text \"H\" origin 1440 1440 size 240 box 1440 1248 1560 1488 next [1] link \"http://example.org/\"\n"
      "  [1] text \"i\" origin 1560 1440 size 240 box 1560 1248 1680 1488 link \"http://example.org/\"\n"
      "  [2] shape paint 2 segments 1 box 1440 2000 2440 2500 fill 0x0000ff stroke none\n"
      "  [3] shape paint 1 segments 2 box 1440 3000 5000 3000 fill none stroke 0x000000\n"
      "  [4] image box 6000 1000 7000 2000\n"
      "  [5] table box 0 0 0 0 rows 1 cells 1 synthetic\n"
      "    cell 0 0 span 1 1 bounds 1440 4000 3440 4020\n"
      "      [0] text \"cell\" origin 1500 4300 size 240 box 1500 4108 1980 4348\n";
  EXPECT_EQ(layoutkit::DumpDomain(page.Page()), expected);
  // A second page built in the same process would expose a dump that depended on object addresses
  // or on anything left over from the first build.
  PageBuilder again;
  BuildSamplePage(again);
  EXPECT_EQ(layoutkit::DumpDomain(again.Page()), layoutkit::DumpDomain(page.Page()));
}

// Drives a writer the way the page emitter does for the sample page's text.
void EmitSample(PageBuilder& page, MSWordWriter* w, const std::u16string& output) {
  w->BeginDocument(output.c_str(), 0);
  w->SetTitle(u"Kit \"sample\"");
  w->SetAuthor(u"Test");
  w->SetCreator(u"Orvant PDF To EPUB Converter 1.0");
  w->BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  MSWordParagraphFormat para;
  // The paragraph box is the union of the two letter boxes, 1440 1248 1560 1488 and 1560 1248 1680
  // 1488.
  para.left = 1440;
  para.top = 1248;
  para.right = 1680;
  para.bottom = 1488;
  w->BeginParagraph(&para);
  for (int i = 0; i < 2; ++i) {
    // The cast is unchecked, so indexes 0 and 1 must stay text runs, just as index 5 below must
    // stay the table.
    auto* run = static_cast<PDFTextRun*>(page.Page().GetAt(i));
    MSWordCharFormat f;
    run->GetCharFormat(&f, 1440);
    w->SetCharFormat(&f);
    w->WriteText(run->text.c_str());
  }
  w->EndParagraph(false);
  auto* table = static_cast<PDFTable*>(page.Page().GetAt(5));
  MSWordTableCell cell;
  table->GetCellInfo(&cell);
  w->BeginTable(1440, 4000);
  w->BeginRow();
  w->BeginCell();
  w->BeginParagraph(&para);
  w->WriteText(u"cell");
  w->EndParagraph(false);
  w->EndCell(&cell);
  w->EndRow(500, true);
  w->EndTable();
  const unsigned char png[] = {0x89, 'P', 'N', 'G'};
  w->SetFillStyle(true, 0x00FF00, 0x10000, 0, 0, 0, nullptr, 0);
  w->BeginPath();
  w->MoveTo(0, 0);
  w->LineTo(100, 0);
  w->CurveTo(1, 2, 3, 4, 5, 6);
  w->ClosePath();
  w->EndPath(true, nullptr);
  MSWordPicture pic;
  pic.data = png;
  pic.dataLength = sizeof png;
  pic.format = kPicturePng;
  // Four bytes are only the start of a PNG signature, so the picture goes to a recorder, which
  // logs the call, and not to a writer that would have to decode it.
  RecordingWriter* recorder = dynamic_cast<RecordingWriter*>(w);
  if (recorder) w->InsertPicture(&pic, "bkm://bkmpage0");  // not a decodable picture
  w->EndPage(true);
  w->IsWithinLimits();
  w->EndDocument();
}

TEST(LayoutKit, RecordedLogReplaysToTheSameCalls) {
  PageBuilder page;
  BuildSamplePage(page);
  RecordingWriter first;
  EmitSample(page, &first, u"/tmp/unused.epub");
  const std::vector<std::string> lines = first.Lines();
  // Stops the test before the fixed indexes below are read if the log is unexpectedly short.
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[0], "BeginDocument \"/tmp/unused.epub\" 0");
  EXPECT_EQ(lines[1], "SetTitle \"Kit \\\"sample\\\"\"");
  RecordingWriter second;
  std::string error;
  ASSERT_TRUE(layoutkit::ReplayWriterLog(first.Log(), &second, &error)) << error;
  // Comparing whole logs shows any call that the replay drops, reorders or formats differently,
  // including the escaped quotes in the title.
  EXPECT_EQ(second.Log(), first.Log());
}

TEST(LayoutKit, ReplayRejectsMalformedLines) {
  // The lines fail for different reasons: an unknown call, too few arguments, an unclosed string,
  // an extra argument, a format holding nothing but a size, and a word where a number belongs.
  const char* bad[] = {"Frobnicate 1", "BeginPage 1 2 3",           "WriteText \"open",
                       "EndPage 1 2",  "SetCharFormat { size=24 }", "MoveTo x 1"};
  for (const char* line : bad) {
    RecordingWriter w;
    std::string error;
    // A valid BeginPath goes first, so the bad line is the second one and the message has to count
    // lines rather than always say 1.
    EXPECT_FALSE(layoutkit::ReplayWriterLog(std::string("BeginPath\n") + line + "\n", &w, &error)) << line;
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  }
}

// The command that runs epubcheck, or "" when it is not installed. Debian
// installs it as a bare jar, which runs through java unless the kernel knows
// jars.
std::string EpubcheckCommand() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin";
  size_t start = 0;
  // The comparison includes the end of the string, so an empty last entry still gets its turn. For
  // "/a:/b" start goes 0, 3, 6, and 6 exceeds the length 5, which ends the loop.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / "epubcheck";
    start = end + 1;
    // The error code overloads return failure instead of throwing, so a directory that cannot be
    // examined is passed over and the search goes on.
    std::error_code ec;
    if (!std::filesystem::exists(candidate, ec)) continue;
    // Resolving links matters because the command found on the path may be a link with no
    // extension whose target is the jar.
    const std::filesystem::path real = std::filesystem::canonical(candidate, ec);
    // Limiting the compiler to its first tier and using the serial collector cut the start-up cost
    // of a short Java run.
    const std::string quick = "-XX:TieredStopAtLevel=1 -XX:+UseSerialGC";
    if (!ec && real.extension() == ".jar") return "java " + quick + " -jar '" + real.string() + "'";
    // A launcher starts Java itself, so the options travel in an environment variable that the
    // Java runtime reads. This is also the way out when the path could not be resolved.
    return "JAVA_TOOL_OPTIONS='" + quick + "' '" + candidate.string() + "'";
  }
  return "";
}

// Replaying a recorded log into the real EPUB writer gives a book that
// epubcheck accepts.
TEST(LayoutKit, ReplayDrivesARealWriter) {
  char pattern[] = "/tmp/layoutkit-XXXXXX";
  // mkdtemp writes the real name over the X characters, so pattern must be a writable array and
  // may be turned into a path only after this call.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir(pattern);
  const std::string book = (dir / "kit.epub").string();
  PageBuilder page;
  BuildSamplePage(page);
  RecordingWriter recorder;
  // Widening byte by byte is right only for ASCII, which the fixed prefix, the generated name and
  // "kit.epub" all are.
  EmitSample(page, &recorder, std::u16string(book.begin(), book.end()));
  // The recorder also logs a picture the EPUB writer would need to decode.
  std::string log;
  for (const std::string& line : recorder.Lines())
    if (line.rfind("InsertPicture", 0) != 0) log += line + "\n";
  EpubWriter epub;
  std::string error;
  // The EPUB writer learns the output path from the logged BeginDocument line, which is why the
  // recording was made with the real book name.
  ASSERT_TRUE(layoutkit::ReplayWriterLog(log, &epub, &error)) << error;
  ASSERT_TRUE(std::filesystem::exists(book));
  const std::string epubcheck = EpubcheckCommand();
  ASSERT_FALSE(epubcheck.empty()) << "epubcheck is not installed";
  const std::string command = epubcheck + " -q '" + book + "' > '" + (dir / "check.txt").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  // The exit status has a meaning only if the shell ended normally, so this is settled before
  // WEXITSTATUS is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "epubcheck rejected the replayed book, see " << (dir / "check.txt").string();
  // After a failure the directory stays, so that the book and the check.txt named in the message
  // can be examined.
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pagemodel
