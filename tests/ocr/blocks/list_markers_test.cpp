// Bullets and numbering labels at the start of lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_kit.h"
#include "ocr/blocks/list_markers.h"

namespace {

using ocr_test::BlockKit;

// A line of one-glyph elements; ' ' is a space element, '\t' a tab.
void AddLine(BlockKit& kit, const std::string& text) {
  // Opens a fresh line at the end of the region, so a test can call this several times and address
  // the results as lines[0], lines[1] and so on.
  kit.region().lines.emplace_back();
  double x = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      // A blank has no box and leaves x alone, so glyphs stay 10 apart even across a word gap;
      // only the element's kind shows where a word ends.
      kit.region().lines.back().characters.emplace_back(c == ' ' ? ocr::kCharSpace : ocr::kCharTab);
      continue;
    }
    ocr::GlyphModel& m = kit.Model(0, c);
    m.narrowChar = static_cast<uint8_t>(c);
    m.isDotOrDash = c == '.' || c == '-' || c == '_' ? 255 : 0;
    kit.Add({&m, ocr::ORectD{0, x, x + 8, 20}});
    x += 10;
  }
}

TEST(ListMarkers, LabelsOfBulletsNumbersRomanNumeralsAndLetters) {
  // The length counts elements up to and including the blank after the label: "2.1. " gives 5, and
  // "-" with its tab gives 2. Kind 1 is a bullet, 2 digits, 3 a roman numeral, 4 a letter. A
  // letter's level is its place in the alphabet, so "V." expects 22 and keeps its roman reading,
  // 5, in romanValue. "1l." expects 11, the 'l' counting as a one.
  const struct {
    const char* line;
    int32_t length, kind;
    std::vector<int32_t> levels;
    char16_t delimiter;
    uint8_t upperCase, ambiguousRoman;
    int32_t romanValue;
  } cases[] = {
      {"3. Text", 3, 2, {3}, u'.', 0, 0, 0},
      {"2.1. Text", 5, 2, {2, 1}, u'.', 0, 0, 0},
      {"12) Text", 4, 2, {12}, u')', 0, 0, 0},
      {"1l. Text", 4, 2, {11}, u'.', 0, 0, 0},
      {"a) Text", 3, 4, {1}, u')', 0, 0, 0},
      {"C. Text", 3, 4, {3}, u'.', 255, 0, 0},
      {"(iv) Text", 5, 3, {4}, u')', 0, 0, 0},
      {"XII. Text", 5, 3, {12}, u'.', 255, 0, 0},
      {"i. Text", 3, 4, {9}, u'.', 0, 255, 1},
      {"V. Text", 3, 4, {22}, u'.', 255, 255, 5},
      {"- Text", 2, 1, {}, u'-', 0, 0, 0},
      {". Text", 2, 1, {}, u'.', 0, 0, 0},
      {"-\tlong enough text -", 2, 1, {}, u'-', 0, 0, 0},
      // No marker.
      {"- Text -", 0, 0, {}, 0, 0, 0, 0},   // a dash rule: too few glyphs after it
      {"Word text", 0, 0, {}, 0, 0, 0, 0},  // neither '.' nor ')'
      {"3.x Text", 0, 0, {}, 0, 0, 0, 0},   // a letter after a digit
      {"a1) Text", 0, 0, {}, 0, 0, 0, 0},   // a digit after a letter
      {"3. ", 0, 0, {}, 0, 0, 0, 0},        // nothing after the label
      {"3.  ", 0, 0, {}, 0, 0, 0, 0},       // spaces only after the label
      {"--. Text", 0, 0, {}, 0, 0, 0, 0},   // a dash word longer than one glyph
      {"a-b. Text", 0, 0, {}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    BlockKit kit;
    kit.AddModelFonts();
    AddLine(kit, c.line);
    ocr::TextLine& line = kit.region().lines[0];
    line.numbering.kind = 7;  // cleared by the detection
    EXPECT_EQ(ocr::DetectListMarkers(kit.region()), 0);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(line.numberingValue, c.length);
    EXPECT_EQ(line.numbering.kind, c.kind);
    // Rows without a marker give only length and kind; their remaining columns are fillers.
    if (c.kind == 0) continue;
    EXPECT_EQ(line.numbering.delimiter, c.delimiter);
    if (c.kind == 1) continue;
    EXPECT_EQ(line.numbering.numbers, c.levels);
    EXPECT_EQ(line.numbering.upperCase, c.upperCase);
    EXPECT_EQ(line.numbering.flag2, c.ambiguousRoman);
    // Roman labels of kind 3 carry their value in the levels, so the 0 in their romanValue column
    // is not compared.
    if (c.ambiguousRoman) {
      EXPECT_EQ(line.numbering.romanValue, c.romanValue);
    }
  }
}

TEST(ListMarkers, FirstWordMustBeRecognisedAndEndInASpace) {
  BlockKit kit;
  kit.AddModelFonts();
  AddLine(kit, "3. Text");
  kit.region().lines[0].characters[0].kind = ocr::kCharUnrecognised;
  AddLine(kit, "3. Text");
  // Element 2 is the blank after "3."; changing its kind leaves the label without a plain space to
  // end it.
  kit.region().lines[1].characters[2].kind = ocr::kCharExtraSpace;
  kit.region().lines.emplace_back();  // an empty line
  ocr::DetectListMarkers(kit.region());
  for (const ocr::TextLine& line : kit.region().lines) {
    EXPECT_EQ(line.numberingValue, 0);
    EXPECT_EQ(line.numbering.kind, 0);
  }
  ocr::ListNumbering numbering;
  EXPECT_EQ(ocr::DetectListMarker(kit.region(), numbering, 9), 0);  // no such line
}

TEST(ListMarkers, RomanNumeralValues) {
  // The numeral may end at the stop character or with the text: "iv." and "xiv" both succeed, and
  // the stop is not counted in consumed. Letters of the other case give 0, as do malformed
  // numerals such as "IIII".
  const struct {
    const char* text;
    bool upper;
    char stop;
    int32_t value, consumed;
  } cases[] = {
      {"xiv", false, '.', 14, 3},    {"XIV", true, '.', 14, 3}, {"mx", false, '.', 0, 0},  {"iv.", false, '.', 4, 2},
      {"CMXCIX", true, ')', 999, 6}, {"IIII", true, '.', 0, 3}, {"XIV", false, '.', 0, 0}, {"", true, '.', 0, 0},
  };
  for (const auto& c : cases) {
    int32_t consumed = -1;
    EXPECT_EQ(ocr::RomanNumeralValue(consumed, c.text, c.upper, c.stop), c.value) << c.text;
    // The consumed count is compared for valid numerals only.
    if (c.value > 0) {
      EXPECT_EQ(consumed, c.consumed) << c.text;
    }
  }
}

}  // namespace
