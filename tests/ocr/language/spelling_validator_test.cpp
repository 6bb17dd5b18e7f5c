// The en_US dictionary behind the spelling checks: its words, the list of
// the words it can make, text outside ASCII, and a dictionary that cannot be
// loaded.
#include <gtest/gtest.h>
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dictionary_folder.h"
#include "ocr/language/spelling_validator.h"
#include "ocr/model/document.h"
#include "platform/diagnostic_log.h"

namespace {

using ocr::OSpellingValidatorEnglish;

bool Contains(const std::vector<std::u16string>& list, const std::u16string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

class SpellingValidator : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    document_.libraryFolder = folder_.libraryFolder();
  }
  ocr_test::DictionaryFolder folder_;
  ocr::ODocument document_;
};

TEST_F(SpellingValidator, ChecksWordsAndRefusesTheUsualMisreadings) {
  OSpellingValidatorEnglish validator(&document_);
  EXPECT_FALSE(validator.CheckWord(u"the"));  // not opened: no dictionary consulted
  ASSERT_EQ(validator.Open(), 0);
  ASSERT_TRUE(validator.IsLoaded());
  const struct {
    const char16_t* word;
    bool known;
  } cases[] = {
      {u"the", true},
      {u"modern", true},
      {u"tbe", false},
      {u"rnodern", false},
      {u"tho", false},
      {u"eek", false},
      {u"Tho", true},
      {u"don't", true},
      {u"don\u2019t", true},  // the typographic apostrophe
                              // arrives intact
      {u"", false},
  };
  // The second round is answered from the validator's answers.
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases)
      EXPECT_EQ(validator.CheckWord(c.word), c.known) << platform::Utf16ToUtf8(c.word) << " round " << round;

  document_.dictionaryFlag = 0;
  EXPECT_FALSE(validator.CheckWord(u"the"));
}

// The words the dictionary can make come with it; the long ones are also
// listed apart. Words it would never offer as corrections are left out.
TEST_F(SpellingValidator, ListsTheWordsTheDictionaryCanMake) {
  OSpellingValidatorEnglish validator(&document_);
  EXPECT_EQ(validator.WordForms(), nullptr);  // not opened
  validator.Open();
  const ocr::LongWordForms* all = validator.WordForms();
  const ocr::LongWordForms* longOnes = validator.LongForms();
  ASSERT_NE(all, nullptr);
  ASSERT_NE(longOnes, nullptr);
  auto listed = [](const ocr::LongWordForms& list, const std::u16string& form) {
    return std::binary_search(list.forms.begin(), list.forms.end(), form);
  };
  for (const char16_t* form : {u"receive", u"received", u"bronte", u"a", u"i", u"misrepresentations"})
    EXPECT_TRUE(listed(*all, form)) << platform::Utf16ToUtf8(form);
  EXPECT_FALSE(listed(*all, u"recieve"));
  EXPECT_FALSE(listed(*all, u"bullshit"));
  EXPECT_TRUE(listed(*longOnes, u"misrepresentations"));
  EXPECT_FALSE(listed(*longOnes, u"receive"));
  EXPECT_GT(all->forms.size(), 10 * longOnes->forms.size() / 2);
}

TEST_F(SpellingValidator, LoadsFromAPathLongerThanTwoHundredAndFiftyFourBytes) {
  ocr_test::DictionaryFolder deep(8);
  ASSERT_TRUE(deep.ok());
  ASSERT_GT(deep.libraryFolder().size(), 300u);
  document_.libraryFolder = deep.libraryFolder();
  OSpellingValidatorEnglish validator(&document_);
  validator.Open();
  EXPECT_TRUE(validator.IsLoaded());
  EXPECT_TRUE(validator.CheckWord(u"the"));
}

TEST_F(SpellingValidator, AMissingDictionaryOpensKnowingNoWordsAndIsLoggedOnce) {
  std::vector<std::u16string> lines;
  platform::DiagnosticLog::SetCallback([&](const std::u16string& line) { lines.push_back(line); });
  document_.libraryFolder = u"/nonexistent-orvant-folder/";
  OSpellingValidatorEnglish validator(&document_);
  EXPECT_EQ(validator.Open(), 0);
  EXPECT_EQ(validator.Open(), 0);
  platform::DiagnosticLog::ClearCallback();
  EXPECT_TRUE(validator.IsOpen());
  EXPECT_FALSE(validator.IsLoaded());
  EXPECT_FALSE(validator.CheckWord(u"the"));
  EXPECT_EQ(validator.WordForms(), nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(u"en_US.dic"), std::u16string::npos);

  validator.Close();
  EXPECT_FALSE(validator.IsOpen());
}

TEST_F(SpellingValidator, ThreadsShareOneDictionary) {
  OSpellingValidatorEnglish validator(&document_);
  std::vector<std::thread> threads;
  std::vector<int> found(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      validator.Open();
      for (int i = 0; i < 20; ++i) found[t] += validator.CheckWord(i % 2 ? u"modern" : u"rnodern");
    });
  }
  for (std::thread& t : threads) t.join();
  for (int count : found) EXPECT_EQ(count, 10);
}

// The validator answers some words of letters and digits without asking the
// dictionary; its answers must stay the dictionary's. Every such word of up
// to three characters, every ordinal-like shape up to four digits, and
// misreadings of the kind the word search tries.
TEST_F(SpellingValidator, WordsOfLettersAndDigitsGetTheDictionarysAnswers) {
  OSpellingValidatorEnglish validator(&document_);
  ASSERT_EQ(validator.Open(), 0);
  const std::string folder = platform::Utf16ToUtf8(document_.libraryFolder);
  Hunspell dictionary((folder + "Dictionary/en_US.aff").c_str(), (folder + "Dictionary/en_US.dic").c_str());
  int compared = 0, known = 0;
  auto compare = [&](const std::string& word) {
    const bool expected = dictionary.spell(word);
    EXPECT_EQ(validator.CheckWord(platform::Utf8ToUtf16(word)), expected) << word;
    ++compared;
    known += expected;
  };
  const std::string chars = "abcdefghijklmnopqrstuvwxyzSTNDRH0123456789";
  auto mixed = [](const std::string& w) {
    return w.find_first_of("0123456789") != std::string::npos && w.find_first_not_of("0123456789") != std::string::npos;
  };
  for (char a : chars)
    for (char b : chars) {
      if (mixed({a, b})) compare({a, b});
      for (char c : chars)
        if (mixed({a, b, c})) compare({a, b, c});
    }
  const std::string ends = "stndrhSTNDRH";
  for (int number : {0, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 20, 21, 22, 23, 101, 111, 112, 113, 1000, 1001, 1011, 1012})
    for (char a : ends)
      for (char b : ends) compare(std::to_string(number) + a + b);
  for (const char* word : {"he11o", "l0ng", "c0nfiguration", "1ong", "1s1", "21st2", "2nds", "12thh", "x21st", "A4"})
    compare(word);
  EXPECT_GT(compared, 40000);
  EXPECT_GT(known, 20);  // the ordinals ("1st", "22nd", "1012th") are words
  EXPECT_TRUE(validator.CheckWord(u"21st"));
  EXPECT_TRUE(validator.CheckWord(u"10"));
  EXPECT_FALSE(validator.CheckWord(u"he11o"));
}

// What lets the validator answer longer such words itself: the dictionary has
// digits only in numbers and ordinals, no affix adds a digit, and its compound
// rules put the piece with letters last. A changed dictionary fails here.
TEST_F(SpellingValidator, TheDictionaryHoldsDigitsOnlyInNumbersAndOrdinals) {
  const std::string folder = platform::Utf16ToUtf8(document_.libraryFolder);
  std::ifstream words(folder + "Dictionary/en_US.dic");
  ASSERT_TRUE(words.good());
  std::string line;
  std::getline(words, line);  // the count
  const std::regex number("[0-9]+"), ordinal("[0-9][a-z][a-z]");
  std::string ordinalFlags, numberFlags;
  while (std::getline(words, line)) {
    const std::string word = line.substr(0, line.find('/'));
    const std::string flags = line.find('/') == std::string::npos ? "" : line.substr(line.find('/') + 1);
    if (word.find_first_of("0123456789") == std::string::npos) continue;
    if (std::regex_match(word, number)) {
      numberFlags += flags;
    } else {
      EXPECT_TRUE(std::regex_match(word, ordinal)) << line;
      ordinalFlags += flags;
    }
  }
  std::ifstream affixes(folder + "Dictionary/en_US.aff");
  ASSERT_TRUE(affixes.good());
  std::vector<std::string> rules;
  std::string affixFlags;
  while (std::getline(affixes, line)) {
    std::istringstream fields(line);
    std::string key, flag, strip, add, condition;
    fields >> key >> flag >> strip >> add >> condition;
    if ((key == "PFX" || key == "SFX") && !condition.empty()) {  // a rule, not its header
      affixFlags += flag;
      EXPECT_EQ(add.substr(0, add.find('/')).find_first_of("0123456789"), std::string::npos) << line;
    }
    if (key == "COMPOUNDRULE" && strip.empty()) rules.push_back(flag);
    for (const char* joiner : {"COMPOUNDFLAG", "COMPOUNDBEGIN", "COMPOUNDMIDDLE", "COMPOUNDEND", "COMPOUNDLAST"})
      EXPECT_NE(key, joiner) << line;
  }
  // Entries with digits take no affix.
  for (char f : numberFlags + ordinalFlags) EXPECT_EQ(affixFlags.find(f), std::string::npos) << f;
  ASSERT_FALSE(rules.empty());
  for (const std::string& rule : rules) {
    // Only the last piece may be an ordinal; the ones before it are digits.
    for (size_t i = 0; i + 1 < rule.size(); ++i)
      if (rule[i] != '*' && rule[i] != '?') EXPECT_EQ(ordinalFlags.find(rule[i]), std::string::npos) << rule;
  }
}

TEST(DictionaryWordLists, LookUpByTheWordsCase) {
  ocr::DictionaryWordLists lists;
  lists.loaded = 1;
  lists.caseMode = 1;
  lists.writtenA = {u"McDonald", u"iPOD"};
  lists.foldedD = {u"orvant"};
  const struct {
    const char16_t* word;
    bool found;
  } cases[] = {
      {u"McDonald", true},                    // mixed case after the first letter: as written
      {u"Mcdonald", false},                   // folded, and the folded lists lack it
      {u"ORVANT", true},                      // one case throughout: folded
      {u"Orvant", true},    {u"iPOD", true},  // a lower-case start before capitals: as written
      {u"o", true},
  };
  lists.foldedC = {u"o"};
  for (const auto& c : cases) EXPECT_EQ(ocr::FindInWordLists(lists, c.word), c.found) << platform::Utf16ToUtf8(c.word);
  lists.loaded = 0;
  EXPECT_FALSE(ocr::FindInWordLists(lists, u"McDonald"));
}

TEST_F(SpellingValidator, WordListsAnswerWhatTheDictionaryDoesNot) {
  ocr::DictionaryWordLists lists;
  lists.loaded = 1;
  lists.foldedC = {u"orvant", u"eek"};
  document_.dictionaryWordLists = &lists;
  OSpellingValidatorEnglish validator(&document_);
  validator.Open();
  // Asked twice: a word the dictionary refuses stays refused whatever the
  // lists hold, and one it lacks still goes to the lists.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(validator.CheckWord(u"Orvant"));
    EXPECT_FALSE(validator.CheckWord(u"eek"));
  }
}

}  // namespace
