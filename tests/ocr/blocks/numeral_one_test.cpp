// A lone capital I that is the digit one of a serif face, told by the
// numbers around it.
#include <gtest/gtest.h>

#include <string>

#include "block_kit.h"
#include "ocr/blocks/numeral_one.h"

namespace {

class LineKit : public ocr_test::BlockKit {
 public:
  LineKit() {
    AddModelFonts();
    for (int c = 33; c < 127; ++c) document().classMap[c] = static_cast<uint16_t>(c - 33);
    for (char c = 33; c < 127; ++c) Model(0, c);
    region().fontModel = &Font(0);
  }
  // One line per entry of `lines`, one element per glyph and a space element
  // per blank. An 'I' also reads as '1' (its second reading) unless the line
  // marks it with '!' instead.
  void AddLines(const std::vector<std::string>& lines) {
    for (const std::string& text : lines) {
      region().lines.emplace_back();
      double x = 0;
      for (char c : text) {
        if (c == ' ') {
          region().lines.back().characters.emplace_back(ocr::kCharSpace);
        } else {
          const bool sure = c == '!';
          ocr::CharRecord& r = Add({&Model(0, sure ? 'I' : c), ocr::ORectD{80, x, x + 8, 100}});
          if (c == 'I') {
            ocr::CharHypothesis one = r.hypotheses[0];
            one.glyphMatches[0].model = &Model(0, '1');
            one.shapeFit = 0.07;
            r.hypotheses.push_back(one);
          }
        }
        x += 10;
      }
    }
  }
  std::string Read(size_t line) {
    std::string out;
    for (const ocr::CharRecord& r : region().lines[line].characters)
      out += r.kind == ocr::kCharSpace ? ' ' : static_cast<char>(r.hypotheses[0].glyphMatches[0].model->code);
    return out;
  }
};

TEST(NumeralOne, LoneIAmongNumbers) {
  const struct {
    std::vector<std::string> lines;
    const char* expected;  // the first line afterwards
  } cases[] = {
      {{"Version I.3 or later"}, "Version 1.3 or later"},
      {{"Version I .3 or later"}, "Version 1 .3 or later"},  // a blank split off the decimals
      {{"Sections I and 2 above"}, "Sections 1 and 2 above"},
      {{"August I, 2009 or"}, "August 1, 2009 or"},
      {{"August I , 2009 or"}, "August 1 , 2009 or"},
      {{"steps: (I) assert", "and (2) offer"}, "steps: (1) assert"},
      {{"steps: (I ) assert", "and (2) offer"}, "steps: (1 ) assert"},
      {{"article I I of the"}, "article 1 1 of the"},
      {{"section I I)."}, "section 1 1)."},
      // Pronouns stay.
      {{"and I think so"}, "and I think so"},
      {{"than I. 2 more"}, "than I. 2 more"},  // the sentence ends after the I
      {{"In 2009 I moved"}, "In 2009 I moved"},
      {{"Ix I am"}, "Ix I am"},
      {{"Then I 2"}, "Then 1 2"},  // a bare number after the I wins
      // A parenthesised I is a roman label among roman labels, or alone.
      {{"either (I) a copy", "or (ii) a copy"}, "either (I) a copy"},
      {{"either (I) a copy", "or (II) a copy"}, "either (I) a copy"},
      {{"either (I) a copy"}, "either (I) a copy"},
      // Only an I that also reads as '1' moves.
      {{"Version !.3 or later"}, "Version I.3 or later"},
      // Line labels: "IO." is no roman numeral; "I." follows the block's
      // other labels.
      {{"IO. Automatic"}, "10. Automatic"},
      {{"I. Redistributions", "2. Redistributions"}, "1. Redistributions"},
      {{"I. Introduction", "II. Scope"}, "I. Introduction"},
      {{"I. Introduction"}, "I. Introduction"},
  };
  for (const auto& c : cases) {
    LineKit kit;
    kit.AddLines(c.lines);
    EXPECT_EQ(ocr::ResolveNumeralOnes(kit.region()), 0);
    EXPECT_EQ(kit.Read(0), c.expected) << c.lines[0];
  }
}

}  // namespace
