// Books written by the Mobi writer, read back by calibre: metadata, the exact
// text, and page links that survive a conversion to EPUB.
#include "writers/mobi_writer.h"

#include "mobi_test_files.h"
#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

using mobi_test::TempDir;

// A 2 x 2 RGB PNG.
const std::uint8_t kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
    0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0xc0, 0x00, 0xc2, 0x0c, 0xff, 0x81, 0x00, 0x00, 0x1f, 0xee, 0x05, 0xfb, 0x0b,
    0xd9, 0x68, 0x8b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Runs a shell command with calibre's HOME in `home`; returns its output
// and whether it exited with 0.
bool RunCalibre(const std::string& command, const TempDir& home, std::string& output) {
  // The folder is put in single quotes, so its path may not contain one. Error output joins the
  // normal output, so a failing command shows its reason in the assertion message.
  const std::string full = "HOME='" + home.path().string() + "' " + command + " 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  output.clear();
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // pclose gives the wait status, which is 0 only for a normal exit with code 0.
  return pclose(pipe) == 0;
}

// ASSERT_EQ returns from this function only; the caller goes on, but a failure raised in SetUp
// keeps the test body from running.
void RequireProgram(const char* name) {
  const std::string check = std::string("command -v ") + name + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(check.c_str()), 0) << name << " is not installed";
}

// Serves both as input of the sample book and as the expected text, so the two cannot drift apart.
// Pages are counted from 0 but named from 1: page 0 with k = 2 starts with "Page 1 paragraph c".
// The page digit and the letters a to l make each paragraph unique.
std::vector<std::u16string> Paragraphs(int page) {
  std::vector<std::u16string> list;
  for (int k = 0; k < 12; ++k) {
    list.push_back(u"Page " + std::u16string(1, char16_t(u'1' + page)) + u" paragraph " +
                   std::u16string(1, char16_t(u'a' + k)) +
                   u": the quick brown fox jumps over the lazy dog, caf\u00e9 & \"quotes\" <tags>"
                   u" and some more words to fill the line.");
  }
  return list;
}

// Three pages of text, a picture, a link to the web and links between pages.
void WriteSampleBook(const std::string& path) {
  MobiWriter writer;
  // Widens byte by byte, which is correct for ASCII paths only.
  const std::u16string path16(path.begin(), path.end());
  ASSERT_TRUE(writer.BeginDocument(path16.c_str(), 0));
  writer.SetTitle(u"Calibre Check \u00c9dition");
  writer.SetAuthor(u"Ada Tester \u2014 \u00a9 Ink Co");
  writer.SetCreator(u"Orvant PDF To EPUB Converter 2.1");
  MSWordParagraphFormat para;
  MSWordCharFormat plain;
  plain.size = 24;
  MSWordCharFormat toPage[3];
  const char* targets[] = {"bkm://bkmpage0", "bkm://bkmpage1", "bkm://bkmpage2"};
  for (int p = 0; p < 3; ++p) {
    toPage[p] = plain;
    toPage[p].link = targets[p];
  }
  for (int page = 0; page < 3; ++page) {
    writer.BeginPage(12240, 15840, 2834, 1417, 720, 1417);
    for (const std::u16string& text : Paragraphs(page)) {
      writer.BeginParagraph(&para);
      writer.SetCharFormat(&plain);
      writer.WriteText(text.c_str());
      writer.EndParagraph(false);
    }
    writer.BeginParagraph(&para);
    // The last page links back to the first: pages 0, 1 and 2 point to bookmarks 1, 2 and 0.
    writer.SetCharFormat(&toPage[(page + 1) % 3]);
    writer.WriteText(u"Next page");
    writer.EndParagraph(false);
    if (page == 1) {
      MSWordPicture picture;
      picture.left = 5000;
      picture.right = 7000;
      picture.top = 3000;
      picture.bottom = 5000;
      picture.format = kPicturePng;
      picture.data = kPng;
      picture.dataLength = sizeof kPng;
      writer.InsertPicture(&picture, nullptr);
    }
    writer.EndPage(page == 2);
  }
  writer.IsWithinLimits();
  ASSERT_TRUE(writer.EndDocument());
}

// Each test writes the sample book into a private folder that is also
// calibre's HOME, so no settings of the machine are read or written.
class MobiCalibre : public ::testing::Test {
 protected:
  void SetUp() override {
    RequireProgram("ebook-meta");
    RequireProgram("ebook-convert");
    book_ = dir_.File("sample.mobi");
    WriteSampleBook(book_);
  }
  std::string Quoted(const std::string& path) const { return "'" + path + "'"; }

  TempDir dir_;
  std::string book_;
};

// A line without the spaces and no-break spaces (UTF-8) at its ends.
std::string Trimmed(const std::string& line) {
  const std::string nbsp = "\xc2\xa0";
  std::size_t begin = 0, end = line.size();
  for (bool more = true; more && begin < end;) {
    more = false;
    if (std::isspace(static_cast<unsigned char>(line[begin]))) {
      ++begin, more = true;
    } else if (line.compare(begin, 2, nbsp) == 0) {
      begin += 2, more = true;
    }
  }
  // A no-break space is two bytes, so at least two must be left before looking back, or the check
  // would reach before begin.
  for (bool more = true; more && end > begin;) {
    more = false;
    if (std::isspace(static_cast<unsigned char>(line[end - 1]))) {
      --end, more = true;
    } else if (end - begin >= 2 && line.compare(end - 2, 2, nbsp) == 0) {
      end -= 2, more = true;
    }
  }
  return line.substr(begin, end - begin);
}

TEST_F(MobiCalibre, MetadataShowsTitleAndAuthor) {
  std::string out;
  ASSERT_TRUE(RunCalibre("ebook-meta " + Quoted(book_), dir_, out)) << out;
  std::smatch m;
  // Only spaces may stand between the word and the colon, so a label with more words after Title
  // does not match.
  ASSERT_TRUE(std::regex_search(out, m, std::regex("Title *: *([^\\n]*)"))) << out;
  // The literal is split because the d of dition would otherwise be read as another hex digit of
  // the escape.
  EXPECT_EQ(m[1].str(), "Calibre Check \xc3\x89" "dition");
  ASSERT_TRUE(std::regex_search(out, m, std::regex("Author\\(s\\) *: *([^\\n]*)"))) << out;
  // Plain UTF-8 in the EXTH record: no entity reaches the reader.
  EXPECT_EQ(m[1].str(), "Ada Tester \xe2\x80\x94 \xc2\xa9 Ink Co");
}

TEST_F(MobiCalibre, TextComesBackExactly) {
  std::string out;
  const std::string txt = dir_.File("out.txt");
  ASSERT_TRUE(RunCalibre("ebook-convert " + Quoted(book_) + " " + Quoted(txt), dir_, out)) << out;
  const mobi_test::Bytes bytes = mobi_test::ReadFile(txt);
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> got;
  // Empty lines are dropped, so the spacing between paragraphs does not matter, but order, count
  // and wording do, and each paragraph must come back on one line.
  for (std::string line; std::getline(lines, line);) {
    line = Trimmed(line);
    if (!line.empty()) got.push_back(line);
  }
  std::vector<std::string> expected;
  for (int page = 0; page < 3; ++page) {
    for (const std::u16string& text : Paragraphs(page)) expected.push_back(platform::Utf16ToUtf8(text));
    expected.push_back("Next page");
  }
  EXPECT_EQ(got, expected);
}

// Every "Next page" link of the book leads, after calibre's conversion to
// EPUB, to the first paragraph of the following page.
TEST_F(MobiCalibre, PageLinksSurviveConversionToEpub) {
  RequireProgram("python3");
  std::string out;
  const std::string epub = dir_.File("out.epub");
  ASSERT_TRUE(RunCalibre("ebook-convert " + Quoted(book_) + " " + Quoted(epub), dir_, out)) << out;
  // Writes out the HTML files of the EPUB one after another, so the searches below see the whole
  // book in one string.
  const std::string dump =
      "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "[sys.stdout.write(z.read(n).decode('utf-8')) for n in z.namelist() "
      "if n.endswith(('.html', '.xhtml'))]\" " + Quoted(epub);
  std::string html;
  ASSERT_TRUE(RunCalibre(dump, dir_, html)) << html;

  std::map<std::string, int> pageOfAnchor;
  // Matches an element with a filepos id whose text, after any nested tags, starts the first
  // paragraph of a page. Only these anchors enter the map, so a link to another place is not found
  // later.
  const std::regex anchor("id=\"(filepos\\d+)\"[^>]*>(?:<[^>]*>)*Page (\\d) paragraph a:");
  for (std::sregex_iterator it(html.begin(), html.end(), anchor), end; it != end; ++it) {
    pageOfAnchor[(*it)[1].str()] = std::stoi((*it)[2].str());
  }
  std::vector<int> linkedPages;
  const std::regex link("href=\"#(filepos\\d+)\"[^>]*>(?:<[^>]*>)*Next page");
  for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
    const auto found = pageOfAnchor.find((*it)[1].str());
    // A link that misses a page start is recorded as -1, so it shows in the compared list instead
    // of shortening it.
    linkedPages.push_back(found == pageOfAnchor.end() ? -1 : found->second);
  }
  // Links are collected in reading order: page 1 leads to 2, page 2 to 3 and page 3 back to 1.
  EXPECT_EQ(linkedPages, (std::vector<int>{2, 3, 1})) << html;
  EXPECT_NE(html.find("<img"), std::string::npos);
}

}  // namespace
