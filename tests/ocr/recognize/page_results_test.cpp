// After the second pass of a page: lone list numbers are taken back (and
// their line rejoined where the spacing is regular), and the page's
// characters are slimmed down to their chosen readings.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ocr/model/document.h"
#include "ocr/model/page.h"
#include "ocr/model/region_table.h"
#include "ocr/recognize/page_glyph_cache.h"
#include "ocr/recognize/page_results.h"

namespace ocr {
namespace {

ListNumbering Numbered(std::vector<int32_t> numbers) {
  ListNumbering n;
  n.kind = 2;
  n.numbers = std::move(numbers);
  n.delimiter = u'.';
  return n;
}

ListNumbering Bullet() {
  ListNumbering n;
  n.kind = 1;
  n.delimiter = u'\x2022';
  return n;
}

// A text line on `baseLine` with two letters and a closing line break.
TextLine Line(double baseLine, ListNumbering numbering = ListNumbering()) {
  TextLine line;
  line.baseLine = baseLine;
  line.characters.emplace_back(kCharRecognised);
  line.characters.emplace_back(kCharRecognised);
  line.characters.emplace_back(kCharLineBreak);
  line.numbering = std::move(numbering);
  if (line.numbering.kind != 0) line.numberingValue = 2;
  return line;
}

struct Page {
  Page() { page = document.AddPage(); }
  PageRegion* Text(std::vector<TextLine> lines) {
    PageRegion* r = page->AddRegion();
    r->kind = kRegionText;
    r->lines = std::move(lines);
    return r;
  }
  ODocument document;
  OPage* page = nullptr;
};

bool EndsWithBreak(const TextLine& line) {
  return !line.characters.empty() && line.characters.back().kind == kCharLineBreak;
}

TEST(NumberedItemsTest, LoneNumbersGoAndRegularSpacingJoinsTheLineAbove) {
  struct Case {
    const char* name;
    std::vector<double> baseLines;  // the numbered line is the last but one
    bool joined;
  };
  const Case cases[] = {
      {"equal spacing", {100, 120, 140, 160}, true},
      {"20 then 23", {100, 120, 143, 163}, true},
      {"20 then 30", {100, 120, 150, 170}, false},
      {"only a line below, regular", {120, 140, 160}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    std::vector<TextLine> lines;
    const size_t w = c.baseLines.size() - 2;
    for (size_t i = 0; i < c.baseLines.size(); ++i) {
      lines.push_back(Line(c.baseLines[i], i == w ? Numbered({3}) : ListNumbering()));
    }
    PageRegion* r = p.Text(std::move(lines));
    EXPECT_EQ(ValidateNumberedItems(p.page), 0);
    EXPECT_EQ(r->lines[w].numbering.kind, 0);
    EXPECT_TRUE(r->lines[w].numbering.numbers.empty());
    EXPECT_EQ(r->lines[w].numbering.delimiter, 0);
    EXPECT_EQ(r->lines[w].numberingValue, 0);
    EXPECT_EQ(EndsWithBreak(r->lines[w - 1]), !c.joined);
    EXPECT_TRUE(EndsWithBreak(r->lines[w]));  // its own break stays
  }
}

TEST(NumberedItemsTest, ContinuedNumbersStayAcrossRegionsAndBulletsNeverLink) {
  Page p;
  PageRegion* a = p.Text({Line(100), Line(120, Numbered({1})), Line(140, Bullet()), Line(160, Numbered({7}))});
  PageRegion* picture = p.page->AddRegion();
  picture->kind = kRegionPicture;
  picture->lines = {Line(10, Numbered({8}))};  // not text: never a partner
  PageRegion* b = p.Text({Line(300, Numbered({2})), Line(320, Numbered({2, 1}))});
  ValidateNumberedItems(p.page);
  EXPECT_EQ(a->lines[1].numbering.kind, 2);  // 1 and 2 are siblings across regions
  EXPECT_EQ(b->lines[0].numbering.kind, 2);
  EXPECT_EQ(b->lines[1].numbering.kind, 2);  // 2.1 is the first child of 2
  EXPECT_EQ(a->lines[2].numbering.kind, 1);  // the bullet is untouched
  EXPECT_EQ(a->lines[3].numbering.kind, 0);  // 7 stands alone...
  EXPECT_TRUE(EndsWithBreak(a->lines[2]));   // ...but the line above is a list item
  EXPECT_EQ(picture->lines[0].numbering.kind, 2);
}

TEST(NumberedItemsTest, FirstLineOfARegionIsStrippedButNeverJoined) {
  Page p;
  PageRegion* r = p.Text({Line(100, Numbered({4})), Line(120)});
  PageRegion* flat = p.Text({Line(100), Line(100, Numbered({9})), Line(100)});  // no spacing at all
  ValidateNumberedItems(p.page);
  EXPECT_EQ(r->lines[0].numbering.kind, 0);
  EXPECT_EQ(r->lines[0].characters.size(), 3u);
  EXPECT_EQ(flat->lines[1].numbering.kind, 0);
  EXPECT_TRUE(EndsWithBreak(flat->lines[0]));
  EXPECT_EQ(ValidateNumberedItems(static_cast<OPage*>(nullptr)), 0);
}

// A character with `count` hypotheses told apart by their shape fit, a
// glyph sample and `chosen` pointing at one of them.
CharRecord Rich(int32_t count, int32_t chosen) {
  CharRecord c(kCharRecognised);
  for (int32_t i = 0; i < count; ++i) {
    CharHypothesis h;
    h.shapeFit = 0.01 * (i + 1);
    h.glyphMatches.resize(1);
    c.hypotheses.push_back(h);
  }
  c.chosen = chosen;
  c.glyphSample = std::make_shared<GlyphSample>();
  c.code = u'x';
  c.box = ORectD{1, 2, 3, 4};
  c.validated = 255;
  c.counter = 7;
  c.styleIndex = 2;
  return c;
}

TEST(ResultCompactionTest, KeepsOnlyTheChosenReadingAndIsIdempotent) {
  Page p;
  TextLine line;
  line.characters = {Rich(4, 2), Rich(3, -1), Rich(2, 5)};
  PageRegion* text = p.Text({line, TextLine()});
  // The text region's own sample: the copies below share the first one.
  text->lines[0].characters[0].glyphSample = std::make_shared<GlyphSample>();
  std::weak_ptr<GlyphSample> sample = text->lines[0].characters[0].glyphSample;

  PageRegion* table = p.page->AddRegion();
  table->kind = kRegionTable;
  table->table.reset(new RegionTable);
  RegionTableRow row;
  row.cells.emplace_back();  // no content region
  RegionTableCell picture;
  picture.region = new PageRegion(p.page);
  picture.region->kind = kRegionPicture;
  picture.region->lines = {line};
  row.cells.push_back(std::move(picture));
  RegionTableCell cell;
  cell.region = new PageRegion(p.page);
  cell.region->kind = kRegionText;
  cell.region->lines = {line};
  row.cells.push_back(std::move(cell));
  table->table->rows.push_back(std::move(row));

  PageRegion* figure = p.page->AddRegion();
  figure->kind = kRegionPicture;
  figure->box = ORectD{1, 1, 2, 2};
  figure->lines = {line};
  figure->styles.resize(2);
  figure->paragraphs.resize(1);

  ASSERT_EQ(CompactPageResults(p.page), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (PageRegion* r : {text, table->table->rows[0].cells[2].region}) {
      const auto& cs = r->lines[0].characters;
      ASSERT_EQ(cs.size(), 3u);
      ASSERT_EQ(cs[0].hypotheses.size(), 1u);
      EXPECT_DOUBLE_EQ(cs[0].hypotheses[0].shapeFit, 0.03);  // the former third
      EXPECT_EQ(cs[0].chosen, 0);
      EXPECT_EQ(cs[0].glyphSample, nullptr);
      EXPECT_EQ(cs[0].code, u'x');
      EXPECT_EQ(cs[0].validated, 255);
      EXPECT_EQ(cs[0].counter, 7);
      EXPECT_EQ(cs[0].styleIndex, 2);
      EXPECT_DOUBLE_EQ(cs[0].box.right, 3);
      EXPECT_TRUE(cs[1].hypotheses.empty());  // unrecognised keeps -1
      EXPECT_EQ(cs[1].chosen, -1);
      EXPECT_TRUE(cs[2].hypotheses.empty());  // out of range: kept as it was
      EXPECT_EQ(cs[2].chosen, 5);
    }
    EXPECT_TRUE(text->lines[1].characters.empty());
    EXPECT_TRUE(sample.expired());
    EXPECT_EQ(table->table->rows[0].cells[1].region->lines.size(), 1u);  // a picture cell is skipped
    EXPECT_EQ(table->table->rows[0].cells[1].region->lines[0].characters[0].hypotheses.size(), 4u);
    EXPECT_TRUE(figure->lines.empty());
    EXPECT_TRUE(figure->styles.empty());
    EXPECT_TRUE(figure->paragraphs.empty());
    EXPECT_EQ(figure->kind, kRegionPicture);
    EXPECT_DOUBLE_EQ(figure->box.right, 2);
    ASSERT_EQ(CompactPageResults(p.page), 0);
  }
  EXPECT_EQ(CompactPageResults(static_cast<OPage*>(nullptr)), -1);
}

}  // namespace
}  // namespace ocr
