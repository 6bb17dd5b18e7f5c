// The en_US dictionary behind the spelling checks: its words, its
// suggestions, text outside ASCII, and a dictionary that cannot be loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "dictionary_folder.h"
#include "ocr/api/document.h"
#include "ocr/language/spelling_validator.h"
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

TEST_F(SpellingValidator, SuggestsDictionaryWordsInTheirOwnLetters) {
  OSpellingValidatorEnglish validator(&document_);
  std::vector<std::u16string> out{u"kept"};
  EXPECT_FALSE(validator.Suggest(u"recieve", out));  // not opened
  EXPECT_EQ(out.size(), 1u);
  validator.Open();
  out.clear();
  ASSERT_TRUE(validator.Suggest(u"recieve", out));
  EXPECT_TRUE(Contains(out, u"receive"));
  std::vector<std::u16string> again{u"kept"};  // asked again: appended the same
  ASSERT_TRUE(validator.Suggest(u"recieve", again));
  EXPECT_EQ(std::vector<std::u16string>(again.begin() + 1, again.end()), out);
  out.clear();
  ASSERT_TRUE(validator.Suggest(u"Bront\u00eb", out));  // a letter outside ASCII asks in UTF-8
  EXPECT_TRUE(Contains(out, u"Bronte"));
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
  std::vector<std::u16string> out;
  EXPECT_FALSE(validator.Suggest(u"tbe", out));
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
