// Periods, commas, apostrophes, dashes and p/P told apart by the roundness
// of their ink and by their height above the base line.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "block_kit.h"
#include "ocr/blocks/punctuation.h"

namespace {

using ocr_test::BlockKit;

// Type 20 px on a base line at y = 100; every model's scale is 20, so its
// expected bottom above the base line is (baseline - height) / 20.
class MarkKit : public BlockKit {
 public:
  MarkKit() {
    AddModelFonts();
    for (int c = 33; c < 127; ++c) document().classMap[c] = static_cast<uint16_t>(c - 33);
    const struct {
      char code;
      int32_t height, baseline;
    } marks[] = {{'\'', 6, 16}, {',', 6, 3},   {'.', 3, 3},  {'-', 2, 7},  {'_', 2, -1},
                 {'p', 14, 10}, {'P', 14, 14}, {'~', 4, 10}, {'a', 10, 10}, {'C', 14, 14},
                 {'(', 18, 14}};
    for (const auto& m : marks) {
      ocr::GlyphModel& g = Model(0, m.code);
      g.modelHeight = m.height;
      g.modelBaseline = m.baseline;
      g.sizeFactor = 20.0f / m.height;
      g.modelWidth = 10;  // flat marks are scaled by their width
      g.widthSizeFactor = 2.0f;
      g.utf16 = static_cast<uint16_t>(m.code);
    }
    region().fontModel = &Font(0);
    region().fontSize = 20;
  }

  // A line "a" + the mark, the mark's box bottom at `bottom`.
  ocr::CharRecord& AddMark(char code, double bottom, float widthRatio = 1.0f) {
    region().lines.clear();
    Add({&Model(0, 'a'), ocr::ORectD{80, 0, 10, 100}}, true);
    region().lines.back().baseLine = 100;
    return Add({&Model(0, code), ocr::ORectD{bottom - 4, 20, 26, bottom}, 0.05, widthRatio});
  }
  // A further reading of the mark's glyph.
  void AddReading(ocr::CharRecord& record, char code, double distance) {
    ocr::CharHypothesis h = record.hypotheses[0];
    h.glyphMatches[0].model = &Model(0, code);
    h.glyphMatches[0].shapeDistance = distance;
    record.hypotheses.push_back(h);
  }
};

char Read(const ocr::CharRecord& record) {
  EXPECT_EQ(record.code, record.hypotheses[0].glyphMatches[0].model->utf16);
  return static_cast<char>(record.hypotheses[0].glyphMatches[0].model->code);
}

TEST(Punctuation, MarksMoveToTheSiblingTheirHeightFits) {
  const struct {
    char mark;
    double bottom;
    float widthRatio;
    char expected;
  } cases[] = {
      {',', 90, 1, '\''},                      // a comma high above the line
      {',', 103, 1, ','},                      // where a comma belongs
      {'\'', 103, 1, ','},                     // an apostrophe below the line
      {'_', 95, 1, '-'},                       // a rule at dash height
      {'-', 103, 3, '_'},                      // a long dash below the line
      {'-', 100, 1, '.'},                      // a short dash on the line
      {'p', 100, 1, 'P'},                      // standing on the line
      {'P', 104, 1, 'p'},                      // hanging below it
      {'p', 104, 1, 'p'},  {'.', 97, 1, '.'},  // within 0.15 of the font size: never moved
  };
  for (const auto& c : cases) {
    MarkKit kit;
    ocr::CharRecord& mark = kit.AddMark(c.mark, c.bottom, c.widthRatio);
    EXPECT_EQ(ocr::ResolvePunctuation(kit.region(), nullptr), 0);
    EXPECT_EQ(Read(mark), c.expected) << c.mark << " at " << c.bottom;
  }
}

TEST(Punctuation, TildeBecomesADashOnlyInAHeavyFontOrBoldModel) {
  const struct {
    uint8_t weight;
    bool bold;
    char expected;
  } cases[] = {{5, false, '~'}, {8, false, '-'}, {5, true, '-'}};
  for (const auto& c : cases) {
    MarkKit kit;
    reinterpret_cast<ocr::OutlineTextMetricsA*>(kit.Font(0).metrics.data())->otmPanoseNumber.bWeight = c.weight;
    for (char m : std::string("~-")) {
      ocr::GlyphModel& bold = kit.Model(0, m, true);
      bold = kit.Model(0, m);
      bold.bold = 255;
    }
    ocr::CharRecord& mark = kit.AddMark('~', 95);
    if (c.bold) mark.hypotheses[0].glyphMatches[0].model = &kit.Model(0, '~', true);
    kit.AddReading(mark, '-', 0.07);  // within 1.5 times the tilde's 0.05
    ocr::ResolvePunctuation(kit.region(), nullptr);
    EXPECT_EQ(Read(mark), c.expected) << int(c.weight) << " " << c.bold;
  }
}

TEST(Punctuation, PeriodAndCommaByTheRoundnessOfTheInk) {
  const struct {
    char mark, alternative;
    double roundness;
    char expected;
  } cases[] = {
      {',', '.', 1.0, '.'},                        // a round blob with a good '.' reading
      {',', '.', 0.0, ','}, {'.', ',', 0.0, ','},  // a tailed blob with a good ',' reading
      {'.', ',', 1.0, '.'}, {',', 'a', 1.0, ','},  // no '.' reading at that glyph
  };
  for (const auto& c : cases) {
    MarkKit kit;
    ocr::CharRecord& mark = kit.AddMark(c.mark, 100);
    kit.AddReading(mark, c.alternative, 0.06);
    const double roundness = c.roundness;
    ocr::ResolvePunctuation(kit.region(), [&](const ocr::CharRecord&, const ocr::ORectD&) { return roundness; });
    EXPECT_EQ(Read(mark), c.expected) << c.mark << " " << c.roundness;
    if (c.expected != c.mark) {
      EXPECT_DOUBLE_EQ(mark.hypotheses[0].glyphMatches[0].shapeDistance, 0.06);
    }
  }
}

// A blurred "(" read as "C" from a box cut off at the base line: another
// reading of the glyph as "(" whose box reaches below the line shows it.
TEST(Punctuation, ABracketReachingBelowTheLineIsNoCapital) {
  const struct {
    char alternative;
    double bottom;  // of the alternative's box
    char expected;
  } cases[] = {
      {'(', 104, '('},  // a bracket's depth below the line
      {'(', 101, 'C'},  // hardly below it: a capital's bottom fits as well
      {'a', 104, 'C'},  // no bracket reading
  };
  for (const auto& c : cases) {
    MarkKit kit;
    ocr::CharRecord& glyph = kit.AddMark('C', 100);
    kit.AddReading(glyph, c.alternative, 0.08);
    glyph.hypotheses.back().glyphMatches[0].box = ocr::ORectD{84, 19, 26, c.bottom};
    ocr::ResolvePunctuation(kit.region(), nullptr);
    EXPECT_EQ(Read(glyph), c.expected) << c.alternative << " to " << c.bottom;
  }
}

}  // namespace

namespace {

// An unresolved element is written out with its best reading, so a comma
// whose best reading is '.' must still become ','; its code stays that of an
// unresolved element.
TEST(Punctuation, AnUnresolvedMarkIsToldApartToo) {
  MarkKit kit;
  ocr::CharRecord& mark = kit.AddMark('.', 100);
  kit.AddReading(mark, '`', 0.09);
  mark.kind = ocr::kCharUnresolved;
  mark.code = u'~';
  ocr::ResolvePunctuation(kit.region(), [](const ocr::CharRecord&, const ocr::ORectD&) { return 0.3; });
  EXPECT_EQ(mark.hypotheses[0].glyphMatches[0].model->code, ',');
  EXPECT_EQ(mark.code, u'~');
}

}  // namespace

namespace {

// A period with no comma-like reading at all is judged by its ink alone: a
// tailed blob is a comma whose tail the classifier cut off.
TEST(Punctuation, APeriodWithoutACommaReadingFollowsItsInk) {
  for (const auto& c : {std::pair<double, char>{0.3, ','}, {0.7, '.'}}) {
    MarkKit kit;
    ocr::CharRecord& mark = kit.AddMark('.', 100);
    kit.AddReading(mark, 'a', 0.06);
    const double roundness = c.first;
    ocr::ResolvePunctuation(kit.region(), [&](const ocr::CharRecord&, const ocr::ORectD&) { return roundness; });
    EXPECT_EQ(Read(mark), c.second) << roundness;
  }
}

}  // namespace

namespace {

// A round mark alone before a line's first blank is the item's bullet: it
// takes the full stop's model, which the list markers and writers take for
// a bullet, whatever its height made of it. Bars, wedges, marks as small as
// a full stop and marks joined to the text keep their readings. A bullet
// the classifier left unresolved is settled the same way; a mark that is
// no bullet stays unresolved.
TEST(Punctuation, ARoundMarkStartingALineIsItsBullet) {
  const struct {
    const char* name;
    char mark;
    double bottom, height, roundness;
    bool blank, unsure;
    char expected;
  } cases[] = {
      {"quote's height", '\'', 90, 7, 0.9, true, false, '.'},
      {"dash's height", '-', 95, 7, 0.9, true, false, '.'},
      {"comma's height", ',', 103, 7, 0.9, true, false, '.'},
      {"a quote's wedge", '\'', 90, 7, 0.6, true, false, '\''},
      {"a leader's dot", '\'', 90, 3, 0.9, true, false, '\''},
      {"joined to the text", '\'', 90, 7, 0.9, false, false, '\''},
      {"unresolved, quote's height", '\'', 90, 7, 0.9, true, true, '.'},
      {"unresolved wedge", '\'', 90, 7, 0.6, true, true, '\''},
  };
  for (const auto& c : cases) {
    MarkKit kit;
    ocr::CharRecord& mark =
        kit.Add({&kit.Model(0, c.mark), ocr::ORectD{c.bottom - c.height + 1, 20, 20 + c.height - 1, c.bottom}}, true);
    if (c.unsure) mark.kind = ocr::kCharUnresolved;
    ocr::TextLine& line = kit.region().lines.back();
    line.baseLine = 100;
    if (c.blank) line.characters.emplace_back(ocr::kCharSpace);
    kit.Add({&kit.Model(0, 'a'), ocr::ORectD{80, 40, 50, 100}});
    const double roundness = c.roundness;
    ocr::ResolvePunctuation(kit.region(), [&](const ocr::CharRecord&, const ocr::ORectD&) { return roundness; });
    const ocr::CharRecord& first = line.characters[0];
    EXPECT_EQ(Read(first), c.expected) << c.name;
    EXPECT_EQ(first.kind, c.unsure && c.expected != '.' ? ocr::kCharUnresolved : ocr::kCharRecognised) << c.name;
  }
}

}  // namespace
