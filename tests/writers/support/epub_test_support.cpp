/*
 * Gives each EPUB test a fixed clock, GUID and temporary folder, scripts text into a writer, and
 * reads the finished archive back through shell tools. SetUp installs process-wide state that
 * TearDown has to undo. RunCommand does the shell work for RequireProgram, ListArchive and
 * ExtractEntry, which pass their arguments through Quote first.
 */
#include "epub_test_support.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/guid.h"

namespace epubtest {

namespace {

std::vector<std::uint8_t> ReadFixture(const char* name) {
  const std::string bytes = ReadWholeFile(std::string(ORVANT_TEST_DATA_DIR) + "/writers/data/" + name);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Makes one shell word: a quote inside the text closes the string, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

void EpubFixture::SetUp() {
  ASSERT_TRUE(root_.ok());
  ASSERT_TRUE(platform::CreateDirectories(root_.path() + "/tmp"));
  ASSERT_TRUE(platform::CreateDirectories(root_.path() + "/out"));
  const char* tmpdir = getenv("TMPDIR");
  hadTmpdir_ = tmpdir != nullptr;
  // Copied into a string before setenv runs, because the pointer from getenv may not survive a
  // change to the variable.
  if (tmpdir) savedTmpdir_ = tmpdir;
  setenv("TMPDIR", (root_.path() + "/tmp").c_str(), 1);
  // The cast comes first because 1700000000 * 1000000 does not fit in 32 bits.
  clock_.SetWallMicroseconds(int64_t(1700000000) * 1000000);
  platform::SetClock(&clock_);
  platform::SetGuidSource([] {
    platform::Guid guid;
    guid.data1 = 0x3F2504E0;
    guid.data2 = 0x4F89;
    guid.data3 = 0x11D3;
    const std::uint8_t tail[8] = {0x9A, 0x0C, 0x03, 0x05, 0xE8, 0x2C, 0x33, 0x01};
    std::memcpy(guid.data4, tail, 8);
    return guid;
  });
}

void EpubFixture::TearDown() {
  // Both hooks are cleared while the fixture still exists, since the installed clock is a member
  // of it.
  platform::SetGuidSource(nullptr);
  platform::SetClock(nullptr);
  // hadTmpdir_ tells a variable that was set but empty from one that was not set; the first is
  // restored, the second removed.
  if (hadTmpdir_) setenv("TMPDIR", savedTmpdir_.c_str(), 1);
  else unsetenv("TMPDIR");
}

std::string EpubFixture::OutputPath(const std::string& name) const {
  return root_.path() + "/out/" + name;
}

std::vector<std::string> EpubFixture::LeftoverWorkFolders() const {
  std::vector<std::string> names;
  DIR* dir = opendir((root_.path() + "/tmp").c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    // Skips "." and ".." along with other names that begin with a dot.
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

MSWordCharFormat Format(const char* font, int halfPoints, int bold) {
  MSWordCharFormat format;
  std::strncpy(format.fontName, font, sizeof format.fontName - 1);
  format.size = halfPoints;
  format.bold = bold;
  return format;
}

MSWordParagraphFormat Paragraph(int alignment, int top, int lineSpacing) {
  MSWordParagraphFormat p;
  p.alignment = alignment;
  p.top = top;
  p.lineSpacing = lineSpacing;
  return p;
}

void WriteRun(MSWordWriter& writer, const MSWordCharFormat& format, const std::u16string& text) {
  // Needed because text.back() below is undefined for an empty string.
  if (text.empty()) return;
  MSWordCharFormat inner = format;
  inner.spacing = 0;
  // For "abc", a and b go out with spacing 0 and c with the caller's format. A run of one
  // character skips this block, so the inner format is never set without text following it.
  if (text.size() >= 2) {
    writer.SetCharFormat(&inner);
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      const std::u16string one(1, text[i]);
      writer.WriteText(one.c_str());
    }
  }
  writer.SetCharFormat(&format);
  const std::u16string last(1, text.back());
  writer.WriteText(last.c_str());
}

void WriteParagraph(MSWordWriter& writer, const MSWordParagraphFormat& paragraph,
                    const MSWordCharFormat& format, const std::u16string& text) {
  writer.BeginParagraph(&paragraph);
  WriteRun(writer, format, text);
  writer.EndParagraph(false);
}

const std::vector<std::uint8_t>& TinyPng() {
  // Read on the first call only; later calls return a reference to the same bytes, which stays
  // valid until the program exits.
  static const std::vector<std::uint8_t> bytes = ReadFixture("epub_tiny.png");
  return bytes;
}

const std::vector<std::uint8_t>& TinyJpeg() {
  static const std::vector<std::uint8_t> bytes = ReadFixture("epub_tiny.jpg");
  return bytes;
}

// Runs from index `from` to the end with no separator; a start at or past the end gives an empty
// string.
std::string Joined(const std::vector<std::string>& lines, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < lines.size(); ++i) out += lines[i];
  return out;
}

// Returns -1 when the pipe cannot be opened or the command did not exit normally, for example when
// a signal ended it; `output` may be null.
int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  // Reached after the pipe is read to its end, so a command with much output is not cut off by an
  // early close.
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RequireProgram(const std::string& program) {
  const bool found = RunCommand("command -v " + Quote(program), nullptr) == 0;
  EXPECT_TRUE(found) << program << " is not installed; the checks of the output need it";
  return found;
}

std::vector<ZipEntry> ListArchive(const std::string& path) {
  std::vector<ZipEntry> entries;
  std::string text;
  // zipinfo -l: permissions, version, os, size, type, csize, method, date, time, name
  if (RunCommand("zipinfo -l " + Quote(path), &text) != 0) return entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string word;
    while (fields >> word) f.push_back(word);
    // Entry rows have exactly ten words and start with '-' or 'd', which drops the heading and the
    // totals. The size test comes first so that f[0] exists. Names must hold no spaces to match.
    if (f.size() == 10 && (f[0][0] == '-' || f[0][0] == 'd')) {
      // A row with "stor" in its seventh word and "mimetype" in its tenth becomes {"mimetype",
      // "stored"}; method codes not listed here pass through unchanged.
      entries.push_back({f[9], f[6] == "stor" ? "stored" : f[6] == "defN" || f[6] == "defX" ||
                                                           f[6] == "defF" || f[6] == "defS"
                                                           ? "deflated" : f[6]});
    }
  }
  return entries;
}

std::string ExtractEntry(const std::string& archive, const std::string& name) {
  std::string text;
  // The parentheses keep the inner redirection apart from the "2>&1" that RunCommand appends.
  // Without them the later redirection would win and unzip's messages would mix with the entry's
  // bytes.
  RunCommand("( unzip -p " + Quote(archive) + " " + Quote(name) + " 2>/dev/null )", &text);
  return text;
}

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, just
// like an empty file.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace epubtest
