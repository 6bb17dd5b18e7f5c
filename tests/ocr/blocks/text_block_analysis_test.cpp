// The recognition gate and the analysis of a whole text block.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "block_kit.h"
#include "ocr/blocks/text_block_analysis.h"

namespace {

using ocr_test::BlockKit;

// Lines of elements for the gate: 'g' a good reading (fit 0.05), 'f' a fair
// one (fit 0.135), 'b' a bad one (fit 0.15), 'v' a bad one that was
// validated, 'u' an unrecognised box, '_' an underlined space, ' ' a plain
// space.
ocr::PageRegion GateRegion(const std::string& text, double lineHeight, bool cell) {
  ocr::PageRegion region;
  region.tableCellFlag = cell ? 255 : 0;
  ocr::TextLine& line = region.lines.emplace_back();
  line.box = ocr::ORectD{100, 0, 500, 100 + lineHeight};
  for (char c : text) {
    ocr::CharRecord& e = line.characters.emplace_back(c == 'u' ? ocr::kCharUnrecognised : ocr::kCharRecognised);
    if (c == '_' || c == ' ') {
      e.kind = ocr::kCharSpace;
      e.flagA = c == '_' ? 255 : 0;
      continue;
    }
    if (c == 'u') continue;
    e.hypotheses.emplace_back().shapeFit = c == 'g' ? 0.05 : c == 'f' ? 0.135 : 0.15;
    e.validated = c == 'v' ? 255 : 0;
  }
  return region;
}

TEST(TextBlockAnalysis, GateAcceptsWellReadBlocks) {
  const struct {
    const char* text;
    double lineHeight;
    bool cell, accepted;
  } cases[] = {
      {"gggggbb", 40, true, true},                              // 5 of 7 good: enough in a table cell
      {"gggggbb", 40, false, false},                            // ... not elsewhere
      {"ggggb", 40, false, true},                               // 4 to 6 elements with one bad
      {"ggb", 40, false, false},                                // 3 elements with one bad
      {"ggb", 40, true, true},                                  // ... in a cell, 2 of 3 is above 0.65
      {"gbb", 40, true, false},        {"gu", 40, true, true},  // a cell of 1 to 6 needs half good
      {"_ ", 40, false, true},                                  // only spaces: an underlined one accepts
      {"  ", 40, false, false},        {"", 40, false, false},
      {"fffffff", 12, false, true},   // 0.135 is good on a 12 px line
      {"fffffff", 40, false, true},   // ... and fair enough on a 40 px line: a face outside the pack
      {"ggggffb", 40, false, true},   // 6 of 7 fair or good: 0.857
      {"gggffbb", 40, false, false},  // 5 of 7
      {"ffffb", 40, false, false},    // 4 to 6 elements need all good but one, fair is not enough
      {"vvvvvvv", 40, false, true},   // validated readings are good whatever their fit
      {"gggggggu", 40, false, true},  // 7 of 8: 0.875
      // Boxes no model matched (signs outside the pack) are not held
      // against the readings, while they are at most half the block.
      {"ggggggguu", 40, false, true},
      {"ggguguggugu", 40, false, true},     // a formula: 7 read well, 4 unmatched
      {"gggggguuuuuuu", 40, false, false},  // mostly unmatched ink: a picture
      {"ggggbuuu", 40, false, false},       // 4 of the 5 read: 0.8
  };
  for (const auto& c : cases) {
    const ocr::PageRegion region = GateRegion(c.text, c.lineHeight, c.cell);
    EXPECT_EQ(ocr::IsWellRecognizedBlock(region), c.accepted) << c.text << " " << c.lineHeight << " " << c.cell;
  }
}

TEST(TextBlockAnalysis, ReadableLinesAreJudgedOneByOne) {
  const struct {
    std::vector<std::string> lines;
    bool cell;
    std::vector<bool> readable;
  } cases[] = {
      {{"gggggggg", "bbbbbbbb", "ffffffff"}, false, {true, false, true}},  // a bad line amid good ones
      {{"gggggggggg", "gb"}, false, {true, false}},       // a short line needs its share too
      {{"gggggggggg", "guu", "fg"}, false, {true, false, true}},  // most of its boxes unmatched
      {{"gggg", "bbbbbbbb", "bbbbbbbb"}, false, {true, false, false}},
      {{"gggggggg", "gugguug", "guuuuug"}, false, {true, true, false}},  // unmatched signs
      {{"gggggggg", "bbbbbbbb"}, true, {false, false}},    // a table cell is judged whole
  };
  for (const auto& c : cases) {
    ocr::PageRegion region = GateRegion(c.lines[0], 40, c.cell);
    for (size_t i = 1; i < c.lines.size(); ++i) region.lines.push_back(GateRegion(c.lines[i], 40, c.cell).lines[0]);
    EXPECT_EQ(ocr::ReadableLines(region), c.readable) << c.lines[0] << " / " << c.lines[1];
  }
}

class BlockAnalysisKit : public BlockKit {
 public:
  explicit BlockAnalysisKit(bool fonts = true) {
    if (fonts) AddModelFonts();
    document().classMap.assign(65536, 0xFFFF);
    for (int c = 33; c < 127; ++c) document().classMap[c] = static_cast<uint16_t>(c - 33);
    region().box = ocr::ORectD{1, 1, 5, 2};
  }
  // Lines of 20 px glyphs: letters 1.5 px apart, ' ' a word gap.
  void AddText(const std::vector<std::string>& lines, float widthRatio = 1.0f) {
    double y = 100;
    for (const std::string& text : lines) {
      region().lines.emplace_back();
      double x = 100;
      for (char c : text) {
        if (c == ' ') {
          x += 8;
          continue;
        }
        const ocr::ORectD box{y, x, x + 8, y + 20};
        Model(0, c).utf16 = static_cast<uint16_t>(c);
        ocr::CharRecord& r = Add({&Model(0, c), box, 0.05, widthRatio});
        r.hypotheses[0].box = box;
        x += 9.5;
      }
      region().lines.back().box = ocr::ORectD{y, 100, x, y + 20};
      y += 30;
    }
  }
  std::string Text() {
    std::string out;
    for (const ocr::TextLine& line : region().lines) {
      if (!out.empty()) out += '|';
      for (const ocr::CharRecord& r : line.characters)
        if (r.kind == ocr::kCharRecognised)
          out += char(r.code);
        else if (r.kind == ocr::kCharSpace)
          out += ' ';
    }
    return out;
  }
};

TEST(TextBlockAnalysis, BlockIsAnalysedFromStartToEnd) {
  double sizes[2];
  for (int run = 0; run < 2; ++run) {
    BlockAnalysisKit kit;
    kit.AddText({"the cat", "sat on"}, run == 0 ? 1.0f : 1.25f);
    std::vector<std::string> asked;
    ocr::BlockReadingServices services;
    services.search = [&](ocr::CharRecord* first, ocr::CharRecord* last, bool) {
      std::string run;
      for (ocr::CharRecord* r = first; r != last; ++r) run += char(r->hypotheses[0].glyphMatches[0].model->code);
      asked.push_back(run);
      return true;
    };
    EXPECT_EQ(ocr::AnalyzeTextBlock(nullptr, kit.region(), services), 0);
    EXPECT_EQ(kit.region().kind, ocr::kRegionText);
    EXPECT_EQ(kit.Text(), "the cat|sat on");
    for (const char* word : {"the", "cat", "sat", "on"})
      EXPECT_NE(std::find(asked.begin(), asked.end(), word), asked.end()) << word;
    EXPECT_FALSE(kit.region().paragraphs.empty());
    EXPECT_FALSE(kit.region().styles.empty());
    // The glyph scale goes into the size.
    EXPECT_EQ(kit.region().glyphScale, 1.0);
    sizes[run] = kit.region().fontSize;
  }
  EXPECT_GT(sizes[0], 0);
  EXPECT_NEAR(sizes[1] / sizes[0], 1.25, 1e-6);
}

TEST(TextBlockAnalysis, BlocksWithoutTextOrFontBecomePictures) {
  BlockAnalysisKit empty;
  ocr::ORecognitionTask* task = reinterpret_cast<ocr::ORecognitionTask*>(&empty);  // only stored
  EXPECT_EQ(ocr::AnalyzeTextBlock(task, empty.region()), 0);
  EXPECT_EQ(empty.region().kind, ocr::kRegionPicture);
  EXPECT_EQ(empty.region().task, task);
  EXPECT_EQ(empty.region().fontSize, 0.0);  // nothing else was touched

  BlockAnalysisKit specks;
  specks.AddText({"..", "'"});
  ocr::AnalyzeTextBlock(nullptr, specks.region());
  EXPECT_EQ(specks.region().kind, ocr::kRegionPicture);
  EXPECT_TRUE(specks.region().lines.empty());

  // A language pack without the block's model font: the region is kept as
  // its picture and the caller goes on.
  BlockAnalysisKit noFonts(false);
  noFonts.AddFont(0, u"Some Other Face", 2);
  noFonts.AddText({"word"});
  EXPECT_NO_THROW(ocr::AnalyzeTextBlock(nullptr, noFonts.region()));
  EXPECT_EQ(noFonts.region().kind, ocr::kRegionPicture);
}

}  // namespace
