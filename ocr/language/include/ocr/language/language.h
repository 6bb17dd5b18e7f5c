// A language as the recognition sees it: which characters it has, how they
// map to the glyph models' codes, and whether a recognised word is
// plausible (character-class rules plus the spelling dictionary).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ocr/language/spelling_validator.h"

namespace ocr {

class ODocument;
struct CharRecord;

enum WordPlausibility : int32_t { kWordImplausible = 1, kWordPartlyPlausible = 2, kWordPlausible = 3 };

// No mapping for a code.
constexpr char16_t kNoChar = 0xFFFF;

class OLanguageBase {
 public:
  explicit OLanguageBase(ODocument* document) : document(document) {}
  virtual ~OLanguageBase() = default;
  OLanguageBase(const OLanguageBase&) = delete;
  OLanguageBase& operator=(const OLanguageBase&) = delete;

  // 0 when open (already or now); -1 without a validator or when it fails.
  virtual int32_t OpenSpellingValidator();
  virtual int32_t CloseSpellingValidator();
  // 1 implausible or undecidable, 2 partly plausible, 3 plausible. When
  // given, `runLengths` gets one entry per character: the length of the
  // accepted run it belongs to, else 1.
  virtual int32_t CheckWordPlausibility(const std::vector<int32_t>& word, std::vector<int32_t>* runLengths);
  // The validator's analyses of the lower-cased word, each a list of
  // alternative code sequences; 0 when the word cannot be analysed.
  virtual int32_t AnalyzeWord(const std::vector<int32_t>& word,
                              std::vector<std::vector<std::vector<int32_t>>>& analyses);
  // Dictionary words for the elements [first, last): every word (or two
  // words joined by a space or a hyphen) that readings of the elements
  // spell whole, as read, when the dictionary can list its words. Otherwise,
  // or without `askDictionary` (the caller knows it could take no word
  // beyond that), the letters of the elements: each element gives the
  // letters of its first reading that ends in a letter, else those of its
  // best reading, and `out` becomes {word} when they spell a dictionary
  // word, else empty; without letters it is left alone. 0, or -1 without a
  // validator.
  virtual int32_t SuggestCorrections(const CharRecord* first, const CharRecord* last, std::vector<std::u16string>& out,
                                     bool askDictionary = true);
  // The same for a word already spelt out: {word} or empty.
  int32_t SuggestForLetters(const std::u16string& word, std::vector<std::u16string>& out);

  virtual int32_t GetAlphabetSize() const = 0;
  virtual char16_t MapChar(int32_t code) const = 0;
  virtual char16_t NormalizeChar(int32_t code) const = 0;
  // The class tests look at the low 8 bits only: pass what MapChar gave.
  virtual bool IsLetter(int32_t c) const = 0;
  virtual bool IsDigit(int32_t c) const = 0;
  virtual int32_t ToUpper(int32_t code) const = 0;
  virtual int32_t ToLower(int32_t code) const = 0;

  int32_t id = -1;
  std::u16string name;
  std::u16string dataPath;
  std::unique_ptr<OSpellingValidatorBase> validator;
  std::atomic<uint8_t> validatorOpen{0};
  ODocument* document;
};

// The English of the language pack: the 95 printable ASCII codes and the
// left single quotation mark, checked against the en_US dictionary.
class OLanguageEnglish : public OLanguageBase {
 public:
  static constexpr int32_t kId = 5;
  explicit OLanguageEnglish(ODocument* document);

  int32_t GetAlphabetSize() const override { return 95; }
  char16_t MapChar(int32_t code) const override;
  char16_t NormalizeChar(int32_t code) const override { return static_cast<char16_t>(code & 0xFFFF); }
  bool IsLetter(int32_t c) const override;
  bool IsDigit(int32_t c) const override;
  int32_t ToUpper(int32_t code) const override;
  int32_t ToLower(int32_t code) const override;
};

// Gives the document an English language object; it becomes the current
// language when there is none. Returns its index in the document's list.
int32_t AddEnglishLanguage(ODocument& document);
// The document's current language, or null.
OLanguageBase* CurrentLanguage(const ODocument& document);

}  // namespace ocr
