// Whether a recognised word reads as the language: the word is cut into
// runs of letters and digits at separators, each run of two or more is
// checked against the dictionary (numbers pass as numbers), and the
// separators must agree with one another.
#include <string>

#include "ocr/language/language.h"

namespace ocr {
namespace {

bool IsApostrophe(int32_t c) { return c == '\'' || c == 0x2018; }

bool IsFirstSeparator(int32_t c) {
  switch (c) {
    case '-':
    case '/':
    case '_':
    case '&':
    case ',':
    case '\\':
    case '.':
    case '|':
    case '(':
      return true;
    default:
      return IsApostrophe(c);
  }
}

// A letter numbered by digits, "x1", "s27", "A4": how code, formulas and
// lists name their variables and steps. The letter may not be a shape a
// digit shares ('l', 'I', 'O', 'o'), nor the digits start with "11" or
// "13" (a misread "ll" or "B"): "l1" and "a11" stay misreadings.
bool IsLabel(const std::vector<int32_t>& w, int32_t start, int32_t length, int32_t digits) {
  if (length < 2 || digits != length - 1) return false;
  const int32_t c = w[start];
  if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) || c == 'l' || c == 'I' || c == 'O' || c == 'o')
    return false;
  for (int32_t i = start + 1; i < start + length; ++i)
    if (w[i] < '0' || w[i] > '9') return false;
  return !(length >= 3 && w[start + 1] == '1' && (w[start + 2] == '1' || w[start + 2] == '3'));
}

}  // namespace

int32_t OLanguageBase::CheckWordPlausibility(const std::vector<int32_t>& w, std::vector<int32_t>* runLengths) {
  const int32_t n = static_cast<int32_t>(w.size());
  if (runLengths) runLengths->assign(w.size(), 1);
  if (!validator || OpenSpellingValidator() < 0 || n == 0) return kWordImplausible;
  auto digitAt = [&](int32_t i) { return IsDigit(MapChar(w[i])); };
  auto letterAt = [&](int32_t i) { return IsLetter(MapChar(w[i])); };

  // A currency sign wants a number after it, a percent sign one before it,
  // a closing bracket or brace its opening one at the start.
  if (n >= 3) {
    for (int32_t i = 1; i < n; ++i) {
      if (w[i] == '$' && i < n - 1 && !digitAt(i + 1) && w[0] != '$') return kWordImplausible;
      if (w[i] == '%' && !digitAt(i - 1) && w[0] != '%') return kWordImplausible;
      if (w[i] == ']' && w[0] != '[') return kWordImplausible;
      // A brace closes what a brace opened, as a bracket does; an 'l' or
      // 'I' with a serif that reads as one would else end a plausible word.
      if (w[i] == '}' && w[0] != '{') return kWordImplausible;
    }
  }

  // A lone letter or digit closed by a bracket, "(a)", "b)", "(1)", "(C)",
  // labels a list item or stands for a sign. It has no run to look up, and
  // without this its misreadings ("(al", "bl", "(21") would be the only
  // plausible spellings of the ink and win over the bracket.
  if ((n == 2 || (n == 3 && w[0] == '(')) && w[n - 1] == ')') {
    const char16_t m = MapChar(w[n - 2]);
    if (IsLetter(m) || IsDigit(m)) return kWordPlausible;
  }

  int32_t s = -1;  // start of the current run
  int32_t d = 0;   // digits (and decimal points) in it
  int32_t r = 0;   // runs ended
  int32_t p = 0;   // the word's separator
  int32_t k = 0;   // plausible runs
  bool allGood = true;
  bool previousInRun = false;
  std::u16string text(w.size(), u'\0');
  for (int32_t g = 0; g < n; ++g) {
    const int32_t c = w[g];
    const char16_t m = MapChar(c);
    if (m == kNoChar) return kWordImplausible;
    text[g] = m;
    const bool inRun = IsLetter(m) || IsDigit(m);
    if (inRun) {
      if (s < 0) {
        s = g;
        d = 0;
      }
      if (IsDigit(m)) ++d;
    }
    const int32_t len = g - s;
    // A decimal point inside a number, and "n't" at the end, stay in the run.
    if (d == len && c == '.' && g < n - 1 && digitAt(g + 1)) {
      ++d;
      continue;
    }
    if (g == n - 2 && IsApostrophe(c) && previousInRun && s >= 0 && w[g + 1] == 't') continue;

    if ((!inRun && previousInRun) || (g == n - 1 && s >= 0)) {
      ++r;
      if (r == 1) {
        if (p != '(') p = c;
        if (g < n - 1 && !IsFirstSeparator(p)) return kWordImplausible;
      } else if (g < n - 1 && c != p && !(p == '(' && c == ')')) {
        return kWordImplausible;
      }
      if (g == n - 1 && c == '(') return kWordImplausible;
      const int32_t runLength = len + (inRun ? 1 : 0);
      if (runLength >= 2) {
        // A number is good whatever the dictionary says, so it is not asked.
        const bool allDigits = runLength == d;
        const bool checked = !allDigits && validator->CheckWord(text.substr(s, runLength)) &&
                             !(s > 0 && w[s - 1] == '$') && c != '$';
        const bool doubleL = runLength == 2 && w[s] == 'l' && w[s + 1] == 'l' && IsApostrophe(p);
        const bool label = IsLabel(w, s, runLength, d);
        if (checked || allDigits || doubleL || label) {
          if (runLengths)
            for (int32_t i = s; i < s + runLength; ++i) (*runLengths)[i] = runLength;
          bool counts = true;
          // "11" and "13" are as often a misread "ll" or "B": no run length,
          // and after a letter and an apostrophe ("it'11") no credit.
          if (allDigits && runLength > 1 && w[s] == '1' && (w[s + 1] == '1' || w[s + 1] == '3')) {
            if (runLengths) (*runLengths)[s] = (*runLengths)[s + 1] = 1;
            if (w[s + 1] == '1' && s > 1 && IsApostrophe(w[s - 1]) && letterAt(s - 2) &&
                (s >= n - 2 || !(letterAt(s + 2) || digitAt(s + 2))))
              counts = false;
          }
          if (counts) ++k;
        } else {
          allGood = false;
        }
      } else if (r > 1) {
        // A trailing "'s", or a lone letter or digit in brackets: "(s)" of a
        // plural, "(b)" of a section number "2.2(b)".
        if ((IsApostrophe(p) && w[s] == 's' && g == n - 1) ||
            (p == '(' && g >= n - 2 && s < n - 1 && w[s + 1] == ')'))
          ++k;
      }
      s = -1;
    } else if (r == 0 && c == '(') {
      p = '(';
    }

    if (s < 0 && m == '$' && g < n - 1 && digitAt(g + 1)) {
      s = g;
      d = 1;
    }
    if (!inRun && r > 0 && (g < n - 1 || r == 1)) {
      if (c != p && !(p == '(' && (c == ')' || (g > 0 && w[g - 1] == ')')))) return kWordImplausible;
    }
    previousInRun = inRun;
  }

  if (k == 0) return kWordImplausible;
  if (k == r && allGood) return kWordPlausible;
  if (IsApostrophe(p)) return kWordImplausible;
  return kWordPartlyPlausible;
}

}  // namespace ocr
