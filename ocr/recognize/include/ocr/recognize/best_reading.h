// The best reading of a word: a second-best reading of one character may
// turn an implausible letter string into a word of the language. The
// search tries the records' alternative readings one at a time, then in
// combinations (at most one alternative per record), keeps the plausible
// combination with the smallest fit, and moves the chosen readings to the
// front, easing their fit by the length of the confirmed run they are in.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "ocr/model/page.h"

namespace ocr {

class ODocument;
class OLanguageBase;

// The longest run of records a search takes, and its bound on combinations.
constexpr int32_t kMaxWordRecords = 60;
constexpr int32_t kMaxWordCombinations = 20000;
// The largest share of its fit a reading is eased by for standing in a
// confirmed run of the chosen word.
constexpr double kMostRunEasing = 0.6;
// How much worse than the first reading the glyphs, uneased, may fit a
// reading the language prefers. The easing alone lets a dictionary word
// win at twice the first reading's fit or more, and on a blurred page a
// word the dictionary lacks ("dolores", "labore") was read right and then
// lost to any word its letters' poorer readings spell ("deletes", "inhere").
constexpr double kMostFitLossForWord = 1.3;

// Judges recognised words for one recognition task: finds the language in
// use and, when the document has several and none is selected, lets each
// judge and follows the one that has accepted the most words. Jobs of the
// task judge words on several threads at once.
class LanguageJudge {
 public:
  explicit LanguageJudge(ODocument* document) : document_(document) {}
  LanguageJudge(const LanguageJudge&) = delete;
  LanguageJudge& operator=(const LanguageJudge&) = delete;

  // 1 implausible, 2 partly plausible, 3 plausible. `runLengths` gets one
  // entry per code: the length of the confirmed run it is in, else 1.
  int32_t EvaluateWord(const std::vector<int32_t>& word, std::vector<int32_t>& runLengths);
  // The language in use, or null (see GetCurrentLanguage).
  OLanguageBase* Language();
  // The language once the judge has settled on one; null while several
  // languages still compete, whose first is only a stand-in.
  OLanguageBase* SettledLanguage();
  ODocument* Document() const { return document_; }
  // Whether judging a word changes the judge: with several languages and
  // none chosen, each judged word counts for the languages that accept it.
  bool CountsWords() const;

  // What a word counts as when the document has no language at all. The
  // plug-in gives its documents no language yet, so words pass as read;
  // set it to kWordImplausible (1) to refuse every change instead.
  int32_t withoutLanguage = 3;

 private:
  ODocument* document_;
  std::mutex lock_;  // the lookups below and the counters
  std::vector<OLanguageBase*> languages_;
  std::vector<int32_t> wordCounts_, charCounts_;
  OLanguageBase* language_ = nullptr;
  OLanguageBase* cachedLanguage_ = nullptr;
};

// The language in use: the one already found; else the document's selected
// language (stored); else its only language (stored); else its first (not
// stored); else null.
OLanguageBase* GetCurrentLanguage(LanguageJudge& judge);

// Re-chooses the readings of the records [first, last) as a whole. True
// when the final reading is plausible (3). Runs of no record or of more
// than kMaxWordRecords, or with a record whose first reading is unusable,
// are left unchanged (false). Only the order of the records' readings (and
// the eased fit of a promoted reading) changes; with `applyPartial` a
// partly plausible best is applied too.
bool ChooseBestHypotheses(LanguageJudge& judge, bool applyPartial, CharRecord* first, CharRecord* last);

}  // namespace ocr
