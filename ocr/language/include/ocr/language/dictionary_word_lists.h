// Word lists a document may add to its spelling dictionary.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

namespace ocr {

struct DictionaryWordLists {
  int32_t loaded = 0;  // non-zero when usable
  // Words in their written case.
  std::unordered_set<std::u16string> writtenA;
  std::unordered_set<std::u16string> writtenB;
  // Words in the lists' one case: lower case for case mode 1, else upper.
  std::unordered_set<std::u16string> foldedC;
  std::unordered_set<std::u16string> foldedD;
  int32_t caseMode = 1;
};

}  // namespace ocr
