/*
 * Translates font data into Windows numbers with two stateless lookups, one from PostScript weight
 * names to weights and one from OS/2 code-page bits to charsets. Each has a value for no match: 0
 * for the weight, 1 for the charset.
 */
#include "gdi/windows_font.h"

#include <strings.h>

namespace gdi {

int WeightFromPostScriptWeightName(const std::string& name) {
  static const struct {
    const char* name;
    int weight;
  } kWeights[] = {
      {"Thin", 100},       {"UltraLight", 200}, {"ExtraLight", 200}, {"Light", 300},
      {"Book", 400},       {"Regular", 400},    {"Normal", 400},     {"Medium", 500},
      {"Demi", 600},       {"DemiBold", 600},   {"SemiBold", 600},   {"Bold", 700},
      {"ExtraBold", 800},  {"Extra Bold", 800}, {"UltraBold", 800},  {"Heavy", 900},
      {"Black", 900},      {"Ultra", 900},      {"UltraBlack", 900}, {"Fat", 1000},
      {"ExtraBlack", 1000},
  };
  // Only trailing spaces are dropped, so "bold " gives 700, while the inner space of "Extra Bold"
  // needs its own row.
  std::string trimmed = name;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  for (const auto& row : kWeights) {
    // Compares whole names without regard to case, so "DemiBold" cannot stop at "Demi" and row
    // order does not matter.
    if (strcasecmp(trimmed.c_str(), row.name) == 0) return row.weight;
  }
  return 0;
}

// Unlisted bits, such as 9, give 1, which ReadFace takes as no charset found.
int CharsetForCodePageBit(int bit) {
  // The character sets Windows gives for the OS/2 code-page bits.
  switch (bit) {
    case 0: return 0;     // ANSI (1252)
    case 1: return 238;   // Eastern Europe (1250)
    case 2: return 204;   // Cyrillic (1251)
    case 3: return 161;   // Greek (1253)
    case 4: return 162;   // Turkish (1254)
    case 5: return 177;   // Hebrew (1255)
    case 6: return 178;   // Arabic (1256)
    case 7: return 186;   // Baltic (1257)
    case 8: return 163;   // Vietnamese (1258)
    case 16: return 222;  // Thai (874)
    case 17: return 128;  // Shift-JIS (932)
    case 18: return 134;  // GB2312 (936)
    case 19: return 129;  // Hangul (949)
    case 20: return 136;  // Big5 (950)
    case 21: return 130;  // Johab (1361)
    case 31: return 2;    // symbol
    default: return 1;
  }
}

}  // namespace gdi
