// The search for the best reading of a word. Plausibility comes from the
// language; among plausible readings the one with the smallest fit wins,
// where glyphs inside a confirmed run of the word count for less.
#include "ocr/recognize/best_reading.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ocr/language/language.h"
#include "ocr/model/document.h"
#include "ocr/recognize/char_hypothesis.h"
#include "ocr/recognize/model_access.h"
#include "ocr/recognize/models.h"

namespace ocr {

OLanguageBase* LanguageJudge::Language() {
  std::lock_guard<std::mutex> hold(lock_);
  if (language_) return language_;
  if (cachedLanguage_) return language_ = cachedLanguage_;
  if (!document_) return nullptr;
  const auto& list = document_->languages;
  const int32_t selected = document_->currentLanguage;
  if (selected >= 0 && static_cast<size_t>(selected) < list.size() && list[selected]) {
    return language_ = cachedLanguage_ = list[selected].get();
  }
  if (list.size() == 1) return language_ = cachedLanguage_ = list[0].get();
  return list.empty() ? nullptr : list[0].get();
}

OLanguageBase* LanguageJudge::SettledLanguage() {
  std::lock_guard<std::mutex> hold(lock_);
  return language_;
}

OLanguageBase* GetCurrentLanguage(LanguageJudge& judge) { return judge.Language(); }

bool LanguageJudge::CountsWords() const {
  return document_ && document_->languages.size() > 1 && document_->currentLanguage < 0;
}

int32_t LanguageJudge::EvaluateWord(const std::vector<int32_t>& word, std::vector<int32_t>& runLengths) {
  runLengths.assign(word.size(), 1);
  if (!CountsWords()) {
    OLanguageBase* language = Language();
    if (!language) return withoutLanguage;
    const int32_t result = language->CheckWordPlausibility(word, &runLengths);
    runLengths.resize(word.size(), 1);
    return result;
  }
  // Several languages and none chosen: every language judges, and the one
  // that has accepted the most words so far speaks.
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (languages_.empty()) {
      for (const auto& l : document_->languages) languages_.push_back(l.get());
      wordCounts_.assign(languages_.size(), 0);
      charCounts_.assign(languages_.size(), 0);
    }
  }
  std::vector<int32_t> results(languages_.size(), kWordImplausible);
  std::vector<std::vector<int32_t>> runs(languages_.size());
  for (size_t l = 0; l < languages_.size(); ++l) {
    if (languages_[l]) results[l] = languages_[l]->CheckWordPlausibility(word, &runs[l]);
  }
  std::lock_guard<std::mutex> hold(lock_);
  size_t best = 0;
  for (size_t l = 0; l < languages_.size(); ++l) {
    if (results[l] == kWordPlausible) {
      wordCounts_[l] += static_cast<int32_t>(word.size());
      charCounts_[l] += static_cast<int32_t>(word.size());
    } else if (languages_[l]) {
      for (int32_t c : word) charCounts_[l] += languages_[l]->MapChar(c) != kNoChar ? 1 : 0;
    }
    if (wordCounts_[l] > wordCounts_[best]) best = l;
  }
  if (languages_.empty()) return withoutLanguage;
  runLengths = runs[best];
  runLengths.resize(word.size(), 1);
  return results[best];
}

namespace {

bool IsCode(const GlyphMatch& m, char16_t c) { return m.model && CodeOf(m.model) == c; }
int32_t CodeOfMatch(const GlyphMatch& m) { return m.model ? CodeOf(m.model) : 0; }
bool IsNarrowStroke(const GlyphMatch& m) { return IsCode(m, u'i') || IsCode(m, u'l') || IsCode(m, u'I'); }

// Whether a dictionary's suggestion can hold the code. Suggestions are words
// of the dictionary, or two of them joined by a space or a hyphen; English
// words hold letters, digits, apostrophes, hyphens, full stops ("etc.") and
// ampersands ("AT&T"). The other ASCII marks never appear in them, and
// neither does a glyph without a model (code 0).
bool IsSpelledInSuggestions(int32_t c) {
  if (c >= 0x80) return true;  // letters of other alphabets, typographic apostrophes
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c == '\'' || c == '-' || c == '.' || c == '&' || c == ' ';
}

// One search over the records [first, last).
class WordSearch {
 public:
  WordSearch(LanguageJudge& judge, CharRecord* first, CharRecord* last)
      : judge_(judge), records_(first), count_(static_cast<int32_t>(last - first)), single_(!judge.CountsWords()) {}

  bool Run(bool applyPartial);

 private:
  const CharHypothesis* Reading(int32_t k, int32_t i) const {
    const auto& hs = records_[k].hypotheses;
    return i >= 0 && static_cast<size_t>(i) < hs.size() ? &hs[i] : nullptr;
  }
  // The reading of record k ends in a hyphen that breaks the word across a
  // line: the next record starts left of it and lower.
  bool EndsInLineBreakHyphen(int32_t k, const CharHypothesis& h) const {
    if (h.glyphMatches.empty() || k + 1 >= count_ || !IsCode(h.glyphMatches.back(), u'-')) return false;
    const ORectD& here = records_[k].box;
    const ORectD& next = records_[k + 1].box;
    return next.left < h.glyphMatches.back().box.left && next.top > here.top && next.bottom > here.bottom;
  }
  // 0 with the word in `word`; -2 a choice outside its record's readings;
  // -1 letters of mixed slant.
  int32_t BuildWord(const std::vector<int32_t>& choice, std::vector<int32_t>& word) const;
  // Whether the choice takes a held reading (see CharHypothesis::heldTo)
  // whose word the language likes no better than `result`, the judgement of
  // the word the held readings' sources spell in their places.
  bool HeldWithoutCause(const std::vector<int32_t>& choice, int32_t result);
  int32_t Evaluate(const std::vector<int32_t>& word, std::vector<int32_t>& runs);
  double Score(const std::vector<int32_t>& choice, const std::vector<int32_t>& runs) const;
  // What Score could at the least give for the choice, whatever runs the
  // language confirms.
  double ScoreFloor(const std::vector<int32_t>& choice) const;
  // Each reading's codes, slants and share of ScoreFloor, found once per
  // search: a search asks for them for every one of thousands of choices.
  void PrepareReadings();
  void Consider(const std::vector<int32_t>& choice);
  // Whether the glyphs alone fit the choice too much worse than the first
  // reading for a word of the language to outweigh them.
  bool FitsTooPoorly(const std::vector<int32_t>& choice) const;
  // The last record keeps its first reading when that is a lone closing
  // mark: a suggestion need not spell it.
  bool EndsInClosingMark() const;
  // Whether some suggestion could cover every record (see IsSpelledInSuggestions).
  bool SuggestionsCouldMatch() const;
  // Whether the dictionary could suggest a word the records spell; false
  // only when that is sure (see LongWordForms).
  bool DictionaryWordCouldMatch(const LongWordForms* longForms) const;
  bool SpellsFolded(const std::u16string& form, int32_t k, size_t p, int32_t& visits) const;
  void MatchSuggestion(const std::vector<int32_t>& codes, size_t p, std::vector<int32_t>& choice);
  void Apply();

  LanguageJudge& judge_;
  CharRecord* records_;
  int32_t count_;
  bool single_;  // the judge counts nothing per word: a word may go unjudged
  std::vector<int32_t> firstWord_;
  std::vector<int32_t> bestChoice_, bestRuns_;
  int32_t bestResult_ = kWordImplausible;
  double bestScore_ = kNoFigure;
  // The fit, uneased, that a choice may not pass for the language to prefer it.
  double fitBound_ = kNoFigure;
  bool taken_ = false;
  int32_t suggestionVisits_ = 0;
  // Consider's word and run lengths, kept from one choice to the next: a
  // search considers thousands of choices.
  std::vector<int32_t> word_, runs_, sourceWord_, sourceRuns_;
  struct PreparedReading {
    double outliers = 0, allSum = 0, ordinarySum = 0;  // ScoreFloor's sums
    int32_t all = 0, ordinary = 0;
    size_t firstCode = 0, codeCount = 0;  // in readingCodes_
    size_t firstHeld = 0, heldCount = 0;  // its source's codes in readingCodes_
    bool held = false;
    int8_t firstSlant = -1, lastSlant = -1;  // of its first and last letter: -1 none, 1 italic
    bool mixedSlant = false;
  };
  std::vector<PreparedReading> readings_;  // record by record, reading by reading
  std::vector<size_t> readingFirst_;       // each record's first reading
  std::vector<int32_t> readingCodes_;
};

int32_t WordSearch::Evaluate(const std::vector<int32_t>& word, std::vector<int32_t>& runs) {
  int32_t result = judge_.EvaluateWord(word, runs);
  if (result == kWordPartlyPlausible) {
    // A changed character counts only inside a confirmed run.
    for (size_t g = 0; g < word.size(); ++g) {
      if (runs[g] <= 1 && (g >= firstWord_.size() || word[g] != firstWord_[g])) return kWordImplausible;
    }
  }
  return result;
}

double WordSearch::Score(const std::vector<int32_t>& choice, const std::vector<int32_t>& runs) const {
  double outliers = 0, ordinarySum = 0, allSum = 0;
  int32_t ordinary = 0, all = 0;
  size_t g = 0;
  int32_t a = 0;
  for (int32_t k = 0; k < count_; ++k) {
    const CharHypothesis* h = Reading(k, choice[k]);
    if (!h) return kUnusableScore;
    outliers += h->outlierCount;
    const bool lineHyphen = EndsInLineBreakHyphen(k, *h);
    const auto& ms = h->glyphMatches;
    for (size_t j = 0; j < ms.size(); ++j) {
      double d = ms[j].penalizedDistance;
      if (!(lineHyphen && j + 1 == ms.size())) {
        // "ii", "ll", "Il"... are as often a misread "u", "n" or "H":
        // their runs count one glyph less.
        if (a == 0 && IsNarrowStroke(ms[j]) && j + 1 < ms.size() && IsNarrowStroke(ms[j + 1])) a = -1;
        const int32_t r = (g < runs.size() ? runs[g] : 1) + a;
        if (r >= 2) d *= 1.0 - std::min(kMostRunEasing, r * 0.06 + 0.08);
        ++g;
      }
      allSum += d * d;
      ++all;
      if (IsOrdinaryGlyph(ms[j].model)) {
        ordinarySum += d * d;
        ++ordinary;
      }
    }
  }
  const double A = ordinary > 0 ? std::sqrt(ordinarySum / ordinary) : 0.0;
  const double B = all > 0 ? std::sqrt(allSum / all) : 0.0;
  return outliers + std::max(A, B);
}

void WordSearch::PrepareReadings() {
  // A confirmed run takes at most 60 % off a glyph's distance.
  constexpr double kLeast = 1.0 - kMostRunEasing;
  readings_.clear();
  readingCodes_.clear();
  readingFirst_.assign(static_cast<size_t>(count_), 0);
  for (int32_t k = 0; k < count_; ++k) {
    readingFirst_[static_cast<size_t>(k)] = readings_.size();
    for (const CharHypothesis& h : records_[k].hypotheses) {
      PreparedReading r;
      r.outliers = h.outlierCount;
      r.firstCode = readingCodes_.size();
      const bool dropHyphen = EndsInLineBreakHyphen(k, h);
      for (size_t j = 0; j < h.glyphMatches.size(); ++j) {
        const GlyphMatch& m = h.glyphMatches[j];
        const double d = m.penalizedDistance * kLeast;
        r.allSum += d * d;
        ++r.all;
        if (IsOrdinaryGlyph(m.model)) {
          r.ordinarySum += d * d;
          ++r.ordinary;
        }
        if (m.model && m.model->isLetter) {
          const int8_t slant = m.model->italic != 0 ? 1 : 0;
          if (r.firstSlant < 0) r.firstSlant = slant;
          if (r.lastSlant >= 0 && r.lastSlant != slant) r.mixedSlant = true;
          r.lastSlant = slant;
        }
        if (!(dropHyphen && j + 1 == h.glyphMatches.size())) readingCodes_.push_back(CodeOfMatch(m));
      }
      r.codeCount = readingCodes_.size() - r.firstCode;
      r.held = !h.heldTo.empty();
      r.firstHeld = readingCodes_.size();
      for (size_t j = 0; j < h.heldTo.size(); ++j) {
        if (!(dropHyphen && j + 1 == h.heldTo.size() && h.heldTo[j] == '-')) readingCodes_.push_back(h.heldTo[j]);
      }
      r.heldCount = readingCodes_.size() - r.firstHeld;
      readings_.push_back(r);
    }
  }
}

int32_t WordSearch::BuildWord(const std::vector<int32_t>& choice, std::vector<int32_t>& word) const {
  word.clear();
  int8_t previousSlant = -1;
  for (int32_t k = 0; k < count_; ++k) {
    const int32_t i = choice[k];
    if (i < 0 || static_cast<size_t>(i) >= records_[k].hypotheses.size()) return -2;
    const PreparedReading& r = readings_[readingFirst_[static_cast<size_t>(k)] + static_cast<size_t>(i)];
    if (r.firstSlant >= 0) {
      if (r.mixedSlant || (previousSlant >= 0 && previousSlant != r.firstSlant)) return -1;
      previousSlant = r.lastSlant;
    }
    const int32_t* codes = readingCodes_.data() + r.firstCode;
    word.insert(word.end(), codes, codes + r.codeCount);
  }
  return 0;
}

bool WordSearch::HeldWithoutCause(const std::vector<int32_t>& choice, int32_t result) {
  // With several languages a second look would count the word twice.
  if (!single_) return false;
  bool anyHeld = false;
  sourceWord_.clear();
  for (int32_t k = 0; k < count_; ++k) {
    const PreparedReading& r = readings_[readingFirst_[static_cast<size_t>(k)] + static_cast<size_t>(choice[k])];
    anyHeld = anyHeld || r.held;
    const int32_t* codes = readingCodes_.data() + (r.held ? r.firstHeld : r.firstCode);
    sourceWord_.insert(sourceWord_.end(), codes, codes + (r.held ? r.heldCount : r.codeCount));
  }
  return anyHeld && Evaluate(sourceWord_, sourceRuns_) >= result;
}

double WordSearch::ScoreFloor(const std::vector<int32_t>& choice) const {
  double outliers = 0, ordinarySum = 0, allSum = 0;
  int32_t ordinary = 0, all = 0;
  for (int32_t k = 0; k < count_; ++k) {
    const int32_t i = choice[k];
    if (i < 0 || static_cast<size_t>(i) >= records_[k].hypotheses.size()) return kUnusableScore;
    const PreparedReading& share = readings_[readingFirst_[static_cast<size_t>(k)] + static_cast<size_t>(i)];
    outliers += share.outliers;
    allSum += share.allSum;
    all += share.all;
    ordinarySum += share.ordinarySum;
    ordinary += share.ordinary;
  }
  const double A = ordinary > 0 ? std::sqrt(ordinarySum / ordinary) : 0.0;
  const double B = all > 0 ? std::sqrt(allSum / all) : 0.0;
  return outliers + std::max(A, B);
}

void WordSearch::Consider(const std::vector<int32_t>& choice) {
  std::vector<int32_t>& word = word_;
  std::vector<int32_t>& runs = runs_;
  // A choice that cannot beat the best even with every glyph in a confirmed
  // run is not put to the language: the spelling checks are the dearest part
  // of the search, and the judge keeps no state of its own for one language.
  // Most choices end here, before their word is spelled out.
  if (single_ && ScoreFloor(choice) > bestScore_ + 1e-9 * (1.0 + std::fabs(bestScore_))) return;
  if (BuildWord(choice, word) != 0) return;
  const int32_t result = Evaluate(word, runs);
  if (result < kWordPartlyPlausible) return;
  const double score = Score(choice, runs);
  if (score <= bestScore_ && FitsTooPoorly(choice)) return;
  if (score <= bestScore_ && HeldWithoutCause(choice, result)) return;
  if (score < bestScore_ || (score == bestScore_ && !taken_)) {
    taken_ = true;
    bestScore_ = score;
    bestChoice_ = choice;
    bestRuns_ = runs;
    bestResult_ = result;
  }
}

bool WordSearch::FitsTooPoorly(const std::vector<int32_t>& choice) const {
  return Score(choice, {}) > fitBound_;
}

bool WordSearch::EndsInClosingMark() const {
  const CharHypothesis* last = Reading(count_ - 1, 0);
  if (!last || last->glyphMatches.size() != 1) return false;
  const char16_t c = CodeOf(last->glyphMatches[0].model);
  return std::u16string(u".,!?\"':)").find(c) != std::u16string::npos;
}

bool WordSearch::SuggestionsCouldMatch() const {
  const int32_t needed = EndsInClosingMark() ? count_ - 1 : count_;
  for (int32_t k = 0; k < needed; ++k) {
    bool spelled = false;
    for (const CharHypothesis& h : records_[k].hypotheses) {
      spelled = !h.glyphMatches.empty() &&
                std::all_of(h.glyphMatches.begin(), h.glyphMatches.end(),
                            [](const GlyphMatch& m) { return IsSpelledInSuggestions(CodeOfMatch(m)); });
      if (spelled) break;
    }
    if (!spelled) return false;
  }
  return true;
}

bool WordSearch::DictionaryWordCouldMatch(const LongWordForms* longForms) const {
  if (!longForms) return true;
  // For a word of letters the dictionary suggests, besides words joined by
  // a space or a hyphen, only words it can make itself (in some case).
  // Readings without a space or a hyphen spell no joined words, so when
  // even their shortest spelling is as long as the long forms, only those
  // remain to be tried. Readings that no suggestion can hold take no part.
  const bool closing = EndsInClosingMark();
  size_t least = 0, most = 0;
  for (int32_t k = 0; k < count_; ++k) {
    size_t fewest = SIZE_MAX, longest = 0;
    for (const CharHypothesis& h : records_[k].hypotheses) {
      const auto& ms = h.glyphMatches;
      if (ms.empty() || !std::all_of(ms.begin(), ms.end(),
                                     [](const GlyphMatch& m) { return IsSpelledInSuggestions(CodeOfMatch(m)); }))
        continue;
      const bool joins = std::any_of(ms.begin(), ms.end(), [](const GlyphMatch& m) {
        const int32_t c = CodeOfMatch(m);
        return c == ' ' || c == '-';
      });
      if (joins) return true;
      fewest = std::min(fewest, ms.size());
      longest = std::max(longest, ms.size());
    }
    most += longest;
    if (longest > 0 && !(closing && k == count_ - 1)) least += fewest;
  }
  if (least < longForms->shortest) return true;
  for (const std::u16string& form : longForms->forms) {
    if (form.size() < least || form.size() > most) continue;
    int32_t visits = 0;
    if (SpellsFolded(form, 0, 0, visits)) return true;
  }
  return false;
}

// MatchSuggestion's walk with ASCII case folded; true also when the walk
// grows too long to finish. It compares the codes with the form's
// characters as they stand, as the language of the dictionary (English)
// normalises none.
bool WordSearch::SpellsFolded(const std::u16string& form, int32_t k, size_t p, int32_t& visits) const {
  if (++visits > kMaxWordCombinations) return true;
  const bool complete = k == count_ || (k == count_ - 1 && EndsInClosingMark());
  if (complete && p == form.size()) return true;
  if (k >= count_) return false;
  for (const CharHypothesis& h : records_[k].hypotheses) {
    const auto& ms = h.glyphMatches;
    if (ms.empty() || p + ms.size() > form.size()) continue;
    bool same = true;
    for (size_t j = 0; j < ms.size() && same; ++j)
      same = FoldAsciiCase(static_cast<char16_t>(CodeOfMatch(ms[j]))) == form[p + j];
    if (same && SpellsFolded(form, k + 1, p + ms.size(), visits)) return true;
  }
  return false;
}

void WordSearch::MatchSuggestion(const std::vector<int32_t>& codes, size_t p, std::vector<int32_t>& choice) {
  // Readings of the same codes in several fonts would multiply without end.
  if (++suggestionVisits_ > kMaxWordCombinations) return;
  const int32_t k = static_cast<int32_t>(choice.size());
  const bool complete = k == count_ || (k == count_ - 1 && EndsInClosingMark());
  if (complete && p == codes.size()) {
    std::vector<int32_t> full = choice;
    full.resize(count_, 0);
    // A dictionary word: every glyph stands in a confirmed run of its length.
    const std::vector<int32_t> runs(codes.size() + 1, static_cast<int32_t>(codes.size()));
    const double score = Score(full, runs);
    if (score <= bestScore_ && !FitsTooPoorly(full)) {
      bestScore_ = score;
      bestChoice_ = full;
      bestRuns_ = runs;
      bestResult_ = kWordPlausible;
    }
  }
  if (k >= count_) return;
  const auto& hs = records_[k].hypotheses;
  for (size_t i = 0; i < hs.size(); ++i) {
    const auto& ms = hs[i].glyphMatches;
    if (ms.empty() || p + ms.size() > codes.size()) continue;
    bool same = true;
    for (size_t j = 0; j < ms.size() && same; ++j) same = CodeOfMatch(ms[j]) == codes[p + j];
    if (!same) continue;
    choice.push_back(static_cast<int32_t>(i));
    MatchSuggestion(codes, p + ms.size(), choice);
    choice.pop_back();
  }
}

void WordSearch::Apply() {
  size_t g = 0;
  for (int32_t k = 0; k < count_; ++k) {
    auto& hs = records_[k].hypotheses;
    const int32_t i = bestChoice_[k];
    if (i >= 1 && static_cast<size_t>(i) < hs.size()) {
      CharHypothesis chosen = hs[i];
      const int32_t n = g < bestRuns_.size() ? bestRuns_[g] : 1;
      const double f = n >= 2 ? std::min(kMostRunEasing, n * 0.06 + 0.08) : 0.0;
      chosen.penalizedFit *= 1.0 - f;
      for (int32_t c = i; c > 0; --c) hs[c] = std::move(hs[c - 1]);
      hs[0] = std::move(chosen);
    }
    if (hs.empty()) continue;
    const size_t glyphs = hs[0].glyphMatches.size();
    g += EndsInLineBreakHyphen(k, hs[0]) && glyphs > 0 ? glyphs - 1 : glyphs;
  }
}

bool WordSearch::Run(bool applyPartial) {
  if (count_ < 1 || count_ > kMaxWordRecords) return false;
  for (int32_t k = 0; k < count_; ++k) {
    if (records_[k].hypotheses.empty() || records_[k].hypotheses[0].shapeFit >= kUnusableScore) return false;
  }
  PrepareReadings();
  std::vector<int32_t> choice(count_, 0);
  if (BuildWord(choice, firstWord_) != 0) return false;
  std::vector<int32_t> runs;
  const int32_t base = judge_.EvaluateWord(firstWord_, runs);
  if (base == kWordPlausible) return true;
  bestChoice_ = choice;
  bestRuns_ = runs;
  bestResult_ = base == kWordPartlyPlausible ? kWordPartlyPlausible : kWordImplausible;
  bestScore_ = Score(choice, runs);
  fitBound_ = Score(choice, {}) * kMostFitLossForWord;

  // One record changed at a time.
  struct Alternative {
    double key;
    int32_t k, i;
  };
  std::vector<Alternative> alternatives;
  for (int32_t k = 0; k < count_; ++k) {
    const auto& hs = records_[k].hypotheses;
    for (int32_t i = 1; i < static_cast<int32_t>(hs.size()); ++i) {
      choice[k] = i;
      Consider(choice);
      choice[k] = 0;
      alternatives.push_back({hs[i].penalizedFit, k, i});
    }
  }
  std::sort(alternatives.begin(), alternatives.end(), [](const Alternative& a, const Alternative& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.k != b.k ? a.k < b.k : a.i < b.i;
  });

  // Combinations with at most one alternative per record, counted like a
  // binary number whose lowest digit is the cheapest alternative.
  std::vector<uint8_t> set(alternatives.size(), 0);
  int32_t counter = 1;
  bool scanning = true;
  while (scanning && counter < kMaxWordCombinations) {
    scanning = false;
    for (size_t a = 0; a < alternatives.size(); ++a) {
      const Alternative& alt = alternatives[a];
      if (set[a]) {
        set[a] = 0;
        choice[alt.k] = 0;
        continue;
      }
      if (choice[alt.k] != 0) continue;
      set[a] = 255;
      choice[alt.k] = alt.i;
      Consider(choice);
      ++counter;
      scanning = true;
      break;
    }
  }
  const bool boundHit = counter >= kMaxWordCombinations;

  // Suggestions come only from a language the judge has settled on: while
  // several compete, the first one's dictionary is no better than the rest.
  OLanguageBase* language = judge_.SettledLanguage();
  // A suggestion is taken only when readings of the records spell it whole,
  // so a run with a record no suggestion can spell (a comma or a bracket
  // between words) is not put to the dictionary: each suggestion holds the
  // dictionary, which all jobs of the page share, for tens of milliseconds.
  if (bestResult_ != kWordPlausible && language && boundHit && SuggestionsCouldMatch()) {
    std::vector<std::u16string> suggestions;
    const bool askDictionary = DictionaryWordCouldMatch(language->validator ? language->validator->LongForms() : nullptr);
    if (language->SuggestCorrections(records_, records_ + count_, suggestions, askDictionary) == 0) {
      for (const std::u16string& s : suggestions) {
        std::vector<int32_t> codes;
        for (char16_t c : s) codes.push_back(language->NormalizeChar(c));
        std::vector<int32_t> partial;
        suggestionVisits_ = 0;
        MatchSuggestion(codes, 0, partial);
      }
    }
  }

  if (bestResult_ == kWordImplausible || (bestResult_ == kWordPartlyPlausible && !applyPartial)) return false;
  Apply();
  return bestResult_ == kWordPlausible;
}

}  // namespace

bool ChooseBestHypotheses(LanguageJudge& judge, bool applyPartial, CharRecord* first, CharRecord* last) {
  if (!first || !last || last < first) return false;
  WordSearch search(judge, first, last);
  return search.Run(applyPartial);
}

}  // namespace ocr
