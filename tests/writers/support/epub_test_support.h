// Shared pieces of the EPUB writer tests: a pinned environment (clock, GUID,
// temporary folder), call scripts that drive the writer the way the page
// emitter does, archive reading and external checkers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "writers/epub_writer.h"

namespace epubtest {

// Pins the clock and the GUID source and points TMPDIR at a private folder
// for the test's lifetime.
class EpubFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A path for an output file in the test's folder.
  std::string OutputPath(const std::string& name) const;
  // The work folders left in the test's temporary folder.
  std::vector<std::string> LeftoverWorkFolders() const;
  const std::string& root() const { return root_.path(); }

  platform::TempFolder root_{"epub-test-"};
  platform::ManualClock clock_;
  std::string savedTmpdir_;
  bool hadTmpdir_ = false;
};

MSWordCharFormat Format(const char* font = "Times New Roman", int halfPoints = 24, int bold = 0);
MSWordParagraphFormat Paragraph(int alignment = 0, int top = 1000, int lineSpacing = 240);

// One run as the emitter writes it: the format with spacing 0 and one call
// per character, then the run's own format for the last character.
void WriteRun(MSWordWriter& writer, const MSWordCharFormat& format, const std::u16string& text);
// A whole paragraph of one run.
void WriteParagraph(MSWordWriter& writer, const MSWordParagraphFormat& paragraph,
                    const MSWordCharFormat& format, const std::u16string& text);

// A 2x2 pixel PNG and a 2x2 JPEG.
const std::vector<std::uint8_t>& TinyPng();
const std::vector<std::uint8_t>& TinyJpeg();

// The body lines between the first and the last index, joined.
std::string Joined(const std::vector<std::string>& lines, std::size_t from = 0);

// Runs a shell command; returns its exit status and fills `output` with its
// standard output and error.
int RunCommand(const std::string& command, std::string* output);
// Fails the test when the program is not installed.
bool RequireProgram(const std::string& program);

// One entry of an archive in stored order, read back with unzip.
struct ZipEntry {
  std::string name;
  std::string method;  // "stored" or "deflated" as zipinfo names them
};
std::vector<ZipEntry> ListArchive(const std::string& path);
std::string ExtractEntry(const std::string& archive, const std::string& name);
std::string ReadWholeFile(const std::string& path);

}  // namespace epubtest
