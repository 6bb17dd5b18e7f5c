// Golden body lines of pictures, tables and drop caps.
#include "support/epub_test_support.h"

#include "platform/text_codec.h"

namespace {

using epubtest::Format;
using epubtest::Joined;
using epubtest::Paragraph;
using epubtest::WriteParagraph;
using epubtest::WriteRun;

// Holds one writer at a time. Open must run before Body, which reads the lines of the current
// writer.
class EpubPicturesTest : public epubtest::EpubFixture {
 protected:
  // Starts a fresh book with one page already open, so image and style numbers begin again at 0. A
  // later call destroys the previous writer, and references from Open or Body then dangle. The
  // height works out as 15840 - 4000 - 4669 = 7171, and the full width of 12240 is usable.
  EpubWriter& Open(EpubProfile profile = EpubProfile::kConverter, int options = 0) {
    writer_ = std::make_unique<EpubWriter>(profile);
    EXPECT_TRUE(writer_->BeginDocument(platform::Utf8ToUtf16(OutputPath("book.epub")).c_str(), options));
    // Upright, usable height 7171: one em is 240 twips.
    writer_->BeginPage(12240, 15840, 0, 4000, 0, 4669);
    return *writer_;
  }
  // Builds a picture around a horizontal centre. The default size of 1200 by 2400 twips gives 5 by
  // 10 em at 240 twips per em, the size the expected lines repeat.
  static MSWordPicture Picture(int format, int centreX, int width = 1200, int height = 2400) {
    MSWordPicture picture;
    picture.format = format;
    // Anything but JPEG gets the PNG bytes, even when the format says GIF or DIB: the file
    // extension in the expected lines follows the format field. The struct only borrows the bytes,
    // so they must outlive this function.
    const auto& bytes = format == kPictureJpeg ? epubtest::TinyJpeg() : epubtest::TinyPng();
    picture.data = bytes.data();
    picture.dataLength = int(bytes.size());
    picture.left = centreX - width / 2;
    picture.right = picture.left + width;
    picture.top = 100;
    picture.bottom = 100 + height;
    return picture;
  }
  const std::vector<std::string>& Body() const { return writer_->BodyLines(); }

  std::unique_ptr<EpubWriter> writer_;
};

TEST_F(EpubPicturesTest, NamesPlacementAndSize) {
  EpubWriter& w = Open();
  // The centres straddle the thirds of the 12240 wide page. 4079 is still in the left third and
  // gets no class, 4080 and 8160 both count as the middle, and 8161 is the first value on the
  // right.
  const struct {
    int format;
    int centre;
    const char* line;
  } cases[] = {
      {kPictureJpeg, 4079,
       "<div><img alt=\"\" src=\"../Images/image0.jpeg\"  style=\"height: 10.000em; width: 5.000em\"  /></div>"},
      {kPicturePng, 4080,
       "<div class=\"sgc-1\"><img alt=\"\" src=\"../Images/image1.png\"  style=\"height: 10.000em; width: 5.000em\"  /></div>"},
      {kPictureDib, 8160,
       "<div class=\"sgc-1\"><img alt=\"\" src=\"../Images/image2.bmp\"  style=\"height: 10.000em; width: 5.000em\"  /></div>"},
      {kPictureGif, 8161,
       "<div class=\"sgc-2\"><img alt=\"\" src=\"../Images/image3.gif\"  style=\"height: 10.000em; width: 5.000em\"  /></div>"},
  };
  // One writer serves all cases, so the image number rises from 0 to 3 along the table.
  for (const auto& c : cases) {
    const MSWordPicture picture = Picture(c.format, c.centre);
    w.InsertPicture(&picture, nullptr);
    EXPECT_EQ(c.line, Body().back());
  }

  // Dropped: no bytes, an unknown format.
  MSWordPicture empty = Picture(kPicturePng, 100);
  empty.dataLength = 0;
  MSWordPicture unknown = Picture(kPicturePng, 100);
  unknown.format = 9;
  // The line count is taken before both calls, so that a dropped picture shows as no change at
  // all.
  const std::size_t lines = Body().size();
  w.InsertPicture(&empty, nullptr);
  w.InsertPicture(&unknown, nullptr);
  EXPECT_EQ(lines, Body().size());

  // A page without usable height keeps the scale; links as for text.
  w.BeginPage(0, 7171, 0, 4000, 0, 3171);
  // The next name is image4, right after image3 above, which shows that the two dropped pictures
  // used up no number. The usable height here is 7171 - 4000 - 3171 = 0.
  const MSWordPicture linked = Picture(kPicturePng, 100);
  w.InsertPicture(&linked, "http://x.org/?a&b");
  EXPECT_EQ("<div><a href=\"http://x.org/?a&amp;b\"><img alt=\"\" src=\"../Images/image4.png\"  "
            "style=\"height: 10.000em; width: 5.000em\"  /></a></div>",
            Body().back());
  // The picture is still written for a bookmark target, only without the anchor around it.
  w.InsertPicture(&linked, "bkm://p3");
  EXPECT_EQ(std::string::npos, Body().back().find("<a "));

  // A landscape page: usable height 4779 is the full screen.
  w.BeginPage(15840, 12240, 0, 2461, 0, 5000);
  // The height is 12240 - 2461 - 5000 = 4779. Measured against the upright 7171 the same picture
  // would come out at another size, so an unchanged 10 em proves that the landscape rule was used.
  w.InsertPicture(&linked, nullptr);
  EXPECT_NE(std::string::npos, Body().back().find("style=\"height: 10.000em; width: 5.000em\""));
}

TEST_F(EpubPicturesTest, PicturesOffDropsThem) {
  EpubWriter& w = Open(EpubProfile::kConverter, kOptionNoPictures);
  const MSWordPicture picture = Picture(kPicturePng, 100);
  w.InsertPicture(&picture, nullptr);
  EXPECT_TRUE(Body().empty());
}

TEST_F(EpubPicturesTest, PictureSplitsTheOpenParagraph) {
  // With text after the picture the paragraph has to be opened again; without it no empty
  // paragraph may be left behind.
  for (bool textAfter : {true, false}) {
    EpubWriter& w = Open();
    const MSWordParagraphFormat p = Paragraph(1);
    w.BeginParagraph(&p);
    WriteRun(w, Format("Arial", 24), u"ab");
    const MSWordPicture picture = Picture(kPicturePng, 100);
    // The picture arrives while a span and a paragraph are open. Both must be closed first, since
    // a div inside a p is not valid XHTML.
    w.InsertPicture(&picture, nullptr);
    if (textAfter) WriteRun(w, Format("Arial", 24), u"cd");
    w.EndParagraph(false);

    // The opening line is taken from the output, which keeps this test independent of the
    // paragraph style. The same line must appear again when the paragraph is reopened.
    const std::string open = Body()[0];
    std::string expected = open + "<span class=\"style0\">ab</span></p>" +
                           "<div><img alt=\"\" src=\"../Images/image0.png\"  style=\"height: 10.000em; "
                           "width: 5.000em\"  /></div>";
    if (textAfter) expected += open + "<span class=\"style0\">cd</span></p>";
    EXPECT_EQ(expected, Joined(Body())) << textAfter;
  }
}

TEST_F(EpubPicturesTest, TableRowsAndCells) {
  EpubWriter& w = Open();
  MSWordTextBox box;
  MSWordTableCell cell;
  const MSWordParagraphFormat p = Paragraph();
  w.BeginTextBox(&box);
  w.BeginTable(100, 100);
  for (int row = 0; row < 2; ++row) {
    w.BeginRow();
    for (int col = 0; col < 2; ++col) {
      w.BeginCell();
      // The letters run across the rows: row 1, column 1 gives 'a' + 2 + 1 = 'd'.
      WriteParagraph(w, p, Format("", 0), std::u16string(1, char16_t(u'a' + row * 2 + col)));
      w.EndCell(&cell);
    }
    w.EndRow(300, row == 1);
  }
  // A row without cells is not written.
  w.BeginRow();
  w.EndRow(0, true);
  w.EndTable();
  w.EndTextBox();

  std::vector<std::string> expected = {"<table border=\"1\" cellspacing=\"0\">"};
  for (const char* row : {"ab", "cd"}) {
    expected.push_back("<tr>");
    for (int col = 0; col < 2; ++col) {
      expected.insert(expected.end(), {"<td>", Body()[3], std::string(1, row[col]), "</p>", "</td>"});
    }
    expected.push_back("</tr>");
  }
  expected.push_back("</table>");
  EXPECT_EQ(expected, Body());

  // A table without cells leaves nothing; a table inside an open paragraph
  // closes it and reopens it after.
  const std::size_t lines = Body().size();
  w.BeginTable(0, 0);
  w.BeginRow();
  w.EndRow(0, true);
  w.EndTable();
  EXPECT_EQ(lines, Body().size());
  w.BeginParagraph(&p);
  w.WriteText(u"x");
  w.BeginTable(0, 0);
  w.BeginRow();
  w.BeginCell();
  w.EndCell(&cell);
  w.EndRow(0, true);
  w.EndTable();
  w.WriteText(u"y");
  w.EndParagraph(false);
  // The line at index "lines" opens the outer paragraph. It is expected twice, because the
  // paragraph resumes with its old format after the table, and a cell without a paragraph stays an
  // empty td.
  EXPECT_EQ(Body()[lines] + "x</p><table border=\"1\" cellspacing=\"0\"><tr><td></td></tr></table>" +
                Body()[lines] + "y</p>",
            Joined(Body(), lines));
}

// Adds a fixed scene to the picture fixture: a paragraph in small type and a box holding one large
// letter, where only position, letter, profile and options vary.
class EpubDropCapTest : public EpubPicturesTest {
 protected:
  // A paragraph at `paragraphTop`, then a box at top 1000 with line spacing
  // 700 holding `letter`.
  void Write(EpubWriter& w, int paragraphTop, const std::u16string& letter) {
    // The paragraph comes first and takes style0, so the letter in the box gets style1. The drop
    // cap rule works backwards from the box to the paragraph before it.
    WriteParagraph(w, Paragraph(0, paragraphTop, 240), Format("Arial", 24), u"rop cap");
    w.BeginTextBox(nullptr);
    WriteParagraph(w, Paragraph(0, 1000, 700), Format("Arial", 96), letter);
    w.EndTextBox();
  }
};

TEST_F(EpubDropCapTest, OneLetterBesideAParagraph) {
  const std::string open =
      "\n<p style=\"text-align: left; margin-top: 0.000em; margin-bottom: 0.000em; line-height: 1.000em; \">";
  // 700 twips of line spacing over 240 per em gives 2.917.
  const std::string boxOpen =
      "\n<p style=\"text-align: left; margin-top: 0.000em; margin-bottom: 0.000em; line-height: 2.917em; \">";
  // Only the letter with its span moves to the front of the earlier paragraph. The paragraph it
  // came from stays behind with its opening and closing tags and nothing between them.
  const std::string moved = open +
                            "<span class=\"dropcap\"><span class=\"style1\">D</span></span>"
                            "<span class=\"style0\">rop cap</span></p>" + boxOpen + "</p>";
  const std::string unmovedTail = "<span class=\"style0\">rop cap</span></p>" + boxOpen;
  const struct {
    // The box top is 1000, so 1100 lies 100 twips below it, within one line of 240, and 1300 lies
    // 300 below.
    int paragraphTop;
    std::u16string letter;
    EpubProfile profile;
    int options;
    std::string body;
  } cases[] = {
      {1100, u"D", EpubProfile::kConverter, 0, moved},
      // 300 twips below the box top is a full line away: no drop cap.
      {1300, u"D", EpubProfile::kConverter, 0,
       open + unmovedTail + "<span class=\"style1\">D</span></p>"},
      // "&" is five bytes of text.
      {1100, u"&", EpubProfile::kConverter, 0,
       open + unmovedTail + "<span class=\"style1\">&amp;</span></p>"},
      {1100, u"D", EpubProfile::kOcrPlugin, 0,
       open + unmovedTail + "<span class=\"style1\">D</span></p>"},
      // Without formatting the letter has no end-tag line: the lines are not
      // what the rule moves, so the body stays as it is.
      {1100, u"D", EpubProfile::kConverter, kOptionNoFormatting, open + "rop cap</p>" + boxOpen + "D</p>"},
  };
  for (const auto& c : cases) {
    EpubWriter& w = Open(c.profile, c.options);
    Write(w, c.paragraphTop, c.letter);
    EXPECT_EQ(c.body, Joined(Body())) << c.paragraphTop << " " << int(c.profile) << " " << c.options;
  }
}

}  // namespace
