// Books written by scripted call sequences, checked by epubcheck and read
// back by calibre: both must accept them in both profiles.
#include "support/epub_test_support.h"

#include "platform/text_codec.h"

namespace {

using epubtest::Format;
using epubtest::Paragraph;
using epubtest::RunCommand;
using epubtest::WriteParagraph;
using epubtest::WriteRun;

// The test parameter is the writer profile, so every TEST_P below runs once for the converter and
// once for the plug-in. Both get the same call sequence from WriteBook, and differences in the
// output come from the writer alone.
class EpubCheckTest : public epubtest::EpubFixture,
                      public ::testing::WithParamInterface<EpubProfile> {
 protected:
  // Every kind of call the page emitter makes for an EPUB book.
  std::string WriteBook(const std::string& name) {
    const std::string path = OutputPath(name);
    EpubWriter w(GetParam());
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void and this one returns the path.
    EXPECT_TRUE(w.BeginDocument(platform::Utf8ToUtf16(path).c_str(), 0));
    w.SetTitle(u"Checked \u201cbook\u201d");
    w.SetAuthor(u"A. Writer");
    w.SetCreator(u"Orvant PDF To EPUB Converter 1.0");

    // Page 1: styled paragraphs, links, a leader line, a drop cap.
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    // The quotes inside the font name must be escaped in the stylesheet, or they would end the
    // font-family string early and epubcheck would report broken CSS.
    MSWordCharFormat title = Format("Georgia \"Pro\"", 40, 1);
    // Red sits in the low byte, so 0x000080 is written as #800000, a dark red and not a navy blue.
    title.color = 0x000080;
    WriteParagraph(w, Paragraph(1, 1440, 480), title, u"Chapter One");
    MSWordCharFormat body = Format("Times New Roman", 24);
    MSWordCharFormat italic = body;
    italic.italic = 1;
    MSWordCharFormat web = body;
    // The raw ampersand and the two UTF-8 bytes are not valid as they stand in an XHTML link. The
    // writer has to turn them into &amp; and %C3%A9.
    web.link = "http://example.org/a?b=1&c=\xC3\xA9";
    web.underline = 1;
    MSWordCharFormat inside = body;
    inside.link = "bkm://page2";
    MSWordParagraphFormat p = Paragraph(3, 2000, 240);
    p.firstIndent = 200;
    w.BeginParagraph(&p);
    WriteRun(w, body, u"Plain text, ");
    WriteRun(w, italic, u"slanted <text> & more");
    WriteRun(w, body, u" see ");
    WriteRun(w, web, u"the site");
    WriteRun(w, body, u" and ");
    WriteRun(w, inside, u"page two");
    WriteRun(w, body, u".");
    w.EndParagraph(false);
    // Five dots are enough for a leader. The converter turns this line into a two-cell table,
    // while the plug-in keeps it as text, which is why CalibreReadsTheText expects different
    // strings.
    WriteParagraph(w, Paragraph(0, 2400, 240), body, u"Contents.....7");
    // This paragraph lacks its first letter on purpose. The box that follows starts at 3000, only
    // 100 twips above 3100, so the converter moves its single "D" to the front. The paragraph has
    // to be written before the box for that to happen.
    WriteParagraph(w, Paragraph(0, 3100, 240), body, u"rop cap paragraph that runs on");
    w.BeginTextBox(nullptr);
    WriteParagraph(w, Paragraph(0, 3000, 700), Format("Times New Roman", 96), u"D");
    w.EndTextBox();
    // The last paragraph of the page has no closing period and shares its format with the first
    // one of page 2. Both are needed for the converter to join them.
    WriteParagraph(w, Paragraph(0, 5000, 240), body, u"This paragraph goes on");
    w.EndPage(false);

    // Page 2: the paragraph continues, a picture, a table.
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    WriteParagraph(w, Paragraph(0, 1440, 240), body, u"on the next page");
    MSWordPicture picture;
    picture.format = kPicturePng;
    // The picture struct holds a bare pointer, so the image bytes have to stay alive until
    // InsertPicture has run.
    picture.data = epubtest::TinyPng().data();
    picture.dataLength = int(epubtest::TinyPng().size());
    picture.left = 5000;
    picture.right = 7000;
    picture.top = 2000;
    picture.bottom = 4000;
    w.InsertPicture(&picture, "http://example.org/picture");
    MSWordTextBox box;
    MSWordTableCell cell;
    w.BeginTextBox(&box);
    w.BeginTable(1440, 5000);
    const char16_t* cells[2][2] = {{u"North", u"South"}, {u"East", u"West"}};
    for (int row = 0; row < 2; ++row) {
      w.BeginRow();
      for (int col = 0; col < 2; ++col) {
        w.BeginCell();
        WriteParagraph(w, Paragraph(0, 5000 + row * 300, 240), body, cells[row][col]);
        w.EndCell(&cell);
      }
      // The second argument is true for the last row of the table only.
      w.EndRow(300, row == 1);
    }
    w.EndTable();
    w.EndTextBox();
    // The emoji lies outside the basic plane and arrives as a surrogate pair, which must come out
    // as one character for the XHTML to be valid.
    WriteParagraph(w, Paragraph(0, 9000, 240), body, u"The end \u2014 caf\u00e9 \U0001F600.");
    w.EndPage(true);
    w.IsWithinLimits();
    EXPECT_TRUE(w.EndDocument());
    return path;
  }
};

// A short run needs no optimising compiler: this cuts epubcheck's time by two thirds.
const std::string kQuickJvm = "-XX:TieredStopAtLevel=1 -XX:+UseSerialGC";

// Debian installs epubcheck as a bare jar that only runs through binfmt;
// start it through java when the kernel does not know jars.
std::string EpubcheckCommand() {
  std::string resolved;
  // The link is followed to its target, because the command name alone would not show whether a
  // jar lies behind it. The output ends in a newline, which has to go before the suffix is
  // compared.
  RunCommand("readlink -f \"$(command -v epubcheck)\"", &resolved);
  while (!resolved.empty() && (resolved.back() == '\n' || resolved.back() == ' ')) resolved.pop_back();
  // The length test comes first so that size() - 4 cannot wrap around for a short or empty result.
  if (resolved.size() > 4 && resolved.compare(resolved.size() - 4, 4, ".jar") == 0) {
    // An empty command tells the caller that java is missing, and the test then ends without
    // running anything.
    return epubtest::RequireProgram("java") ? "java " + kQuickJvm + " -jar '" + resolved + "'" : "";
  }
  // A wrapper script starts java itself, so the options go through the environment, where the JVM
  // picks them up.
  return "JAVA_TOOL_OPTIONS='" + kQuickJvm + "' epubcheck";
}

TEST_P(EpubCheckTest, EpubcheckReportsNothing) {
  if (!epubtest::RequireProgram("epubcheck")) return;
  const std::string epubcheck = EpubcheckCommand();
  if (epubcheck.empty()) return;
  const std::string path = WriteBook("checked.epub");
  std::string report;
  const int status = RunCommand(epubcheck + " -q '" + path + "'", &report);
  // The exit status alone is not enough, since epubcheck can exit with 0 when it found only
  // warnings. The report is therefore searched as well.
  EXPECT_EQ(0, status) << report;
  EXPECT_EQ(std::string::npos, report.find("WARNING")) << report;
  EXPECT_EQ(std::string::npos, report.find("ERROR")) << report;
}

TEST_P(EpubCheckTest, CalibreReadsTheText) {
  if (!epubtest::RequireProgram("ebook-convert")) return;
  const std::string path = WriteBook("read.epub");
  const std::string text = OutputPath("read.txt");
  std::string log;
  // calibre keeps its settings under $HOME.
  const int status = RunCommand("HOME='" + root() + "' ebook-convert '" + path + "' '" + text + "'", &log);
  // Fatal, because without a converted file there is no text to compare.
  ASSERT_EQ(0, status) << log;
  std::string read = epubtest::ReadWholeFile(text);
  // Fold calibre's line breaks and spacing.
  std::string folded;
  // Each line break or tab becomes a space and a space after a space is dropped, so "a\n\n b"
  // folds to "a b". Text that calibre wrapped over two lines can then be found as one string.
  for (char c : read) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (c == ' ' && !folded.empty() && folded.back() == ' ') continue;
    folded += c;
  }
  const bool converter = GetParam() == EpubProfile::kConverter;
  const std::vector<std::string> expected = {
      "Chapter One",
      "Plain text, slanted <text> & more see the site and page two.",
      converter ? "Contents" : "Contents.....7",
      converter ? "Drop cap paragraph that runs on" : "rop cap paragraph that runs on",
      converter ? "This paragraph goes on on the next page" : "This paragraph goes on",
      "North", "South", "East", "West",
      "The end \xE2\x80\x94 caf\xC3\xA9",
  };
  // Each string only has to occur somewhere; the order in the book is not checked.
  for (const std::string& line : expected) {
    EXPECT_NE(std::string::npos, folded.find(line)) << line << "\nin:\n" << folded;
  }
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, EpubCheckTest,
                         ::testing::Values(EpubProfile::kConverter, EpubProfile::kOcrPlugin),
                         [](const ::testing::TestParamInfo<EpubProfile>& info) {
                           // The names become part of the test names, so they must be unique and
                           // free of spaces and punctuation.
                           return info.param == EpubProfile::kConverter ? "Converter" : "OcrPlugin";
                         });

}  // namespace
