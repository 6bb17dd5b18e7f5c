/*
 * Drives MobiWriter through scripted calls, then reads the finished file back and compares HTML,
 * headers and picture records. WriteBook runs a script between BeginDocument and EndDocument under
 * a pinned clock, so dates and unique ids can be predicted. ReadBook cuts the file into records,
 * takes the trailing byte off the text records, decompresses them and joins them into one HTML
 * string; Body strips the fixed opening and closing from it. Offsets of page links count from the
 * start of the joined string, preamble included. Further tests cover the plug-in profile, the life
 * cycle of a document and failed writes.
 */
#include "writers/mobi_writer.h"

#include "mobi_test_files.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using mobi_test::Bytes;
using mobi_test::ReadFile;
using mobi_test::ReadPalmDatabase;
using mobi_test::TempDir;
using mobi_test::U16At;
using mobi_test::U32At;

// These 40 bytes come first in the text, so a link to a page that opens the book has the offset
// 0000000040.
const std::string kPreamble = "<html><head><guide></guide></head><body>";
const std::string kClosing = "<mbp:pagebreak/></body></html>";

constexpr std::int64_t kPinnedSeconds = 1700000000;

// Dates the books and seeds their unique ids while a test runs.
class PinnedClock {
 public:
  // Installs the clock for the whole process, so the object must stay alive until EndDocument has
  // run; the destructor puts nullptr back before clock_ goes away.
  PinnedClock() {
    clock_.SetWallMicroseconds(kPinnedSeconds * 1000000);
    platform::SetClock(&clock_);
  }
  ~PinnedClock() { platform::SetClock(nullptr); }

 private:
  platform::ManualClock clock_;
};

struct Book {
  Bytes file;
  mobi_test::PalmDatabase db;
  std::vector<std::string> textRecords;  // decompressed, trailing byte removed
  std::string html;
  const Bytes& record0() const { return db.records.at(0); }
  // The text record count of the PalmDOC header; it separates the text from the pictures and
  // closing records that follow.
  std::size_t textCount() const { return U16At(record0(), 8); }
};

Book ReadBook(const std::string& path) {
  Book book;
  book.file = ReadFile(path);
  book.db = ReadPalmDatabase(book.file);
  for (std::size_t i = 1; i <= book.textCount(); ++i) {
    Bytes record = book.db.records.at(i);
    EXPECT_EQ(record.back(), 0) << "trailing byte of record " << i;
    record.pop_back();
    const Bytes text = mobi_test::PalmDocDecompress(record);
    book.textRecords.emplace_back(text.begin(), text.end());
    book.html += book.textRecords.back();
  }
  return book;
}

// The HTML between the preamble and the closing strings.
std::string Body(const Book& book) {
  const std::string& html = book.html;
  EXPECT_EQ(html.compare(0, kPreamble.size(), kPreamble), 0) << html;
  EXPECT_GE(html.size(), kPreamble.size() + kClosing.size());
  EXPECT_EQ(html.substr(html.size() - kClosing.size()), kClosing) << html;
  return html.substr(kPreamble.size(), html.size() - kPreamble.size() - kClosing.size());
}

using Script = std::function<void(MobiWriter&)>;

Book WriteBook(const TempDir& dir, int options, const Script& script,
               MobiProfile profile = MobiProfile::kConverter) {
  const std::string path = dir.File("book.mobi");
  // Declared before the writer and so destroyed after it, which keeps the time pinned for the
  // writer's whole life.
  PinnedClock clock;
  MobiWriter writer(profile);
  const std::u16string path16(path.begin(), path.end());
  EXPECT_TRUE(writer.BeginDocument(path16.c_str(), options));
  script(writer);
  EXPECT_TRUE(writer.EndDocument());
  return ReadBook(path);
}

MSWordCharFormat TextFormat(int size = 0) {
  MSWordCharFormat f;
  f.size = size;
  return f;
}

// Sends a run as the page emitter does: one format with spacing 0 for every
// character but the last, then the run's own spacing for the last one.
void EmitRun(MobiWriter& w, MSWordCharFormat f, const std::u16string& text) {
  const int spacing = f.spacing;
  f.spacing = 0;
  w.SetCharFormat(&f);
  for (std::size_t k = 0; k + 1 < text.size(); ++k) w.WriteText(text.substr(k, 1).c_str());
  f.spacing = spacing + 7;
  w.SetCharFormat(&f);
  w.WriteText(text.substr(text.size() - 1).c_str());
}

struct HtmlCase {
  const char* name;
  int options;
  Script script;
  std::string body;
};

TEST(MobiWriter, HtmlOfScriptedCalls) {
  MSWordParagraphFormat para;
  MSWordCharFormat bold = TextFormat();
  bold.bold = 1;
  MSWordCharFormat boldCaps = bold;
  boldCaps.allCaps = 1;
  MSWordCharFormat linked = TextFormat();
  linked.link = "http://x.org/?a=1&b=\"q\"";
  MSWordCharFormat styled = TextFormat(24);
  styled.bold = styled.italic = styled.underline = styled.strike = styled.subscript =
      styled.superscript = 1;
  styled.link = "http://y.org/";

  const std::vector<HtmlCase> cases = {
      {"escaping", 0,
       [](MobiWriter& w) { w.WriteText(u"a<b>&\"c\t\n\u00e9\U0001F600!"); },
       "a&lt;b&gt;&amp;&quot;c  &#233;  !"},
      {"paragraphs", 0,
       [&](MobiWriter& w) {
         w.BeginParagraph(&para);
         w.WriteText(u"one");
         w.BeginParagraph(&para);  // closes the open one first
         w.WriteText(u"two");
         w.EndParagraph(false);
       },
       "<p>one&nbsp;</p><p>two&nbsp;</p>"},
      {"bold run reopened per changed format", 0,
       [&](MobiWriter& w) {
         MSWordCharFormat italic = TextFormat();
         italic.italic = 1;
         w.BeginParagraph(&para);
         w.SetCharFormat(&italic);
         w.WriteText(u"x");
         // h, e and the first l each get tags of their own because the format in force still
         // differs from the one set before it. The last SetCharFormat changes nothing but the
         // spacing, so o joins the second l inside one pair of tags.
         EmitRun(w, bold, u"hello");
         w.EndParagraph(false);
       },
       "<p><i>x</i><b>h</b><b>e</b><b>l</b><b>lo</b>&nbsp;</p>"},
      {"all caps covers the whole run and keeps entity names", 0,
       [&](MobiWriter& w) {
         w.BeginParagraph(&para);
         EmitRun(w, boldCaps, u"hello");
         w.WriteText(u"&");
         w.EndParagraph(false);
       },
       "<p><b>H</b><b>E</b><b>L</b><b>LO&amp;</b>&nbsp;</p>"},
      {"font sizes", 0,
       [](MobiWriter& w) {
         // The span gives the size relative to 12: 24 is 200.0%, 21 is 175.0% and 13 is 108.3%
         // after rounding to one decimal. Size 0 ends the last span and opens none.
         for (int size : {24, 21, 13, 0}) {
           MSWordCharFormat f = TextFormat(size);
           w.SetCharFormat(&f);
           w.WriteText(u"s");
         }
       },
       "<span style=\"font-size: 200.0%;\">s</span>"
       "<span style=\"font-size: 175.0%;\">s</span>"
       "<span style=\"font-size: 108.3%;\">s</span>s"},
      {"all tags in order and link attribute escaped", 0,
       [&](MobiWriter& w) {
         w.SetCharFormat(&styled);
         w.WriteText(u"t");
         // The format has changed, so all tags of the first run close in reverse order before the
         // new link opens.
         w.SetCharFormat(&linked);
         w.WriteText(u"u");
         w.EndParagraph(false);
       },
       "<b><i><u><strike><sub><sup><a href=\"http://y.org/\"><span style=\"font-size: 200.0%;\">t"
       "</span></a></sup></sub></strike></u></i></b>"
       "<a href=\"http://x.org/?a=1&amp;b=&quot;q&quot;\">u</a>&nbsp;</p>"},
      {"no hyperlinks", kOptionNoHyperlinks,
       [&](MobiWriter& w) {
         w.SetCharFormat(&linked);
         w.WriteText(u"u");
         const std::uint8_t bytes[] = {1};
         MSWordPicture picture;
         picture.data = bytes;
         picture.dataLength = 1;
         // Pictures lose their links under this option too, to pages as well as to the web, but
         // keep their numbers 00001 and 00002. Edges left at their defaults give a size of zero.
         w.InsertPicture(&picture, "bkm://bkmpage0");
         w.InsertPicture(&picture, "http://x/");
       },
       "u<div><img recindex=\"00001\" alt=\"\"  height=\"0.000em\" width=\"0.000em\"  /></div>"
       "<div><img recindex=\"00002\" alt=\"\"  height=\"0.000em\" width=\"0.000em\"  /></div>"},
      {"no formatting", kOptionNoFormatting,
       [&](MobiWriter& w) {
         w.SetCharFormat(&styled);
         w.WriteText(u"a&b");
       },
       "a&amp;b"},
      {"tables and ignored calls", 0,
       [&](MobiWriter& w) {
         EXPECT_EQ(w.BeginTextBox(nullptr), 1);
         w.BeginTable(10, 20);
         w.BeginRow();
         w.BeginCell();
         // From here to the text shape the calls must leave no trace in the HTML, links included;
         // the cell ends up holding only c.
         w.BeginGroup(0, 0, 1, 1);
         w.BeginPath();
         w.MoveTo(1, 1);
         w.EndPath(true, "http://z/");
         w.InsertTextShape(0, 0, 9, 9, &bold, 0, 0, u"shape", nullptr);
         w.WriteText(u"c");
         w.EndGroup();
         w.EndCell(nullptr);
         w.EndRow(100, true);
         w.EndTable();
         w.EndTextBox();
       },
       "<table border=\"1\" cellspacing=\"0\"><tr><td>c</td></tr></table>"},
      {"end of document closes the open run and paragraph", 0,
       [&](MobiWriter& w) {
         // The script ends neither the run nor the paragraph, so EndDocument has to close both,
         // the run first.
         w.BeginParagraph(&para);
         w.SetCharFormat(&bold);
         w.WriteText(u"open");
       },
       "<p><b>open</b>&nbsp;</p>"},
  };
  for (const HtmlCase& c : cases) {
    TempDir dir;
    EXPECT_EQ(Body(WriteBook(dir, c.options, c.script)), c.body) << c.name;
  }
}

TEST(MobiWriter, PageLinksPointAtPageStarts) {
  TempDir dir;
  MSWordCharFormat toFirst = TextFormat();
  toFirst.link = "bkm://bkmpage0";
  MSWordCharFormat toSecond = TextFormat();
  // The space before the number is accepted: the link still leads to the second page.
  toSecond.link = "bkm://bkmpage 1";
  MSWordCharFormat toMissing = TextFormat();
  // No page with this number exists, so the ten digits of its link stay zero.
  toMissing.link = "bkm://bkmpage7";
  MSWordCharFormat otherInternal = TextFormat();
  // An internal target that is no page gives no link at all, just the text.
  otherInternal.link = "bkm://somewhere";
  const Book book = WriteBook(dir, 0, [&](MobiWriter& w) {
    w.BeginPage(12240, 15840, 2834, 1417, 720, 1417);
    w.WriteText(u"filepos=0000000000");  // text that merely looks like a marker
    w.SetCharFormat(&toSecond);
    w.WriteText(u"a");
    w.EndPage(false);
    w.BeginPage(12240, 15840, 2834, 1417, 720, 1417);
    w.SetCharFormat(&toFirst);
    w.WriteText(u"b");
    w.SetCharFormat(&toMissing);
    w.WriteText(u"c");
    w.SetCharFormat(&otherInternal);
    w.WriteText(u"d");
    w.EndPage(true);
  });
  const std::string page1 = "filepos=0000000000<a filepos=0000000081>a";
  // The second page starts at 40 + 18 + 23 = 81. The link of the first page is still open there,
  // so its closing tag is the first thing after the page start.
  const std::size_t page2Start = kPreamble.size() + page1.size();
  ASSERT_EQ(page2Start, 81u);
  EXPECT_EQ(Body(book), page1 + "</a><a filepos=0000000040>b</a><a filepos=0000000000>c</a>d");
}

// A marker cut by the record boundary is resolved in both records, and both
// keep their lengths.
TEST(MobiWriter, PageLinkAcrossRecordBoundary) {
  TempDir dir;
  MSWordCharFormat link = TextFormat();
  link.link = "bkm://bkmpage0";
  // 40 + 4043 = 4083, and the 11 characters that open the link end at 4094. That leaves two of the
  // ten digits in the first record and eight in the second.
  const std::string filler(4096 - kPreamble.size() - 13, 'x');  // "<a filepos=" at 4083
  const Book book = WriteBook(dir, 0, [&](MobiWriter& w) {
    w.BeginPage(12240, 15840, 2834, 1417, 720, 1417);
    w.WriteText(std::u16string(filler.begin(), filler.end()).c_str());
    w.SetCharFormat(&link);
    w.WriteText(u"L");
    const MSWordCharFormat plain = TextFormat();
    w.SetCharFormat(&plain);
    w.WriteText(std::u16string(880, u'y').c_str());
  });
  ASSERT_EQ(book.textRecords.size(), 2u);
  EXPECT_EQ(book.textRecords[0].size(), 4096u);
  EXPECT_EQ(book.textRecords[0].substr(4083), "<a filepos=00");
  EXPECT_EQ(book.textRecords[1].substr(0, 17), "00000040>L</a>" + std::string("yyy"));
  EXPECT_EQ(U32At(book.record0(), 4), book.html.size());
}

TEST(MobiWriter, TextRecordsAndFileLayout) {
  TempDir dir;
  // Brings the whole text to 5000 bytes with preamble and closing, so it splits into 4096 and 904.
  const std::string text(5000 - kPreamble.size() - kClosing.size(), 'z');
  const Book book = WriteBook(dir, 0, [&](MobiWriter& w) {
    w.SetTitle(u"Caf\u00e9 & Co");
    w.SetSubject(u"Sub\u2014ject");
    w.SetAuthor(u"\u00a9 Ren\u00e9\t<x>");
    w.SetKeywords(u"ignored");
    // Only the part after the last space, 2.1, is stored.
    w.SetCreator(u"Orvant PDF To EPUB Converter 2.1");
    w.WriteText(std::u16string(text.begin(), text.end()).c_str());
  });
  ASSERT_EQ(book.textRecords.size(), 2u);
  EXPECT_EQ(book.textRecords[0].size(), 4096u);
  EXPECT_EQ(book.textRecords[1].size(), 904u);
  const Bytes& r0 = book.record0();
  EXPECT_EQ(U32At(r0, 4), 5000u);
  EXPECT_EQ(U32At(book.file, 36), kPinnedSeconds);
  EXPECT_EQ(U32At(book.file, 40), kPinnedSeconds);
  // Repeats the expected computation: the generator is seeded with the pinned seconds, and four
  // draws below 255 are the digits of a base-255 number, which fits in 32 bits.
  platform::WinRand random(kPinnedSeconds);
  std::uint32_t id = 0;
  for (int k = 0; k < 4; ++k) id = id * 255 + random.Next() % 255;
  EXPECT_EQ(U32At(r0, 32), id);
  EXPECT_EQ(std::string(book.file.begin(), book.file.begin() + 5), std::string("book\0", 5));

  // EXTH: subject, author, then the creator's version; readers show these
  // and the book's name as they stand, so they are plain UTF-8, never
  // entities (a tab becomes a space).
  ASSERT_EQ(U32At(r0, 252), 3u);
  const std::vector<std::pair<std::uint32_t, std::string>> expected = {
      {105, "Sub\u2014ject"}, {100, "\u00a9 Ren\u00e9 <x>"}, {101, "2.1"}};
  std::size_t at = 256;
  for (const auto& [type, data] : expected) {
    EXPECT_EQ(U32At(r0, at), type);
    EXPECT_EQ(U32At(r0, at + 4), 8 + data.size());
    EXPECT_EQ(std::string(r0.begin() + at + 8, r0.begin() + at + 8 + data.size()), data);
    at += 8 + data.size();
  }
  const std::string title = "Caf\u00e9 & Co";
  // The loop has left at on the end of the EXTH block; one zero byte separates it from the name.
  EXPECT_EQ(U32At(r0, 84), at + 1);
  EXPECT_EQ(U32At(r0, 88), title.size());
  EXPECT_EQ(std::string(r0.begin() + at + 1, r0.begin() + at + 1 + title.size()), title);
}

TEST(MobiWriter, CreatorAndAuthorRecords) {
  TempDir dir;
  const Book book = WriteBook(dir, 0, [](MobiWriter& w) {
    // Without a space there is no version to take, so the creator adds no record.
    w.SetCreator(u"NoSpaceHere");
    w.SetAuthor(u"First");
    w.SetAuthor(u"Second");
  });
  const Bytes& r0 = book.record0();
  EXPECT_EQ(U32At(r0, 248), 12u + 8 + 6);
  ASSERT_EQ(U32At(r0, 252), 1u);
  EXPECT_EQ(U32At(r0, 256), 100u);
  EXPECT_EQ(std::string(r0.begin() + 264, r0.begin() + 270), "Second");
  // The EXTH block ends at 244 + 26 = 270, so the name starts at 271; a book without a title is
  // called Unknown.
  const std::string unknown = "Unknown";
  EXPECT_EQ(std::string(r0.begin() + 271, r0.begin() + 271 + unknown.size()), unknown);
}

// A title too long for record 0 is cut, and never inside a character.
TEST(MobiWriter, LongTitleIsCutAtACharacterBoundary) {
  const struct {
    std::size_t plainChars;  // before the first é (two bytes in UTF-8)
    std::size_t length;      // of the stored name
  } cases[] = {{2036, 2040}, {2035, 2041}, {2041, 2041}};
  // The limit is 2041 bytes. 2036 + 2 * 2 = 2040 leaves one byte, too few for the next é, so it
  // stays unused; 2035 + 3 * 2 = 2041 fits exactly; 2041 plain letters leave no room for any é.
  for (const auto& c : cases) {
    TempDir dir;
    std::u16string title(c.plainChars, u't');
    for (int k = 0; k < 10; ++k) title += u'\u00e9';
    const Book book = WriteBook(dir, 0, [&](MobiWriter& w) { w.SetTitle(title.c_str()); });
    EXPECT_EQ(U32At(book.record0(), 88), c.length) << c.plainChars;
    EXPECT_EQ(book.record0().size(), 244u + 12 + 2048);
  }
}

TEST(MobiWriter, PictureRecordsAndPlacement) {
  // Not a complete picture: the writer stores the bytes as given and takes the size from the
  // edges.
  const Bytes png = {0x89, 'P', 'N', 'G', 1, 2, 3};
  auto picture = [&](int centre, int height) {
    MSWordPicture p;
    p.left = centre - 100;
    p.right = centre + 100;
    p.top = 1000;
    p.bottom = 1000 + height;
    p.format = kPicturePng;
    p.data = png.data();
    p.dataLength = static_cast<int>(png.size());
    return p;
  };
  TempDir dir;
  const Book book = WriteBook(dir, 0, [&](MobiWriter& w) {
    MSWordPicture before = picture(2000, 2880);
    // 2880 / 240 / 2.0 = 6.000em high and 200 / 240 / 2.0 = 0.417em wide. Without a page width the
    // picture gets no alignment.
    w.InsertPicture(&before, nullptr);  // em scale 2.0, no page width yet
    w.BeginPage(12240, 15840, 2834, 1417, 720, 1417);
    // On a page 12240 wide the centres fall left of the middle, exactly on it and right of it,
    // which selects the three alignments.
    for (int centre : {2000, 6120, 9000}) {
      MSWordPicture p = picture(centre, 2880);
      w.InsertPicture(&p, centre == 9000 ? "http://i/?a&b" : nullptr);
    }
    MSWordPicture empty = picture(2000, 10);
    // A picture without data gets neither markup nor a record, so the next one still takes number
    // 00005.
    empty.dataLength = 0;
    w.InsertPicture(&empty, nullptr);
    // The scale of the previous page stays in force, hence 6.616em again for the last picture.
    w.BeginPage(12240, 2834, 2834, 1417, 720, 1417);  // no usable height
    MSWordPicture after = picture(2000, 2880);
    w.InsertPicture(&after, "bkm://bkmpage0");
  });
  const std::string img = "\" alt=\"\"  height=\"";
  const std::string first = "<div><img recindex=\"00001" + img + "6.000em\" width=\"0.417em\"  /></div>";
  // The first page begins after the picture written before it, at 40 + 77 = 117; the seven zeros
  // in the expected text complete the ten digits.
  const std::string firstPageStart = std::to_string(kPreamble.size() + first.size());
  EXPECT_EQ(Body(book),
            first +
            "<div><img recindex=\"00002" + img + "6.616em\" width=\"0.459em\"  /></div>"
            "<div align=\"center\"><img recindex=\"00003" + img + "6.616em\" width=\"0.459em\"  /></div>"
            "<div align=\"right\"><a href=\"http://i/?a&amp;b\"><img recindex=\"00004" + img +
            "6.616em\" width=\"0.459em\"  /></a></div>"
            "<div><a filepos=0000000" + firstPageStart + "><img recindex=\"00005" + img +
            "6.616em\" width=\"0.459em\"  /></a></div>");
  ASSERT_EQ(book.db.records.size(), 1 + 1 + 5 + 3u);
  EXPECT_EQ(U32At(book.record0(), 108), 2u);
  for (std::size_t k = 2; k < 6; ++k) EXPECT_EQ(book.db.records[k], png);
  Bytes last = png;
  last.push_back(0);
  EXPECT_EQ(book.db.records[6], last);
}

TEST(MobiWriter, NoPicturesOption) {
  TempDir dir;
  const Bytes jpeg = {0xFF, 0xD8, 0xFF};
  const Book book = WriteBook(dir, kOptionNoPictures, [&](MobiWriter& w) {
    MSWordPicture p;
    p.data = jpeg.data();
    p.dataLength = 3;
    w.InsertPicture(&p, nullptr);
  });
  EXPECT_EQ(Body(book), "");
  // Record 0, one text record and the three closing ones: the picture bytes are not stored.
  EXPECT_EQ(book.db.records.size(), 5u);
}

// The plug-in compresses records as they fill and writes no page links;
// otherwise its books equal the converter's byte for byte.
TEST(MobiWriter, PluginBuildWritesTheSameBookWithoutPageLinks) {
  MSWordCharFormat external = TextFormat(20);
  external.link = "http://e/";
  MSWordCharFormat internal = TextFormat(20);
  internal.link = "bkm://bkmpage0";
  const MSWordCharFormat unlinked = TextFormat(20);
  MSWordParagraphFormat para;
  const Bytes png = {1, 2, 3};
  auto script = [&](const MSWordCharFormat* third, const char* pictureLink) {
    // third and pictureLink are copied because they are parameters of the outer lambda and gone
    // when the script runs; the rest is captured by reference and lives as long as the test.
    return [&, third, pictureLink](MobiWriter& w) {
      w.SetTitle(u"Same");
      w.BeginPage(12240, 15840, 2834, 1417, 720, 1417);
      // Enough text for several records, so that compression is exercised on records that fill up
      // and not just on the last one.
      for (int k = 0; k < 400; ++k) {
        w.BeginParagraph(&para);
        w.SetCharFormat(k % 3 == 0 ? third : &external);
        w.WriteText((u"Paragraph number " + std::u16string(k % 10 + 1, u'a')).c_str());
        w.EndParagraph(false);
      }
      MSWordPicture p;
      p.data = png.data();
      p.dataLength = 3;
      p.right = 100;
      w.InsertPicture(&p, pictureLink);
    };
  };
  // Separate folders, but the same file name and the same pinned time, so names, dates and unique
  // ids agree and whole files can be compared.
  TempDir a, b;
  const Book converter = WriteBook(a, 0, script(&unlinked, nullptr));
  const Book plugin = WriteBook(b, 0, script(&internal, "bkm://bkmpage0"), MobiProfile::kOcrPlugin);
  EXPECT_GT(converter.textRecords.size(), 2u);
  EXPECT_EQ(plugin.file, converter.file);
  EXPECT_EQ(plugin.html.find("filepos"), std::string::npos);
}

TEST(MobiWriter, DocumentLifeCycle) {
  TempDir dir;
  const std::string path = dir.File("life.mobi");
  const std::u16string path16(path.begin(), path.end());
  {
    MobiWriter writer;
    EXPECT_TRUE(writer.EndDocument());  // nothing open: nothing written
    EXPECT_FALSE(std::filesystem::exists(path));
    writer.BeginDocument(path16.c_str(), 0);
    EXPECT_TRUE(writer.EndDocument());
    ASSERT_TRUE(std::filesystem::exists(path));
    // Removed so that a second write would be noticed.
    std::filesystem::remove(path);
    writer.EndDocument();  // a second call does nothing
    EXPECT_FALSE(std::filesystem::exists(path));
  }  // nor does the destructor after EndDocument
  EXPECT_FALSE(std::filesystem::exists(path));
  {
    MobiWriter writer;
    writer.BeginDocument(path16.c_str(), 0);
    writer.WriteText(u"left open");
  }  // the destructor writes a document left open
  EXPECT_EQ(Body(ReadBook(path)), "left open");
}

TEST(MobiWriter, FailedWriteIsReportedAndLeavesNoFile) {
  TempDir dir;
  const std::string intoMissing = dir.File("missing/out.mobi");
  const std::string intoFolder = dir.File("folder");
  std::filesystem::create_directory(intoFolder);
  // The first path has no parent folder and the second is itself a folder, so the book can be put
  // at neither. The result of BeginDocument is not tested here; the error has to come out of
  // EndDocument.
  for (const std::string& path : {intoMissing, intoFolder}) {
    MobiWriter writer;
    const std::u16string path16(path.begin(), path.end());
    writer.BeginDocument(path16.c_str(), 0);
    writer.WriteText(u"text");
    EXPECT_FALSE(writer.EndDocument()) << path;
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"folder"});
  EXPECT_TRUE(std::filesystem::is_empty(intoFolder));
}

}  // namespace
