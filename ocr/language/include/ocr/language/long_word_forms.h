// The long words a Hunspell dictionary can make. For a word of letters, a
// suggestion without a space or a hyphen is one of the dictionary's words
// in some case (the others join two words), so readings without a space or
// a hyphen that cannot spell any word this long cannot spell a suggestion
// either, and the dictionary need not be asked.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ocr {

struct LongWordForms {
  // Words shorter than this are not listed.
  size_t shortest = 0;
  // Every word of at least `shortest` characters that a stem and its affixes
  // can make, and some it cannot (affix conditions are not tested), with
  // ASCII letters in lower case, in order. Stems the dictionary never
  // suggests (offensive words) are left out.
  std::vector<std::u16string> forms;
};

// The long forms of the dictionary in the two files, or null when they
// cannot be read or when the affix file lets letters make words some other
// way than one stem with its affixes (compounds of letters, affixes on
// affixes, flag aliases, ignored or converted characters), or lets its
// suggestions bring digits into a word of letters: the list would then
// miss suggestions.
std::unique_ptr<const LongWordForms> ReadLongWordForms(const std::string& affixPath, const std::string& wordsPath,
                                                       size_t shortest);

// ASCII letters in lower case, every other code as it is.
inline char16_t FoldAsciiCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace ocr
