// Character classes of writing systems that the text joins depend on.
#pragma once

namespace platform {

// Han ideographs, kana and the CJK punctuation and full-width forms:
// scripts written without spaces between words (Hangul spaces its words), so
// a line or page break inside their text is no word gap.
inline bool IsSpacelessScript(char16_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFF61 && c <= 0xFF9F);
}

}  // namespace platform
