/*
 * Recognises a list marker at the start of a text line and stores its kind, delimiter and numbers
 * in a ListNumbering. A marker is either a lone dot or dash glyph, or a first word holding a
 * period or ending in a closing parenthesis, and in both cases a space or tab and further
 * recognised text must follow. The label word is flattened to characters and parsed level by
 * level, while a set of flags drops the numbering styles it can no longer be. Roman numerals are
 * matched greedily against a table whose row order matters.
 */
#include "ocr/blocks/list_markers.h"

#include <cstring>
#include <vector>

#include "element_walk.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

struct RomanRow {
  const char* upper;
  int32_t value;
};

// Three groups of nine: hundreds, tens, units; a numeral takes at most one
// row of each group, in this order.
constexpr RomanRow kRomanRows[27] = {
    {"CM", 900}, {"DCCC", 800}, {"DCC", 700}, {"DC", 600},  {"D", 500},  {"CD", 400}, {"CCC", 300},
    {"CC", 200}, {"C", 100},    {"XC", 90},   {"LXXX", 80}, {"LXX", 70}, {"LX", 60},  {"L", 50},
    {"XL", 40},  {"XXX", 30},   {"XX", 20},   {"X", 10},    {"IX", 9},   {"VIII", 8}, {"VII", 7},
    {"VI", 6},   {"V", 5},      {"IV", 4},    {"III", 3},   {"II", 2},   {"I", 1},
};

bool RowMatches(const RomanRow& row, const std::string& text, size_t at, bool upper) {
  const size_t n = std::strlen(row.upper);
  if (at + n > text.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = upper ? row.upper[i] : static_cast<char>(row.upper[i] - 'A' + 'a');
    if (text[at + i] != c) return false;
  }
  return true;
}

const GlyphMatch* FirstMatch(const CharRecord& record) {
  const CharHypothesis* h = ChosenHypothesis(record);
  return h && !h->glyphMatches.empty() ? &h->glyphMatches.front() : nullptr;
}

// strchr also finds the terminating zero of the set, hence the separate test for it.
bool IsRomanLetter(char c, bool upper) { return std::strchr(upper ? "IVXDML" : "ivxdml", c) != nullptr && c != '\0'; }

// A dash followed by a line that ends in a dash or rule is a rule of its own
// unless the line holds enough glyphs after it to be text.
bool IsDashRule(const TextLine& line, size_t wordEnd) {
  const std::vector<CharRecord>& chars = line.characters;
  for (size_t i = chars.size(); i-- > 0;) {
    if (chars[i].kind != kCharRecognised) continue;
    if (chars[i].hypotheses.empty() || chars[i].hypotheses.front().glyphMatches.empty()) return false;
    const GlyphModel* last = chars[i].hypotheses.front().glyphMatches.back().model;
    if (!last || (last->code != '-' && last->code != '_')) return false;
    // The closing dash is counted too: "- see above -" gives 3 + 5 + 1 = 9 glyphs and stays text,
    // while "- ok -" gives 3 and is a rule.
    size_t glyphs = 0;
    for (size_t k = wordEnd; k < chars.size(); ++k)
      if (!chars[k].hypotheses.empty()) glyphs += chars[k].hypotheses.front().glyphMatches.size();
    return glyphs < 7;
  }
  return false;
}

}  // namespace

// Returns 0 when a symbol fits no remaining row; consumed then holds only the length matched
// before it. For "XIV" row "X" adds 10 and "IV" adds 4, giving 14 with consumed 3.
int32_t RomanNumeralValue(int32_t& consumed, const std::string& text, bool upper, char stop) {
  int32_t sum = 0;
  consumed = 0;
  size_t row = 0;
  // Within a group a longer row precedes any row that is its prefix, so the first match is the
  // longest: "VIII" must be tried before "V".
  while (static_cast<size_t>(consumed) < text.size() && text[consumed] != stop) {
    while (row < 27 && !RowMatches(kRomanRows[row], text, consumed, upper)) ++row;
    if (row >= 27) return 0;
    sum += kRomanRows[row].value;
    consumed += static_cast<int32_t>(std::strlen(kRomanRows[row].upper));
    // Jumps to the start of the next group, so "IIX" fails: "II" uses up the units and nothing is
    // left for "X".
    row = (row / 9 + 1) * 9;
  }
  return sum;
}

// Returns how many leading elements the marker takes, its separator included, or 0 when there is
// none.
int32_t DetectListMarker(PageRegion& region, ListNumbering& numbering, int32_t lineIndex) {
  // Only the kind is reset up front; an early return leaves the other fields as they were, so they
  // mean something only when kind is nonzero.
  numbering.kind = 0;
  if (lineIndex < 0 || static_cast<size_t>(lineIndex) >= region.lines.size()) return 0;
  const std::vector<CharRecord>& chars = region.lines[lineIndex].characters;
  if (chars.empty() || chars[0].kind != kCharRecognised) return 0;
  size_t j = 0;
  while (j < chars.size() && chars[j].kind == kCharRecognised) ++j;
  if (j == 0 || j + 1 >= chars.size()) return 0;
  if (chars[j].kind != kCharSpace && chars[j].kind != kCharTab) return 0;
  bool textFollows = false;
  for (size_t k = j + 1; k < chars.size() && !textFollows; ++k) textFollows = chars[k].kind == kCharRecognised;
  if (!textFollows) return 0;

  const GlyphMatch* first = FirstMatch(chars[0]);
  if (first && first->model && first->model->isDotOrDash) {
    if (ChosenHypothesis(chars[0])->glyphMatches.size() != 1 || j != 1) return 0;
    const int32_t bullet = first->model->code;
    if (bullet == '-' && IsDashRule(region.lines[lineIndex], j)) return 0;
    numbering.kind = 1;
    numbering.delimiter = static_cast<char16_t>(bullet);
    return 2;
  }

  std::string label;
  for (size_t k = 0; k < j && label.size() < 99; ++k) {
    const CharHypothesis* h = ChosenHypothesis(chars[k]);
    if (!h) continue;
    for (const GlyphMatch& g : h->glyphMatches) {
      if (label.size() >= 99) break;
      label += static_cast<char>(g.model ? g.model->narrowChar : 0);
    }
  }
  bool hasDigit = false;
  for (char c : label) hasDigit = hasDigit || (c >= '0' && c <= '9');
  // Beside a digit an 'l' is taken as a misread one: "l2." becomes "12.". Labels without digits
  // keep it, as it may be a letter or a Roman fifty.
  if (hasDigit)
    for (char& c : label)
      if (c == 'l') c = '1';
  const bool hasPeriod = label.find('.') != std::string::npos;
  const bool closesParen = !label.empty() && label.back() == ')';
  if (!hasPeriod && !closesParen) return 0;

  numbering.numbers.assign(1, 0);
  // A period wins over a parenthesis: "1.2)" gets '.' as its delimiter.
  numbering.delimiter = hasPeriod ? u'.' : u')';
  numbering.upperCase = 0;
  numbering.flag2 = 0;
  numbering.romanValue = 0;
  size_t k = 0;
  bool upperLetter = true, lowerLetter = true, digit = true, upperRoman = true, lowerRoman = true, levelStart = true;
  size_t pos = label.front() == '(' && closesParen ? 1 : 0;
  const size_t end = closesParen || label.back() == '.' ? label.size() - 1 : label.size();
  const char stop = static_cast<char>(numbering.delimiter);
  while (pos < end) {
    const char c = label[pos];
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    // A letter is accepted only at the start of a level, so "ab." is rejected at 'b'.
    if ((lower && (lowerLetter || lowerRoman) && levelStart) || (upper && (upperLetter || upperRoman) && levelStart)) {
      numbering.numbers[k] = lower ? c - 'a' + 1 : c - 'A' + 1;
      if (lower) {
        upperLetter = digit = upperRoman = false;
      } else {
        lowerLetter = digit = lowerRoman = false;
      }
      levelStart = false;
      bool& roman = lower ? lowerRoman : upperRoman;
      bool& letter = lower ? lowerLetter : upperLetter;
      if (IsRomanLetter(c, upper) && roman) {
        int32_t n = 0;
        const int32_t v = RomanNumeralValue(n, label.substr(pos), upper, stop);
        if (v <= 0) {
          roman = false;
          numbering.flag2 = 0;
        } else if (v == 1 || v == 5 || v == 10 || v == 50 || v == 100 || v == 500 || v == 1000) {
          pos += n;
          numbering.flag2 = 255;
          numbering.romanValue = v;
        } else {
          // Any other value needs several symbols, which rules out the letter reading: "ix."
          // stores 9 and ends up as kind 3.
          numbering.numbers[k] = v;
          pos += n;
          letter = false;
        }
      } else {
        roman = false;
      }
    } else if (c >= '0' && c <= '9' && digit) {
      numbering.numbers[k] = numbering.numbers[k] * 10 + (c - '0');
      // Digits exclude letters on later levels too, so "1.a" is rejected while "1.2." yields {1,
      // 2}.
      lowerLetter = upperLetter = levelStart = lowerRoman = upperRoman = false;
    } else if (c == '.') {
      ++k;
      numbering.numbers.push_back(0);
      levelStart = true;
    } else {
      numbering.numbers.clear();
      return 0;
    }
    ++pos;
  }

  // Letters are tested before Roman numerals, so an ambiguous "I." becomes kind 4.
  if (upperLetter) {
    numbering.kind = 4;
    numbering.upperCase = 255;
  } else if (lowerLetter) {
    numbering.kind = 4;
  } else if (digit) {
    numbering.kind = 2;
  } else if (upperRoman) {
    numbering.kind = 3;
    numbering.upperCase = 255;
  } else if (lowerRoman) {
    numbering.kind = 3;
  } else {
    return 0;
  }
  return static_cast<int32_t>(j + 1);
}

int32_t DetectListMarkers(PageRegion& region) {
  for (size_t i = 0; i < region.lines.size(); ++i) {
    TextLine& line = region.lines[i];
    line.numberingValue = DetectListMarker(region, line.numbering, static_cast<int32_t>(i));
  }
  return 0;
}

}  // namespace ocr
