// The walk of readings along a dictionary's words: what it follows and the
// count that bounds it.
#include "ocr/language/spelled_readings.h"

#include <gtest/gtest.h>

#include <set>

#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

const GlyphModel* ModelFor(char16_t c) {
  static GlyphModel models[128];
  models[c].utf16 = c;
  return &models[c];
}

// A record whose readings are the strings, one glyph a character.
CharRecord Readings(std::initializer_list<std::u16string> readings) {
  CharRecord record(kCharRecognised);
  for (const std::u16string& reading : readings) {
    CharHypothesis h;
    for (char16_t c : reading) {
      GlyphMatch g;
      g.model = ModelFor(c);
      h.glyphMatches.push_back(g);
    }
    record.hypotheses.push_back(h);
  }
  return record;
}

// Six records of four readings spell 4096 texts; the walk follows only the
// few that go on spelling a form, and a bound on its steps cuts it short
// the same way every time.
TEST(SpelledReadings, FollowsOnlyReadingsThatSpellAFormWithinItsSteps) {
  LongWordForms forms;
  forms.forms = {u"abcabc", u"abcd", u"bad", u"cab", u"dabcab"};
  const std::set<std::u16string> words = {u"abcabc", u"dabcab", u"Dabcab"};
  int32_t asked = 0;
  const auto spelled = [&](const std::u16string& w) {
    ++asked;
    return words.count(w) > 0;
  };
  const std::vector<CharRecord> run(6, Readings({u"a", u"b", u"c", u"D"}));
  const struct {
    int32_t steps;
    std::vector<std::u16string> found;
  } cases[] = {
      {100000, {u"abcabc", u"Dabcab"}},  // "dabcab" is not read; "bad" and "cab" end early
      {9, {u"abcabc"}},
      {2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    asked = 0;
    EXPECT_EQ(WordsTheReadingsSpell(run.data(), run.data() + run.size(), forms, spelled, c.steps), c.found);
    EXPECT_LE(asked, 2);
  }
  int32_t steps = 0;
  const auto counting = [&](const std::u16string&) { return ++steps > 0; };
  WordsTheReadingsSpell(run.data(), run.data() + run.size(), forms, counting, 100000);
  EXPECT_EQ(steps, 2);  // only whole forms are put to the dictionary
}

}  // namespace
}  // namespace ocr
