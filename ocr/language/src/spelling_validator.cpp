#include "ocr/language/spelling_validator.h"

#include <hunspell/hunspell.hxx>
#include <unistd.h>

#include <string>

#include "ocr/model/document.h"
#include "ocr/model/threading.h"
#include "platform/diagnostic_log.h"
#include "platform/files.h"
#include "platform/text_codec.h"

namespace ocr {
namespace {

constexpr int32_t kDictionaryLock = 10;

// The dictionary's answers about a word, as kept by the answer cache.
constexpr int8_t kUnasked = -1;
constexpr int8_t kNotSpelled = 0;
constexpr int8_t kSpelled = 1;
constexpr int8_t kRejected = 2;  // spelled, but mostly a misreading ("tho")

// The word search of a page asks about some 200,000 distinct words; past
// about a quarter million the answers start again, so a long document does
// not hoard them.
constexpr size_t kMostAnswers = 1 << 14;  // in each of the shards

// Words from this length on are also listed apart as long forms: some
// 34,000 in en_US. Runs of glued words are mostly longer, and the word
// search looks among these alone whether their readings could spell one.
constexpr size_t kLongWord = 12;

// Hunspell's dictionaries run to a few megabytes; files far beyond that are
// not read.
constexpr uint64_t kMaxDictionaryFileBytes = 64ULL << 20;

// A dictionary file opened as a regular file within the limit, handed to
// Hunspell (which opens files by name) as the open file itself: a FIFO or a
// device in the data folder never reaches it, and what it reads is what was
// checked.
class CheckedFile {
 public:
  explicit CheckedFile(const std::string& path) : fd_(platform::OpenRegularFile(path, kMaxDictionaryFileBytes)) {
    if (fd_ < 0) return;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // Without /proc the name the file was checked under serves.
    name_ = ::access(self.c_str(), R_OK) == 0 ? self : path;
  }
  ~CheckedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

 private:
  int fd_;
  std::string name_;
};

bool IsLower(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7); }
bool IsUpper(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }

std::u16string FoldCase(std::u16string word, bool toLower) {
  for (char16_t& c : word) {
    if (toLower && IsUpper(c)) c = static_cast<char16_t>(c + 32);
    if (!toLower && IsLower(c) && c != 0xDF && c != 0xFF) c = static_cast<char16_t>(c - 32);
  }
  return word;
}

OMultiThreadedAPI* Threading(ODocument* document) { return document ? document->threading : nullptr; }

// Whether en_US certainly has no such word: one of ASCII letters and digits
// only, holding both, that is not digits followed by two letters. The
// dictionary's only words with digits are the numbers and the ordinals
// ("2nd", "21st", "100th"), which its compound rules build from digit
// entries and a last piece such as "1st"; no affix adds a digit. A word of
// letters and digits alone has nothing to strip and is no number, so the
// dictionary tries it only in other letter cases, none of which brings it to
// that shape. The word search tries thousands of readings like "he1lo" and
// "l0ng" a page, and each question would hold lock 10 against every job.
bool CannotBeEnglish(const std::u16string& word) {
  size_t digits = 0, leadingDigits = 0, letters = 0;
  for (char16_t c : word) {
    if (c >= u'0' && c <= u'9') {
      ++digits;
      if (letters == 0) ++leadingDigits;
    } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
      ++letters;
    } else {
      return false;  // apostrophes, points, other letters: the dictionary decides
    }
  }
  const bool ordinalShape = leadingDigits > 0 && digits == leadingDigits && letters == 2;
  return digits > 0 && letters > 0 && !ordinalShape;
}

}  // namespace

int32_t OSpellingValidatorBase::Open() {
  isOpen_ = 255;
  return 0;
}

int32_t OSpellingValidatorBase::Close() {
  isOpen_ = 0;
  return 0;
}

bool OSpellingValidatorBase::CheckWord(const std::u16string&) { return false; }

int32_t OSpellingValidatorBase::Analyze(const std::u16string&, std::vector<std::vector<std::u16string>>&) { return 0; }

OSpellingValidatorEnglish::OSpellingValidatorEnglish(ODocument* document) : document_(document) {
  const std::u16string folder = document ? document->libraryFolder : std::u16string();
  affixPath_ = folder + u"Dictionary/en_US.aff";
  dictionaryPath_ = folder + u"Dictionary/en_US.dic";
}

OSpellingValidatorEnglish::~OSpellingValidatorEnglish() {
  ScopedLock hold(Threading(document_), kDictionaryLock);
  dictionary_.reset();
}

int32_t OSpellingValidatorEnglish::Open() {
  ScopedLock hold(Threading(document_), kDictionaryLock);
  isOpen_ = 255;
  if (dictionary_) return 0;
  // Paths travel whole, in UTF-8: a folder deep enough or outside ASCII must
  // not quietly lose its dictionary.
  const std::string affix = platform::Utf16ToPath(affixPath_);
  const std::string words = platform::Utf16ToPath(dictionaryPath_);
  // Hunspell reports missing files on the standard error only; check first
  // so that the log says why no word is ever found.
  const CheckedFile affixFile(affix), wordsFile(words);
  if (!affixFile.ok() || !wordsFile.ok()) {
    if (!failureLogged_) {
      platform::DiagnosticLog::Write(u"Spelling dictionary not loaded: %s", dictionaryPath_);
      failureLogged_ = true;
    }
    return 0;
  }
  dictionary_ = std::make_unique<Hunspell>(affixFile.name().c_str(), wordsFile.name().c_str());
  utf8_ = dictionary_->get_dict_encoding() == "UTF-8";
  if (!wordFormsOwner_) {
    wordFormsOwner_ = ReadLongWordForms(affixFile.name(), wordsFile.name(), 1);
    if (wordFormsOwner_) {
      auto longOnes = std::make_unique<LongWordForms>();
      longOnes->shortest = kLongWord;
      for (const std::u16string& form : wordFormsOwner_->forms)
        if (form.size() >= kLongWord) longOnes->forms.push_back(form);
      longFormsOwner_ = std::move(longOnes);
    }
    wordForms_ = wordFormsOwner_.get();
    longForms_ = longFormsOwner_.get();
  }
  return 0;
}

int32_t OSpellingValidatorEnglish::Close() {
  ScopedLock hold(Threading(document_), kDictionaryLock);
  isOpen_ = 0;
  dictionary_.reset();
  for (Answers& shard : answers_) shard.Clear();
  return 0;
}

OSpellingValidatorEnglish::Answers& OSpellingValidatorEnglish::AnswersFor(const std::u16string& word) {
  return answers_[std::hash<std::u16string>()(word) % kAnswerShards];
}

void OSpellingValidatorEnglish::Answers::Clear() {
  std::lock_guard<std::mutex> hold(lock);
  spelled.clear();
}

bool OSpellingValidatorEnglish::IsLoaded() const {
  ScopedLock hold(Threading(document_), kDictionaryLock);
  return dictionary_ != nullptr;
}

bool OSpellingValidatorEnglish::Encode(const std::u16string& word, std::string& out) const {
  if (utf8_) {
    out = platform::Utf16ToUtf8(word);
    return true;
  }
  // Dictionaries of the older 8-bit kind: Latin-1 is the one we can write.
  out.clear();
  for (char16_t c : word) {
    if (c > 0xFF) return false;
    out.push_back(static_cast<char>(c));
  }
  return true;
}

int8_t OSpellingValidatorEnglish::Answers::Spelled(const std::u16string& word) {
  std::lock_guard<std::mutex> hold(lock);
  const auto found = spelled.find(word);
  return found != spelled.end() ? found->second : kUnasked;
}

void OSpellingValidatorEnglish::Answers::KeepSpelled(const std::u16string& word, int8_t answer) {
  std::lock_guard<std::mutex> hold(lock);
  if (spelled.size() >= kMostAnswers) spelled.clear();
  spelled.emplace(word, answer);
}

bool OSpellingValidatorEnglish::CheckWord(const std::u16string& word) {
  if (word.empty()) return false;  // Hunspell calls nothing a word
  if (document_ && document_->dictionaryFlag != 0) {
    Answers& answers = AnswersFor(word);
    int8_t answer = CannotBeEnglish(word) ? kNotSpelled : answers.Spelled(word);
    if (answer == kUnasked) {
      ScopedLock hold(Threading(document_), kDictionaryLock);
      // Another job may have asked while this one waited for the dictionary.
      answer = answers.Spelled(word);
      if (answer == kUnasked) {
        std::string text;
        answer = kNotSpelled;
        if (dictionary_ && Encode(word, text) && dictionary_->spell(text))
          answer = text != "tho" && text != "eek" ? kSpelled : kRejected;
        // Not kept before the dictionary is loaded: Open may still load it.
        if (dictionary_) answers.KeepSpelled(word, answer);
      }
    }
    if (answer != kNotSpelled) return answer == kSpelled;
  }
  if (!document_ || !document_->dictionaryWordLists) return false;
  return FindInWordLists(*document_->dictionaryWordLists, word);
}

bool FindInWordLists(const DictionaryWordLists& lists, const std::u16string& word) {
  if (!lists.loaded || word.empty()) return false;
  auto written = [&] { return lists.writtenA.count(word) > 0 || lists.writtenB.count(word) > 0; };
  const bool secondLower = word.size() < 2 || IsLower(word[1]);
  for (size_t i = 2; i < word.size(); ++i)
    if (IsLower(word[i]) != secondLower) return written();  // mixed case after the first letter
  if (secondLower || !IsLower(word[0])) {
    const std::u16string folded = FoldCase(word, lists.caseMode == 1);
    return lists.foldedC.count(folded) > 0 || lists.foldedD.count(folded) > 0;
  }
  return written();  // "aBCD": a lower-case start before capitals
}

}  // namespace ocr
