// Word gaps: where spaces go between glyphs, and a line's letter spacing.
// The fixture's glyphs are 20 px high (size 20) and 8 px wide; their pens
// are their boxes with a bearing of 0.75 px a side, so a gap of g pixels
// measures (g - 1.5) / 20 against a space factor of 0.25.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_kit.h"
#include "ocr/blocks/word_gaps.h"

namespace {

using ocr_test::BlockKit;

class GapsKit : public BlockKit {
 public:
  GapsKit() {
    AddModelFonts();
    region().fontClass = ocr::kFontSerif;
    region().glyphScale = 1.0;
    region().fontModel = &Font(0);
    region().spaceWidthFactor = 0.25;
    region().fontSize = 20;
  }
  // One line: letters 1.5 px apart (no gap at all), ' ' a wider gap of
  // `wide[k]` pixels for the k-th, '_' a space element already there.
  void AddLine(const std::string& text, const std::vector<double>& wide, double letterGap = 1.5) {
    region().lines.emplace_back();
    double x = 0;
    size_t k = 0;
    bool first = true;
    for (char c : text) {
      if (c == ' ') {
        x += wide[k++] - letterGap;
        continue;
      }
      if (c == '_') {
        region().lines.back().characters.emplace_back(ocr::kCharSpace);
        continue;
      }
      if (!first) x += letterGap;
      first = false;
      const ocr::ORectD box{100, x, x + 8, 120};
      ocr::CharRecord& r = Add({&Model(0, c), box});
      r.hypotheses[0].box = box;
      r.hypotheses[0].glyphMatches[0].anchorX = static_cast<float>(x + 4);
      x += 8;
    }
  }
  std::string Text() {
    std::string out;
    for (const ocr::TextLine& line : region().lines)
      for (const ocr::CharRecord& r : line.characters) out += r.kind == ocr::kCharSpace ? ' ' : char(r.code);
    return out;
  }
};

TEST(WordGaps, WideGapsBecomeSpaces) {
  const struct {
    const char* text;
    std::vector<double> wide;
    double letterGap;
    const char* expected;
  } cases[] = {
      {"abc def", {4.5}, 1.5, "abc def"},               // 0.6 of a space: a word gap
      {"abc def", {3.5}, 1.5, "abcdef"},                // 0.4 alone: no typical word gap to compare with
      {"abc def ghi", {4.5, 3.5}, 1.5, "abc def ghi"},  // 0.4 is above half of the last word gap
      {"abc def ghi", {5.5, 3.5}, 1.5, "abc defghi"},   // ... but not above half of 0.8
      {"abc_ def", {4.5}, 1.5, "abc def"},              // an existing space is not doubled
      {"a", {}, 1.5, "a"},                              // one glyph: nothing to measure
      // Letters set wider than the font: their spacing is taken out and the
      // word gap still found.
      {"abc def", {9.0}, 3.0, "abc def"},
      {"abc def", {4.5}, 3.0, "abcdef"},
  };
  for (const auto& c : cases) {
    GapsKit kit;
    kit.AddLine(c.text, c.wide, c.letterGap);
    EXPECT_EQ(ocr::SegmentWords(kit.region(), {}), 0);
    EXPECT_EQ(kit.Text(), c.expected) << c.text << " / " << c.letterGap;
    EXPECT_EQ(kit.region().tracking, 0.0) << c.text;  // no line was spaced out
  }
}

// Every gap of 'W O R D S' looks like a word gap; the smallest of them
// give the line's letter spacing, and without it the letters join.
TEST(WordGaps, SpacedOutLineIsJoinedAndItsSpacingKept) {
  GapsKit kit;
  kit.AddLine("W O R D S", {6, 6, 6, 6});
  kit.AddLine("abc def", {4.5});
  ocr::SegmentWords(kit.region(), {});
  EXPECT_EQ(kit.Text(), "WORDSabc def");
  // (6 - 1.5) / 20 = 0.225 over the 9 elements the first pass left in the
  // spaced line, shared by its 9 and the other line's 7 elements.
  EXPECT_NEAR(kit.region().trackingRatio, 0.225 * 9 / 16, 1e-9);
  EXPECT_NEAR(kit.region().tracking, kit.region().trackingRatio * 20, 1e-9);
}

// Quote marks have no size; with no block size either, there is nothing to
// divide a gap by and the gaps are left alone.
TEST(WordGaps, GapsWithoutASizeAreSkipped) {
  GapsKit kit;
  kit.region().fontSize = 0;
  kit.AddLine("' ' '", {12, 12});
  ocr::SegmentWords(kit.region(), {});
  EXPECT_EQ(kit.Text(), "'''");
}

}  // namespace
