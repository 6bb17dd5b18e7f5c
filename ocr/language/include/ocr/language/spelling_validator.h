// Spelling checks for the language rules: is a word in the dictionary, and
// which dictionary words could have been meant.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ocr/language/dictionary_word_lists.h"
#include "ocr/language/long_word_forms.h"

class Hunspell;

namespace ocr {

class ODocument;

// What a validator without a dictionary answers: it knows no words.
class OSpellingValidatorBase {
 public:
  virtual ~OSpellingValidatorBase() = default;
  virtual int32_t Open();
  virtual int32_t Close();
  virtual bool CheckWord(const std::u16string& word);
  // Morphological analyses, each a list of alternative texts; 0 and nothing
  // added by validators that do not analyse.
  virtual int32_t Analyze(const std::u16string& word, std::vector<std::vector<std::u16string>>& out);
  // The dictionary's long words (see long_word_forms.h); null when they are
  // not known, and then any suggestion may be long.
  virtual const LongWordForms* LongForms() const { return nullptr; }
  // Every word the dictionary can make, of any length (see
  // long_word_forms.h); null when they are not known, and then the
  // dictionary offers no corrections.
  virtual const LongWordForms* WordForms() const { return nullptr; }

  bool IsOpen() const { return isOpen_.load() != 0; }

 protected:
  std::atomic<uint8_t> isOpen_{0};
};

// The en_US Hunspell dictionary under the document's library folder. Every
// call into the one Hunspell object the document's threads share is made
// under lock 10 of the document's threading service.
class OSpellingValidatorEnglish : public OSpellingValidatorBase {
 public:
  explicit OSpellingValidatorEnglish(ODocument* document);
  ~OSpellingValidatorEnglish() override;
  OSpellingValidatorEnglish(const OSpellingValidatorEnglish&) = delete;
  OSpellingValidatorEnglish& operator=(const OSpellingValidatorEnglish&) = delete;

  // Loads the dictionary unless it is loaded. Missing or unreadable files
  // still open the validator (it then knows no words) and are logged once.
  int32_t Open() override;
  int32_t Close() override;
  // True for dictionary words ("tho" and "eek" excepted, they are mostly
  // misread "the" and "eel"), or for words of the document's word lists.
  bool CheckWord(const std::u16string& word) override;
  const LongWordForms* LongForms() const override { return longForms_.load(); }
  const LongWordForms* WordForms() const override { return wordForms_.load(); }

  bool IsLoaded() const;
  const std::u16string& affixPath() const { return affixPath_; }
  const std::u16string& dictionaryPath() const { return dictionaryPath_; }

 private:
  // The word in the dictionary's encoding; false when it cannot be written
  // in it.
  bool Encode(const std::u16string& word, std::string& out) const;

  // The dictionary's answers by word. A page asks about the same words over
  // and over (every reading of every word), and each Hunspell call holds
  // lock 10 against all other jobs. Kept for the document, as the
  // dictionary is (running heads and common misreadings come back page after
  // page); emptied when the dictionary goes.
  // In shards by word, so that the jobs asking at once seldom wait for one
  // another's look-ups.
  struct Answers {
    std::mutex lock;
    std::unordered_map<std::u16string, int8_t> spelled;
    void Clear();
    // The kept answer, or -1 when the word was not asked.
    int8_t Spelled(const std::u16string& word);
    // Keep an answer; a full map is emptied first, which bounds the memory.
    void KeepSpelled(const std::u16string& word, int8_t answer);
  };

  ODocument* document_;
  static constexpr size_t kAnswerShards = 16;
  Answers& AnswersFor(const std::u16string& word);
  Answers answers_[kAnswerShards];
  std::u16string affixPath_;
  std::u16string dictionaryPath_;
  std::unique_ptr<Hunspell> dictionary_;  // under lock 10
  // Read with the dictionary and kept as long as the validator: searches
  // read it without the lock.
  std::unique_ptr<const LongWordForms> longFormsOwner_, wordFormsOwner_;
  std::atomic<const LongWordForms*> longForms_{nullptr}, wordForms_{nullptr};
  bool utf8_ = true;
  bool failureLogged_ = false;
};

// Looks a word up in word lists the way their case mode asks.
bool FindInWordLists(const DictionaryWordLists& lists, const std::u16string& word);

}  // namespace ocr
