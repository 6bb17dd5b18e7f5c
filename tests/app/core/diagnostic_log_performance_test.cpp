/*
 * Checks the performance block and the log viewer by reading the log file back while it is still
 * open. The fixture opens the log in a temporary folder and closes it after each test, because the
 * log is process-wide.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <thread>

#include "app/diagnostic_log.h"
#include "platform/files.h"
#include "test_support.h"

namespace app {
namespace {

using testing::Narrow;
using testing::ReadUtf16Le;

class DiagnosticLogViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(DiagnosticLog::Open(path_.c_str())); }
  void TearDown() override { DiagnosticLog::Close(); }
  std::string Text() const { return Narrow(ReadUtf16Le(Narrow(path_))); }

  platform::TempFolder dir_;
  std::u16string path_ = platform::Utf8ToUtf16(dir_.path() + "/log.txt");
};

TEST_F(DiagnosticLogViewTest, PerformanceBlockListsTheSystemFiguresInOrder) {
  DiagnosticLog::WritePerformanceInfo();
  const std::string text = Text();
  // Built as one unbroken pattern, so a figure that is missing, out of order or not a whole number
  // makes the search fail.
  std::string pattern = "--- Performance info ---\r\n";
  for (const char* name : {"CommitTotal", "CommitLimit", "CommitPeak", "PhysicalTotal", "PhysicalAvailable",
                           "SystemCache", "KernelTotal", "KernelPaged", "KernelNonpaged", "PageSize", "HandleCount",
                           "ProcessCount", "ThreadCount", "PerformanceFrequency"}) {
    pattern += std::string("\t") + name + ": \\d+\r\n";
  }
  EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << text;
  EXPECT_NE(text.find("\tPageSize: " + std::to_string(sysconf(_SC_PAGESIZE)) + "\r\n"), std::string::npos);
  // The figures are real: memory, processes and threads are never none.
  EXPECT_FALSE(std::regex_search(text, std::regex("\t(PhysicalTotal|ProcessCount|ThreadCount): 0\r\n")));
}

TEST_F(DiagnosticLogViewTest, ShowLogFileHandsTheFileToTheViewerAndLoggingGoesOn) {
  const std::string bin = dir_.path() + "/bin";
  mkdir(bin.c_str(), 0700);
  // Stands in for the desktop opener and records its argument. Writing to a temporary name and
  // renaming it keeps the polling below from reading half a path.
  std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << dir_.path() << "/opened.tmp\"\nmv \""
                                   << dir_.path() << "/opened.tmp\" \"" << dir_.path() << "/opened\"\n";
  chmod((bin + "/xdg-open").c_str(), 0700);
  {
    test_support::ScopedEnv path("PATH", (bin + ":/usr/bin:/bin").c_str());
    DiagnosticLog::Write(u"before");
    DiagnosticLog::ShowLogFile();
  }
  DiagnosticLog::Write(u"after");
  std::string opened;
  // The viewer runs on its own, so the result is polled for about two seconds at most.
  for (int i = 0; i < 200 && !platform::ReadFile(dir_.path() + "/opened", opened); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(opened, Narrow(path_));
  const std::string text = Text();
  EXPECT_NE(text.find("before\r\nafter\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace app
