// Golden body lines of paragraphs, text, styles, links, wide spaces, page
// joins and dot leaders.
#include "support/epub_test_support.h"

#include "platform/text_codec.h"

namespace {

using epubtest::Format;
using epubtest::Joined;
using epubtest::Paragraph;
using epubtest::WriteParagraph;
using epubtest::WriteRun;

// The start of a leader table. It takes the place of the paragraph's opening tag, so no <p> comes
// before it in the expected bodies.
const char kLeaderTable[] =
    "<table border=\"0\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\">\n<tr><td>";

// Keeps the current writer for the tests, which compare its body lines one by one or joined. Open
// has to come first.
class EpubTextTest : public epubtest::EpubFixture {
 protected:
  // Each call starts a new book, so style numbering begins again at style0. That is why cases in a
  // loop can all expect style0.
  EpubWriter& Open(EpubProfile profile = EpubProfile::kConverter, int options = 0) {
    writer_ = std::make_unique<EpubWriter>(profile);
    EXPECT_TRUE(writer_->BeginDocument((platform::Utf8ToUtf16(OutputPath("book.epub"))).c_str(), options));
    writer_->BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    return *writer_;
  }
  const std::vector<std::string>& Body() const { return writer_->BodyLines(); }

  std::unique_ptr<EpubWriter> writer_;
};

TEST_F(EpubTextTest, ParagraphOpeningLine) {
  // Lengths are divided by 240 twips per em: 120 gives 0.500 and 276 gives 1.150. A negative space
  // before is cut to zero, as -40 shows, and the unknown alignment 7 writes no text-align at all.
  const struct {
    int alignment, before, after, spacing, firstIndent;
    EpubProfile profile;
    const char* line;
  } cases[] = {
      {1, 120, 0, 276, 0, EpubProfile::kConverter,
       "\n<p style=\"text-align: center; margin-top: 0.500em; margin-bottom: 0.000em; line-height: 1.150em; \">"},
      {3, -40, 240, 240, 200, EpubProfile::kConverter,
       "\n<p style=\"text-align: justify; margin-top: 0.000em; margin-bottom: 1.000em; line-height: 1.000em; text-indent:6%;\">"},
      {7, 0, 0, 0, 0, EpubProfile::kConverter,
       "\n<p style=\"margin-top: 0.000em; margin-bottom: 0.000em; line-height: 0.000em; \">"},
      {2, 0, 0, 0, 200, EpubProfile::kOcrPlugin,  // the plug-in writes no first-line indent
       "\n<p style=\"text-align: right; margin-top: 0.000em; margin-bottom: 0.000em; line-height: 0.000em; \">"},
  };
  for (const auto& c : cases) {
    EpubWriter& w = Open(c.profile);
    MSWordParagraphFormat p = Paragraph(c.alignment);
    p.spaceBefore = c.before;
    p.spaceAfter = c.after;
    p.lineSpacing = c.spacing;
    p.firstIndent = c.firstIndent;
    EXPECT_TRUE(w.BeginParagraph(&p));
    // Fatal, since the next line indexes the first element.
    ASSERT_EQ(1u, Body().size());
    EXPECT_EQ(c.line, Body()[0]);
    // Nothing was written in between, so the end puts in a non-breaking space. A p without content
    // would collapse in a reader and the blank line would be lost.
    w.EndParagraph(false);
    EXPECT_EQ("&nbsp;</p>", Body().back()) << "an empty paragraph";
    w.EndParagraph(false);
    EXPECT_EQ(2u, Body().size()) << "a second end writes nothing";
  }
}

TEST_F(EpubTextTest, InlineElementsAndStyleRule) {
  EpubWriter& w = Open();
  const MSWordParagraphFormat p = Paragraph();
  // Bold is an element of its own around the style span, so the rule checked next carries only
  // colour, size and font. A size of 24 is the base and gives 100%.
  WriteParagraph(w, p, Format("Times New Roman", 24, 1), u"A");
  EXPECT_EQ("<span class=\"bold\"><span class=\"style0\">A</span></span></p>", Joined(Body(), 1));
  EXPECT_EQ(".style0\n{\n\tcolor: #000000;\n\tfont-size: 100.0%;\n\tfont-family: \"Times New Roman\";\n}",
            w.StylesheetLines().back());

  // Spacing (and shadow) changes keep the open elements; the colour opens a
  // second style whose rule has the bytes in red, green, blue order.
  MSWordCharFormat f = Format("Arial", 21);
  // This run and the coloured one both use size 21, and 21 / 24 gives the 87.5% in the rule below.
  f.spacing = 40;
  f.shadow = 1;
  MSWordCharFormat coloured = Format("Arial", 21);
  coloured.color = 0x00336699;
  // All four flags are set together to fix the nesting: italic outside, then underline, strike,
  // superscript and the style span innermost, closed in the reverse order.
  coloured.italic = coloured.underline = coloured.strike = coloured.superscript = 1;
  w.BeginParagraph(&p);
  WriteRun(w, f, u"ab");
  WriteRun(w, coloured, u"c");
  w.EndParagraph(false);
  // The first paragraph took five lines and the sixth opens this one, so joining from index 6
  // leaves just the runs.
  EXPECT_EQ("<span class=\"style1\">ab</span><span class=\"italic\"><span class=\"uline\">"
            "<span class=\"strike\"><sup><span class=\"style2\">c</span></sup></span></span></span></p>",
            Joined(Body(), 6));
  // The low byte 0x99 is red and the high byte 0x33 is blue, so 0x00336699 turns into #996633.
  EXPECT_EQ(".style2\n{\n\tcolor: #996633;\n\tfont-size: 87.5%;\n\tfont-family: \"Arial\";\n}",
            w.StylesheetLines().back());

  // Upper case for the text that opens the elements; entities keep their names.
  MSWordCharFormat caps = Format("Arial", 21);
  // Capitals are made in the text itself and are not part of the style, so this format reuses
  // style1 from the run above.
  caps.allCaps = 1;
  w.BeginParagraph(&p);
  w.SetCharFormat(&caps);
  // The whole string goes in with one call and lands in one line with the opening span. The
  // ampersand becomes &amp; in lower case, which shows that letters are raised before the
  // escaping, or without touching the entity.
  w.WriteText(u"a&b");
  EXPECT_EQ("<span class=\"style1\">A&amp;B", Body().back());
}

TEST_F(EpubTextTest, Links) {
  // An anchor goes outside the style span. It is left out for bookmark targets and when the option
  // turns links off, but the text stays in both cases.
  const struct {
    const char* target;
    int options;
    const char* text;
  } cases[] = {
      {"http://x.org/?a=1&b=2", 0,
       "<a href=\"http://x.org/?a=1&amp;b=2\"><span class=\"style0\">L</span></a></p>"},
      {"http://x.org/caf\xC3\xA9\"", 0,
       "<a href=\"http://x.org/caf%C3%A9&quot;\"><span class=\"style0\">L</span></a></p>"},
      {"bkm://page2", 0, "<span class=\"style0\">L</span></p>"},
      {"http://x.org/", kOptionNoHyperlinks, "<span class=\"style0\">L</span></p>"},
  };
  for (const auto& c : cases) {
    EpubWriter& w = Open(EpubProfile::kConverter, c.options);
    MSWordCharFormat f = Format("Arial", 24);
    // The target sits in a buffer of the test, so that it can be overwritten after the paragraph
    // has been written. The new content has the same length, so the pointer in f.link stays valid.
    std::string target = c.target;
    f.link = target.c_str();
    WriteParagraph(w, Paragraph(), f, u"L");
    target.assign(target.size(), 'x');  // the writer keeps its own copy
    EXPECT_EQ(c.text, Joined(Body(), 1)) << c.target;
  }
}

TEST_F(EpubTextTest, WideSpaceRoundsTheGapToSpaceWidths) {
  // The gap is divided by the space width of 100 and rounded, halves upwards: 250 gives 3, 240
  // gives 2 and 140 gives 1. All but the last become &nbsp;, and the final plain space leaves the
  // reader a place to break the line. The plug-in writes a single space whatever the gap.
  const struct {
    int spacing;
    EpubProfile profile;
    const char* line;
  } cases[] = {
      {250, EpubProfile::kConverter, "&nbsp;&nbsp; "},
      {240, EpubProfile::kConverter, "&nbsp; "},
      {140, EpubProfile::kConverter, " "},
      {250, EpubProfile::kOcrPlugin, " "},
  };
  for (const auto& c : cases) {
    EpubWriter& w = Open(c.profile);
    MSWordCharFormat f = Format("Arial", 24);
    f.spaceWidth = 100;
    f.spacing = c.spacing;
    const MSWordParagraphFormat p = Paragraph();
    w.BeginParagraph(&p);
    // The run goes in character by character, so the last body line holds the space alone.
    WriteRun(w, f, u"a ");
    EXPECT_EQ(c.line, Body().back()) << c.spacing;
  }
}

TEST_F(EpubTextTest, FormattingOffWritesBareCharacters) {
  EpubWriter& w = Open(EpubProfile::kConverter, kOptionNoFormatting);
  WriteParagraph(w, Paragraph(1), Format("Arial", 24, 1), u"ab");
  // Four lines: the opening tag, one for each letter and the closing tag. The paragraph keeps its
  // alignment, while the bold and style spans are gone.
  ASSERT_EQ(4u, Body().size());
  EXPECT_EQ(0u, Body()[0].find("\n<p style=\"text-align: center;"));
  EXPECT_EQ("a", Body()[1]);
  EXPECT_EQ("b", Body()[2]);
  EXPECT_EQ("</p>", Body()[3]);
}

TEST_F(EpubTextTest, DotLeaderBecomesTwoCellTable) {
  // Five dots make a leader and four do not. Spaces and a hyphen between the dots do not interrupt
  // it. The text before goes into the left cell and the rest into the right-aligned one.
  const struct {
    std::u16string text;
    EpubProfile profile;
    std::string body;
  } cases[] = {
      {u"Intro.....7", EpubProfile::kConverter,
       std::string(kLeaderTable) + "<span class=\"style0\">Intro</span></td>\n<td  align=\"right\">"
       "<span class=\"style0\">7</span></td></tr></table>"},
      {u"Intro. . -. .9", EpubProfile::kConverter,
       std::string(kLeaderTable) + "<span class=\"style0\">Intro</span></td>\n<td  align=\"right\">"
       "<span class=\"style0\">9</span></td></tr></table>"},
      {u"Intro....7", EpubProfile::kConverter, "<span class=\"style0\">Intro....7</span></p>"},
      {u"Intro.....7", EpubProfile::kOcrPlugin, "<span class=\"style0\">Intro.....7</span></p>"},
  };
  for (const auto& c : cases) {
    EpubWriter& w = Open(c.profile);
    WriteParagraph(w, Paragraph(), Format("Arial", 24), c.text);
    std::string body = Joined(Body());
    // Where a table was made, the opening <p> line has already been replaced and the whole body is
    // compared. Otherwise that line is skipped, as its style is not the subject here.
    if (body.rfind("\n<p ", 0) == 0) body = Joined(Body(), 1);
    EXPECT_EQ(c.body, body);
  }

  // Within one call the leader is cut out of the text.
  EpubWriter& w = Open();
  const MSWordParagraphFormat p = Paragraph();
  w.BeginParagraph(&p);
  // Here the six dots arrive inside one string, so there are no separate lines to turn into a
  // table and they are just removed. The two dots in "x..y" are too few and stay.
  w.WriteText(u"Intro......12 x..y");
  EXPECT_EQ("Intro12 x..y", Body().back());
}

TEST_F(EpubTextTest, SecondLeaderInOneParagraphLeavesTheFirstTableIntact) {
  EpubWriter& w = Open();
  const MSWordParagraphFormat p = Paragraph();
  // A finished paragraph placed first as a witness. Once the first leader has used up the <p> of
  // its own paragraph, the nearest one left is this one, and a second leader must not take it.
  WriteParagraph(w, p, Format("Arial", 24), u"Closed");
  WriteParagraph(w, p, Format("Arial", 24), u"A.....1 then.....2");
  const std::string open =
      "\n<p style=\"text-align: left; margin-top: 0.000em; margin-bottom: 0.000em; line-height: 1.000em; \">";
  // The earlier paragraph keeps its <p>: the second leader stays as text.
  EXPECT_EQ(open + "<span class=\"style0\">Closed</span></p>" + kLeaderTable +
                "<span class=\"style0\">A</span></td>\n<td  align=\"right\">"
                "<span class=\"style0\">1 then.....2</span></td></tr></table>",
            Joined(Body()));
}

// Adds the writing of two short pages to the text fixture. The join happens when page 2 writes its
// first paragraph, so the pages have to go through one writer.
class EpubPageJoinTest : public EpubTextTest {
 protected:
  // Page 1 ends with `first`, page 2 begins with `second`.
  std::string TwoPages(EpubProfile profile, const MSWordCharFormat& f1, const std::u16string& first,
                       const MSWordCharFormat& f2, const std::u16string& second) {
    EpubWriter& w = Open(profile);
    // "Top" stands before the paragraph under test, to show that a join changes only the last
    // paragraph of the page.
    WriteParagraph(w, Paragraph(), f1, u"Top");
    WriteParagraph(w, Paragraph(), f1, first);
    w.EndPage(false);
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    WriteParagraph(w, Paragraph(), f2, second);
    return Joined(Body());
  }
};

TEST_F(EpubPageJoinTest, JoinSpacerOrNeither) {
  const MSWordCharFormat plain = Format("Arial", 24);
  const MSWordCharFormat bold = Format("Arial", 24, 1);
  const std::string open = "\n<p style=\"text-align: left; margin-top: 0.000em; margin-bottom: 0.000em; line-height: 1.000em; \">";
  const std::string spacer = "<p style=\"line-height: 1em; margin-top: 0em; margin-bottom: 0em;\">&nbsp;</p>";
  // A missing period and an unchanged format together allow the join, and the second case breaks
  // both conditions at once to get the spacer. Japanese text joins as well, but without the space,
  // and its characters are written as decimal references: U+7B54 is 31572.
  const struct {
    EpubProfile profile;
    // A reference to one of the two local formats above, which live longer than the table.
    const MSWordCharFormat& f2;
    std::u16string first, second;
    std::string tail;  // the body after the "Top" paragraph
  } cases[] = {
      // No period, same format: one paragraph joined by a space.
      {EpubProfile::kConverter, plain, u"Hello", u"world",
       open + "<span class=\"style0\">Hello</span> <span class=\"style0\">world</span></p>"},
      // A period and a new format: a spacer paragraph between the two.
      {EpubProfile::kConverter, bold, u"End.", u"Next",
       open + "<span class=\"style0\">End.</span></p>" + spacer + open +
           "<span class=\"bold\"><span class=\"style0\">Next</span></span></p>"},
      // A leader table ended page 1: it is not a paragraph to continue.
      {EpubProfile::kConverter, plain, u"Intro.....5", u"more",
       std::string(kLeaderTable) + "<span class=\"style0\">Intro</span></td>\n<td  align=\"right\">"
       "<span class=\"style0\">5</span></td></tr></table>" + open + "<span class=\"style0\">more</span></p>"},
      // Japanese runs on without a space.
      {EpubProfile::kConverter, plain, u"\u7B54\u6848\u7528", u"\u7D19",
       open + "<span class=\"style0\">&#31572;&#26696;&#29992;</span><span class=\"style0\">&#32025;</span></p>"},
      // The plug-in's build never joins.
      {EpubProfile::kOcrPlugin, plain, u"Hello", u"world",
       open + "<span class=\"style0\">Hello</span></p>" + open + "<span class=\"style0\">world</span></p>"},
  };
  for (const auto& c : cases) {
    const std::string body = TwoPages(c.profile, plain, c.first, c.f2, c.second);
    const std::string top = open + "<span class=\"style0\">Top</span></p>";
    // Fatal, because the comparison below cuts off exactly this prefix, and the cut would fall in
    // the wrong place without it.
    ASSERT_EQ(0u, body.find(top));
    EXPECT_EQ(c.tail, body.substr(top.size())) << platform::Utf16ToUtf8(c.first);
  }
}

// A framed line (a running head or foot the page sets apart) is never the
// paragraph a page join continues, nor the one it glues on.
TEST_F(EpubPageJoinTest, FramedLinesAreNeverJoined) {
  const MSWordCharFormat plain = Format("Arial", 24);
  // The frame stands once after the sentence on page 1 and once before its continuation on page 2.
  // In both places it separates the two halves, which would be joined if they stood next to each
  // other: same format, no period.
  for (const bool headFramed : {true, false}) {
    SCOPED_TRACE(headFramed ? "head of page 2 framed" : "foot of page 1 framed");
    EpubWriter& w = Open();
    MSWordTextBox frame;
    WriteParagraph(w, Paragraph(), plain, u"the sentence runs on");
    if (!headFramed) {
      // A framed line gets a real text box, unlike the drop cap boxes, which are opened with a
      // null pointer.
      w.BeginTextBox(&frame);
      WriteParagraph(w, Paragraph(), plain, u"Page 46");
      w.EndTextBox();
    }
    w.EndPage(false);
    w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
    if (headFramed) {
      w.BeginTextBox(&frame);
      WriteParagraph(w, Paragraph(), plain, u"46 CHAPTER 3");
      w.EndTextBox();
    }
    WriteParagraph(w, Paragraph(), plain, u"to the next page");
    const std::string body = Joined(Body());
    // A closing span, one space and an opening span is the trace a join leaves, as in the "Hello
    // world" case above.
    EXPECT_EQ(std::string::npos, body.find("</span> <span")) << body;
    // The continuation must still be there as a paragraph of its own, so that a lost text cannot
    // pass as a missing join.
    EXPECT_NE(std::string::npos, body.find(">to the next page</span></p>")) << body;
  }
}

TEST_F(EpubPageJoinTest, PictureEndingThePageIsKept) {
  EpubWriter& w = Open();
  const MSWordCharFormat plain = Format("Arial", 24);
  WriteParagraph(w, Paragraph(), plain, u"Before");
  MSWordPicture picture;
  picture.format = kPicturePng;
  picture.data = epubtest::TinyPng().data();
  picture.dataLength = int(epubtest::TinyPng().size());
  // The picture needs some extent; left and top keep the values the struct starts with.
  picture.right = picture.bottom = 100;
  w.InsertPicture(&picture, nullptr);
  w.EndPage(false);
  w.BeginPage(12240, 15840, 1440, 1440, 1440, 1440);
  WriteParagraph(w, Paragraph(), plain, u"after");
  const std::string body = Joined(Body());
  // The new paragraph follows the picture directly. A spacer would also fail this check, because
  // its <p> has no line break before it.
  EXPECT_NE(std::string::npos, body.find("</div>\n<p ")) << body;
  // The paragraph before the picture has its own end tag, so "after" was not glued on to it across
  // the picture.
  EXPECT_NE(std::string::npos, body.find("Before</span></p>"));
}

}  // namespace
