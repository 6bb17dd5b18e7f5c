/*
 * Exercises the parts that talk to the operating system: child processes, shared libraries,
 * machine information and locale separators. The expectations rest on a Linux system with /bin/sh,
 * /proc and libm.so.6. Where a value differs between machines, the tests check ranges or relations
 * rather than fixed numbers.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cmath>

#include "platform/files.h"
#include "platform/locale_separators.h"
#include "platform/module.h"
#include "platform/process.h"
#include "platform/special_folders.h"
#include "platform/system_info.h"

namespace platform {
namespace {

TEST(Process, RunsWithArgumentsAndReportsExitCodes) {
  TempFolder dir;
  const std::string out = dir.path() + "/out file";
  // With sh -c, the first argument after the script becomes $0, here the output file, and the
  // others become $@. printf repeats its format for each one, so every argument ends in a bar and
  // a wrongly split one would show.
  EXPECT_EQ(RunProcess({"/bin/sh", "-c", "printf '%s|' \"$@\" > \"$0\"; exit 3", out, "a b", "$HOME", "\"q\""}), 3);
  std::string bytes;
  ASSERT_TRUE(ReadFile(out, bytes));
  EXPECT_EQ(bytes, "a b|$HOME|\"q\"|");  // arguments arrive untouched, no shell in between

  int error = 0;
  // A program that cannot be started gives -1, apart from exit codes, with the errno value in the
  // second argument.
  EXPECT_EQ(RunProcess({dir.path() + "/missing"}, &error), -1);
  EXPECT_EQ(error, ENOENT);
  // The shell kills itself, and death by a signal is reported as 128 plus its number: 137 here.
  EXPECT_EQ(RunProcess({"/bin/sh", "-c", "kill -9 $$"}), 128 + 9);
}

TEST(Process, ChildInheritsOnlyTheStandardDescriptors) {
  TempFolder dir;
  const int leaked = open((dir.path() + "/open").c_str(), O_CREAT | O_WRONLY, 0600);  // no O_CLOEXEC
  ASSERT_GE(leaked, 3);
  const std::string probe = "test -e /proc/self/fd/" + std::to_string(leaked);
  // Exit code 1 means test ran and found no such descriptor; a failed start would give -1 instead.
  EXPECT_EQ(RunProcess({"/bin/sh", "-c", probe}), 1);
  close(leaked);
}

TEST(Module, LoadsAndFindsSymbols) {
  Module m("libm.so.6");
  ASSERT_TRUE(m.ok()) << m.error();
  auto cosine = m.Function<double (*)(double)>("cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(m.Symbol("no_such_symbol_here"), nullptr);
  EXPECT_NE(ModuleFilePath(reinterpret_cast<void*>(cosine)).find("libm"), std::string::npos);
  // The program's own code: its whole path, whatever it was started by.
  EXPECT_EQ(ModuleFilePath(reinterpret_cast<void*>(&ProgramFilePath)), ProgramFilePath());

  Module missing("/nonexistent/libNothing.so");
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().empty());
}

TEST(SystemInfo, AnswersFromThisMachine) {
  const OsInfo os = GetOsInfo();
  EXPECT_EQ(os.name, "Linux");
  EXPECT_FALSE(os.release.empty());
  EXPECT_GE(GetProcessorCount(), 1);
  {
    // Pinned to one processor, the process has one to give its workers.
    cpu_set_t saved, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    // The lowest processor in the saved mask is used because processor 0 may not be allowed to
    // this process.
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(GetProcessorCount(), 1);
    // Restored before the block ends, or later tests on this thread would stay pinned.
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(GetProcessorCount(), CPU_COUNT(&saved));
  }
  MemoryStatus m;
  ASSERT_TRUE(GetMemoryStatus(&m));
  EXPECT_GT(m.total_physical, 0u);
  EXPECT_LE(m.available_physical, m.total_physical);
  EXPECT_GE(m.load_percent, 0);
  EXPECT_LE(m.load_percent, 100);
  EXPECT_EQ(SystemErrorMessage(ENOENT), "No such file or directory");
  EXPECT_EQ(SystemErrorMessage(99999), "");
}

TEST(LocaleSeparators, SetValuesWin) {
  SetLocaleSeparators(LocaleSeparators{u",", u"."});
  EXPECT_EQ(GetLocaleSeparators().decimal, u",");
  EXPECT_EQ(GetLocaleSeparators().thousands, u".");
  // An empty optional drops the override. The separator then depends on the surroundings, so only
  // its presence is checked.
  SetLocaleSeparators(std::nullopt);
  EXPECT_FALSE(GetLocaleSeparators().decimal.empty());
}

}  // namespace
}  // namespace platform
