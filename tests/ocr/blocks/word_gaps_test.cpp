// Word gaps: where spaces go between glyphs, and a line's letter spacing.
// The fixture's glyphs are 20 px high (size 20) and 8 px wide; their pens
// are their boxes with a bearing of 0.75 px a side, so a gap of g pixels
// measures (g - 1.5) / 20 against a space factor of 0.25.
#include <gtest/gtest.h>

#include <algorithm>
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
  // Glyph models to measure pens with, a pixel per model unit: the '1'
  // keeps 2 px blanks a side, the other glyphs none.
  void MeasureOnes(bool serif) {
    document().classMap.assign(65536, 0xFFFF);
    for (int k = 33; k < 127; ++k) document().classMap[k] = static_cast<uint16_t>(k - 33);
    reinterpret_cast<ocr::OutlineTextMetricsA*>(Font(0).metrics.data())->otmPanoseNumber.bSerifStyle =
        serif ? 2 : 11;
    for (char m : std::string("24ab1l")) {
      for (bool bold : {false, true}) {
        ocr::GlyphModel& model = Model(0, m, bold);
        model.extentFigure = model.auxFigure = 10;
        model.referenceX = 4;
        model.inkWidth = model.modelWidth = 8;
        model.modelHeight = 20;
        model.modelLeftBearing = m == '1' ? 2 : 0;
        model.modelAdvance = m == '1' ? 12 : 8;
      }
    }
  }
  // One line of 8 px glyphs, `gaps[k]` pixels after the k-th.
  void AddSpacedLine(const std::string& text, const std::vector<double>& gaps) {
    region().lines.emplace_back();
    double x = 0;
    for (size_t k = 0; k < text.size(); ++k) {
      const ocr::ORectD box{100, x, x + 8, 120};
      ocr::CharRecord& r = Add({&Model(0, text[k]), box});
      r.hypotheses[0].box = box;
      r.hypotheses[0].glyphMatches[0].anchorX = static_cast<float>(x + 4);
      x += 8 + (k < gaps.size() ? gaps[k] : 0);
    }
  }
  // The text as the glyph models read it.
  std::string Reading() {
    std::string out;
    for (const ocr::TextLine& line : region().lines)
      for (const ocr::CharRecord& r : line.characters)
        out += r.kind == ocr::kCharSpace ? ' ' : char(r.hypotheses[0].glyphMatches[0].model->code);
    return out;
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
      // A closing mark hugs the word before it and an opening one the word
      // after: half the last word gap is no word gap beside them...
      {"abc def ghi ,", {4.5, 4.5, 3.5}, 1.5, "abc def ghi,"},
      {"abc def ghi )", {4.5, 4.5, 3.5}, 1.5, "abc def ghi)"},
      {"abc def ( ghi", {4.5, 4.5, 3.5}, 1.5, "abc def (ghi"},
      // An opening mark follows a name in code ("x[1]", "f(x)"), and the
      // mark's own blank is not the block font's: only a whole word gap
      // parts them.
      {"abc def x [", {4.5, 4.5, 3.5}, 1.5, "abc def x["},
      {"abc def x (", {4.5, 4.5, 4.5}, 1.5, "abc def x ("},
      // A comma or bracket closing a word parts from it only well over a
      // word gap: a typewriter face's mark keeps blanks of its own ("x[1],").
      {"abc def ghi ,", {4.5, 4.5, 5.5}, 1.5, "abc def ghi,"},   // 0.8 of a space
      {"abc def ghi )", {4.5, 4.5, 6.5}, 1.5, "abc def ghi )"},  // a whole one
      // ... but a whole one is, as before leader dots.
      {"abc . .", {4.5, 4.5}, 1.5, "abc . ."},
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

// A contents line is mostly leader dots, every gap between them as wide as
// a spaced-out word's: they are no letter spacing and keep their spaces,
// while the same gaps between letters are still taken out.
TEST(WordGaps, LeaderDotsAreNoLetterSpacing) {
  const std::string dots = "ab . . . . . . . . . . . . . . . . cd";
  std::string letters = dots;
  std::replace(letters.begin() + 3, letters.end() - 3, '.', 'e');
  const struct {
    std::string text, expected;
  } cases[] = {
      {dots, dots},
      {letters, "abeeeeeeeeeeeeeeeecd"},
      // soft dots of which some still read as commas
      {"ab . . . , , , , , , , , . . . . . cd", "ab . . . , , , , , , , , . . . . . cd"},
      {"ab , , , , , , , , , , , , , , , , cd", "ab , , , , , , , , , , , , , , , , cd"},
  };
  for (const auto& c : cases) {
    GapsKit kit;
    kit.AddLine(c.text, std::vector<double>(17, 6.0));
    ocr::SegmentWords(kit.region(), {});
    EXPECT_EQ(kit.Text(), c.expected);
  }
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

// In a serif face 'l' and '1' look alike but keep different blanks: here
// the '1' keeps 2 px a side, the 'l' and the other glyphs none. A glyph
// read as one is also measured as the other (an 'l' among digits as a '1',
// a '1' among letters as an 'l'), the element's own blank being the mean of
// the two. A gap of g px before such a glyph measures (g - 1) / 20, and
// (g - 2) / 20 as a '1' or g / 20 as an 'l'; 0.125 makes a word gap.
TEST(WordGaps, OneAndLAreMeasuredAsEachOtherInASerifFace) {
  const struct {
    const char* text;
    bool serif;
    double gap;  // before the third glyph
    std::vector<std::string> reads, asked;
    const char* expected;
  } cases[] = {
      // A '1' read as 'l' among digits: 0.15 as read, 0.1 as a '1'; a '1'
      // by its pen, which no reading splits off.
      {"22l4", true, 4, {}, {"22l4"}, "22l4"},
      {"22l4", false, 4, {}, {}, "22 l4"},  // a sans face has no such pair
      {"aalb", true, 4, {}, {}, "aa lb"},   // among letters it is an 'l'
      // A '1' among letters: 0.1 as read, 0.15 as an 'l'; a word gap only
      // when the search reads the run before it, and the line may then
      // split where a run reads.
      {"aa1b", true, 3, {}, {"aa"}, "aa1b"},
      {"aa1b", true, 3, {"aa", "1b"}, {"aa", "aa1b", "1b"}, "aa 1b"},
      // "11" among letters: both are also 'l's, so the mean puts 1 px
      // blanks on either side of the gap; as '1's they keep 2 px. A 5 px gap
      // is 0.15 by the mean but 0.05 as the '1's they read: no word gap. At
      // 9 px it is 0.25 even as '1's.
      {"a11b", true, 5, {}, {"a11b", "1b"}, "a11b"},
      {"a11b", true, 9, {}, {}, "a1 1b"},
  };
  for (const auto& c : cases) {
    GapsKit kit;
    kit.MeasureOnes(c.serif);
    kit.region().lines.emplace_back();
    const double lefts[] = {0, 8.5, 16.5 + c.gap, 25.5 + c.gap};  // gaps of 0.5, c.gap and 1 px
    for (int k = 0; k < 4; ++k) {
      const ocr::ORectD box{100, lefts[k], lefts[k] + 8, 120};
      ocr::CharRecord& r = kit.Add({&kit.Model(0, c.text[k]), box});
      r.hypotheses[0].box = box;
      r.hypotheses[0].glyphMatches[0].anchorX = static_cast<float>(lefts[k] + 4);
    }
    std::vector<std::string> asked;
    const ocr::WordSearch search = [&](ocr::CharRecord* first, ocr::CharRecord* last, bool) {
      std::string run;
      for (ocr::CharRecord* r = first; r != last; ++r) run += char(r->code);
      asked.push_back(run);
      return std::find(c.reads.begin(), c.reads.end(), run) != c.reads.end();
    };
    ocr::SegmentWords(kit.region(), search);
    EXPECT_EQ(asked, c.asked) << c.text << " " << c.serif;
    EXPECT_EQ(kit.Text(), c.expected) << c.text << " " << c.serif;
  }
}

// "and 11 of": the '1's read as 'l's, and the words on either side lie
// across clear word gaps, so they say nothing about whether the glyphs are
// digits or letters; the glyphs are measured as '1's as well. A gap that is
// a letter gap only as '1's (4 px between 2 px blanks, where two 'l's would
// stand 6 px apart) makes them a number, read as '1's. Glyphs 0.5 px apart
// are set tight; 12 px is a word gap.
TEST(WordGaps, OnesSetTightBetweenWordsAreANumber) {
  const struct {
    const char* text;
    std::vector<double> gaps;  // after each glyph
    const char* expected;
  } cases[] = {
      {"abllab", {0.5, 12, 6, 12, 0.5}, "ab 11 ab"},
      // "ll" is a word of the dictionary, but the reading does not part
      // glyphs that are '1's by their pens.
      {"ablllab", {0.5, 12, 6, 6, 12, 0.5}, "ab 111 ab"},
      // 11 px is a word gap even between '1's: "1 1" stays.
      {"abllab", {0.5, 12, 11, 12, 0.5}, "ab l l ab"},
      {"ablab", {0.5, 12, 12, 0.5}, "ab l ab"},
      // A small gap (0.1) above half the typical word gap (0.15 after it)
      // but only 0.05 when the 'l' among digits is measured as the '1'.
      {"ab24l4ab", {0.5, 12, 0.5, 3, 0.5, 3, 0.5}, "ab 2414 ab"},
      // Within a word the letters still count: "al la" are no digits.
      {"alla", {0.5, 6, 0.5}, "al la"},
  };
  for (const auto& c : cases) {
    GapsKit kit;
    kit.MeasureOnes(true);
    kit.AddSpacedLine(c.text, c.gaps);
    const ocr::WordSearch search = [&](ocr::CharRecord* first, ocr::CharRecord* last, bool) {
      std::string run;
      for (ocr::CharRecord* r = first; r != last; ++r) run += char(r->hypotheses[0].glyphMatches[0].model->code);
      return run == "ll";
    };
    ocr::SegmentWords(kit.region(), search);
    EXPECT_EQ(kit.Reading(), c.expected) << c.text;
  }
}

}  // namespace
