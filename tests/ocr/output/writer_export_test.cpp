// The writer export against a recording writer: the calls, the text and the
// records the writers receive for text, pictures and tables.
#include <gtest/gtest.h>

#include <memory>

#include "fixture_document.h"
#include "ocr/model/region_table.h"
#include "ocr/output/writer_export.h"
#include "recording_writer.h"

namespace ocr_test {
namespace {

using ocr::ORectD;

// Runs the export with a RecordingWriter in place of a real one and compares the calls, text,
// formats, cells and pictures it recorded. Give puts a new recorder into the creator's holder and
// Export runs the fixture's document through it; tests that loop over cases build their own
// document and creator, so nothing carries over between cases. The recorder belongs to the holder,
// so references to it last only until the holder gets another writer. Some tests call a single
// export step or table helper directly to check its result alone.
class WriterExport : public ::testing::Test {
 protected:
  // Moving the pointer leaves the recorder itself where it is, so the reference taken before the
  // move stays valid.
  RecordingWriter& Give() {
    auto writer = std::make_unique<RecordingWriter>();
    RecordingWriter& w = *writer;
    creator_.writerHolder.writer = std::move(writer);
    return w;
  }
  int32_t Export(RecordingWriter** out = nullptr) {
    RecordingWriter& w = Give();
    // Set before the export runs, so a test can inspect the recorder even when the export fails.
    if (out) *out = &w;
    return creator_.Export(&document_);
  }

  ocr::ODocument document_;
  ocr::OEXCELCreator creator_;
};

TEST_F(WriterExport, CallOrderAndPageSizeInTwips) {
  AddFixturePage(document_, 255, 330, 30);
  AddFixturePage(document_, 255, 330, 30);
  creator_.settings.author = u"A. Writer";
  creator_.settings.title = u"T";
  RecordingWriter* w = nullptr;
  ASSERT_EQ(Export(&w), 0);
  // Author and title must arrive after the document is begun and before its first page, and only
  // the final page is ended as the last.
  EXPECT_EQ(w->calls, (std::vector<std::string>{"BeginDocument", "SetAuthor", "SetTitle", "BeginPage", "EndPage",
                                                "BeginPage", "EndPage(last)", "EndDocument"}));
  // 255 pixels at 30 dpi are 8.5 inches, or 12240 twips; the height of 330 pixels gives 15840.
  EXPECT_EQ(w->pageSize[0], static_cast<int>(1440.0 / 30 * 255));
  EXPECT_EQ(w->pageSize[1], static_cast<int>(1440.0 / 30 * 330));
}

TEST_F(WriterExport, AbortWritesNothing) {
  AddFixturePage(document_, 50, 50, 100);
  // A nonzero value ends the export early, yet the result is still 0: skipping counts as success.
  creator_.settings.skipExport = 255;
  RecordingWriter* w = nullptr;
  EXPECT_EQ(Export(&w), 0);
  EXPECT_TRUE(w->calls.empty());
}

TEST_F(WriterExport, FailuresAreReported) {
  AddFixturePage(document_, 50, 50, 100);
  {
    RecordingWriter& w = Give();
    // The writer refuses BeginDocument, and the refusal has to reach the caller as -1.
    w.acceptDocument = false;
    EXPECT_EQ(creator_.Export(&document_), -1);
  }
  {
    // A book the writer could not write is no success.
    RecordingWriter& w = Give();
    w.endResult = false;
    EXPECT_EQ(creator_.Export(&document_), -1);
  }
  EXPECT_EQ(creator_.Export(nullptr), -1);
  {
    // A missing page fails before the writer is asked for anything.
    RecordingWriter& w = Give();
    document_.pages.push_back(nullptr);
    EXPECT_EQ(creator_.Export(&document_), -1);
    EXPECT_TRUE(w.calls.empty());
    // With the missing entry gone the document is valid again, so the last failure below can only
    // come from the writer kind.
    document_.pages.pop_back();
  }
  ocr::OEXCELCreator unknown;
  ocr::OEXCELCreatorSettings settings;
  settings.writerKind = 7;
  unknown.ApplySettings(settings);
  EXPECT_EQ(unknown.Export(&document_), -1);
}

TEST_F(WriterExport, StylesDifferingOnlyInScaleAreTwoEntries) {
  ocr::OPage* page = AddFixturePage(document_, 50, 50, 100);
  ocr::TextStyle a;
  ocr::TextStyle b = a;
  // Scales are compared exactly, without a tolerance, so even this small difference needs an entry
  // of its own.
  b.scale = 1.0000001;
  // The third style equals the first, so it adds a key to that entry instead of making a third
  // one.
  ocr::PageRegion* region = AddTextRegion(page, ORectD{0, 0, 1, 1}, {{u"x", 0, 20}}, {a, b, a});
  creator_.RegisterRegionStyles(*region, *page, 1);
  ASSERT_EQ(creator_.styleTable.size(), 2u);
  EXPECT_EQ(creator_.styleTable[0].name, u".ft0");
  EXPECT_EQ(creator_.styleTable[1].name, u".ft1");
  EXPECT_EQ(creator_.styleTable[0].keys.size(), 2u);
  // A key pairs the number given at registration, 1 here, with the style's index in the region.
  // Index 2 is the repeated style and finds .ft0; number 2 was never registered and gives an empty
  // name.
  EXPECT_EQ(creator_.FindStyleNameForKey(1, 2, nullptr), u".ft0");
  EXPECT_EQ(creator_.FindStyleNameForKey(2, 0, nullptr), u"");
}

struct TextCase {
  const char* name;
  std::vector<FixtureLine> lines;
  // 1 is left-aligned, where each line ends its paragraph; 4 is justified, where lines run on
  // until a line break.
  int alignment;
  std::u16string expected;  // "|" ends a paragraph
};

TEST_F(WriterExport, TextOfARegion) {
  // A line-end hyphen is dropped only when justified text goes on with a small letter and the
  // hyphen follows a letter. After a digit, before a capital, after a blank or at the region's end
  // it stays. An empty line between the two halves is passed over, so "exam-", "" and "ple" still
  // give "example".
  const std::vector<TextCase> cases = {
      {"hyphen at a line end joins the word",
       {{u"An exam-", 0, 30}, {u"ple of text", 0, 60}},
       4,
       u"An example of text|"},
      {"a hyphen at the region's end stays", {{u"A well-", 0, 30}}, 4, u"A well-|"},
      {"a hyphen after a digit stays", {{u"pages 533-", 0, 30}, {u"535 of it", 0, 60}}, 4, u"pages 533-535 of it|"},
      {"a hyphen before a capital stays", {{u"any Non-", 0, 30}, {u"Source form", 0, 60}}, 4, u"any Non-Source form|"},
      {"an empty line does not end the word", {{u"An exam-", 0, 30}, {u"", 0, 60}, {u"ple", 0, 90}}, 4, u"An example|"},
      {"a dash between blanks stays", {{u"pages 5 -", 0, 30}, {u"10 or 5 - 10", 0, 60}}, 4, u"pages 5 - 10 or 5 - 10|"},
      {"justified text ends at a line break", {{u"first\n", 0, 30}, {u"second", 0, 60}}, 4, u"first|second|"},
      {"an empty line drops nothing", {{u"one", 0, 30}, {u"", 0, 60}, {u"two", 0, 90}}, 1, u"one|two|"},
      {"a line without a base line is left out",
       {{u"one", 0, 30}, {u"gone", 0, -1.0}, {u"two", 0, 90}},
       1,
       u"one|two|"},
      {"left-aligned lines end their paragraphs", {{u"exam-", 0, 30}, {u"ple", 0, 60}}, 1, u"exam-|ple|"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    ocr::ODocument document;
    ocr::OPage* page = AddFixturePage(document, 850, 1100, 100);
    ocr::PageRegion* region = AddTextRegion(page, ORectD{0.2, 0.5, 7.5, 1.2}, c.lines);
    region->paragraphs[0].alignment = c.alignment;
    ocr::OEXCELCreator creator;
    auto writer = std::make_unique<RecordingWriter>();
    RecordingWriter& w = *writer;
    creator.writerHolder.writer = std::move(writer);
    ASSERT_EQ(creator.Export(&document), 0);
    EXPECT_EQ(w.text, c.expected);
    // The text alone would not show a paragraph that was begun and never ended.
    EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), "BeginParagraph"),
              std::count(w.calls.begin(), w.calls.end(), "EndParagraph"));
  }
}

TEST_F(WriterExport, RunSizesAndBullet) {
  ocr::OPage* page = AddFixturePage(document_, 850, 1100, 100);
  ocr::TextStyle body;
  body.size = 11;
  ocr::PageRegion* region = AddTextRegion(page, ORectD{0.2, 0.5, 7.5, 1.2}, {{u".item", 0, 30}}, {body});
  // Kind 1 with a full stop as delimiter marks a bullet that was read as a dot; the export
  // replaces the dot and puts a blank after it.
  region->lines[0].numbering.kind = 1;
  region->lines[0].numbering.delimiter = u'.';
  RecordingWriter* w = nullptr;
  ASSERT_EQ(Export(&w), 0);
  EXPECT_EQ(w->text, u"\u2022 item|");
  // The bullet is written as a run with its own format, ahead of the run for the item's text.
  ASSERT_EQ(w->charFormats.size(), 2u);
  EXPECT_EQ(w->charFormats[0].horizontalScale, 133);
  EXPECT_EQ(w->charFormats[0].size, 22);
  // The run's own style: 11 points are 15 pixels at 100 dpi, 21.6 half-points.
  EXPECT_EQ(w->charFormats[1].size, 22);
  EXPECT_STREQ(w->charFormats[1].fontName, "Times New Roman");
}

struct PictureCase {
  // Goes into settings.value1; the code the writer receives is numbered differently.
  int32_t imageFormat;
  int expectedCode;
  std::vector<unsigned char> magic;
};

TEST_F(WriterExport, PicturesAreClippedAndCodedByTheirEncoding) {
  const std::vector<PictureCase> cases = {
      {0, kPicturePng, {0x89, 'P', 'N', 'G'}},
      {1, kPictureJpeg, {0xFF, 0xD8}},
      {2, kPictureGif, {'G', 'I', 'F'}},
      {4, kPictureDib, {40, 0, 0, 0}},  // the information header, no file header
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.imageFormat);
    ocr::ODocument document;
    ocr::OPage* page = AddFixturePage(document, 100, 80, 100);
    // Half of the region lies past the page's right and bottom edges.
    AddPictureRegion(page, ORectD{0.5, 0.5, 1.5, 1.5});
    AddPictureRegion(page, ORectD{0.0, 0.0, 0.2, 0.1});
    ocr::OEXCELCreator creator;
    creator.settings.value1 = c.imageFormat;
    auto writer = std::make_unique<RecordingWriter>();
    RecordingWriter& w = *writer;
    creator.writerHolder.writer = std::move(writer);
    ASSERT_EQ(creator.Export(&document), 0);
    ASSERT_EQ(w.pictures.size(), 2u);
    EXPECT_EQ(w.pictures[0].format, c.expectedCode);
    // Pixels 49..99 by 49..79, reported at half size.
    EXPECT_EQ(w.pictures[0].pixelWidth, 51 / 2);
    // Halves are cut to whole numbers: 51 columns give 25 and 31 rows give 15.
    EXPECT_EQ(w.pictures[0].pixelHeight, 31 / 2);
    // Only the pixels are clipped. The position keeps the region's full box, 0.5 to 1.5 inches,
    // which is 720 to 2160 twips.
    EXPECT_EQ(w.pictures[0].left, 720);
    EXPECT_EQ(w.pictures[0].right, 2160);
    // The length has to be checked first, since the comparison below reads as many bytes as the
    // signature has.
    ASSERT_GE(w.pictureBytes[0].size(), c.magic.size());
    EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), w.pictureBytes[0].begin()));
    // A region at the page's corner starts at pixel 0.
    EXPECT_EQ(w.pictures[1].pixelWidth, 20 / 2);
  }
  // TIFF has no code the writers know, and an unknown format is refused.
  for (int32_t format : {3, 9}) {
    ocr::ODocument document;
    ocr::OPage* page = AddFixturePage(document, 100, 80, 100);
    ocr::PageRegion* region = AddPictureRegion(page, ORectD{0.1, 0.1, 0.5, 0.5});
    ocr::OEXCELCreator creator;
    creator.settings.value1 = format;
    creator.writerHolder.writer = std::make_unique<RecordingWriter>();
    EXPECT_EQ(creator.ExportPicture(region, page), -1);
  }
}

TEST_F(WriterExport, PicturesCanBeLeftOut) {
  ocr::OPage* page = AddFixturePage(document_, 100, 80, 100);
  AddPictureRegion(page, ORectD{0.1, 0.1, 0.5, 0.5});
  // Zero leaves pictures out, and the export still succeeds.
  creator_.settings.firstOption = 0;
  RecordingWriter* w = nullptr;
  ASSERT_EQ(Export(&w), 0);
  EXPECT_TRUE(w->pictures.empty());
}

// A table whose first row is one cell across both columns; the second row
// holds a text cell and a picture cell.
ocr::PageRegion* AddMergedTable(ocr::OPage* page) {
  ocr::PageRegion* region = AddTableRegion(page, {u"A", u"B"}, 2.0, 1.0, 2.0, 0.5);
  ocr::RegionTable& table = *region->table;
  // This row ends up second, once the spanning row is inserted before it. The insertion
  // invalidates the reference, so all changes through it must come first.
  ocr::RegionTableRow& second = table.rows[0];
  second.box = ORectD{2.5, 1.0, 5.0, 3.0};
  for (size_t i = 0; i < second.cells.size(); ++i) {
    ocr::RegionTableCell& cell = second.cells[i];
    // The two cells lie side by side, from 1 to 3 and from 3 to 5 inches, so their shared edge
    // falls in the middle of the spanning cell.
    cell.thirdBox = ORectD{2.5, 1.0 + 2.0 * i, 3.0 + 2.0 * i, 3.0};
    cell.gridRow = 1;
    cell.gridColumn = static_cast<int32_t>(i);
    cell.leftInset = cell.rightInset = 2;
  }
  second.cells[1].region->kind = ocr::kRegionPicture;
  second.cells[1].region->box = second.cells[1].thirdBox;
  // A helper table made only for its row, which is 4 inches wide and so as wide as both columns
  // together.
  ocr::PageRegion* head = AddTableRegion(page, {u"Head"}, 2.0, 1.0, 4.0, 0.5);
  ocr::RegionTableRow first = head->table->rows[0];
  first.cells[0].columnSpan = 2;
  // Taken off the page before it is deleted, so the page keeps no pointer to a freed region. Its
  // row has already been copied.
  page->regions.pop_back();
  delete head;
  table.rows.insert(table.rows.begin(), std::move(first));
  table.defaultHorizontalInset = 1;
  return region;
}

TEST_F(WriterExport, MergedCellsAreLaidOnTheGrid) {
  ocr::OPage* page = AddFixturePage(document_, 850, 1100, 100);
  ocr::PageRegion* region = AddMergedTable(page);
  std::vector<double> xs;
  std::vector<double> ys;
  ASSERT_TRUE(ocr::HasMergedCells(*region->table));
  // Edges shared by several cells are collected once: the spanning cell gives 1 and 5, and the
  // second row adds 3 between them.
  ocr::CollectGridLines(*region->table, xs, ys);
  EXPECT_EQ(xs, (std::vector<double>{1.0, 3.0, 5.0}));
  EXPECT_EQ(ys, (std::vector<double>{2.0, 2.5, 3.0}));

  RecordingWriter* w = nullptr;
  ASSERT_EQ(Export(&w), 0);
  // Two rows by two columns: each grid position is reported, including the one under the spanning
  // cell.
  ASSERT_EQ(w->cells.size(), 4u);
  EXPECT_EQ(w->cells[0].colSpan, 2);
  EXPECT_EQ(w->cells[1].colSpan, 1);      // the grid position the spanning cell covers
  EXPECT_EQ(w->cells[1].left, 2880 + 7);  // default inset of 1 pixel, 14 twips
  // Insets of 2 pixels at 100 dpi are 28 twips: half of each goes into the cell.
  EXPECT_EQ(w->cells[2].left, 14);
  // The cell is 2 inches wide, 2880 twips from the table's left edge, less half of the right
  // inset.
  EXPECT_EQ(w->cells[2].right, 2880 - 14);
  EXPECT_EQ(w->cells[2].borderWidth[0], 28);
  // B is missing because its cell was turned into a picture.
  EXPECT_EQ(w->text, u"Head|A|");
  // The cell's picture comes after the table, once.
  ASSERT_EQ(w->pictures.size(), 1u);
  // Searching from EndTable onwards proves the order; if EndTable were absent, the second search
  // would find nothing and fail as well.
  const auto endTable = std::find(w->calls.begin(), w->calls.end(), "EndTable");
  EXPECT_NE(std::find(endTable, w->calls.end(), "InsertPicture"), w->calls.end());
}

TEST_F(WriterExport, TableWithoutMergedCellsUsesItsOwnCells) {
  ocr::OPage* page = AddFixturePage(document_, 850, 1100, 100);
  ocr::TextStyle body;
  body.size = 11;
  ocr::PageRegion* region = AddTableRegion(page, {u"A1", u"B1"}, 2.0, 1.0, 2.0, 0.5);
  // Replaces the styles the helper gave the cells, so the size expected below comes from these 11
  // points.
  for (ocr::RegionTableCell& cell : region->table->rows[0].cells) cell.region->styles = {body};
  EXPECT_FALSE(ocr::HasMergedCells(*region->table));
  RecordingWriter* w = nullptr;
  ASSERT_EQ(Export(&w), 0);
  EXPECT_EQ(w->text, u"A1|B1|");
  // Without merged cells no grid is laid out, so the writer gets just the row's two cells.
  EXPECT_EQ(w->cells.size(), 2u);
  // Inside tables a run keeps the size of its base style: trunc(2 x 11 - 1).
  ASSERT_FALSE(w->charFormats.empty());
  EXPECT_EQ(w->charFormats.back().size, 21);
  EXPECT_EQ(std::count(w->calls.begin(), w->calls.end(), "BeginTextBox"), 0);
}

TEST_F(WriterExport, TableWithoutStructureIsSkipped) {
  ocr::OPage* page = AddFixturePage(document_, 850, 1100, 100);
  // The region is marked as a table but never given a table structure, and the step has to answer
  // -1 instead of reading one.
  ocr::PageRegion* region = page->AddRegion(nullptr);
  region->kind = ocr::kRegionTable;
  creator_.writerHolder.writer = std::make_unique<RecordingWriter>();
  EXPECT_EQ(creator_.ExportTable(region, 1, page), -1);
}

}  // namespace
}  // namespace ocr_test
