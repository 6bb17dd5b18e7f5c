#include "ocr/recognize/best_reading.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ascii_language.h"
#include "dictionary_folder.h"
#include "model_fixture.h"
#include "ocr/language/language.h"
#include "ocr/recognize/char_hypothesis.h"

namespace ocr {
namespace {

// A language that knows a few words: each accepted word confirms one run
// over all its glyphs; "partly" words confirm only their first `run`
// glyphs. It counts what it is asked.
class WordListLanguage : public ocr::test_support::AsciiLanguage {
 public:
  explicit WordListLanguage(ODocument* d) : AsciiLanguage(d) {}
  struct Entry {
    int32_t result;
    int32_t run;  // confirmed glyphs from the start
  };
  std::map<std::u16string, Entry> words;
  std::vector<std::u16string> suggestions;
  int32_t checks = 0, suggestionCalls = 0, withoutDictionary = 0;

  int32_t CheckWordPlausibility(const std::vector<int32_t>& word, std::vector<int32_t>* runs) override {
    ++checks;
    std::u16string text;
    for (int32_t c : word) text.push_back(static_cast<char16_t>(c));
    if (runs) runs->assign(word.size(), 1);
    auto it = words.find(text);
    if (it == words.end()) return kWordImplausible;
    if (runs)
      for (int32_t g = 0; g < it->second.run && g < static_cast<int32_t>(word.size()); ++g) (*runs)[g] = it->second.run;
    return it->second.result;
  }
  int32_t SuggestCorrections(const CharRecord*, const CharRecord*, std::vector<std::u16string>& out,
                             bool askDictionary) override {
    ++suggestionCalls;
    if (!askDictionary) ++withoutDictionary;
    out = askDictionary ? suggestions : std::vector<std::u16string>();
    return 0;
  }
};

class BestReadingTest : public ::testing::Test {
 protected:
  BestReadingTest() {
    auto l = std::make_shared<WordListLanguage>(&document);
    language = l.get();
    document.languages.push_back(l);
    document.currentLanguage = 0;
  }
  const GlyphModel* Model(char16_t c, int32_t style = 0) { return &testing::HandModel(font, style, c); }

  // A reading of the codes, every glyph at `distance`.
  CharHypothesis Reading(const std::u16string& codes, double distance, int32_t style = 0, double left = 0) {
    CharHypothesis h;
    for (char16_t c : codes) {
      GlyphMatch m;
      m.model = Model(c, style);
      m.penalizedDistance = m.shapeDistance = distance;
      m.box = ORectD{0, left, left + 8, 20};
      left += 10;
      h.glyphMatches.push_back(m);
    }
    ComputeStatistics(h);
    return h;
  }
  // A record per entry: its readings best first, each "codes@distance".
  std::vector<CharRecord> Records(const std::vector<std::vector<std::pair<std::u16string, double>>>& spec) {
    std::vector<CharRecord> records;
    for (size_t k = 0; k < spec.size(); ++k) {
      CharRecord r(kCharRecognised);
      r.box = ORectD{0, 10.0 * k, 10.0 * k + 8, 20};
      for (const auto& [codes, d] : spec[k]) r.hypotheses.push_back(Reading(codes, d, 0, 10.0 * k));
      records.push_back(r);
    }
    return records;
  }
  static std::u16string FirstReadings(const std::vector<CharRecord>& records) {
    std::u16string s;
    for (const CharRecord& r : records)
      for (const GlyphMatch& m : r.hypotheses[0].glyphMatches) s.push_back(static_cast<char16_t>(m.model->utf16));
    return s;
  }
  bool Choose(std::vector<CharRecord>& records, bool partial = false) {
    LanguageJudge judge(&document);
    return ChooseBestHypotheses(judge, partial, records.data(), records.data() + records.size());
  }

  ODocument document;
  FontModel font;
  WordListLanguage* language = nullptr;
};

TEST_F(BestReadingTest, AWordPlausibleAsReadIsLeftAlone) {
  language->words[u"cat"] = {kWordPlausible, 3};
  auto records = Records({{{u"c", 0.05}, {u"e", 0.04}}, {{u"a", 0.05}}, {{u"t", 0.05}, {u"l", 0.01}}});
  EXPECT_TRUE(Choose(records));
  EXPECT_EQ(FirstReadings(records), u"cat");
  EXPECT_EQ(language->checks, 1);
  EXPECT_DOUBLE_EQ(records[0].hypotheses[1].penalizedFit, 0.04);
}

// A second reading that spells a word is moved first and eased by the
// length of the confirmed run: 1 - min(0.6, n x 0.06 + 0.08). The first
// reading is an outlier, so the word's reading scores better.
TEST_F(BestReadingTest, AnAlternativeThatSpellsAWordIsPromotedAndEased) {
  struct Case {
    std::u16string word;
    int32_t run;
    double factor;
  };
  for (const Case& c :
       {Case{u"ab", 1, 1.0}, Case{u"abcde", 5, 0.62}, Case{u"abcdefghi", 9, 0.4}, Case{u"abcdefghijkl", 12, 0.4}}) {
    SCOPED_TRACE(std::string(c.word.begin(), c.word.end()));
    language->words.clear();
    language->words[c.word] = {kWordPlausible, c.run};
    std::vector<std::vector<std::pair<std::u16string, double>>> spec;
    for (char16_t ch : c.word) spec.push_back({{std::u16string(1, ch), 0.05}});
    spec[1] = {{u"x", 0.2}, {std::u16string(1, c.word[1]), 0.08}, {u"y", 0.09}};
    auto records = Records(spec);
    EXPECT_TRUE(Choose(records));
    EXPECT_EQ(FirstReadings(records), c.word);
    EXPECT_NEAR(records[1].hypotheses[0].penalizedFit, 0.08 * c.factor, 1e-12);
    ASSERT_EQ(records[1].hypotheses.size(), 3u);
    EXPECT_EQ(records[1].hypotheses[1].glyphMatches[0].model->utf16, u'x');  // the others keep their order
    EXPECT_EQ(records[1].hypotheses[2].glyphMatches[0].model->utf16, u'y');
  }
}

// A word of the language wins only while its glyphs, uneased, fit at most
// 1.3 times as poorly as the first reading's: the first reading "dolores"
// (each glyph 0.05) against "deletes", whose three changed glyphs fit at
// `changed` (the word's fit 1.09, 1.28, 1.31 and 1.4 times the first
// reading's), found among the records' readings or suggested by the
// dictionary. Eased as a word, each would win.
TEST_F(BestReadingTest, AWordThatFitsFarWorseThanTheReadingLoses) {
  struct Case {
    double changed;
    bool suggested;
    bool wins;
  };
  for (const Case& c : {Case{0.06, false, true}, Case{0.079, false, true}, Case{0.082, false, false},
                        Case{0.09, false, false}, Case{0.079, true, true}, Case{0.09, true, false}}) {
    SCOPED_TRACE(::testing::Message() << c.changed << (c.suggested ? " suggested" : ""));
    language->words.clear();
    language->suggestions.clear();
    if (c.suggested)
      language->suggestions = {u"deletes"};
    else
      language->words[u"deletes"] = {kWordPlausible, 7};
    std::vector<std::vector<std::pair<std::u16string, double>>> spec;
    for (char16_t ch : std::u16string(u"dolores")) spec.push_back({{std::u16string(1, ch), 0.05}});
    spec[1].push_back({u"e", c.changed});
    spec[3].push_back({u"e", c.changed});
    spec[4].push_back({u"t", c.changed});
    // Suggestions are asked only once the combinations pass their bound.
    if (c.suggested)
      for (auto& r : spec)
        for (char16_t ch : std::u16string(u"vwxyz")) r.push_back({std::u16string(1, ch), 0.2});
    auto records = Records(spec);
    EXPECT_EQ(Choose(records), c.wins);
    EXPECT_EQ(FirstReadings(records), c.wins ? u"deletes" : u"dolores");
  }
}

// "Makefile.am" read "Makefile.ain": an "in" split from the ink of an "m" is
// held to the m's fit, but one glyph more in a longer confirmed run still
// scores better. A held reading wins only where the language prefers its
// word to the one its source spells; a reading not held competes as before.
TEST_F(BestReadingTest, AHeldReadingWinsOnlyWhereTheLanguagePrefersItsWord) {
  const struct {
    const char* name;
    int32_t asRead;  // the judgement of "xam"; 0: not a word
    int32_t split;   // of "xain"
    bool held;
    std::u16string chosen;
  } cases[] = {
      {"both partly, longer run", kWordPartlyPlausible, kWordPartlyPlausible, true, u"xam"},
      {"the same, not held", kWordPartlyPlausible, kWordPartlyPlausible, false, u"xain"},
      {"only the split a word", 0, kWordPartlyPlausible, true, u"xain"},
      {"the split the better word", kWordPartlyPlausible, kWordPlausible, true, u"xain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    language->words.clear();
    if (c.asRead) language->words[u"xam"] = {c.asRead, 3};
    language->words[u"xain"] = {c.split, 4};
    auto records = Records({{{u"x", 0.05}}, {{u"a", 0.05}}, {{u"m", 0.05}, {u"in", 0.0525}}});
    if (c.held) records[2].hypotheses[1].heldTo = {u'm'};
    Choose(records, true);
    EXPECT_EQ(FirstReadings(records), c.chosen);
  }
}

// Two records of three readings: the base, 4 single changes and the 8
// choices with at most one alternative per record, each judged once.
TEST_F(BestReadingTest, CombinationsTakeAtMostOneAlternativePerRecord) {
  auto records = Records({{{u"a", 0.05}, {u"b", 0.06}, {u"c", 0.07}}, {{u"d", 0.05}, {u"e", 0.06}, {u"f", 0.07}}});
  EXPECT_FALSE(Choose(records));
  EXPECT_EQ(language->checks, 1 + 4 + 8);
  EXPECT_EQ(FirstReadings(records), u"ad");

  // The cheaper of two plausible combinations wins.
  language->words[u"be"] = {kWordPlausible, 2};
  language->words[u"cf"] = {kWordPlausible, 2};
  EXPECT_TRUE(Choose(records));
  EXPECT_EQ(FirstReadings(records), u"be");
}

// Partly plausible words: a change counts only inside a confirmed run, and
// is applied only when the caller takes partial results.
TEST_F(BestReadingTest, PartlyPlausibleChangesMustLieInAConfirmedRun) {
  language->words[u"xbc"] = {kWordPartlyPlausible, 1};  // the change at 0 lies outside any run
  language->words[u"ayc"] = {kWordPartlyPlausible, 2};  // the change at 1 lies in the run "ay"
  auto spec = std::vector<std::vector<std::pair<std::u16string, double>>>{
      {{u"a", 0.05}, {u"x", 0.06}}, {{u"b", 0.05}, {u"y", 0.06}}, {{u"c", 0.05}}};
  auto records = Records(spec);
  EXPECT_FALSE(Choose(records));
  EXPECT_EQ(FirstReadings(records), u"abc");
  EXPECT_FALSE(Choose(records, true));
  EXPECT_EQ(FirstReadings(records), u"ayc");
}

TEST_F(BestReadingTest, RunsOutsideTheLimitsOrUnreadableAreRefused) {
  language->words[std::u16string(60, u'b')] = {kWordPlausible, 60};
  language->words[std::u16string(61, u'b')] = {kWordPlausible, 61};
  struct Case {
    int32_t records;
    bool unusable;
    bool changed;
  };
  for (const Case& c : {Case{60, false, true}, Case{61, false, false}, Case{0, false, false}, Case{3, true, false}}) {
    SCOPED_TRACE(c.records);
    std::vector<std::vector<std::pair<std::u16string, double>>> spec(c.records, {{u"a", 0.05}, {u"b", 0.06}});
    if (c.unusable) spec[1][0].second = kUnusableScore;
    auto records = Records(spec);
    language->checks = 0;
    if (c.records == 60) {
      // 60 records of two readings: the all-"b" reading lies beyond the
      // combination bound, so only a single change is ever judged plausible.
      language->words[std::u16string(59, u'a') + u"b"] = {kWordPlausible, 60};
    }
    const bool result = Choose(records);
    EXPECT_EQ(result, c.changed);
    EXPECT_EQ(language->checks > 0, c.records == 60);
    if (!c.changed) {
      for (const CharRecord& r : records) EXPECT_EQ(r.hypotheses[0].glyphMatches[0].model->utf16, u'a');
    }
  }
}

// More alternatives than the bound allows: 19999 combinations are judged,
// and only then are the dictionary's suggestions asked.
TEST_F(BestReadingTest, TheCombinationBoundStopsTheSearchAndCallsForSuggestions) {
  std::vector<std::vector<std::pair<std::u16string, double>>> spec(
      8, {{u"a", 0.05}, {u"b", 0.06}, {u"c", 0.07}, {u"d", 0.08}, {u"e", 0.09}});
  auto records = Records(spec);
  language->suggestions = {u"aaaaaabb"};
  EXPECT_TRUE(Choose(records));
  EXPECT_EQ(language->checks, 1 + 8 * 4 + (kMaxWordCombinations - 1));
  EXPECT_EQ(language->suggestionCalls, 1);
  EXPECT_EQ(FirstReadings(records), u"aaaaaabb");

  // Within the bound the suggestions are not asked.
  auto small = Records({{{u"a", 0.05}, {u"b", 0.06}}, {{u"a", 0.05}, {u"b", 0.06}}});
  language->suggestionCalls = 0;
  EXPECT_FALSE(Choose(small));
  EXPECT_EQ(language->suggestionCalls, 0);

  // Several languages and none selected: the judge settles on none, so no
  // dictionary is asked, not even the first language's.
  auto other = std::make_shared<WordListLanguage>(&document);
  other->suggestions = language->suggestions;
  document.languages.push_back(other);
  document.currentLanguage = -1;
  auto competing = Records(spec);
  language->suggestionCalls = 0;
  EXPECT_FALSE(Choose(competing));
  EXPECT_EQ(language->suggestionCalls + other->suggestionCalls, 0);
  EXPECT_EQ(FirstReadings(competing), u"aaaaaaaa");
}

// A suggestion counts only when readings of the records spell it whole, and
// the dictionary's suggestions are words: letters, digits, apostrophes,
// hyphens, full stops, ampersands, spaces. A run with a record that has no
// reading made of these alone is not put to the dictionary; a closing mark
// that ends the run need not be spelled.
TEST_F(BestReadingTest, SuggestionsAreAskedOnlyWhenARecordCannotBarThem) {
  const struct {
    const char* name;
    std::vector<std::pair<std::u16string, double>> middle, last;
    int32_t asked;
  } cases[] = {
      {"comma between words", {{u",", 0.05}}, {{u"a", 0.05}}, 0},
      {"bracket, every reading", {{u"(", 0.05}, {u"[", 0.06}}, {{u"a", 0.05}}, 0},
      {"comma with a letter reading", {{u",", 0.05}, {u"l", 0.06}}, {{u"a", 0.05}}, 1},
      {"hyphen, apostrophe, digit", {{u"-'1.&", 0.05}}, {{u"a", 0.05}}, 1},
      {"comma ending the run", {{u"a", 0.05}}, {{u",", 0.05}}, 1},
      {"semicolon ending the run, or a letter", {{u"a", 0.05}}, {{u";", 0.05}, {u"i", 0.06}}, 1},
      {"bracket ending the run", {{u"a", 0.05}}, {{u"(", 0.05}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Seven records of five readings each hit the combination bound.
    std::vector<std::vector<std::pair<std::u16string, double>>> spec(
        7, {{u"a", 0.05}, {u"b", 0.06}, {u"c", 0.07}, {u"d", 0.08}, {u"e", 0.09}});
    spec.insert(spec.begin() + 3, c.middle);
    spec.push_back(c.last);
    auto records = Records(spec);
    language->suggestionCalls = 0;
    Choose(records);
    EXPECT_EQ(language->suggestionCalls, c.asked);
  }
}

TEST_F(BestReadingTest, WordsOfMixedSlantAndLineBreakHyphens) {
  // An italic alternative among upright letters never makes a word.
  language->words[u"ab"] = {kWordPlausible, 2};
  auto records = Records({{{u"a", 0.05}}, {{u"x", 0.05}}});
  records[1].hypotheses.push_back(Reading(u"b", 0.06, 1, 10));
  EXPECT_FALSE(Choose(records));
  EXPECT_EQ(FirstReadings(records), u"ax");

  // "ex-" at the end of a line and "it" on the next: the word is "exit".
  language->words[u"exit"] = {kWordPlausible, 4};
  auto broken = Records({{{u"e", 0.05}}, {{u"x", 0.05}}, {{u"-", 0.05}}, {{u"i", 0.05}}, {{u"t", 0.05}}});
  for (size_t k = 3; k < 5; ++k) {
    CharRecord& r = broken[k];
    const double left = 10.0 * (k - 3);
    r.box = ORectD{30, left, left + 8, 50};
    r.hypotheses[0].glyphMatches[0].box = r.box;
  }
  EXPECT_TRUE(Choose(broken));
  EXPECT_EQ(language->checks, 2);  // "ax" above, then "exit" at once

  // The same when only an alternative reads the hyphen.
  auto alternative = broken;
  alternative[2].hypotheses.insert(alternative[2].hypotheses.begin(), Reading(u"r", 0.05, 0, 20));
  EXPECT_TRUE(Choose(alternative));
  EXPECT_EQ(FirstReadings(alternative), u"ex-it");

  // A reading whose own letters differ in slant never makes a word either.
  language->words[u"arn"] = {kWordPlausible, 3};
  auto joined = Records({{{u"a", 0.05}}, {{u"x", 0.05}}});
  CharHypothesis rn = Reading(u"r", 0.06, 0, 10);
  rn.glyphMatches.push_back(Reading(u"n", 0.06, 1, 20).glyphMatches[0]);
  ComputeStatistics(rn);
  joined[1].hypotheses.push_back(rn);
  EXPECT_FALSE(Choose(joined));
  EXPECT_EQ(FirstReadings(joined), u"ax");
}

// A validator that knows only its long words.
class LongFormsValidator : public OSpellingValidatorBase {
 public:
  const LongWordForms* LongForms() const override { return known ? &list : nullptr; }
  LongWordForms list;
  bool known = true;
};

// Runs of several words glued together: readings too long for any but the
// dictionary's long words, and without a space or a hyphen that could join
// two words, can spell no suggestion unless they spell one of those, and
// then the dictionary is not asked for its suggestions (a word the run
// spells as read still counts). A long word they spell, a hyphen reading, a
// shorter run or a dictionary whose long words are unknown is asked as
// before.
TEST_F(BestReadingTest, GluedRunsSpellingNoLongWordAreNotPutToTheDictionary) {
  auto validator = std::make_unique<LongFormsValidator>();
  LongFormsValidator* longWords = validator.get();
  language->validator = std::move(validator);
  longWords->list.shortest = 16;
  longWords->list.forms = {u"aaaaaaaabbbbbbbb", u"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", u"ccccccccccccccccx"};
  using Readings = std::vector<std::pair<std::u16string, double>>;
  const Readings five = {{u"a", 0.05}, {u"b", 0.06}, {u"c", 0.07}, {u"d", 0.08}, {u"e", 0.09}};
  const struct {
    const char* name;
    size_t records;
    Readings changed;  // the third record's readings, when not empty
    bool known;
    bool askDictionary;
  } cases[] = {
      {"no long word spelt", 16, {{u"d", 0.05}, {u"b", 0.06}}, true, false},
      {"a digit reading", 16, {{u"d", 0.05}, {u"0", 0.06}}, true, false},
      {"a long word spelt, in another case", 16, {{u"d", 0.05}, {u"A", 0.06}}, true, true},
      {"a point reading", 16, {{u"d", 0.05}, {u".", 0.06}}, true, false},
      {"a hyphen reading", 16, {{u"d", 0.05}, {u"-", 0.06}}, true, true},
      {"shorter than the long words", 15, {{u"d", 0.05}, {u"b", 0.06}}, true, true},
      {"long words unknown", 16, {{u"d", 0.05}, {u"b", 0.06}}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Readings> spec(c.records, five);
    spec[2] = c.changed;
    auto records = Records(spec);
    longWords->known = c.known;
    language->suggestions = {u"aaAaaaaabbbbbbbb"};
    language->suggestionCalls = language->withoutDictionary = 0;
    Choose(records);
    EXPECT_EQ(language->suggestionCalls, 1);
    EXPECT_EQ(language->withoutDictionary, c.askDictionary ? 0 : 1);
    if (c.changed[1].first == u"A") EXPECT_EQ(FirstReadings(records), u"aaAaaaaabbbbbbbb");
  }
}

TEST_F(BestReadingTest, WithoutALanguageTheJudgeGivesItsStandingAnswer) {
  document.languages.clear();
  auto records = Records({{{u"q", 0.05}, {u"a", 0.04}}});
  LanguageJudge judge(&document);
  EXPECT_EQ(GetCurrentLanguage(judge), nullptr);
  EXPECT_TRUE(ChooseBestHypotheses(judge, false, records.data(), records.data() + 1));
  judge.withoutLanguage = kWordImplausible;
  EXPECT_FALSE(ChooseBestHypotheses(judge, false, records.data(), records.data() + 1));
  EXPECT_EQ(FirstReadings(records), u"q");
}

// The English rules over the real dictionary: a poorer reading that spells
// a word wins ("tbe", "rnodern", "dehned", and "tho", which the dictionary
// has but is far more often a misread "the"); numbers, codes and contractions that
// read as they stand keep their readings.
class EnglishBestReadingTest : public BestReadingTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    document.libraryFolder = folder_.libraryFolder();
    document.languages.clear();
    document.languages.push_back(std::make_shared<OLanguageEnglish>(&document));
  }
  ocr_test::DictionaryFolder folder_;
};

TEST_F(EnglishBestReadingTest, DictionaryWordsWinAndNumbersStay) {
  using Spec = std::vector<std::vector<std::pair<std::u16string, double>>>;
  const struct {
    const char* name;
    Spec records;
    std::u16string read;
    bool plausible;
  } cases[] = {
      {"tbe", {{{u"t", 0.05}}, {{u"b", 0.05}, {u"h", 0.08}}, {{u"e", 0.05}}}, u"the", true},
      {"tho", {{{u"t", 0.05}}, {{u"h", 0.05}}, {{u"o", 0.05}, {u"e", 0.08}}}, u"the", true},
      {"rnodern",
       {{{u"rn", 0.05}, {u"m", 0.08}}, {{u"o", 0.05}}, {{u"d", 0.05}}, {{u"e", 0.05}}, {{u"r", 0.05}}, {{u"n", 0.05}}},
       u"modern",
       true},
      // The fi ligature read as h: its other reading, f + i, spells the word.
      {"dehned",
       {{{u"d", 0.05}}, {{u"e", 0.05}}, {{u"h", 0.07}, {u"fi", 0.0735}}, {{u"n", 0.05}}, {{u"e", 0.05}}, {{u"d", 0.05}}},
       u"defined",
       true},
      {"hles", {{{u"hl", 0.07}, {u"fil", 0.0735}}, {{u"e", 0.05}}, {{u"s", 0.05}}}, u"files", true},
      // "in" worn into an m: its split reading, held to the m's fit.
      {"runnmg",
       {{{u"r", 0.05}}, {{u"u", 0.05}}, {{u"n", 0.05}}, {{u"n", 0.05}}, {{u"m", 0.07}, {u"rn", 0.0735}, {u"in", 0.0735}},
        {{u"g", 0.05}}},
       u"running",
       true},
      {"a number", {{{u"1", 0.05}, {u"l", 0.04}}, {{u"9", 0.05}, {u"g", 0.06}}, {{u"9", 0.05}}, {{u"0", 0.05}, {u"o", 0.04}}},
       u"1990",
       true},
      {"a contraction", {{{u"i", 0.05}, {u"l", 0.04}}, {{u"t", 0.05}}, {{u"'", 0.05}}, {{u"s", 0.05}, {u"5", 0.06}}},
       u"it's",
       true},
      // A letter numbered by digits names a variable; "zz" is no word.
      {"a variable", {{{u"x", 0.05}, {u"z", 0.06}}, {{u"2", 0.05}, {u"z", 0.06}}}, u"x2", true},
      {"a code", {{{u"q", 0.05}, {u"z", 0.06}}, {{u"x", 0.05}, {u"z", 0.06}}}, u"qx", false},
      // A word as read stays, even when another reading fits better.
      {"a word as read", {{{u"c", 0.05}, {u"e", 0.04}}, {{u"a", 0.05}}, {{u"t", 0.05}}}, u"cat", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto records = Records(c.records);
    EXPECT_EQ(Choose(records), c.plausible);
    EXPECT_EQ(FirstReadings(records), c.read);
  }
}

}  // namespace
}  // namespace ocr
