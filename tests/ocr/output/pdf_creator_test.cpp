// The PDF creator: pages, text placement, pictures and tables, read back by
// qpdf and pdftotext; failures leave no file.
#include "ocr/output/pdf_creator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture_document.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"
#include "ocr/output/export_dispatch.h"
#include "pdf_checks.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace ocr {
namespace {

using ocr_test::AddFixturePage;
using ocr_test::AddPictureRegion;
using ocr_test::AddTextRegion;

// Keeps the length of the bytes, zeros included, so that binary output can be searched as text.
std::string Str(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The search resumes one character after each hit, so overlapping occurrences count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Only pictureMode is chosen by the caller; every other field keeps the default of the settings
// struct. Tests that need another option change it on the returned copy before handing it to
// SetSettings.
OPDFCreatorSettings DriverSettings(int pictureMode) {
  OPDFCreatorSettings settings;  // as the document driver fills them
  settings.pictureMode = pictureMode;
  return settings;
}

TEST(PdfOutput, FixtureDocumentReadsBack) {
  ODocument document;
  ocr_test::BuildFixtureDocument(document);
  platform::TempFolder folder;
  const std::string path = folder.path() + "/out.pdf";
  OPDFCreatorSettings settings = DriverSettings(2);
  // Format 4 is the PDF export, and the settings pointer passed here is optional: other tests pass
  // nullptr.
  ASSERT_EQ(ExportDocumentTo(platform::Utf8ToUtf16(path), document.exportHolder, &settings, 4), 0);

  const ocr_test::ProgramResult check = ocr_test::QpdfCheck(path);
  // The output is searched for warnings as well as the status, so a file that qpdf reads with
  // complaints also fails the test.
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  const std::string text = ocr_test::PdfToText(path);
  for (const char* line :
       {"Title", "Hello \u2018quoted\u2019 (x)", "\u2022 First item", "\u2022 Second item", "A1", "B1", "Page two"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in:\n" << text;
  // Checks page order. Both texts are known to be present from the loop above, so neither position
  // is npos here.
  EXPECT_LT(text.find("Title"), text.find("Page two"));

  const std::string pdf = ocr_test::ReadFile(path);
  std::string why;
  EXPECT_TRUE(ocr_test::XrefOffsetsMatch(pdf, &why)) << why;
  // The file ends directly after the marker, with no newline behind it.
  EXPECT_EQ(pdf.substr(pdf.size() - 5), "%%EOF");
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);
  EXPECT_EQ(Count(pdf, "/Subtype /Image"), 1);  // the picture region; no page image
  const std::vector<std::string> streams = ocr_test::ContentStreams(pdf);
  ASSERT_GE(streams.size(), 1u);
  const std::string& page1 = streams[0];
  // In the content stream the curly quotes are single bytes, 0x91 and 0x92, which pdftotext gave
  // back above as U+2018 and U+2019. The word keeps its trailing space inside the shown string.
  EXPECT_NE(page1.find("(\x91quoted\x92 ) Tj"), std::string::npos) << page1;
  // Parentheses delimit strings in PDF, so those of the text must come out with a backslash before
  // them.
  EXPECT_NE(page1.find("(\\(x\\)) Tj"), std::string::npos) << page1;
  EXPECT_NE(page1.find("(\x95 ) Tj"), std::string::npos) << page1;
  EXPECT_NE(page1.find("/F2 14 Tf"), std::string::npos) << page1;  // 14.6 pt bold Arial
  EXPECT_EQ(Count(page1, " re\nS\n"), 2);                          // the two cell borders
  // The rectangle is x, y, width, height in points, with y counted from the bottom of the page.
  // This cell reaches from 468 to 504 on a page 792 high, so its top lies 288 points, or 4 inches,
  // below the page's top.
  EXPECT_NE(page1.find("\n72 468 144 36 re\nS\n"), std::string::npos) << page1;
  EXPECT_NE(pdf.find("/BaseFont /Helvetica-Bold"), std::string::npos);
}

// Runs the same one-line page through four text modes and compares the whole content stream. Mode
// 1 first moves to the line, shows an empty string, goes back to the origin and then moves to the
// word's own left edge. Modes 0 and 2 place the line only, and mode 7 writes no text operators.
TEST(PdfOutput, TextPlacementByWordsAndByLines) {
  // "Hi" with its first letter at x 75 on a line placed at (72, 700).
  struct Case {
    int mode;
    const char* content;
  } cases[] = {
      {1, "BT\n/F1 11 Tf\n100 Tz\n14 TL\n0 0 Td\n72 700 Td\n() Tj\n-72 -700 Td\n75 700 Td\n(Hi) Tj\nET\n"},
      {0, "BT\n/F1 11 Tf\n100 Tz\n14 TL\n0 0 Td\n72 700 Td\n(Hi) Tj\nET\n"},
      {2, "BT\n/F1 11 Tf\n100 Tz\n14 TL\n0 0 Td\n72 700 Td\n(Hi) Tj\nET\n"},
      {7, ""},
  };
  for (const Case& c : cases) {
    ODocument document;
    OPage* page = AddFixturePage(document, 612, 792, 72);
    // The page has 72 dpi, so pixels equal points. The region's left edge at 1 inch gives x 72,
    // and 92 pixels down a page 792 high gives y 700.
    PageRegion* region = AddTextRegion(page, ORectD{1, 1, 3, 2}, {{u"Hi", 0, 92}});
    // Moves the first letter 3 points off the line's start. Without this the word and the line
    // would share x 72 and the modes would be harder to tell apart.
    region->lines[0].characters[0].box.left = 75;
    OPDFCreator creator;
    OPDFCreatorSettings settings = DriverSettings(2);
    settings.textMode = c.mode;
    creator.SetSettings(settings);
    ASSERT_EQ(creator.BuildDocument(&document), 0);
    const std::vector<std::string> streams = ocr_test::ContentStreams(Str(creator.Output()));
    // One stream is expected in mode 7 too: a page without text still has its content stream, only
    // empty.
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0], c.content) << "mode " << c.mode;
  }
}

TEST(PdfOutput, WordsLineBreaksAndWidths) {
  ODocument document;
  OPage* page = AddFixturePage(document, 612, 792, 72);
  // The two lines sit 14 pixels apart, at y 692 and 678, which equals the leading. The T* at the
  // line break therefore lands exactly on the second line's height, and the way back to the origin
  // after it is -92 -678.
  PageRegion* region = AddTextRegion(page, ORectD{1, 1, 5, 3}, {{u"a b\n", 0, 100}, {u"c", 0, 114}});
  // The indent moves the line start from 72 to 92. The later 92 in the expected text has another
  // source, the left edge of "b". After the break the indented start of the second line is 92 678,
  // where T* has already left the position, so no move is written before the one to "c".
  region->paragraphs[0].firstLineIndent = 20;
  OPDFCreator creator;
  OPDFCreatorSettings settings = DriverSettings(2);
  // The default leaves the widths out, so the option has to be set before BuildDocument for the
  // check on them below.
  settings.secondOption = 255;  // font objects carry /Widths
  creator.SetSettings(settings);
  ASSERT_EQ(creator.BuildDocument(&document), 0);
  const std::string pdf = Str(creator.Output());
  const std::vector<std::string> streams = ocr_test::ContentStreams(pdf);
  ASSERT_EQ(streams.size(), 1u);
  // "a " and "b" are placed at their own left edges; the line break moves
  // down, and the next line starts a paragraph with its first-line indent.
  EXPECT_EQ(streams[0],
            "BT\n/F1 11 Tf\n100 Tz\n14 TL\n0 0 Td\n92 692 Td\n() Tj\n-92 -692 Td\n72 692 Td\n(a ) Tj\n-72 -692 Td\n"
            "92 692 Td\n(b) Tj\nT*() Tj\n-92 -678 Td\n72 678 Td\n(c) Tj\nET\n");
  // The array starts at code 30, so the two zeros belong to codes 30 and 31 and the first 250 is
  // the space.
  EXPECT_NE(pdf.find("/Widths [ 0 0 250 333 408 500 500 833 778 180 333 333 500 564 250 333 \n"), std::string::npos);
  ocr_test::ProgramResult r;
  platform::TempFolder folder;
  ASSERT_TRUE(ocr_test::WriteFile(folder.path() + "/w.pdf", creator.Output()));
  // Although "a " and "b" are placed separately, they read back as one line with one space. The
  // form feed is what pdftotext puts after a page.
  EXPECT_EQ(ocr_test::PdfToText(folder.path() + "/w.pdf"), "a b\nc\n\f");
}

// A character read as several glyphs keeps no single code: its letters
// come from the glyphs of its chosen reading, in order.
TEST(PdfOutput, AReadingOfSeveralGlyphsShowsEachGlyph) {
  ODocument document;
  OPage* page = AddFixturePage(document, 612, 792, 72);
  PageRegion* region = AddTextRegion(page, ORectD{1, 1, 5, 3}, {{u"axe", 0, 100}});
  // The matches below hold plain pointers to these three locals, so they must stay alive until
  // both builds have run.
  GlyphModel f, i, paren;
  f.utf16 = u'f';
  i.utf16 = u'i';
  paren.utf16 = u'(';
  CharRecord& pair = region->lines[0].characters[1];
  // Code 0 takes the "x" of "axe" away, which leaves the glyphs of the chosen hypothesis as the
  // only source of letters.
  pair.code = 0;
  pair.hypotheses.resize(2);
  // The first hypothesis is deliberately not the chosen one. If the creator took the first in the
  // list instead of following chosen, the text would read "a(e" and not "afie".
  pair.hypotheses[0].glyphMatches.resize(1);
  pair.hypotheses[0].glyphMatches[0].model = &paren;
  pair.hypotheses[1].glyphMatches.resize(2);
  pair.hypotheses[1].glyphMatches[0].model = &f;
  pair.hypotheses[1].glyphMatches[1].model = &i;
  pair.chosen = 1;
  OPDFCreator creator;
  creator.SetSettings(DriverSettings(2));
  ASSERT_EQ(creator.BuildDocument(&document), 0);
  platform::TempFolder folder;
  ASSERT_TRUE(ocr_test::WriteFile(folder.path() + "/g.pdf", creator.Output()));
  EXPECT_EQ(ocr_test::PdfToText(folder.path() + "/g.pdf"), "afie\n\f");

  pair.chosen = 0;  // an escaped parenthesis stays one character
  OPDFCreator again;
  again.SetSettings(DriverSettings(2));
  ASSERT_EQ(again.BuildDocument(&document), 0);
  ASSERT_TRUE(ocr_test::WriteFile(folder.path() + "/p.pdf", again.Output()));
  EXPECT_EQ(ocr_test::PdfToText(folder.path() + "/p.pdf"), "a(e\n\f");
}

// Checks how a recognised text style becomes PDF font settings, without building a document.
TEST(PdfOutput, FontSizesAndScales) {
  struct Case {
    // The sizes follow one pattern: round to the nearest whole number, take one off, and go no
    // lower than 1. So 12.6 gives 13 and then 12, 10.5 gives 11 and then 10, and both 1.2 and -3.0
    // end at 1. The scale becomes a percentage, 1.104 giving 110. Family 9, which has no PDF font
    // of its own, falls back to Times.
    double size, scale;
    int family, pdfSize, scaling, pdfFamily;
  } cases[] = {{12.0, 1.0, 1, 11, 100, kPdfTimes}, {12.6, 1.0, 2, 12, 100, kPdfHelvetica},
               {10.4, 0.9, 3, 9, 90, kPdfCourier}, {10.5, 1.104, 9, 10, 110, kPdfTimes},
               {1.2, 1.0, 1, 1, 100, kPdfTimes},   {-3.0, 1.0, 1, 1, 100, kPdfTimes}};
  for (const Case& c : cases) {
    TextStyle style;
    style.size = c.size;
    style.scale = c.scale;
    style.family = c.family;
    // The flag must arrive unchanged as 255, not turned into 1.
    style.italic = 255;
    OPDFFontSettings font;
    MakeFontSettings(style, font);
    EXPECT_EQ(font.size, c.pdfSize) << c.size;
    EXPECT_EQ(font.scaling, c.scaling) << c.scale;
    EXPECT_EQ(font.family, c.pdfFamily);
    EXPECT_EQ(font.italic, 255);
  }
}

TEST(PdfOutput, PageSizesAndUnrecognisedPages) {
  struct Case {
    // Pixels become points through the resolution: 2550 / 300 * 72 is 612 and 3300 / 300 * 72 is
    // 792. A resolution of 0 cannot be divided by, and such a page takes one point per pixel, so
    // 200 x 100 stays as it is.
    int width, height, dpi;
    const char* mediaBox;
  } cases[] = {{2550, 3300, 300, "/MediaBox [ 0 0 612 792 ]"}, {200, 100, 0, "/MediaBox [ 0 0 200 100 ]"}};
  for (const Case& c : cases) {
    ODocument document;
    OPage* page = AddFixturePage(document, c.width, c.height, c.dpi);
    OPDFCreator creator;
    // SetSettings is left out here: the creator must also work with its own defaults.
    ASSERT_EQ(creator.BuildDocument(&document), 0);
    EXPECT_NE(Str(creator.Output()).find(c.mediaBox), std::string::npos) << c.dpi;
    EXPECT_EQ(page->status, kPageRecognized);
  }
  ODocument document;
  // Neither status counts as recognised, so both pages are left out of the PDF, yet the build
  // succeeds.
  AddFixturePage(document, 100, 100, 72)->status = kPageNew;
  AddFixturePage(document, 100, 100, 72)->status = kPageRecognizing;
  OPDFCreator creator;
  ASSERT_EQ(creator.BuildDocument(&document), 0);
  // Building changes the document: a page that came in as kPageNew is moved on to
  // kPageImagePresent. Callers cannot treat the document as read-only.
  EXPECT_EQ(document.pages[0]->status, kPageImagePresent);
  const std::string pdf = Str(creator.Output());
  // A page tree with no kids is still written in full, and qpdf accepts the result below.
  EXPECT_NE(pdf.find("/Kids [ ]\n/Count 0\n"), std::string::npos);
  platform::TempFolder folder;
  ASSERT_TRUE(ocr_test::WriteFile(folder.path() + "/empty.pdf", creator.Output()));
  EXPECT_EQ(ocr_test::QpdfCheck(folder.path() + "/empty.pdf").status, 0);
}

// Builds one page with text, three picture regions and a one-cell table in four picture modes.
// Mode 2 embeds the regions, modes 0 and 3 embed the whole page image once, and mode 5 embeds
// nothing.
TEST(PdfOutput, PicturesAndThePageImage) {
  for (int mode : {0, 2, 3, 5}) {
    ODocument document;
    OPage* page = AddFixturePage(document, 100, 80, 100);
    AddTextRegion(page, ORectD{0.1, 0.1, 0.9, 0.5}, {{u"x", 0, 40}});
    // The four numbers are top, left, right and bottom in inches. At 100 dpi this covers columns
    // 20 to 60 and rows 10 to 30, and since both ends count, the picture is 41 x 21.
    AddPictureRegion(page, ORectD{0.1, 0.2, 0.6, 0.3});  // inside
    // Right 1.3 and bottom 1.0 would be pixels 130 and 100. They are cut to the last column 99 and
    // the last row 79, which leaves 50 x 30.
    AddPictureRegion(page, ORectD{0.5, 0.5, 1.3, 1.0});  // reaches past the image: clipped
    AddPictureRegion(page, ORectD{2.0, 2.0, 3.0, 3.0});  // wholly outside: no picture
    ocr_test::AddTableRegion(page, {u"t"}, 0.2, 0.2, 0.3, 0.2);
    OPDFCreator creator;
    creator.SetSettings(DriverSettings(mode));
    ASSERT_EQ(creator.BuildDocument(&document), 0) << mode;
    const std::string pdf = Str(creator.Output());
    const std::vector<std::string> streams = ocr_test::ContentStreams(pdf);
    ASSERT_FALSE(streams.empty());
    // The page's own content comes first in the list; the streams of embedded images follow it.
    const std::string& content = streams[0];
    if (mode == 2) {
      EXPECT_EQ(Count(pdf, "/Subtype /Image"), 2);
      EXPECT_NE(pdf.find("/Width 41\n/Height 21\n"), std::string::npos);  // pixels 20..60 x 10..30
      EXPECT_NE(pdf.find("/Width 50\n/Height 30\n"), std::string::npos);  // pixels 50..99 x 50..79
      // One cell in the table, so one border rectangle.
      EXPECT_EQ(Count(content, " re\nS\n"), 1);
    } else if (mode == 0 || mode == 3) {
      EXPECT_EQ(Count(pdf, "/Subtype /Image"), 1) << mode;
      EXPECT_NE(pdf.find("/Width 100\n/Height 80\n"), std::string::npos);
      // PDF paints in the order of the operators, so an image drawn after ET covers the text. The
      // text stays in the file and can still be extracted.
      EXPECT_LT(content.find("ET\n"), content.find(" Do\n"));  // painted over the text
      // The page image already shows the table, and no borders are drawn in these modes.
      EXPECT_EQ(Count(content, " re\nS\n"), 0);
    } else {
      // Mode 5 has no images at all but keeps the table border, unlike modes 0 and 3.
      EXPECT_EQ(Count(pdf, "/Subtype /Image"), 0);
      EXPECT_EQ(Count(content, " re\nS\n"), 1);
    }
    platform::TempFolder folder;
    ASSERT_TRUE(ocr_test::WriteFile(folder.path() + "/p.pdf", creator.Output()));
    const ocr_test::ProgramResult check = ocr_test::QpdfCheck(folder.path() + "/p.pdf");
    EXPECT_EQ(check.status, 0) << mode << check.output;
  }
}

// Checks that a failed export neither creates the target file nor touches one that is already
// there.
TEST(PdfOutput, FailedBuildLeavesNoFile) {
  platform::TempFolder folder;
  const std::string path = folder.path() + "/out.pdf";
  const std::u16string target = platform::Utf8ToUtf16(path);
  ODocument document;
  ocr_test::BuildFixtureDocument(document);
  // The null page goes in behind a good first page, so the failure comes from a document that is
  // otherwise fit for export.
  document.pages.insert(document.pages.begin() + 1, nullptr);
  EXPECT_LT(ExportDocumentTo(target, document.exportHolder, nullptr, 4), 0);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  // An earlier file of that name stays as it was.
  ocr_test::WriteFile(path, {'o', 'l', 'd'});
  EXPECT_LT(ExportDocumentTo(target, document.exportHolder, nullptr, 4), 0);
  EXPECT_EQ(ocr_test::ReadFile(path), "old");
  document.pages.erase(document.pages.begin() + 1);

  ODocument empty;
  // A document without any pages is refused with -1. That differs from one whose pages are merely
  // not recognised, for which BuildDocument succeeds with an empty page tree.
  EXPECT_EQ(ExportDocumentTo(target, empty.exportHolder, nullptr, 4), -1);
  EXPECT_EQ(ocr_test::ReadFile(path), "old");
}

TEST(ExportDispatch, FormatIds) {
  ODocument document;
  ocr_test::BuildFixtureDocument(document);
  platform::TempFolder folder;
  struct Case {
    // Formats 0 to 5 succeed and leave a file at the path. Formats 6 to 8 also return 0 but put
    // nothing there, so success alone does not mean that a file exists. Ids on either side of the
    // range, -1 and 9, are refused.
    int format;
    bool succeeds;
    bool writes;
  } cases[] = {{0, true, true},  {1, true, true},   {2, true, true},  {3, true, true},
               {4, true, true},  {5, true, true},   {6, true, false}, {7, true, false},
               {8, true, false}, {9, false, false}, {-1, false, false}};
  for (const Case& c : cases) {
    // Each format gets its own name, "out0" for -1 up to "out10" for 9, so the access check cannot
    // see the file of an earlier case.
    const std::string path = folder.path() + "/out" + std::to_string(c.format + 1);
    const int32_t result = ExportDocumentTo(platform::Utf8ToUtf16(path), document.exportHolder, nullptr, c.format);
    EXPECT_EQ(result == 0, c.succeeds) << c.format << " gave " << result;
    EXPECT_EQ(access(path.c_str(), F_OK) == 0, c.writes) << c.format;
  }
  ExportHolder none;
  // A default-constructed holder has no document to export. It is refused both for a format that
  // writes a file and, below, for one that does not.
  EXPECT_EQ(ExportDocumentTo(platform::Utf8ToUtf16(folder.path() + "/x"), none, nullptr, 1), -1);
  EXPECT_EQ(ExportDocumentTo(platform::Utf8ToUtf16(folder.path() + "/x"), none, nullptr, 7), -1);
}

}  // namespace
}  // namespace ocr
