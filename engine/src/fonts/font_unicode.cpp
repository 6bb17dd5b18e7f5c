/*
 * Converts between character code values and text, and decides whether a font's ToUnicode map can
 * be used. JudgeToUnicode reduces each translation to one value, or to kCodeNone, and then weighs
 * the values as a whole. TextForCodeValue turns such a value back into text, and
 * NormalizeUnicodeText replaces special and compatibility characters in text with plain ones. A
 * value stands for at most one UTF-16 unit, apart from the ligature constants, which have their
 * own spelling.
 */
#include "fonts/font_unicode.h"

#include "fonts/encoding_tables.h"

namespace engine {

std::u16string TextForCodeValue(int value, bool realBlank, bool* unmapped) {
  *unmapped = true;
  if (value == kCodeNone) return std::u16string();
  *unmapped = false;
  // The named constants are handled before the sign test, so each gets its own text whatever its
  // number.
  switch (value) {
    case kCodeLigatureFt:
      return u"ft";
    case kCodeLigatureFj:
      return u"fj";
    case kCodeLigatureTh:
      return u"Th";
    case kCodeSpace:
      return u" ";
    default:
      break;
  }
  // Any other negative value becomes a space, which counts as mapped only if the caller says the
  // blank is real.
  if (value >= 0) return std::u16string(1, static_cast<char16_t>(value));
  *unmapped = !realBlank;
  return u" ";
}

std::u16string NormalizeUnicodeText(const std::u16string& text, bool* smallCaps,
                                    const std::function<bool(char16_t)>& faceHasGlyph) {
  // Calling an empty std::function throws; without a callback the face counts as lacking the glyph
  // and the replacement is used.
  auto face_has = [&faceHasGlyph](char16_t c) { return faceHasGlyph && faceHasGlyph(c); };
  std::u16string out;
  out.reserve(text.size());
  // Units are handled singly and the first matching branch wins. Surrogates match none and pass
  // through, so pairs stay intact.
  for (char16_t u : text) {
    if (u <= 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 || u == 0x180E || (u >= 0x2000 && u <= 0x200A) ||
        u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000) {
      out += u' ';
    } else if (u == 0xAD || u == 0x2212) {
      out += u'-';
    } else if (u == 0x2BC) {
      out += u'\'';
    } else if (u >= 0x200B && u <= 0x200F) {
      // zero-width characters and direction marks say nothing
    } else if (u == 0x25CF) {
      out += face_has(u) ? u : u'\u2022';
    } else if (u == 0xF642) {
      out += face_has(u) ? u : u'%';
    } else if (u >= 0xF643 && u <= 0xF64C) {
      // The character is kept if the face can show it; otherwise 0xF648, for example, is 5 past
      // the start and becomes "5".
      out += face_has(u) ? u : static_cast<char16_t>(u'0' + (u - 0xF643));
    } else if (u == 0xF6D9 || u == 0xF8E9) {
      out += u'\u00A9';
    } else if (u == 0xF721 || u == 0xF724 || u == 0xF726) {
      out += static_cast<char16_t>(u - 0xF700);
    } else if (u >= 0xF730 && u <= 0xF739) {
      out += static_cast<char16_t>(u'0' + (u - 0xF730));
    } else if (u >= 0xF761 && u <= 0xF77A) {
      // Small-capital letters become lower case, and the style is reported through the flag, which
      // is set but never cleared here.
      out += static_cast<char16_t>(u'a' + (u - 0xF761));
      if (smallCaps) *smallCaps = true;
    } else if (u >= 0xFB00 && u <= 0xFB04) {
      static const char16_t* const kLigatures[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl"};
      // One unit can become three: 0xFB03 has index 3 and gives "ffi", so the result may be longer
      // than the input.
      out += kLigatures[u - 0xFB00];
    } else if (u == 0xFB8A || u == 0xFB8B) {
      out += u'\u0698';
    } else if (u >= 0xFBD3 && u <= 0xFBD6) {
      out += u'\u06AD';
    } else if (u == 0xFBD7 || u == 0xFBD8) {
      out += u'\u06C7';
    } else if (u == 0xFBD9 || u == 0xFBDA) {
      out += u'\u06C6';
    } else if (u == 0xFBDB || u == 0xFBDC) {
      out += u'\u06C8';
    } else if (u == 0xFBDD) {
      out += u'\u0677';
    } else if (u == 0xFBDE || u == 0xFBDF) {
      out += u'\u06CB';
    } else if (u == 0xFBE0 || u == 0xFBE1) {
      out += u'\u06C5';
    } else {
      out += u;
    }
  }
  return out;
}

namespace {

// Known pairs are folded to one value, either a ligature or the character that both units stand
// for; the table is tried before the general rules.
int TwoUnitValue(char16_t a, char16_t b) {
  struct Pair {
    char16_t a, b;
    int value;
  };
  static const Pair kPairs[] = {
      {u'f', u'f', 0xFB00},
      {u'f', u'i', 0xFB01},
      {u'f', u'l', 0xFB02},
      {u'T', u'h', kCodeLigatureTh},
      {u'f', u'j', kCodeLigatureFj},
      {u'f', u't', kCodeLigatureFt},
      {0xB7, 0x2219, 0x2219},
      {u' ', 0xA0, u' '},
      {u'-', 0xAD, u'-'},
      {u'(', 0xFFFF, u'('},
      {u')', 0xFFFF, u')'},
      {u' ', u'.', u'.'},
  };
  for (const Pair& p : kPairs) {
    if (p.a == a && p.b == b) return p.value;
  }
  // A character outside the 16-bit range does not fit a single-unit value, so it counts as having
  // none.
  if (a >= 0xD800 && a <= 0xDBFF && b >= 0xDC00 && b <= 0xDFFF) return kCodeNone;
  // A leading C1 control carries no text, so the second unit is taken.
  if (a >= 0x80 && a <= 0x9F) return b;
  return kCodeNone;
}

int TranslationValue(const std::u16string& t) {
  switch (t.size()) {
    case 1:
      return t[0];
    case 2:
      return TwoUnitValue(t[0], t[1]);
    case 3:
      if (t == u"-\u00AD\u2010") return u'-';
      if (t == u"\t\r ") return u' ';
      if (t == u"ffi") return 0xFB03;
      if (t == u"ffl") return 0xFB04;
      return kCodeNone;
    case 4:
      return t == u"\t\r \u00A0" ? static_cast<int>(u' ') : static_cast<int>(kCodeNone);
    default:
      return kCodeNone;
  }
}

// A lone U+0000 is how producers (Chromium's among them) say that a glyph,
// such as a ligature of vowel signs whose characters another glyph already
// gave, stands for no text: nothing is given for that code. Counting it as a
// control value would throw away the whole map, and the font's letters would
// then be guessed from their shapes (an alef read as "l").
bool GivesNothing(const std::u16string& t) { return t.empty() || (t.size() == 1 && t[0] == 0); }

}  // namespace

bool JudgeToUnicode(const std::vector<std::u16string>& translations, bool symbolFamily,
                    const std::function<bool(int)>& isBlankDot, std::vector<int>* out) {
  const int size = static_cast<int>(translations.size());
  // Codes without a usable translation keep kCodeNone and are left out of the tallies below.
  out->assign(size, kCodeNone);

  // Pattern pass: maps that repeat each character (bold by overprinting) or
  // echo it, and maps that put a 0 before the code.
  int translated = 0, same = 0, echo = 0, zero = 0;
  for (int code = 0; code < size; ++code) {
    const std::u16string& t = translations[code];
    if (GivesNothing(t)) continue;
    ++translated;
    // Matches "AAA", "ABABA" and "ABABAB"; the echo test further down takes "AA" and "ABA".
    if ((t.size() == 3 && t[0] == t[1] && t[1] == t[2]) ||
        (t.size() == 5 && t[0] == t[2] && t[2] == t[4] && t[1] == t[3]) ||
        (t.size() == 6 && t[0] == t[2] && t[2] == t[4] && t[1] == t[3] && t[3] == t[5])) {
      ++same;
    }
    if ((t.size() == 2 && t[0] == t[1]) || (t.size() == 3 && t[2] == t[0] && t[1] != t[0])) ++echo;
    if (t.size() == 2 && t[0] == 0 && t[1] == code) ++zero;
    // Stops once the translations no longer all share one pattern; the unequal counts then also
    // keep first_unit_only false.
    if (zero > 127 || (translated != same && translated != echo && translated != zero)) break;
  }
  // At least 128 codes translated as 0 followed by the code itself: the whole range becomes
  // identity, codes without a translation included, and the checks below are skipped.
  if (zero > 127) {
    for (int code = 0; code < size; ++code) (*out)[code] = code;
    return true;
  }
  // One translation is no pattern: a map whose only entry is "ff" keeps the ligature 0xFB00
  // instead of being cut to "f".
  const bool first_unit_only = translated > 1 && (translated == same || translated == echo);

  for (int code = 0; code < size; ++code) {
    const std::u16string& t = translations[code];
    if (GivesNothing(t)) continue;
    int value = first_unit_only ? t[0] : TranslationValue(t);
    // A period becomes a space where the caller reports that the code's dot is blank.
    if (value == u'.' && isBlankDot && isBlankDot(code)) value = u' ';
    (*out)[code] = value;
  }

  int with_value = 0, equal_first = 0, private_use = 0, control = 0, low_with_value = 0, low_identity = 0;
  int first = kCodeNone;
  for (int code = 0; code < size; ++code) {
    const int v = (*out)[code];
    if (v == kCodeNone) continue;
    if (with_value++ == 0) first = v;
    if (v == first) ++equal_first;
    if (v >= 0xF000 && v <= 0xF0FF) ++private_use;
    if (v >= 0 && v <= 8) ++control;
    if (code < 128) {
      ++low_with_value;
      if (v == code) ++low_identity;
    }
  }
  // If all but one of the valued codes below 128 map to themselves, code 32 is made a space too.
  // With 65, 66 and 67 as identity and 32 giving 0xA0, the counts are 3 and 4, so 32 is corrected.
  // The tallies are not redone.
  if (low_identity > 2 && low_identity == low_with_value - 1 && size > 32 && (*out)[32] != 32) {
    (*out)[32] = 32;
  }
  // Several codes that all give the same character tell nothing apart. A single valued code passes
  // this test.
  if (with_value > 1 && equal_first == with_value) return false;
  // A map that is empty or lies wholly in 0xF000..0xF0FF is accepted for symbol families only.
  if (!symbolFamily && (with_value == 0 || private_use == with_value)) return false;
  // One value in 0..8 is tolerated, two reject the map. The values stay in out even when the
  // answer is false, so callers must heed the result.
  if (control >= 2) return false;
  return true;
}

}  // namespace engine
