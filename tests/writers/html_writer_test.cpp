// The positioned HTML writer: points, colours, escaping, spans and style
// tags. Each written file also goes through xmllint's HTML parser, which
// reports tags that close out of order.
#include "writers/html_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/book_checks.h"
#include "platform/text_codec.h"

namespace {

using book_checks::Capture;
using book_checks::Quote;

// Twips are twentieths of a point, so 255 becomes 12.75pt and 241 becomes 12.05pt; trailing zeros
// of the fraction are dropped. The -1 case keeps its sign although its whole part is zero.
TEST(HtmlWriterFormatTest, PointsAndColours) {
  const struct {
    int twips;
    const char* text;
  } kPoints[] = {{0, "0pt"},       {240, "12pt"},   {250, "12.5pt"}, {255, "12.75pt"}, {241, "12.05pt"},
                 {-150, "-7.5pt"}, {-10, "-0.5pt"}, {-1, "-0.05pt"}, {-250, "-12.5pt"}};
  for (const auto& c : kPoints) EXPECT_EQ(HTMLWriter::FormatPoints(c.twips), c.text) << c.twips;
  // The lowest byte is red and the third one is blue, so 0x0080FF comes out as ff, 80, 00. With
  // false the same value gives transparent.
  EXPECT_EQ(HTMLWriter::FormatColor(true, 0x0080FF), "color:#ff8000");
  EXPECT_EQ(HTMLWriter::FormatColor(false, 0x0080FF), "color:transparent");
}

TEST(HtmlWriterFormatTest, EscapeKeepsSlashAndWritesOneReferencePerCharacter) {
  EXPECT_EQ(HTMLWriter::Escape(u"a/b <&> \"q\" \u00E9"), "a/b &lt;&amp;&gt; &quot;q&quot; &#233;");
  // The two surrogates are joined into 0x1F600, which is 128512 in decimal; a reference for each
  // half would name no character.
  EXPECT_EQ(HTMLWriter::Escape(u"\U0001F600"), "&#128512;");
  EXPECT_EQ(HTMLWriter::Escape(u"x\u0001\ty"), "x  y");  // no references to control characters
  EXPECT_EQ(HTMLWriter::Escape(std::u16string(1, char16_t(0xD800)) + u"z"), "&#65533;z");
}

// Opens a writer on a file in a private folder and brings it to the start of the body, so a test
// only adds content and compares what Finish returns.
class HtmlWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/html-writer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/out.html";
    ASSERT_TRUE(html_.Open(platform::Utf8ToUtf16(path_)));
    html_.BeginHead();
    html_.WriteTitle(u"A/B & C");
    html_.EndHead();
    html_.BeginBody();
  }
  void TearDown() override { std::system(("rm -rf " + Quote(dir_)).c_str()); }

  // Ends the file, has xmllint parse it and returns its body.
  std::string Finish() {
    // The body is ended and the file closed before xmllint reads it, since buffered output may
    // reach the disk only on closing.
    html_.EndBody();
    EXPECT_TRUE(html_.Close());
    int status = 0;
    const std::string report = Capture("xmllint --html --noout " + Quote(path_) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report, "");
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    // Skips the fixed head; 8 is the length of the tag searched for. Without that tag the whole
    // text is returned, so the comparison in the test fails and shows it.
    const std::size_t body = text.find("</STYLE>");
    return body == std::string::npos ? text : text.substr(body + 8);
  }
  // Sizes are in half points, so 24 is written as 12pt. The default font and size add no
  // declarations to a paragraph, while Arial at 24 does.
  static MSWordCharFormat Format(int size = 20, const char* font = "Times New Roman") {
    MSWordCharFormat f;
    std::strcpy(f.fontName, font);
    f.size = size;
    return f;
  }

  std::string dir_, path_;
  HTMLWriter html_;
};

TEST_F(HtmlWriterTest, PlainParagraphHasNoDeclarationsAndBoldNeedsNoSpan) {
  MSWordCharFormat f = Format();
  html_.BeginParagraph(200, 300, 0, &f);
  html_.WriteText(&f, u"plain ");
  MSWordCharFormat bold = f;
  bold.bold = 1;
  html_.WriteText(&bold, u"bold");
  html_.EndParagraph();
  EXPECT_EQ(Finish(), "<p style=\"left:10pt;top:15pt;\">plain <b>bold</b></p>\n</BODY>\n</HTML>\n");
}

TEST_F(HtmlWriterTest, StyleTagsNestAcrossChangesAndSpans) {
  MSWordCharFormat f = Format(24, "Arial");
  f.color = 0x0000FF;
  html_.BeginParagraph(0, 0, 0, &f);
  MSWordCharFormat bi = f;
  bi.bold = bi.italic = 1;
  html_.WriteText(&bi, u"both");
  MSWordCharFormat i = f;
  i.italic = 1;
  // Tags must close innermost first, so ending bold also closes the italic inside it and then
  // opens italic again.
  html_.WriteText(&i, u"italic");  // bold ends while italic goes on
  MSWordCharFormat big = i;
  big.size = 40;
  big.underline = 1;
  html_.WriteText(&big, u"big");  // a span opens around the tags
  html_.WriteText(&bi, u"back");  // and closes after them
  html_.EndParagraph();
  EXPECT_EQ(Finish(),
            "<p style=\"left:0pt;top:0pt;font-family:Arial;font-size:12pt;color:#ff0000\"><b><i>both</i></b><i>italic"
            "</i><SPAN style=\"font-size:20pt;\"><i><u>big</u></i></SPAN><b><i>back</i></b></p>\n</BODY>\n</HTML>\n");
}

TEST_F(HtmlWriterTest, SpacingSpansFollowLetterAndWordSpacing) {
  MSWordCharFormat f = Format();
  html_.BeginParagraph(0, 0, 0, &f);
  MSWordCharFormat spaced = f;
  spaced.spacing = 40;
  html_.WriteText(&spaced, u"a");
  html_.WriteText(&spaced, u" ");  // same spacing: the span stays
  MSWordCharFormat wide = f;
  wide.spacing = 60;
  html_.WriteText(&wide, u" ");  // another spacing on a space: word spacing
  html_.WriteText(&f, u" ");     // no spacing: the span only closes
  html_.EndParagraph();
  // Positions are in twips: 100 becomes 5pt and 400 becomes 20pt. The 4 twips of width would be
  // 0.2pt, yet 0.5pt is expected, so a very thin side is drawn wider.
  html_.WriteRectangle(100, 100, 4, 400, true, 0x00FF00, false, 0, 0);
  html_.WriteImage(0, 20, 2000, 1000, 64, 32, "pic\"1.png");
  EXPECT_EQ(Finish(),
            "<p style=\"left:0pt;top:0pt;\"><SPAN style=\"letter-spacing:2pt;\">a </SPAN><SPAN "
            "style=\"word-spacing:3pt;\"> </SPAN> </p>\n"
            "<SPAN STYLE=\"position:absolute;font-size:0;left:5pt;top:5pt;width:0.5pt;height:20pt;"
            "background-color:#00ff00;border-style:none;border-width:0pt;border-color:transparent;\"></SPAN>\n"
            "<IMG WIDTH=64 HEIGHT=32 style=\"left:0pt;top:1pt;width:100pt;height:50pt;\" SRC=\"pic&quot;1.png\">\n"
            "</BODY>\n</HTML>\n");
}

TEST(HtmlWriterFailureTest, OpenAndCloseReportFailures) {
  HTMLWriter html;
  EXPECT_FALSE(html.Open(u"/nonexistent-folder/out.html"));
  // /dev/full accepts the open but fails writes for lack of space, so the error has to come out of
  // Close at the latest. The same object is used after a failed Open, which must leave it ready
  // for another.
  ASSERT_TRUE(html.Open(u"/dev/full"));
  html.BeginBody();
  EXPECT_FALSE(html.Close());
}

}  // namespace
