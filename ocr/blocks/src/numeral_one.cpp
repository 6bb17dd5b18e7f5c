#include "ocr/blocks/numeral_one.h"

#include <string>
#include <vector>

#include "model_switcher.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"
#include "ocr/recognize/recognition_context.h"  // ChosenHypothesis

namespace ocr {

// The record offers a reading of a single '1': the glyph is ambiguous.
bool ReadsAsOne(const CharRecord& record) {
  for (const CharHypothesis& h : record.hypotheses)
    if (h.glyphMatches.size() == 1 && h.glyphMatches[0].model && h.glyphMatches[0].model->code == '1') return true;
  return false;
}

namespace {

struct Glyph {
  GlyphMatch* match;
  const CharRecord* record;
  int32_t code;
};
// A run of glyphs between blanks: "(1)", "1,", "2009."
using Token = std::vector<Glyph>;

std::vector<Token> Tokens(TextLine& line) {
  std::vector<Token> tokens(1);
  for (CharRecord& record : line.characters) {
    auto* h = const_cast<CharHypothesis*>(ChosenHypothesis(record));
    if (record.kind != kCharRecognised || !h) {
      if (!tokens.back().empty()) tokens.emplace_back();
      continue;
    }
    for (GlyphMatch& g : h->glyphMatches) tokens.back().push_back({&g, &record, g.model ? g.model->code : -1});
  }
  if (tokens.back().empty()) tokens.pop_back();
  return tokens;
}

bool IsDigit(int32_t c) { return c >= '0' && c <= '9'; }
bool IsShared(int32_t c) { return c == 'I' || c == 'l' || c == '1' || c == 'O' || c == 'o' || c == '0'; }
bool IsRoman(int32_t c) { return c == 'I' || c == 'V' || c == 'X' || c == 'i' || c == 'v' || c == 'x'; }

// The glyphs of a token without its opening parentheses and closing
// punctuation.
void Core(const Token& t, size_t& begin, size_t& end) {
  begin = 0;
  end = t.size();
  while (begin < end && (t[begin].code == '(' || t[begin].code == '[')) ++begin;
  while (end > begin && !IsDigit(t[end - 1].code) && !(t[end - 1].match->model && t[end - 1].match->model->isLetter))
    --end;
}

bool IsNumber(const Token& t) {
  size_t b, e;
  Core(t, b, e);
  if (b == e) return false;
  for (size_t i = b; i < e; ++i)
    if (!IsDigit(t[i].code) && !(i > b && i + 1 < e && (t[i].code == '.' || t[i].code == ','))) return false;
  return true;
}

// The token is a lone I or l (in parentheses or before punctuation) whose
// element also reads as '1'; `at` receives its place.
bool LoneOne(const Token& t, size_t& at) {
  size_t b = 0;
  while (b < t.size() && (t[b].code == '(' || t[b].code == '[')) ++b;
  if (b == t.size() || (t[b].code != 'I' && t[b].code != 'l')) return false;
  const GlyphModel* next = b + 1 < t.size() ? t[b + 1].match->model : nullptr;
  if (next && (next->isLetter || next->isDigit)) return false;
  at = b;
  return t[b].record->hypotheses.size() > 1 && ReadsAsOne(*t[b].record);
}

bool Spells(const Token& t, const char* word) {
  size_t i = 0;
  for (; word[i]; ++i)
    if (i >= t.size() || t[i].code != word[i]) return false;
  return i == t.size();
}

// Parenthesised labels of the block: "(2)" counts as numeric, "(ii)" or
// "(IV)" as roman.
void CountLabels(const std::vector<std::vector<Token>>& lines, int32_t& numeric, int32_t& roman) {
  for (const auto& tokens : lines) {
    for (const Token& t : tokens) {
      if (t.size() < 3 || t.front().code != '(' || t.back().code != ')') continue;
      bool digits = true, romans = true;
      for (size_t i = 1; i + 1 < t.size(); ++i) {
        digits = digits && IsDigit(t[i].code);
        romans = romans && IsRoman(t[i].code);
      }
      // A lone 'I' is the very label in doubt; it decides nothing.
      const bool lone = t.size() == 3 && (t[1].code == 'I' || t[1].code == 'l');
      numeric += digits;
      roman += romans && !lone;
    }
  }
}

// A line's leading label: a number, or shapes digits share, then '.'.
bool IsLineLabel(const Token& t, bool sharedOnly) {
  if (t.size() < 2 || t.back().code != '.') return false;
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (sharedOnly ? !IsShared(t[i].code) : !IsDigit(t[i].code)) return false;
  return true;
}

}  // namespace

int32_t ResolveNumeralOnes(PageRegion& region) {
  const ModelSwitcher to(region);
  std::vector<std::vector<Token>> lines;
  lines.reserve(region.lines.size());
  for (TextLine& line : region.lines) lines.push_back(Tokens(line));

  int32_t numericLabels = 0, romanLabels = 0, numberLines = 0;
  CountLabels(lines, numericLabels, romanLabels);
  for (const auto& tokens : lines) numberLines += !tokens.empty() && IsLineLabel(tokens[0], false);

  for (auto& tokens : lines) {
    for (size_t k = 0; k < tokens.size(); ++k) {
      Token& t = tokens[k];
      // "10." and "11." open a numbered line as well as "1." does; the other
      // labels of the block tell numbers from roman numerals.
      if (k == 0 && IsLineLabel(t, true)) {
        bool letter = false, roman = true;
        for (size_t i = 0; i + 1 < t.size(); ++i) {
          letter = letter || !IsDigit(t[i].code);
          roman = roman && (t[i].code == 'I' || t[i].code == 'l');
        }
        // "IO." is no roman numeral: only a number fits.
        if (letter && ((numberLines > 0 && ReadsAsOne(*t[0].record)) || (!roman && t.size() > 2))) {
          for (size_t i = 0; i + 1 < t.size(); ++i) {
            const int32_t c = t[i].code;
            if (c == 'I' || c == 'l') to.To(*t[i].match, '1');
            if (c == 'O' || c == 'o') to.To(*t[i].match, '0');
          }
          continue;
        }
      }
      size_t at;
      if (!LoneOne(t, at)) continue;
      const bool closed = (at + 2 == t.size() && t.back().code == ')') ||
                          (at + 1 == t.size() && k + 1 < tokens.size() && tokens[k + 1].front().code == ')');
      const bool parenthesised = at > 0 && t[at - 1].code == '(' && closed;
      // "I I" is no English: the blank split the number 11.
      size_t atNext;
      if (t.size() == 1 && k + 1 < tokens.size() && LoneOne(tokens[k + 1], atNext) && atNext == 0) {
        to.To(*t[at].match, '1');
        to.To(*tokens[k + 1][0].match, '1');
        ++k;
        continue;
      }
      // Before a decimal part: "1.3", "1,000", or "1 .3" where a blank split
      // it off.
      const auto decimalPart = [](const Token& d, size_t i) {
        return i + 1 < d.size() && (d[i].code == '.' || d[i].code == ',') && IsDigit(d[i + 1].code);
      };
      const bool decimal = decimalPart(t, at + 1) || (at + 1 == t.size() && k + 1 < tokens.size() &&
                                                      decimalPart(tokens[k + 1], 0));
      // Followed by a number, directly or after a conjunction: "1, 2009",
      // "1 and 2". A sentence that ends after the I leaves it a pronoun.
      bool beforeNumber = false;
      if (!parenthesised && (at + 1 == t.size() || (at + 2 == t.size() && t.back().code == ','))) {
        size_t n = k + 1;
        if (n < tokens.size() && Spells(tokens[n], ",")) ++n;  // a comma a blank split off
        const bool conjunction =
            n < tokens.size() && (Spells(tokens[n], "and") || Spells(tokens[n], "or") || Spells(tokens[n], "to"));
        if (conjunction) ++n;
        beforeNumber = n < tokens.size() && IsNumber(tokens[n]);
      }
      const bool label = parenthesised && numericLabels > 0 && romanLabels == 0;
      if (decimal || beforeNumber || label) to.To(*t[at].match, '1');
    }
  }
  return 0;
}

}  // namespace ocr
