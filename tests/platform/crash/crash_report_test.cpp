/*
 * Forks children that install the crash handler and die of a chosen fault, then checks from the
 * parent how each child ended, what report it left and which arguments the report program
 * received. The fixture gives each test its own folder, with a shell script in place of the report
 * program and settings that point at both. The report is read once the child has been reaped; the
 * arguments may arrive later, so they are polled for. The last tests cover version records and the
 * system's name.
 */
#include "platform/crash_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/file_version.h"
#include "platform/files.h"
#include "platform/special_folders.h"

namespace platform::crash {
namespace {

// The faults, kept away from the sanitizers' own checks so that the signal
// itself is what the child dies of.
__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteToNull() {
  *static_cast<volatile int*>(nullptr) = 1;
}
__attribute__((noinline, no_sanitize("undefined"))) void DivideByZero() {
  // Volatile makes the division happen at run time; a constant zero could be folded by the
  // compiler before any signal is raised.
  volatile int zero = 0;
  volatile int result = 7 / zero;
  (void)result;
}
__attribute__((noinline, no_sanitize("undefined"))) void CallUnmapped() {
  using Fn = void (*)();
  // Address 0x10 lies in the unmapped first page, so the instruction fetch itself faults. The
  // instruction pointer is then the bad address, and the report has no instruction bytes to show.
  reinterpret_cast<Fn>(reinterpret_cast<void*>(0x10))();
}
void Abort() { std::abort(); }

// When signalled is true, signal holds the signal number; otherwise it holds the exit status,
// where 3 means the handler was not installed and 4 that the crash function returned. After a
// timeout both keep their defaults.
struct ChildEnd {
  bool signalled = false;
  int signal = 0;
};

// Runs `crash` in a child that installed the handler with `settings`; gives
// up (and fails) after ten seconds, so a handler that hangs is caught.
ChildEnd RunCrashingChild(const CrashSettings& settings, void (*crash)(), void (*hook)() = nullptr) {
  const pid_t child = fork();
  if (child == 0) {
    // The child leaves through _exit, because exit would run the atexit handlers copied from the
    // parent and flush its buffered output a second time.
    if (!InstallCrashHandler(settings)) _exit(3);
    CrashReport::AddFile("/tmp/plugin log.txt");
    CrashReport::SetLogFile("/tmp/converter.log");
    // With WriteToNull as the hook, writing the report faults in turn, which is how the nested
    // fault is produced.
    testing::SetReportHook(hook);
    crash();
    _exit(4);
  }
  ChildEnd end;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // WNOHANG returns 0 while the child still runs, so the loop can watch the clock; a blocking wait
  // would hang the tests along with a stuck handler.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // After SIGKILL a blocking wait ends soon, and it reaps the child so that no zombie stays
      // behind.
      waitpid(child, &status, 0);
      ADD_FAILURE() << "the crashing child did not end";
      return end;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  end.signalled = WIFSIGNALED(status);
  end.signal = end.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
  return end;
}

// A file that cannot be opened reads as an empty string, so a missing report shows up in the
// callers' searches rather than here.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The report as UTF-8 (it is ASCII apart from paths), without its BOM check.
std::string ReadReport(const std::string& path, bool* has_bom) {
  const std::string bytes = ReadFile(path);
  std::string text;
  // Two bytes form one little-endian unit: 0x41 0x00 gives 0x0041, an 'A'. An odd last byte is
  // dropped, and a file shorter than two bytes leaves has_bom untouched, which is why callers
  // start it at false.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i == 0) {
      *has_bom = unit == 0xFEFF;
      // The first unit is left out whether or not it is the BOM, so offset 0 of the text is the
      // report's first character.
      continue;
    }
    text += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return text;
}

class CrashReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    // A stand-in report program that records its arguments, one a line.
    program_ = folder_.path() + "/ErrorReport";
    // The script writes args.tmp and then renames it, so args.txt appears only when complete and a
    // poller that sees it can read it at once.
    std::ofstream(program_) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << folder_.path()
                            << "/args.tmp\"\nmv \"" << folder_.path() << "/args.tmp\" \"" << folder_.path()
                            << "/args.txt\"\n";
    chmod(program_.c_str(), 0700);
    settings_.report_folder = folder_.path() + "/data/Orvant";  // does not exist yet
    settings_.report_program = program_;
    settings_.application_name = "Orvant PDF To EPUB Converter";
  }
  std::string ReportPath() const { return settings_.report_folder + "/ERRORLOG.TXT"; }
  std::string WaitForArguments() const {
    const std::string path = folder_.path() + "/args.txt";
    // Waits at most 500 times 10 ms, about five seconds. After that the result is an empty string
    // and the caller's comparison fails.
    for (int i = 0; i < 500 && !platform::PathExists(path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ReadFile(path);
  }

  TempFolder folder_{"crash-test-"};
  std::string program_;
  CrashSettings settings_;
};

TEST_F(CrashReportTest, NullWriteReportsRegistersModulesAndStackAndEndsWithSegv) {
  // Set before the fork, so that the child inherits the record and can print it for the program's
  // own module.
  SetProgramVersion("Tarnwick", "Orvant PDF To EPUB Converter", "Converter", "6.3.0.495");
  const ChildEnd end = RunCrashingChild(settings_, &WriteToNull);
  EXPECT_TRUE(end.signalled);
  EXPECT_EQ(end.signal, SIGSEGV);

  bool bom = false;
  const std::string report = ReadReport(ReportPath(), &bom);
  EXPECT_TRUE(bom);
  const std::string program = ProgramFilePath();
  const std::string name = program.substr(program.rfind('/') + 1);
  // Searching backwards from position 0 can match only at the very start, so this is a test of how
  // the report begins.
  EXPECT_EQ(report.rfind(name + " caused an Access Violation (0xc0000005) \nin module " + name + " at ", 0), 0u) << report;
  EXPECT_NE(report.find("\n" + program + ", run by "), std::string::npos);
  EXPECT_NE(report.find("Write to location 00000000 caused an access violation.\n"), std::string::npos);
  EXPECT_NE(report.find("\nContext:\nRDI:    0x"), std::string::npos);
  EXPECT_NE(report.find("RIP:    0x"), std::string::npos);
  // The instruction bytes are readable, and the module list follows them
  // on the same line; the program itself is one of the modules.
  const size_t bytes = report.find("\nBytes at CS:EIP:\n");
  ASSERT_NE(bytes, std::string::npos);
  EXPECT_EQ(report.find("??", bytes), std::string::npos) << report.substr(bytes, 80);
  // The heading with its two newlines is 18 characters long, and sixteen bytes at three characters
  // each take 48, so the module list starts 66 characters after the match.
  EXPECT_EQ(report.substr(bytes + 18 + 48, 9), "Module 1\n");
  // The version search below starts from this position, so a module listed earlier cannot satisfy
  // it.
  const size_t own = report.find("\n" + program + "\nImage Base: 0x");
  ASSERT_NE(own, std::string::npos);
  // The program's entry carries its version record; a library's is empty.
  EXPECT_NE(report.find("Version Information:\n   Company:    Tarnwick\n   Product:    Orvant PDF To EPUB Converter\n"
                        "   FileDesc:   Converter\n   FileVer:    6.3.0.495\n   ProdVer:    6.3.0.495\n",
                        own),
            std::string::npos)
      << report.substr(own, 600);
  EXPECT_NE(report.find("   Company:    \n   Product:    \n   FileDesc:   \n   FileVer:    0.0.0.0\n"), std::string::npos);
  const size_t stack = report.find("\n\nStack:\n0x");
  ASSERT_NE(stack, std::string::npos);
  EXPECT_EQ(report.find("Exception encountered", stack), std::string::npos);
  const std::string tail = "\n===== [end of " + ReportPath() + "] =====\n";
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);

  // The report program gets the application's name and the files, the
  // report itself last.
  EXPECT_EQ(WaitForArguments(), "Orvant PDF To EPUB Converter\n/tmp/plugin log.txt\n/tmp/converter.log\n" +
                                    ReportPath() + "\n");
}

TEST_F(CrashReportTest, EachFaultEndsWithItsOwnSignalAndCause) {
  struct Case {
    void (*crash)();
    int signal;
    const char* cause;
    bool access_line;
    bool unreadable_instruction;
  };
  // Only the call to an unmapped address leaves unreadable bytes and an unknown module; the other
  // two faults stop inside mapped code.
  const Case cases[] = {
      {&DivideByZero, SIGFPE, " caused an Integer Divide by Zero (0xc0000094) ", false, false},
      {&CallUnmapped, SIGSEGV, " caused an Access Violation (0xc0000005) \nin module Unknown at ", true, true},
      {&Abort, SIGABRT, " caused an Unknown exception type (0x40000015) ", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    // Otherwise the previous round's report would pass for this one's if the child wrote none. The
    // handler also has to create the folder anew each time.
    platform::RemoveTree(settings_.report_folder);
    const ChildEnd end = RunCrashingChild(settings_, c.crash);
    EXPECT_TRUE(end.signalled);
    EXPECT_EQ(end.signal, c.signal);
    bool bom = false;
    const std::string report = ReadReport(ReportPath(), &bom);
    EXPECT_NE(report.find(c.cause), std::string::npos) << report.substr(0, 200);
    EXPECT_EQ(report.find("caused an access violation.\n") != std::string::npos, c.access_line);
    EXPECT_EQ(report.find("Bytes at CS:EIP:\n?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? Module 1\n") !=
                  std::string::npos,
              c.unreadable_instruction);
    EXPECT_NE(report.find("] =====\n"), std::string::npos);
    // An ended report starts the report program each time; wait for it, or
    // it writes into the folder while the fixture removes it.
    EXPECT_NE(WaitForArguments().find(ReportPath()), std::string::npos);
    // Arguments left over from this round would satisfy the next round's wait immediately.
    std::remove((folder_.path() + "/args.txt").c_str());
  }
}

TEST_F(CrashReportTest, FaultInsideTheHandlerStillEndsTheProcess) {
  const ChildEnd end = RunCrashingChild(settings_, &WriteToNull, &WriteToNull);
  EXPECT_TRUE(end.signalled);
  EXPECT_EQ(end.signal, SIGSEGV);
  // What was written before the second fault stays; the report is not ended
  // and no report program was started.
  bool bom = false;
  const std::string report = ReadReport(ReportPath(), &bom);
  EXPECT_NE(report.find("Bytes at CS:EIP:"), std::string::npos);
  EXPECT_EQ(report.find("===== [end of"), std::string::npos);
  EXPECT_FALSE(platform::PathExists(folder_.path() + "/args.txt"));
}

TEST_F(CrashReportTest, LeavesTerminationSignalsAlone) {
  // The handler is installed in a child, which compares the dispositions and exits with the
  // verdict, so the test process keeps its own signal handling.
  const pid_t child = fork();
  if (child == 0) {
    struct sigaction term {}, interrupt {};
    const bool ok = InstallCrashHandler(settings_) && sigaction(SIGTERM, nullptr, &term) == 0 &&
                    sigaction(SIGINT, nullptr, &interrupt) == 0 && term.sa_handler == SIG_DFL &&
                    interrupt.sa_handler == SIG_DFL;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(FileVersionTest, OnlyTheProgramHasARecord) {
  SetProgramVersion("Tarnwick", "Product", "Description", "7.2.x.19.5");
  FileVersionInfo info;
  ASSERT_TRUE(info.Load(ProgramFilePath()));
  EXPECT_EQ(info.fileVersion, (std::array<std::uint16_t, 4>{7, 2, 0, 19}));  // "x" counts 0, a fifth part nothing
  EXPECT_EQ(info.productVersion, info.fileVersion);
  EXPECT_EQ(info.company, "Tarnwick");
  // A failed Load still sets the path but clears the rest, so nothing of the earlier successful
  // load remains in the reused object.
  EXPECT_FALSE(info.Load("/usr/lib/x86_64-linux-gnu/libc.so.6"));
  EXPECT_EQ(info.path, "/usr/lib/x86_64-linux-gnu/libc.so.6");
  EXPECT_EQ(info.company, "");
  EXPECT_EQ(info.fileVersion, (std::array<std::uint16_t, 4>{}));
}

TEST(FileVersionTest, SystemNameFromOsRelease) {
  TempFolder folder{"os-release-"};
  // PRETTY_NAME wins over NAME, and quotes of either kind are stripped. A file with neither name
  // still counts as found; a missing file gives the same fallback name but false.
  const struct {
    const char* text;  // null: no file
    const char* name;
    bool found;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)", true},
      {"ID=plain\nNAME='Plain OS'\n", "Plain OS", true},
      {"ID=nameless\n", "unknown system version", true},
      {nullptr, "unknown system version", false},
  };
  for (const auto& c : cases) {
    const std::string path = folder.path() + "/os-release";
    // Without this the null case would find the file written by the round before it.
    std::remove(path.c_str());
    if (c.text) std::ofstream(path) << c.text;
    std::string name, number, update;
    EXPECT_EQ(GetSystemVersionName(&name, &number, &update, path), c.found);
    EXPECT_EQ(name, c.name);
    // The kernel's three numbers when the system was read.
    EXPECT_EQ(std::count(number.begin(), number.end(), '.'), c.found ? 2 : 0) << number;
  }
  std::string name;
  // Leaving out two of the outputs makes the call return false with an empty name, not the
  // fallback name of a missing file.
  EXPECT_FALSE(GetSystemVersionName(&name, nullptr, nullptr));
  EXPECT_TRUE(name.empty());
}

}  // namespace
}  // namespace platform::crash
