// The dictionary words that readings of a run of records spell whole: the
// corrections a word search can take when trying its combinations one by
// one ran past its bound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ocr/language/long_word_forms.h"

namespace ocr {

struct CharRecord;

// Walks the records [first, last) with one reading of each, in step with
// the dictionary's forms (ASCII case folded), so that only readings that go
// on spelling some form are followed. A walk that has spelled a whole form
// may go on after a reading of a space or a hyphen to spell a second one
// (two words run together; a hyphen only between words of two letters or
// more). A last record whose best reading is a closing
// mark may be left out. Each text so spelt that `spelled` accepts (every
// part of it, for two words) is listed once, in the order found, as read
// (its case and its joining mark). The walk ends after `mostSteps` steps,
// so its work is bounded by a count and its result is the same on any
// machine.
std::vector<std::u16string> WordsTheReadingsSpell(const CharRecord* first, const CharRecord* last,
                                                  const LongWordForms& forms,
                                                  const std::function<bool(const std::u16string&)>& spelled,
                                                  int32_t mostSteps);

}  // namespace ocr
