// The plug-in as the converter meets it: loaded with dlopen by ocr-host,
// pages fed through the callbacks.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "page_files.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace {

struct HostRun {
  int exitCode = -1;
  std::string output;
};

HostRun RunHost(const std::string& arguments, const std::string& tmpdir, const std::string& environment = "") {
  HostRun run;
  const std::string command = environment + " TMPDIR='" + tmpdir + "' XDG_STATE_HOME='" + tmpdir + "/state' '" ORVANT_OCR_HOST
                              "' " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The plug-in's log of a run RunHost made with that temporary folder: in
// the user's state folder, not the data folder.
std::string LogOf(const std::string& tmpdir) { return tmpdir + "/state/TarnwickOCRHelper/OrvantOCRLog.txt"; }

std::vector<int> ProgressValues(const std::string& output) {
  std::vector<int> values;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("host-progress ", 0) == 0) values.push_back(std::stoi(line.substr(14)));
  }
  return values;
}

std::u16string ReadUtf16File(const std::string& path) {
  std::string bytes;
  if (!platform::ReadFile(path, bytes) || bytes.size() < 2) return std::u16string();
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return text;
}

// Everything the run made in the temporary folder, besides the private parent.
std::vector<std::string> RunFolders(const std::string& tmpdir) {
  std::vector<std::string> found;
  std::FILE* pipe = popen(("find '" + tmpdir + "' -mindepth 2 -name '_*'").c_str(), "r");
  char line[4096];
  while (pipe && std::fgets(line, sizeof line, pipe)) found.emplace_back(line);
  if (pipe) pclose(pipe);
  return found;
}

TEST(OcrHost, TestBuildRecognisesThreePagesAndCleansUp) {
  platform::TempFolder dir;
  ASSERT_TRUE(dir.ok());
  const std::string tmp = dir.path() + "/tmp";
  const std::string lib = dir.path() + "/lib";
  ASSERT_TRUE(platform::CreateDirectories(tmp));
  ASSERT_TRUE(platform::CreateDirectories(lib));
  std::string pages;
  std::vector<std::string> files;
  for (int i = 1; i <= 3; ++i) {
    files.push_back(dir.path() + "/p" + std::to_string(i) + ".png");
    ASSERT_TRUE(ocr_test::WritePagePng(files.back(), 120, 90));
    pages += " '" + files.back() + "'";
  }
  const std::string output = dir.path() + "/book.epub";
  const HostRun run = RunHost("--plugin '" ORVANT_OCR_TEST_PLUGIN "' --format 5 --libdir '" + lib + "' --output '" +
                                  output + "' --pages" + pages,
                              tmp);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("result 0"), std::string::npos) << run.output;

  const std::vector<int> progress = ProgressValues(run.output);
  ASSERT_FALSE(progress.empty()) << run.output;
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]) << run.output;
  EXPECT_EQ(progress.back(), 1000);

  // The plug-in deletes the page files it is handed; the host hands it
  // copies, so the files named on the command line stay.
  for (const auto& file : files) EXPECT_TRUE(platform::PathExists(file)) << file;
  EXPECT_TRUE(RunFolders(tmp).empty());
  EXPECT_TRUE(platform::PathExists(output));
  const std::u16string log = ReadUtf16File(LogOf(tmp));
  EXPECT_FALSE(platform::PathExists(lib + "/OrvantOCRLog.txt"));
  EXPECT_NE(log.find(u" Total page count: 3"), std::u16string::npos);
  // Standard output is the caller's: the plug-in's progress and finish
  // lines go to its log.
  for (const char* line : {"Progress:", "Process:"}) EXPECT_EQ(run.output.find(line), std::string::npos) << run.output;
  EXPECT_NE(log.find(u"Process: FINISHED"), std::u16string::npos);
}

// The benchmark reads where a page's time goes from the log; other runs
// log as they always did.
TEST(OcrHost, PageStepsAreTimedInTheLogOnlyWhenAsked) {
  for (const char* asked : {"", "ORVANT_OCR_STAGE_TIMES=1"}) {
    platform::TempFolder dir;
    const std::string page = dir.path() + "/p1.png";
    ASSERT_TRUE(ocr_test::WritePagePng(page, 120, 90));
    const HostRun run = RunHost("--plugin '" ORVANT_OCR_TEST_PLUGIN "' --format 3 --libdir '" + dir.path() +
                                    "' --output '" + dir.path() + "/out.txt' --pages '" + page + "'",
                                dir.path(), asked);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::u16string log = ReadUtf16File(LogOf(dir.path()));
    EXPECT_NE(log.find(u"End Processing page - "), std::u16string::npos);
    for (const char16_t* step : {u"End Autorotation - ", u"End Localization - ", u"End Recognition - "})
      EXPECT_EQ(log.find(step) != std::u16string::npos, *asked != 0) << asked;
  }
}

TEST(OcrHost, CallerStopEndsTheRunWithMinusFive) {
  platform::TempFolder dir;
  const std::string page = dir.path() + "/p1.png";
  ASSERT_TRUE(ocr_test::WritePagePng(page, 60, 40));
  const HostRun run = RunHost("--plugin '" ORVANT_OCR_TEST_PLUGIN "' --format 5 --libdir '" + dir.path() +
                                  "' --output '" + dir.path() + "/out.epub' --stop-at 1 --pages '" + page + "'",
                              dir.path());
  EXPECT_EQ(run.exitCode, 5) << run.output;
  EXPECT_FALSE(platform::PathExists(dir.path() + "/out.epub"));
}

TEST(OcrHost, ProductionBuildFailsEveryFormatWithoutAskingForPages) {
  platform::TempFolder dir;
  const std::string page = dir.path() + "/p1.png";
  ASSERT_TRUE(ocr_test::WritePagePng(page, 60, 40));
  for (const char* format : {"0", "1", "3", "5", "6"}) {
    const HostRun run = RunHost("--plugin '" ORVANT_OCR_PLUGIN "' --format " + std::string(format) + " --libdir '" +
                                    dir.path() + "' --output '" + dir.path() + "/out' --pages '" + page + "'",
                                dir.path());
    EXPECT_GT(run.exitCode, 0) << format << run.output;
    EXPECT_EQ(run.output.find("host-page"), std::string::npos) << run.output;
  }
  EXPECT_TRUE(platform::PathExists(page));
  EXPECT_TRUE(RunFolders(dir.path()).empty());
}

// A data folder holding only the language pack the build renders.
bool CopyBuiltLanguagePack(const std::string& lib) {
  std::string pack;
  return platform::CreateDirectories(lib + "/OCR_Languages") &&
         platform::ReadFile(ORVANT_BINARY_DIR "/OCR_Languages/English.lpck", pack) &&
         platform::WriteFileAtomic(lib + "/OCR_Languages/English.lpck", pack);
}

// With the language pack the build renders in its data folder, the plug-in
// gets past initialisation and asks for the pages.
TEST(OcrHost, ProductionBuildReadsItsLanguagePackAndAsksForPages) {
  platform::TempFolder dir;
  const std::string lib = dir.path() + "/lib";
  ASSERT_TRUE(CopyBuiltLanguagePack(lib));
  const std::string page = dir.path() + "/p1.png";
  ASSERT_TRUE(ocr_test::WritePagePng(page, 60, 40));
  const HostRun run = RunHost("--plugin '" ORVANT_OCR_PLUGIN "' --format 5 --libdir '" + lib + "' --output '" +
                                  dir.path() + "/out' --pages '" + page + "'",
                              dir.path());
  EXPECT_NE(run.output.find("host-page"), std::string::npos) << run.output;
}

// The plug-in judges words in English over the en_US dictionary of its data
// folder: with the dictionary copied there it loads without a word in the
// log; a data folder without it, or with a FIFO in its place, still reads
// the page into a book, and the log says once that the dictionary did not
// load.
TEST(OcrHost, ProductionBuildLoadsTheDictionaryOfItsDataFolderOrWritesTheBookWithout) {
  const struct {
    const char* name;
    const char* prepare;  // run in the data folder
    size_t notLoaded;
  } cases[] = {
      {"dictionary copied", "mkdir Dictionary && cp /usr/share/hunspell/en_US.aff /usr/share/hunspell/en_US.dic Dictionary/",
       0},
      {"no dictionary", "true", 1},
      {"a FIFO for the word list", "mkdir Dictionary && cp /usr/share/hunspell/en_US.aff Dictionary/ && mkfifo Dictionary/en_US.dic",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TempFolder dir;
    const std::string lib = dir.path() + "/lib";
    ASSERT_TRUE(CopyBuiltLanguagePack(lib));
    ASSERT_EQ(std::system(("cd '" + lib + "' && " + c.prepare).c_str()), 0) << "hunspell-en-us";
    const std::string page = dir.path() + "/text.png";
    const std::string make =
        "convert -size 1600x400 xc:white -font /usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf "
        "-pointsize 42 -annotate +60+120 'The quick brown fox jumps over the lazy dog.' "
        "-annotate +60+220 'Words are checked against the dictionary.' -colorspace Gray -depth 8 "
        "-units PixelsPerInch -density 300 '" +
        page + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string book = dir.path() + "/out.epub";
    const HostRun run = RunHost("--plugin '" ORVANT_OCR_PLUGIN "' --format 5 --libdir '" + lib + "' --output '" + book +
                                    "' --pages '" + page + "'",
                                dir.path(), "timeout 300 env");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("result 0"), std::string::npos) << run.output;
    EXPECT_TRUE(platform::PathExists(book));
    const std::string log = platform::Utf16ToUtf8(ReadUtf16File(LogOf(dir.path())));
    size_t lines = 0;
    for (size_t at = log.find("Spelling dictionary not loaded"); at != std::string::npos;
         at = log.find("Spelling dictionary not loaded", at + 1))
      ++lines;
    EXPECT_EQ(lines, c.notLoaded) << log;
  }
}

// A FIFO or a folder in the language pack's place is no pack: the run ends
// at once with a failure instead of waiting for a writer, and asks for no
// page.
TEST(OcrHost, ProductionBuildRefusesALanguagePackThatIsNoRegularFile) {
  for (const char* make : {"mkfifo", "mkdir"}) {
    SCOPED_TRACE(make);
    platform::TempFolder dir;
    const std::string lib = dir.path() + "/lib";
    ASSERT_TRUE(platform::CreateDirectories(lib + "/OCR_Languages"));
    ASSERT_EQ(std::system((std::string(make) + " '" + lib + "/OCR_Languages/English.lpck'").c_str()), 0);
    const std::string page = dir.path() + "/p1.png";
    ASSERT_TRUE(ocr_test::WritePagePng(page, 60, 40));
    const HostRun run = RunHost("--plugin '" ORVANT_OCR_PLUGIN "' --format 5 --libdir '" + lib + "' --output '" +
                                    dir.path() + "/out.epub' --pages '" + page + "'",
                                dir.path(), "timeout 60 env");
    EXPECT_GT(run.exitCode, 0) << run.output;
    EXPECT_NE(run.exitCode, 124) << "the run waited on the pack";
    EXPECT_EQ(run.output.find("host-page"), std::string::npos) << run.output;
    EXPECT_FALSE(platform::PathExists(dir.path() + "/out.epub"));
  }
}

TEST(OcrHost, PluginExportsOnlyItsSixEntryPoints) {
  for (const char* library : {ORVANT_OCR_PLUGIN, ORVANT_OCR_TEST_PLUGIN}) {
    std::FILE* pipe = popen(("nm -D --defined-only '" + std::string(library) + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string text(line);
      text.erase(text.find_last_not_of("\r\n") + 1);
      names.push_back(text.substr(text.rfind(' ') + 1));
    }
    pclose(pipe);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"ClearRecognitionCache", "GetRecognizedChars", "GetSupposedFontProperties",
                                        "InitModule", "RecognizeChar", "RunDocument"}))
        << library;
  }
}

}  // namespace
