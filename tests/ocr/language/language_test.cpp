// Word plausibility of the English rules over the real dictionary: words,
// misreadings, numbers, money and percentages, contractions, brackets.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dictionary_folder.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/language/language.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"

namespace {

std::vector<int32_t> Codes(const std::u16string& word) { return std::vector<int32_t>(word.begin(), word.end()); }

class EnglishRules : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.ok()); }
  ocr_test::DictionaryFolder folder_;
  ocr::ODocument document_;
  ocr::OLanguageEnglish english_{Configured()};

 private:
  ocr::ODocument* Configured() {
    document_.libraryFolder = folder_.libraryFolder();
    return &document_;
  }
};

TEST_F(EnglishRules, WordTable) {
  const struct {
    const char16_t* word;
    int32_t plausibility;
  } cases[] = {
      // Misreadings that the reading with the right glyphs mends.
      {u"the", 3},
      {u"tbe", 1},
      {u"modern", 3},
      {u"rnodern", 1},
      {u"tho", 1},  // in the dictionary, but far more often a misread "the"
      {u"eek", 1},
      // Numbers pass as numbers, whatever the dictionary says.
      {u"1990", 3},
      {u"3.14", 3},
      {u"$12", 3},
      {u"12%", 3},
      {u"a$b", 1},  // a dollar sign wants a number after it
      {u"ab]", 1},  // a closing bracket wants its opening one
      {u"Cain}", 1},  // and so does a closing brace
      {u"{the}", 3},
      // Contractions and plurals.
      {u"don't", 3},
      {u"it's", 3},
      {u"word(s)", 3},
      {u"(word)", 3},
      {u"well-known", 3},
      {u"well-knovn", 2},  // one of two runs is a word
      {u"a", 1},           // no run of two letters to check
      // A lone letter or digit in brackets labels an item or stands for a sign.
      {u"(a)", 3},
      {u"b)", 3},
      {u"(1)", 3},
      {u"(C)", 3},
      {u"2.2(b)", 3},
      {u"(qz)", 1},  // a run of two is looked up as ever
      {u"(\u00e9)", 1},
      {u")", 1},
      {u"(a", 1},
      {u"caf\u00e9", 1},  // a letter the language does not have
      {u"it\u2019s", 1},
      // A letter numbered by digits names a variable or a step.
      {u"x1", 3},
      {u"s27:", 3},
      {u"x1,x2", 3},
      {u"l1", 1},   // a misread "ll"
      {u"a11", 1},  // a misread "all"
      {u"ab1", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(english_.CheckWordPlausibility(Codes(c.word), nullptr), c.plausibility) << platform::Utf16ToUtf8(c.word);
}

TEST_F(EnglishRules, RunLengthsMarkTheAcceptedRuns) {
  std::vector<int32_t> runs;
  // "it'11": the digits are a misread "ll"; they pass as a number but earn
  // no credit and no run length.
  EXPECT_EQ(english_.CheckWordPlausibility(Codes(u"it'11"), &runs), 1);
  EXPECT_EQ(runs, (std::vector<int32_t>{2, 2, 1, 1, 1}));
  EXPECT_EQ(english_.CheckWordPlausibility(Codes(u"isn't"), &runs), 3);
  EXPECT_EQ(runs, (std::vector<int32_t>{5, 5, 5, 5, 5}));  // the contraction is one run
  EXPECT_EQ(english_.CheckWordPlausibility(Codes(u"1.25"), &runs), 3);
  EXPECT_EQ(runs, (std::vector<int32_t>{4, 4, 4, 4}));
}

TEST(Languages, TheDocumentOwnsItsLanguagesAndTheirDictionaries) {
  ocr_test::DictionaryFolder folder;
  auto document = std::make_unique<ocr::ODocument>();
  document->libraryFolder = folder.libraryFolder();
  EXPECT_EQ(ocr::CurrentLanguage(*document), nullptr);
  EXPECT_EQ(ocr::AddEnglishLanguage(*document), 0);
  ocr::OLanguageBase* english = ocr::CurrentLanguage(*document);
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(english->id, ocr::OLanguageEnglish::kId);
  EXPECT_EQ(english->CheckWordPlausibility(Codes(u"the"), nullptr), 3);  // opens the dictionary
  document.reset();  // the loaded dictionary goes with the document, under its lock
}

TEST_F(EnglishRules, WithoutADictionaryNoWordIsPlausibleButNumbersAre) {
  ocr::ODocument bare;
  bare.libraryFolder = u"/nonexistent-orvant-folder/";
  ocr::OLanguageEnglish english(&bare);
  EXPECT_EQ(english.CheckWordPlausibility(Codes(u"the"), nullptr), 1);
  EXPECT_EQ(english.CheckWordPlausibility(Codes(u"1990"), nullptr), 3);
  EXPECT_EQ(english.validatorOpen.load(), 255);
}

TEST_F(EnglishRules, SuggestionsForTheLettersOfAWord) {
  std::vector<std::u16string> out{u"old"};
  EXPECT_EQ(english_.SuggestForLetters(u"", out), 0);
  EXPECT_EQ(out, (std::vector<std::u16string>{u"old"}));  // an empty word leaves them
  english_.SuggestForLetters(u"modern", out);
  EXPECT_EQ(out, (std::vector<std::u16string>{u"modern"}));
  english_.SuggestForLetters(u"rnodern", out);
  EXPECT_TRUE(out.empty());
}

// One model per character, as the glyph matches point at them.
const ocr::GlyphModel* ModelOf(char16_t c) {
  static ocr::GlyphModel models[128];
  models[c].utf16 = c;
  models[c].code = c;
  return &models[c];
}

// An element whose readings are the given strings, best first; each
// character of a reading is one glyph match.
ocr::CharRecord Element(std::initializer_list<std::u16string> readings) {
  ocr::CharRecord record(ocr::kCharRecognised);
  for (const std::u16string& reading : readings) {
    ocr::CharHypothesis h;
    for (char16_t c : reading) {
      ocr::GlyphMatch g;
      g.model = ModelOf(c);
      h.glyphMatches.push_back(g);
    }
    record.hypotheses.push_back(h);
  }
  return record;
}

// The corrections are the dictionary's words that readings spell whole, as
// read: a word the readings cannot spell is no correction, however close.
TEST_F(EnglishRules, CorrectionsAreTheWordsTheReadingsSpell) {
  const struct {
    const char* name;
    std::vector<ocr::CharRecord> elements;
    std::vector<std::u16string> expected;
  } cases[] = {
      {"a digit reading that spells nothing",
       {Element({u"c"}), Element({u"1", u"l"}), Element({u"i"}), Element({u"f"}), Element({u"f"})},
       {u"cliff"}},
      {"two glyphs read as one",
       {Element({u"rn", u"m"}), Element({u"o"}), Element({u"d"}), Element({u"e"}), Element({u"r"}), Element({u"n"})},
       {u"modern"}},
      {"no reading spells it", {Element({u"t"}), Element({u"b", u"8"}), Element({u"e"})}, {}},
      {"the case as read", {Element({u"T"}), Element({u"h"}), Element({u"e", u"E"})}, {u"The"}},
      {"a closing mark may be left out",
       {Element({u"c"}), Element({u"a"}), Element({u"t"}), Element({u",", u"s"})},
       {u"cat", u"cats"}},
      {"two words run together",
       {Element({u"o"}), Element({u"f"}), Element({u" ", u"-"}), Element({u"a"}), Element({u"l"}), Element({u"l"})},
       {u"of all", u"of-all"}},
      {"a hyphen joins no word of one letter",
       {Element({u"o"}), Element({u"f"}), Element({u" ", u"-"}), Element({u"a"})},
       {u"of a"}},
      {"numbers are no words", {Element({u"1"}), Element({u"9"})}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::u16string> out{u"old"};
    EXPECT_EQ(english_.SuggestCorrections(c.elements.data(), c.elements.data() + c.elements.size(), out), 0);
    EXPECT_EQ(out, c.expected);
  }
  // Without asking the dictionary, the letters of the readings only.
  const std::vector<ocr::CharRecord> run = {Element({u"t"}), Element({u"b", u"h"}), Element({u"e"})};
  std::vector<std::u16string> out;
  english_.SuggestCorrections(run.data(), run.data() + run.size(), out, false);
  EXPECT_TRUE(out.empty());
}

TEST_F(EnglishRules, CharactersAndCase) {
  EXPECT_EQ(english_.id, 5);
  EXPECT_EQ(english_.dataPath, folder_.libraryFolder() + u"OCR_Languages/English.hst");
  EXPECT_EQ(english_.MapChar(u'\u2018'), u'\u2018');
  EXPECT_EQ(english_.MapChar(u'\u2019'), ocr::kNoChar);
  EXPECT_EQ(english_.MapChar(31), ocr::kNoChar);
  EXPECT_EQ(english_.ToUpper('a'), 'A');
  EXPECT_EQ(english_.ToLower(0x141), 0x161);  // only the low byte is looked at
  EXPECT_TRUE(english_.IsLetter('z'));
  EXPECT_FALSE(english_.IsDigit('a'));

  std::vector<std::vector<std::vector<int32_t>>> analyses;
  EXPECT_EQ(english_.AnalyzeWord(Codes(u"Word"), analyses), 0);  // English has no analyses
  EXPECT_TRUE(analyses.empty());
}

}  // namespace
