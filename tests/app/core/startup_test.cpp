/*
 * Tests what a start of the program sets up and leaves behind: the diagnostic log, the timed spans
 * written to it, the folders of the PDF library and the message when that library fails. The tests
 * that open the log point XDG_DATA_HOME into a temporary folder first, since InitDiagnostics
 * derives the log's place from it. The log, its time prefix, the handlers and the clock are shared
 * by the whole process, so a test puts back what it changed before it ends.
 */
#include <gtest/gtest.h>

#include <regex>

#include "app/diagnostic_log.h"
#include "app/diagnostics_setup.h"
#include "app/message_box.h"
#include "app/pdf_library_folders.h"
#include "app/scope_timer.h"
#include "app/text_helpers.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "test_support.h"

namespace app {
namespace {

using testing::Narrow;
using testing::ScopedEnv;

// A new run starts its own log; the last run's stays beside it and goes with
// an error report, for the user who restarts to report a problem.
TEST(Startup, TheLastRunsLogIsKept) {
  platform::TempFolder dir;
  ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
  const std::string folder = dir.path() + "/Orvant PDF To EPUB Converter/";
  for (const char* run : {"first run", "second run"}) {
    auto timer = InitDiagnostics();
    DiagnosticLog::Write(u"%s", platform::Utf8ToUtf16(run));
    // The timer goes while the log is still open, as its end writes a last line there; only then
    // is the log closed, which ends this run.
    timer.reset();
    DiagnosticLog::Close();
  }
  DiagnosticLog::SetTimePrefix(false);
  SetNullStringHandler(nullptr);
  const std::string log = Narrow(testing::ReadUtf16Le(folder + "Orvant PDF To EPUB Converter.log"));
  const std::string previous = Narrow(testing::ReadUtf16Le(folder + "Orvant PDF To EPUB Converter.previous.log"));
  EXPECT_NE(log.find("second run"), std::string::npos);
  // The second run has to begin an empty file: a log that was appended to would hold both texts.
  EXPECT_EQ(log.find("first run"), std::string::npos);
  EXPECT_NE(previous.find("first run"), std::string::npos);
}

TEST(Startup, DiagnosticsOpenTheLogInTheAppDataFolder) {
  platform::TempFolder dir;
  ScopedEnv data("XDG_DATA_HOME", (dir.path() + "/data").c_str());  // not there yet
  std::vector<std::u16string> shown;
  SetMessageBoxHandler([&](const std::u16string& text, unsigned) {
    shown.push_back(text);
    return static_cast<int>(kIdOk);
  });
  const std::string log = dir.path() + "/data/Orvant PDF To EPUB Converter/Orvant PDF To EPUB Converter.log";
  {
    // The inner block ends the timer before Close, which puts "End Application" ahead of "Log
    // Stopped" in the order checked below.
    auto timer = InitDiagnostics();
    ASSERT_TRUE(timer);
    EXPECT_EQ(Narrow(DiagnosticLog::GetFilePath()), log);
    Utf8ToUtf16(static_cast<const char*>(nullptr));  // reported once through the log's message
    Utf8ToUtf16(static_cast<const char*>(nullptr));
  }
  DiagnosticLog::Close();
  DiagnosticLog::SetTimePrefix(false);
  SetNullStringHandler(nullptr);
  // The handler refers to the local `shown`, so it must be gone before the test returns.
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(shown, std::vector<std::u16string>{u"NULL string detected (utf8to16)"});

  const std::string text = Narrow(testing::ReadUtf16Le(log));
  const char* in_order[] = {
      "Log Started",
      " - Application: Orvant PDF To EPUB Converter 6.3.0.495\r\n",
      " - Product Version: 6.3.0.495\r\n",
      " - --- OS Version Info ---\r\n",
      " - --- Memory info ---\r\n",
      " - BuildWithLineInfo\r\n",
      " - MessageBox: NULL string detected (utf8to16)\r\n",
      " - End Application: Orvant PDF To EPUB Converter 6.3.0.495 - ",
      "Log Stopped",
  };
  size_t pos = 0;
  for (const char* part : in_order) {
    const size_t found = text.find(part, pos);
    ASSERT_NE(found, std::string::npos) << part << "\n" << text;
    // The next search starts where this part was found, so the parts must follow in this order,
    // with other lines allowed between them.
    pos = found;
  }
}

TEST(Startup, StartGoesOnWithoutALog) {
  platform::TempFolder dir;
  // A path that leads through a regular file fails for every user, even one whom folder
  // permissions would not stop.
  ASSERT_TRUE(platform::WriteFileAtomic(dir.path() + "/file", ""));
  ScopedEnv data("XDG_DATA_HOME", (dir.path() + "/file").c_str());  // no folder can be made there
  auto timer = InitDiagnostics();
  EXPECT_TRUE(timer);
  EXPECT_EQ(DiagnosticLog::GetFilePath(), u"");
  EXPECT_FALSE(DiagnosticLog::Write(u"nowhere"));
  timer.reset();
  DiagnosticLog::SetTimePrefix(false);
  SetNullStringHandler(nullptr);
}

TEST(Startup, ScopeTimerLogsItsSpan) {
  platform::TempFolder dir;
  platform::ManualClock clock;
  clock.SetTicksPerSecond(1000000);
  platform::SetClock(&clock);
  std::vector<std::u16string> lines;
  DiagnosticLog::SetCallback([&](const std::u16string& line) { lines.push_back(line); });
  {
    // The formatted name holds a "%" of its own, which must come out unchanged: the finished text
    // may not be used as a format again.
    ScopeTimer timer(u"Task %d of %s", 2, u"/a/100% b.pdf");
    // A tick is one microsecond here: 3661 s and 2003 ticks make 1 h 1 min 1 s, 2 ms and 3 us,
    // written as 01:01:01.002'003.
    clock.AdvanceTicks(uint64_t{3661} * 1000000 + 2003);
  }
  DiagnosticLog::ClearCallback();
  // The manual clock is a local that was lent by address, so it is taken out before it is
  // destroyed.
  platform::SetClock(nullptr);
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"Task 2 of /a/100% b.pdf",
                                                u"End Task 2 of /a/100% b.pdf - 01:01:01.002'003"}));
}

TEST(Startup, PdfLibraryFoldersAndFailedStart) {
  const std::vector<std::u16string> folders = PdfLibraryFolders();
  ASSERT_EQ(folders.size(), 2u);
  // The leading part depends on the machine, so only an absolute path and its last two folders are
  // checked.
  EXPECT_TRUE(std::regex_match(Narrow(folders[0]), std::regex("/.+/Datalogics/Font")));
  EXPECT_TRUE(std::regex_match(Narrow(folders[1]), std::regex("/.+/Datalogics/CMap")));

  std::u16string shown;
  SetMessageBoxHandler([&](const std::u16string& text, unsigned) {
    shown = text;
    return static_cast<int>(kIdOk);
  });
  EXPECT_EQ(ReportPdfLibraryFailure(), -1);
  SetMessageBoxHandler(nullptr);
  EXPECT_EQ(shown, u"Could not initialize APDFL. Exiting.");
}

}  // namespace
}  // namespace app
