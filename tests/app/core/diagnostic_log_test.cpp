/*
 * Checks the process-wide diagnostic log through its file, its callback and its message boxes. The
 * fixture sets a manual clock before a test opens the log, which makes dates and elapsed times
 * exact; the tests with many threads go back to the real clock. What was written is read back as
 * UTF-16 and compared as bytes, lines or ordered fragments. Since the settings are static,
 * TearDown closes the log and resets them.
 */
#include "app/diagnostic_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "app/message_box.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/special_folders.h"
#include "test_support.h"

namespace app {
namespace {

using testing::Narrow;
using testing::ReadUtf16Le;

class DiagnosticLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    local_.year = 2013;
    local_.month = 3;
    local_.day = 5;
    local_.hour = 14;
    local_.minute = 2;
    local_.second = 7;
    clock_.SetLocalNow(local_);
    // One tick is a microsecond. The start value of 5000000 isn't zero, so a time prefix that
    // showed raw ticks instead of the time since opening would be noticed.
    clock_.SetTicksPerSecond(1000000);
    clock_.SetTicks(5000000);
    platform::SetClock(&clock_);
    path_ = platform::Utf8ToUtf16(dir_.path() + "/log.txt");
  }
  void TearDown() override {
    DiagnosticLog::Close();
    DiagnosticLog::SetTimePrefix(false);
    DiagnosticLog::ClearCallback();
    DiagnosticLog::SetReportProgram(u"");
    SetMessageBoxHandler(nullptr);
    // The clock is a member of the fixture, so the global pointer must be dropped before the
    // fixture is destroyed.
    platform::SetClock(nullptr);
  }
  std::string file() const { return Narrow(path_); }

  platform::TempFolder dir_;
  platform::ManualClock clock_;
  platform::DateTime local_;
  std::u16string path_;
};

TEST_F(DiagnosticLogTest, FileIsPinnedByteForByte) {
  ASSERT_TRUE(DiagnosticLog::Open(path_.c_str()));
  DiagnosticLog::SetTimePrefix(true);
  clock_.AdvanceTicks(412);
  EXPECT_TRUE(DiagnosticLog::Write(u"Converted %d pages of %s", 12, u"a.pdf"));
  // The total is 93723.004 seconds, which prints as 26:02:03.004: hours run past 24 without
  // wrapping into days. The 412 microseconds from the first step are still there after the
  // apostrophe.
  clock_.AdvanceTicks(uint64_t{25} * 3600 * 1000000 + uint64_t{3723004000});  // 25 h and 1:02:03.004
  EXPECT_TRUE(DiagnosticLog::Write(u"two\nlines"));
  DiagnosticLog::SetTimePrefix(false);
  // Percent signs inside an argument are text and aren't expanded again.
  EXPECT_TRUE(DiagnosticLog::Write(u"%s", u"plain 100% %s"));
  local_.second = 9;
  clock_.SetLocalNow(local_);
  EXPECT_TRUE(DiagnosticLog::Close());

  // The file begins with the little-endian UTF-16 mark. The line feed inside the message comes out
  // as a carriage return and line feed, without a second prefix. The closing line reads the local
  // time anew, hence second 09.
  const std::string want =
      "\xFF\xFE" + testing::Utf16LeBytes(
                       u" --------- Log Started - 05.03.2013 14:02:07 ----------\r\n"
                       u"00:00:00.000'412 - Converted 12 pages of a.pdf\r\n"
                       u"26:02:03.004'412 - two\r\nlines\r\n"
                       u"plain 100% %s\r\n"
                       u" --------- Log Stopped - 05.03.2013 14:02:09 ----------\r\n");
  EXPECT_EQ(testing::ReadBytes(file()), want);
  EXPECT_FALSE(DiagnosticLog::Close());
}

TEST_F(DiagnosticLogTest, LongLineIsCutWithItsPrefix) {
  ASSERT_TRUE(DiagnosticLog::Open(path_.c_str()));
  DiagnosticLog::SetTimePrefix(true);
  // A line holds at most 10239 units including the prefix of 19, which leaves 10220 for the
  // message. The pair sits at indices 10219 and 10220, so the cut falls between its halves;
  // dropping the first half too gives a line of 10238.
  std::u16string message(20000, u'x');
  message[10239 - 19 - 1] = 0xD83D;  // a pair split by the cut must not leave half a character
  message[10239 - 19] = 0xDE00;
  DiagnosticLog::WriteText(message);
  DiagnosticLog::Write(u"next");
  const std::u16string text = ReadUtf16Le(file());
  // Skips the opening line, so `start` is at the prefix of the long line.
  const size_t start = text.find(u"\r\n") + 2;
  const size_t end = text.find(u"\r\n", start);
  EXPECT_EQ(end - start, 10239u - 1);  // the high surrogate was dropped with its pair
  EXPECT_EQ(text.substr(start, 19), u"00:00:00.000'000 - ");
  EXPECT_EQ(text.substr(end), u"\r\n00:00:00.000'000 - next\r\n");
}

TEST_F(DiagnosticLogTest, ClosedLogReachesOnlyTheCallback) {
  // With neither a file nor a callback there is nowhere to write, and the call reports that. A
  // callback alone is enough for success.
  EXPECT_FALSE(DiagnosticLog::Write(u"lost"));
  EXPECT_FALSE(DiagnosticLog::SetCallback(nullptr));
  std::vector<std::u16string> lines;
  ASSERT_TRUE(DiagnosticLog::SetCallback([&](const std::u16string& line) { lines.push_back(line); }));
  EXPECT_TRUE(DiagnosticLog::Write(u"kept %d", 1));
  EXPECT_TRUE(DiagnosticLog::Write(u"count %d", u"not a number"));  // logged, never thrown at the caller
  EXPECT_EQ(lines, (std::vector<std::u16string>{u"kept 1", u"count %d [format arguments do not match]"}));
  EXPECT_EQ(DiagnosticLog::GetFilePath(), u"");
}

TEST_F(DiagnosticLogTest, EightThreadsNeverInterleave) {
  platform::SetClock(nullptr);
  ASSERT_TRUE(DiagnosticLog::Open(path_.c_str()));
  DiagnosticLog::SetTimePrefix(true);
  constexpr int kThreads = 8, kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Each thread has its own letter and length, from 100 units for thread 0 to 359 for thread
      // 7, so a line mixed from two threads fails the checks on length or letters.
      const std::u16string filler(100 + t * 37, char16_t(u'a' + t));
      for (int i = 0; i < kLines; ++i) DiagnosticLog::Write(u"thread %d line %d %s end", t, i, filler);
    });
  }
  for (auto& th : threads) th.join();
  DiagnosticLog::Close();

  const std::u16string text = ReadUtf16Le(file());
  const std::regex line_re(R"(\d\d:\d\d:\d\d\.\d\d\d'\d\d\d - thread (\d) line (\d+) ([a-h]+) end)");
  std::vector<int> next(kThreads, 0);
  size_t pos = text.find(u"\r\n") + 2;
  int count = 0;
  while (pos < text.size()) {
    const size_t end = text.find(u"\r\n", pos);
    ASSERT_NE(end, std::u16string::npos);
    const std::string line = Narrow(text.substr(pos, end - pos));
    pos = end + 2;
    // The closing line has no prefix and would not match the pattern.
    if (line.find("Log Stopped") != std::string::npos) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, line_re)) << line;
    const int t = std::stoi(m[1]);
    EXPECT_EQ(std::stoi(m[2]), next[t]++);  // each thread's lines keep their order
    EXPECT_EQ(m[3].length(), 100 + t * 37);
    EXPECT_EQ(m[3].str()[0], 'a' + t);
    ++count;
  }
  // Eight threads with 300 lines each make 2400. Together with the order check this shows that no
  // line was lost or doubled.
  EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(DiagnosticLogTest, NullPathLogsBesideTheProgramNeverIntoIt) {
  const std::string program = platform::ProgramFilePath();
  struct stat before{};
  ASSERT_EQ(stat(program.c_str(), &before), 0);
  ASSERT_TRUE(DiagnosticLog::Open(nullptr));
  // A null path puts the log next to the executable under its name plus "_log.txt". The unchanged
  // size shows that the program file itself wasn't written to.
  const std::string log = program + "_log.txt";
  EXPECT_EQ(Narrow(DiagnosticLog::GetFilePath()), log);
  DiagnosticLog::Close();
  struct stat after{};
  ASSERT_EQ(stat(program.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_NE(ReadUtf16Le(log).find(u"Log Started"), std::u16string::npos);
  // This log lies outside the temporary folder, so it has to be removed by hand.
  unlink(log.c_str());

  EXPECT_FALSE(DiagnosticLog::Open(platform::Utf8ToUtf16(dir_.path() + "/no/such/folder/log.txt").c_str()));
  EXPECT_FALSE(DiagnosticLog::Open(platform::Utf8ToUtf16(dir_.path()).c_str()));  // a folder
}

TEST_F(DiagnosticLogTest, MessagesAreLoggedAndUserTextIsNeverAFormat) {
  ASSERT_TRUE(DiagnosticLog::Open(path_.c_str()));
  std::vector<std::pair<std::u16string, unsigned>> shown;
  SetMessageBoxHandler([&](const std::u16string& text, unsigned style) {
    shown.emplace_back(text, style);
    // The low four bits of the style select the buttons. Yes-or-no boxes get No, which declines
    // the report, and others get OK.
    return static_cast<int>((style & 0x0F) == kMbYesNo ? kIdNo : kIdOk);
  });
  const std::u16string path = u"/home/u/100%s %d %1.pdf";
  EXPECT_EQ(DiagnosticLog::ShowMessage(u"Could not open %s", path), kIdOk);
  EXPECT_EQ(DiagnosticLog::ShowMessageText(path), kIdOk);

  // Once a report program is set, the message is shown with the question added and different
  // buttons. The program need not exist, as No means it isn't started.
  DiagnosticLog::SetReportProgram(u"/nonexistent/ErrorReport");
  EXPECT_EQ(DiagnosticLog::ShowMessageText(u"Broken"), kIdNo);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].first, u"Could not open /home/u/100%s %d %1.pdf");
  EXPECT_EQ(shown[0].second, static_cast<unsigned>(kMbOk));
  EXPECT_EQ(shown[1].first, path);
  EXPECT_EQ(shown[2].first, u"Broken\nDo you want to send an error report?");
  EXPECT_EQ(shown[2].second, static_cast<unsigned>(kMbYesNo | kMbIconError));
  EXPECT_EQ(DiagnosticLog::GetFilePath(), path_);  // No leaves the log open

  const std::u16string text = ReadUtf16Le(file());
  // The log keeps the message alone, without the question about the report.
  EXPECT_NE(text.find(u"MessageBox: Could not open /home/u/100%s %d %1.pdf\r\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"MessageBox: Broken\r\n"), std::u16string::npos);
}

TEST_F(DiagnosticLogTest, ErrorReportStartsTheProgramAndLoggingGoesOn) {
  // A report needs both a report program and an open log. This call lacks both, and the one
  // further down lacks just the log.
  EXPECT_FALSE(DiagnosticLog::SendErrorReport());  // no report program
  // A named pipe makes the reader wait for the script without polling: opening it blocks until the
  // script opens its end, and reading stops when the script closes it.
  const std::string fifo = dir_.path() + "/args";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The space in the name shows that the path is started as a whole and not split into words.
  const std::string script = dir_.path() + "/report tool";
  ASSERT_TRUE(platform::WriteFileAtomic(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + fifo + "'\n"));
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  DiagnosticLog::SetReportProgram(platform::Utf8ToUtf16(script));
  DiagnosticLog::SetProductName(u"Orvant 6.3");
  EXPECT_FALSE(DiagnosticLog::SendErrorReport());  // no open log

  ASSERT_TRUE(DiagnosticLog::Open(path_.c_str()));
  DiagnosticLog::AddReportFile(u"/x/OrvantOCRLog.txt");
  SetMessageBoxHandler([](const std::u16string&, unsigned) { return static_cast<int>(kIdYes); });
  EXPECT_EQ(DiagnosticLog::ShowMessageText(u"Failure"), kIdYes);

  std::ifstream args(fifo);  // blocks until the report program writes
  std::string all, line;
  while (std::getline(args, line)) all += line + "|";
  // The script prints one argument per line, so the joined text pins their number and order:
  // product name, "/s", the log file, then the added file.
  EXPECT_EQ(all, "Orvant 6.3|/s|" + file() + "|/x/OrvantOCRLog.txt|");

  EXPECT_EQ(DiagnosticLog::GetFilePath(), path_);
  EXPECT_TRUE(DiagnosticLog::Write(u"after the report"));
  const std::u16string text = ReadUtf16Le(file());
  EXPECT_EQ(text.find(u"\xFEFF"), std::u16string::npos);  // reopened without a second mark
  EXPECT_NE(text.find(u"--- Memory info ---"), std::u16string::npos);
  EXPECT_NE(text.find(u"after the report\r\n"), std::u16string::npos);
}

TEST_F(DiagnosticLogTest, ReportsWhileOtherThreadsWriteLoseNoLine) {
  platform::SetClock(nullptr);
  ASSERT_TRUE(DiagnosticLog::Open(path_.c_str()));
  // A program that ends at once keeps the reports quick, so many of them overlap with the writers.
  DiagnosticLog::SetReportProgram(u"/bin/true");
  constexpr int kThreads = 4, kLines = 400;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &running] {
      for (int i = 0; i < kLines; ++i) DiagnosticLog::Write(u"writer %d line %d", t, i);
      --running;
    });
  }
  int reports = 0;
  // Reports go on while any writer is active, and at least three are sent even if the writers
  // finish early.
  while (running > 0 || reports < 3) {
    EXPECT_TRUE(DiagnosticLog::SendErrorReport());
    ++reports;
  }
  for (auto& th : threads) th.join();
  const std::u16string text = ReadUtf16Le(file());
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kLines; i += 97) {
      const std::u16string line = platform::Format(u"writer %d line %d\r\n", t, i);
      EXPECT_NE(text.find(line), std::u16string::npos) << t << " " << i;
    }
  }
  size_t count = 0;
  for (size_t p = text.find(u"writer "); p != std::u16string::npos; p = text.find(u"writer ", p + 1)) ++count;
  EXPECT_EQ(count, static_cast<size_t>(kThreads * kLines));
}

TEST_F(DiagnosticLogTest, SystemErrorsAndPathQueries) {
  EXPECT_EQ(DiagnosticLog::FormatSystemError(ENOENT), u"No such file or directory");
  // An unknown code appears in hexadecimal and then as its low 16 bits in decimal: 99999 is
  // 0x1869F, and 99999 - 65536 = 34463.
  EXPECT_EQ(DiagnosticLog::FormatSystemError(99999), u"Unknown error: 0001869f (34463)");
  char16_t buffer[8] = u"keep";
  EXPECT_FALSE(DiagnosticLog::CopyFilePath(buffer, 8));  // nothing open
  ASSERT_TRUE(DiagnosticLog::Open(path_.c_str()));
  EXPECT_FALSE(DiagnosticLog::CopyFilePath(buffer, 8));  // does not fit: never cut
  EXPECT_EQ(std::u16string(buffer), u"keep");
  // One unit more than the path, for the terminating zero.
  std::vector<char16_t> big(path_.size() + 1);
  EXPECT_TRUE(DiagnosticLog::CopyFilePath(big.data(), big.size()));
  EXPECT_EQ(std::u16string(big.data()), path_);
}

TEST_F(DiagnosticLogTest, SystemInformationBlocks) {
  ASSERT_TRUE(DiagnosticLog::Open(path_.c_str()));
  // Fixed figures let the display block be compared in full. The other blocks depend on the
  // machine, so mostly their labels are checked.
  DiagnosticLog::SetDisplayInfoSource([] { return DiagnosticLog::DisplayInfo{2, 1920, 1080, 3840, 1080, 24}; });
  DiagnosticLog::WriteSystemInfo();
  DiagnosticLog::SetDisplayInfoSource(nullptr);
  const std::string text = Narrow(ReadUtf16Le(file()));
  // Labels are matched letter for letter, so their spelling here has to stay the same as in the
  // log.
  const char* in_order[] = {"--- OS Version Info ---\r\n\tOperating system: ", "\tBuild: ", "\tService pack: ",
                            "--- Processor info ---\r\n\tArchitecture: ", "\tNumber of processors: ", "\tOEM ID: ",
                            "--- Display info ---\r\n\tNumber of monitors: 2\r\n\tScreen resolution: 1920x1080\r\n"
                            "\tVirtual resolution: 3840x1080\r\n\tBits per pixel: 24\r\n",
                            "--- Memory info ---\r\n\tMemory Load: ", " %\r\n\tTotal Physical Memory: ",
                            "\tAvailable Pysical Memory: ", "\tTotal Virtual Memory: ", "\tAvailable Virt Memory: ",
                            "\tTotal Page File: ", "\tAvailable Page File: "};
  size_t pos = 0;
  for (const char* part : in_order) {
    // Each search begins where the previous part was found, so a part that appears only earlier in
    // the text counts as missing. That is what enforces the order.
    const size_t found = text.find(part, pos);
    ASSERT_NE(found, std::string::npos) << part;
    pos = found;
  }
  EXPECT_TRUE(std::regex_search(text, std::regex("\tProccessor speed: \\d+ MHz\r\n")));
}

}  // namespace
}  // namespace app
