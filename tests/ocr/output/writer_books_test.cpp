// Books written through the real writers from a recognised document built
// here (styled text with a line-end hyphen, a table, a picture), read back by
// epubcheck, calibre and xls2csv.
#include <gtest/gtest.h>

#include <string>

#include "fixture_document.h"
#include "ocr/output/export_dispatch.h"
#include "ocr/output/writer_export.h"
#include "platform/files.h"
#include "platform/text_codec.h"
#include "support/book_checks.h"

namespace ocr_test {
namespace {

using ocr::ORectD;

// Builds one page with styled text, a picture and a table, exports it as EPUB, MOBI and XLS, and
// has outside tools read each book back. Every test goes through Write, which builds a new
// document, exports it into the fixture's temporary folder and returns the path. The checks then
// search the tools' output for phrases placed in the page, so the text here and the strings
// searched for must change together.
void BuildBookDocument(ocr::ODocument& document) {
  ocr::OPage* page = AddFixturePage(document, 850, 1100, 100);
  ocr::TextStyle body;
  body.size = 11;
  ocr::TextStyle heading;
  heading.family = 2;
  heading.bold = 255;
  heading.size = 16;
  ocr::TextStyle emphasis = body;
  emphasis.italic = 255;
  emphasis.textColour = ocr::OColor::Rgb(200, 0, 0);
  ocr::PageRegion* text =
      AddTextRegion(page, ORectD{0.5, 0.8, 7.5, 2.0},
                    {{u"Field Notes\n", 1, 80, 0}, {u"An exam-", 0, 120, 1}, {u"ple of justified text,", 0, 140, 1}},
                    {body, heading, emphasis});
  // Copied from the first paragraph and appended, this becomes paragraph 1, which the two body
  // lines name in their last field; alignment 4 is justified.
  ocr::TextParagraph justified = text->paragraphs[0];
  justified.alignment = 4;
  text->paragraphs.push_back(justified);
  // An italic red word at the end of the paragraph.
  for (char16_t c : std::u16string(u" pages 5 - 10 read")) {
    // A blank is marked by its record kind alone and gets no code.
    ocr::CharRecord record(c == u' ' ? ocr::kCharSpace : ocr::kCharRecognised);
    if (c != u' ') record.code = c;
    record.styleIndex = 2;
    // Boxes run top, left, right, bottom in pixels, so this one is 9 wide and 20 high; all the
    // added characters share it.
    record.box = ORectD{120, 300, 309, 140};
    text->lines[2].characters.push_back(record);
  }
  AddPictureRegion(page, ORectD{2.2, 0.8, 2.8, 2.8});
  AddTableRegion(page, {u"Cell one", u"Cell two"}, 3.0, 0.8, 2.0, 0.5);
}

class WriterBooks : public ::testing::Test {
 protected:
  std::string Write(int32_t kind, const char* name) {
    ocr::ODocument document;
    BuildBookDocument(document);
    ocr::OEXCELCreatorSettings settings;
    settings.writerKind = kind;
    settings.SetTitle(u"Field Notes");
    settings.SetAuthor(u"Ann Example");
    const std::string path = dir_.path() + "/" + name;
    // A failed export is recorded without stopping, so the caller still gets a path and its own
    // checks run too.
    EXPECT_EQ(ocr::ExportThroughWriters(platform::Utf8ToUtf16(path), settings, document), 0);
    return path;
  }
  platform::TempFolder dir_;
};

TEST_F(WriterBooks, EpubPassesEpubcheck) {
  const std::string book = Write(ocr::kWriterEpub, "notes.epub");
  int status = -1;
  const std::string report = book_checks::Epubcheck(book, &status);
  EXPECT_EQ(status, 0) << report;
  // The quotes keep the shell from expanding the pattern, leaving unzip to match it against the
  // names inside the book.
  const std::string xhtml = book_checks::Capture("unzip -p " + book_checks::Quote(book) + " '*.xhtml'");
  EXPECT_NE(xhtml.find("Field Notes"), std::string::npos) << xhtml;
  // Found only if the line-end hyphen of "exam-" was dropped and the word joined with "ple" on the
  // next line.
  EXPECT_NE(xhtml.find("example of justified text"), std::string::npos) << xhtml;
  // The dash between blanks must survive the same hyphen handling.
  EXPECT_NE(xhtml.find("5 - 10"), std::string::npos) << xhtml;
  EXPECT_NE(xhtml.find("Cell two"), std::string::npos) << xhtml;
  EXPECT_NE(xhtml.find("<img"), std::string::npos) << xhtml;
}

TEST_F(WriterBooks, CalibreReadsTheMobi) {
  const std::string book = Write(ocr::kWriterMobi, "notes.mobi");
  std::string log;
  const std::string txt = dir_.path() + "/notes.txt";
  ASSERT_TRUE(book_checks::CalibreConvert(book, txt, dir_.path(), &log)) << log;
  const std::string text = book_checks::Capture("cat " + book_checks::Quote(txt));
  EXPECT_NE(text.find("example of justified text"), std::string::npos) << text;
  EXPECT_NE(text.find("Cell one"), std::string::npos) << text;
  // HOME points to the temporary folder, so calibre does not depend on the user's own settings.
  const std::string meta = book_checks::Capture("HOME=" + book_checks::Quote(dir_.path()) + " ebook-meta " +
                                                book_checks::Quote(book) + " 2>&1");
  EXPECT_NE(meta.find("Ann Example"), std::string::npos) << meta;
}

TEST_F(WriterBooks, Xls2csvReadsTheWorkbook) {
  const std::string book = Write(ocr::kWriterExcel, "notes.xls");
  int status = -1;
  const std::string csv = book_checks::Capture("xls2csv " + book_checks::Quote(book) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << csv;
  EXPECT_NE(csv.find("Cell one"), std::string::npos) << csv;
}

}  // namespace
}  // namespace ocr_test
