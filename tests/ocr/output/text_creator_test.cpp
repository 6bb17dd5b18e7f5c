// The plain-text output, byte for byte.
#include "ocr/output/text_creator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "fixture_document.h"
#include "ocr/model/document.h"
#include "ocr/output/export_dispatch.h"
#include "pdf_checks.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace ocr {
namespace {

using ocr_test::AddFixturePage;
using ocr_test::AddTextRegion;

TEST(TextOutput, FixtureDocumentGivesTheExpectedBytes) {
  ODocument document;
  ocr_test::BuildFixtureDocument(document);
  platform::TempFolder folder;
  const std::string path = folder.path() + "/out.txt";
  ASSERT_EQ(ExportDocumentTo(platform::Utf8ToUtf16(path), document.exportHolder, nullptr, 1), 0);
  EXPECT_EQ(ocr_test::ReadFile(path),
            "Title\r\nHello \x91quoted\x92 (x)\r\n\r\n"
            "\x95 First item\r\n\x95 Second item\r\n\r\n"
            "A1 B1 \r\n\r\n"
            "\n\n"
            "Page two\r\n\r\n");
}

TEST(TextOutput, PagesRegionsAndLines) {
  ODocument document;
  for (int i = 1; i <= 3; ++i) {
    OPage* page = AddFixturePage(document, 100, 100, 100);
    AddTextRegion(page, ORectD{0, 0, 1, 1}, {{u"page" + std::u16string(1, u'0' + i), 0, 50}});
  }
  document.pages[2]->status = kPageRecognizing;
  OTXTCreator creator;
  ASSERT_EQ(creator.Build(&document), 0);
  EXPECT_EQ(creator.text, u"page1\r\n\r\n\n\npage2\r\n\r\n\n\n");
  // One not recognised in the middle still keeps its place.
  document.pages[2]->status = kPageRecognized;
  document.pages[1]->status = kPageRecognizing;
  ASSERT_EQ(creator.Build(&document), 0);
  EXPECT_EQ(creator.text, u"page1\r\n\r\n\n\n\n\npage3\r\n\r\n");
  document.pages[1]->status = kPageRecognized;

  // An empty region (styles and paragraphs but no text) adds nothing; one
  // without paragraphs is not text yet.
  OPage* page = document.pages[0];
  AddTextRegion(page, ORectD{0, 0, 1, 1}, {});
  AddTextRegion(page, ORectD{0, 0, 1, 1}, {{u"no paragraphs", 0, 60}})->paragraphs.clear();
  AddTextRegion(page, ORectD{0, 0, 1, 1}, {{u"one two", 0, 60}, {u"three\n", 0, 80}, {u"four", 0, 90}});
  std::u16string out;
  creator.AppendPageText(page, out);
  EXPECT_EQ(out, u"page1\r\n\r\none two\r\nthree\r\nfour\r\n\r\n");
  creator.settings.lineBreaks = 0;
  out.clear();
  creator.AppendPageText(page, out);
  EXPECT_EQ(out, u"page1\r\none twothree\r\nfour\r\n");

  // A page entry that is missing ends the build.
  document.pages.push_back(nullptr);
  EXPECT_EQ(creator.Build(&document), -1);
  document.pages.pop_back();
  EXPECT_EQ(creator.Build(nullptr), -1);
}

TEST(TextOutput, CharactersOutsideWindows1252AndTheWideFile) {
  ODocument document;
  OPage* page = AddFixturePage(document, 100, 100, 100);
  AddTextRegion(page, ORectD{0, 0, 1, 1}, {{u"\u2018\u20AC\u0101\u00E9", 0, 50}});
  platform::TempFolder folder;
  const std::u16string narrow = platform::Utf8ToUtf16(folder.path() + "/narrow.txt");
  const std::u16string wide = platform::Utf8ToUtf16(folder.path() + "/wide \u00FC\u4E2D.txt");  // a UTF-8 path
  OTXTCreatorSettings settings;
  ASSERT_EQ(ExportTXT(&settings, document.exportHolder, narrow), 0);
  EXPECT_EQ(ocr_test::ReadFile(platform::Utf16ToUtf8(narrow)), "\x91\x80?\xE9\r\n\r\n");
  settings.encoding = 1;
  ASSERT_EQ(ExportTXT(&settings, document.exportHolder, wide), 0);
  EXPECT_EQ(ocr_test::ReadFile(platform::Utf16ToUtf8(wide)), "\u2018\u20AC\u0101\u00E9\r\n\r\n");
}

TEST(TextOutput, BulletReadAsADotIsWrittenAsABullet) {
  struct Case {
    const char16_t* text;
    int32_t kind;
    char16_t delimiter;
    const char16_t* written;
  };
  const Case cases[] = {
      {u". First item. Done.", 1, u'.', u"\u2022 First item. Done."},  // only the marker's dot
      {u"- Dash item", 1, u'-', u"- Dash item"},                    // a dash stays a dash
      {u"1. Numbered", 2, u'.', u"1. Numbered"},                    // a label's full stop stays
      {u". Not a list", 0, 0, u". Not a list"},
  };
  ODocument document;
  OPage* page = AddFixturePage(document, 100, 100, 100);
  std::vector<ocr_test::FixtureLine> lines;
  for (const Case& c : cases) lines.push_back({c.text, 0, 50});
  PageRegion* region = AddTextRegion(page, ORectD{0, 0, 1, 1}, lines);
  std::u16string expected;
  for (size_t i = 0; i < std::size(cases); ++i) {
    region->lines[i].numbering.kind = cases[i].kind;
    region->lines[i].numbering.delimiter = cases[i].delimiter;
    expected += std::u16string(cases[i].written) + u"\r\n";
  }
  OTXTCreator creator;
  ASSERT_EQ(creator.Build(&document), 0);
  EXPECT_EQ(creator.text, expected + u"\r\n");
  // Running text (no line breaks) shows the same bullet.
  creator.settings.lineBreaks = 0;
  ASSERT_EQ(creator.Build(&document), 0);
  EXPECT_EQ(creator.text.substr(0, 2), u"\u2022 ");
}

// A table row whose cells hold lines side by side, with no ruling between
// them, reads line by line as the book does; cells whose lines are not in
// step keep the row cell after cell.
TEST(TextOutput, TableRowOfSideBySideLinesReadsLineByLine) {
  const struct {
    std::vector<std::vector<std::u16string>> cells;  // per cell, its lines (0.3 inch apart)
    std::vector<double> shift;                       // per cell, its lines' offset down, inches
    const char16_t* written;
  } cases[] = {
      {{{u"byte", u"char", u"bool"}, {u"int", u"char", u"bool"}}, {0, 0},
       u"byte int \r\nchar char \r\nbool bool \r\n\r\n"},
      {{{u"byte", u"char", u"bool"}, {u"int", u"", u"bool"}, {u""}}, {0, 0, 0},  // a line and a cell missing
       u"byte int \r\nchar \r\nbool bool \r\n\r\n"},
      {{{u"a b c"}, {u"one", u"two"}}, {0, 0}, u"a b c one\r\ntwo \r\n\r\n"},  // one line beside two
      {{{u"one", u"two"}, {u"three", u"four"}}, {0, 0.15}, u"one\r\ntwo three\r\nfour \r\n\r\n"},  // out of step
  };
  for (const auto& c : cases) {
    ODocument document;
    OPage* page = AddFixturePage(document, 850, 1100, 100);
    std::vector<std::u16string> firstLines;
    for (const auto& lines : c.cells) firstLines.push_back(lines[0]);
    PageRegion* table = ocr_test::AddTableRegion(page, firstLines, 1.0, 1.0, 2.0, 1.0);
    for (size_t k = 0; k < c.cells.size(); ++k) {
      PageRegion* cell = table->table->rows[0].cells[k].region;
      const TextLine model = cell->lines[0];
      cell->lines.clear();
      for (size_t j = 0; j < c.cells[k].size(); ++j) {
        if (c.cells[k][j].empty()) continue;
        TextLine& line = cell->lines.emplace_back(model);
        line.characters.clear();
        for (char16_t ch : c.cells[k][j]) {
          CharRecord& e = line.characters.emplace_back(ch == u' ' ? kCharSpace : kCharRecognised);
          if (ch != u' ') e.code = ch;
        }
        const double top = (1.0 + 0.3 * static_cast<double>(j) + c.shift[k]) * 100;
        line.box = ORectD{top, 100 + 200.0 * static_cast<double>(k), 250 + 200.0 * static_cast<double>(k), top + 20};
      }
    }
    OTXTCreator creator;
    std::u16string out;
    creator.AppendPageText(page, out);
    EXPECT_EQ(out, c.written) << c.cells.size() << " " << c.cells[0].size();
  }
}

TEST(TextOutput, FailedBuildWritesNothing) {
  ODocument document;
  ocr_test::BuildFixtureDocument(document);
  document.pages.insert(document.pages.begin() + 1, nullptr);
  platform::TempFolder folder;
  const std::string path = folder.path() + "/out.txt";
  EXPECT_LT(ExportDocumentTo(platform::Utf8ToUtf16(path), document.exportHolder, nullptr, 1), 0);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  document.pages.erase(document.pages.begin() + 1);
  // A folder that does not exist: -1, nothing anywhere.
  EXPECT_EQ(ExportDocumentTo(platform::Utf8ToUtf16(folder.path() + "/no/out.txt"), document.exportHolder, nullptr, 1),
            -1);
}

}  // namespace
}  // namespace ocr
