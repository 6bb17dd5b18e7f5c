#include "ocr/language/language.h"

#include "ocr/glyphs/glyph_model.h"
#include "ocr/language/spelled_readings.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

// Steps of the walk for corrections: readings that go on spelling some
// word are few, so this is reached only by runs of many records that each
// have many readings; the bound keeps their cost that of the search that
// came before.
constexpr int32_t kMostCorrectionSteps = 20000;

}  // namespace

int32_t OLanguageBase::OpenSpellingValidator() {
  if (validatorOpen.load()) return 0;
  if (!validator || validator->Open() < 0) return -1;
  validatorOpen = 255;
  return 0;
}

int32_t OLanguageBase::CloseSpellingValidator() {
  if (!validator || validator->Close() < 0) return -1;
  validatorOpen = 0;
  return 0;
}

int32_t OLanguageBase::AnalyzeWord(const std::vector<int32_t>& word,
                                   std::vector<std::vector<std::vector<int32_t>>>& analyses) {
  if (!validator || OpenSpellingValidator() < 0) return 0;
  std::u16string text;
  text.reserve(word.size());
  for (int32_t code : word) {
    const char16_t m = MapChar(code);
    if (m == kNoChar) return 0;
    text.push_back(code == 1 ? char16_t{1} : static_cast<char16_t>(ToLower(m)));
  }
  std::vector<std::vector<std::u16string>> found;
  const int32_t result = validator->Analyze(text, found);
  for (const auto& alternatives : found) {
    std::vector<std::vector<int32_t>> copy;
    for (const std::u16string& alternative : alternatives) {
      std::vector<int32_t> codes;
      for (char16_t unit : alternative) codes.push_back(unit == 1 ? 1 : NormalizeChar(unit));
      copy.push_back(std::move(codes));
    }
    analyses.push_back(std::move(copy));
  }
  return result;
}

int32_t OLanguageBase::SuggestForLetters(const std::u16string& word, std::vector<std::u16string>& out) {
  if (!validator) return -1;
  if (word.empty()) return 0;
  OpenSpellingValidator();
  out.clear();
  if (validator->CheckWord(word)) out.push_back(word);
  return 0;
}

int32_t OLanguageBase::SuggestCorrections(const CharRecord* first, const CharRecord* last,
                                          std::vector<std::u16string>& out, bool askDictionary) {
  if (!validator) return -1;
  OpenSpellingValidator();
  // The corrections are the dictionary's words that the readings spell, found
  // by walking the readings along its list of words. Hunspell's own
  // suggestions stop when the process has used a set amount of processor
  // time, which the other pages' threads use up too: the same page would
  // read differently on a busy or a slow machine.
  const LongWordForms* forms = validator->WordForms();
  if (forms && askDictionary) {
    out = WordsTheReadingsSpell(
        first, last, *forms, [&](const std::u16string& word) { return validator->CheckWord(word); },
        kMostCorrectionSteps);
    return 0;
  }
  std::u16string word;
  for (const CharRecord* record = first; record && record != last; ++record) {
    std::u16string firstLetters;
    bool done = false;
    for (size_t i = 0; i < record->hypotheses.size() && !done; ++i) {
      std::u16string letters;
      bool endsInLetter = false;
      for (const GlyphMatch& g : record->hypotheses[i].glyphMatches) {
        if (!g.model) continue;
        const char16_t m = MapChar(g.model->utf16);
        endsInLetter = m != kNoChar && IsLetter(m);
        if (endsInLetter) letters.push_back(m);
      }
      if (i == 0) firstLetters = letters;
      if (endsInLetter) {
        word += letters;
        done = true;
      }
    }
    if (!done) word += firstLetters;
  }
  return SuggestForLetters(word, out);
}

OLanguageEnglish::OLanguageEnglish(ODocument* document) : OLanguageBase(document) {
  id = kId;
  name = u"English";
  const std::u16string folder = document ? document->libraryFolder : std::u16string();
  dataPath = folder + u"OCR_Languages/English.hst";
  validator = std::make_unique<OSpellingValidatorEnglish>(document);
}

char16_t OLanguageEnglish::MapChar(int32_t code) const {
  if ((code >= 32 && code <= 126) || code == 0x2018) return static_cast<char16_t>(code);
  return kNoChar;
}

bool OLanguageEnglish::IsLetter(int32_t c) const {
  const int32_t b = c & 0xFF;
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

bool OLanguageEnglish::IsDigit(int32_t c) const {
  const int32_t b = c & 0xFF;
  return b >= '0' && b <= '9';
}

int32_t OLanguageEnglish::ToUpper(int32_t code) const {
  const int32_t b = code & 0xFF;
  return b >= 'a' && b <= 'z' ? code - 32 : code;
}

int32_t OLanguageEnglish::ToLower(int32_t code) const {
  const int32_t b = code & 0xFF;
  return b >= 'A' && b <= 'Z' ? code + 32 : code;
}

int32_t AddEnglishLanguage(ODocument& document) {
  document.languages.push_back(std::make_shared<OLanguageEnglish>(&document));
  const int32_t index = static_cast<int32_t>(document.languages.size()) - 1;
  if (document.currentLanguage < 0) document.currentLanguage = index;
  return index;
}

OLanguageBase* CurrentLanguage(const ODocument& document) {
  const int32_t i = document.currentLanguage;
  return i >= 0 && static_cast<size_t>(i) < document.languages.size() ? document.languages[i].get() : nullptr;
}

}  // namespace ocr
