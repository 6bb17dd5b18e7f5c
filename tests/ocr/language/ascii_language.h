#pragma once
// The character answers of a test language over printable ASCII, for fake
// languages whose tests care only about which words they accept or suggest.
#include <cstdint>

#include "ocr/language/language.h"

namespace ocr::test_support {

class AsciiLanguage : public OLanguageBase {
 public:
  using OLanguageBase::OLanguageBase;
  int32_t GetAlphabetSize() const override { return 95; }
  char16_t MapChar(int32_t c) const override { return static_cast<char16_t>(c); }
  char16_t NormalizeChar(int32_t c) const override { return static_cast<char16_t>(c); }
  bool IsLetter(int32_t c) const override { return (c | 32) >= 'a' && (c | 32) <= 'z'; }
  bool IsDigit(int32_t c) const override { return c >= '0' && c <= '9'; }
  int32_t ToUpper(int32_t c) const override { return c; }
  int32_t ToLower(int32_t c) const override { return c; }
};

}  // namespace ocr::test_support
