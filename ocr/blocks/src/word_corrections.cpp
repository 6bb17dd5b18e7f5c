#include "ocr/blocks/word_corrections.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "analysis_constants.h"
#include "element_walk.h"
#include "model_switcher.h"
#include "ocr/blocks/block_font.h"
#include "ocr/blocks/list_markers.h"
#include "ocr/glyphs/glyph_model.h"
#include "ocr/language/language.h"
#include "ocr/model/document.h"
#include "ocr/model/page.h"

namespace ocr {
namespace {

struct WordGlyph {
  GlyphMatch* match;
  bool good;                      // its reading fits well
  const CharRecord* record;       // the element the match belongs to
  const CharHypothesis* reading;  // its chosen reading
};
using Word = std::vector<WordGlyph>;

bool IsLetterOrDigit(const GlyphModel* m) { return m && (m->isLetter || m->isDigit); }

double Height(const GlyphMatch& g) { return g.box.bottom - g.box.top; }

bool Counted(const WordGlyph& w) { return Height(*w.match) > 6 && w.match->model && w.match->model->hasBody; }

// Cuts the block's lines into words and hands each to `judge`. With
// `apostrophes` an apostrophe, and a dash that ends a line, stay inside the
// word.
template <typename Judge>
void ForEachWord(PageRegion& region, bool apostrophes, Judge judge) {
  Word word;
  auto flush = [&]() {
    if (!word.empty()) judge(word);
    word.clear();
  };
  for (size_t i = 0; i < region.lines.size(); ++i) {
    std::vector<CharRecord>& chars = region.lines[i].characters;
    for (size_t k = 0; k < chars.size(); ++k) {
      CharRecord& record = chars[k];
      CharHypothesis* h = const_cast<CharHypothesis*>(ChosenHypothesis(record));
      if (record.kind != kCharRecognised || !h) {
        flush();
        continue;
      }
      const bool good = h->shapeFit < kGoodMatchDistance;
      for (size_t g = 0; g < h->glyphMatches.size(); ++g) {
        GlyphMatch& match = h->glyphMatches[g];
        if (word.empty()) {
          if (IsLetterOrDigit(match.model)) word.push_back({&match, good, &record, h});
          continue;
        }
        const int32_t code = match.model ? match.model->code : -1;
        const bool lineEndDash = code == '-' && k + 1 == chars.size() && g + 1 == h->glyphMatches.size();
        const bool kept = apostrophes && (code == '\'' || lineEndDash);
        if (good && !IsLetterOrDigit(match.model) && !kept) {
          flush();
          continue;
        }
        word.push_back({&match, good, &record, h});
      }
    }
    const bool carries = !chars.empty() && [&] {
      const CharHypothesis* h = ChosenHypothesis(chars.back());
      return chars.back().kind == kCharRecognised && h && !h->glyphMatches.empty() && h->glyphMatches.back().model &&
             h->glyphMatches.back().model->code == '-';
    }();
    if (!carries) flush();
  }
  flush();
}

// A good glyph that makes a word count its good glyphs only: any digit or
// letter but the letter shapes a digit shares ('o', 'O', 'l'), as the I and l
// step has it. A well-read 'l' then cannot leave out the '3' of "l3".
bool LeadsTheCount(const WordGlyph& w) {
  const GlyphModel* m = w.match->model;
  return Counted(w) && w.good && (m->isDigit || (m->isLetter && m->code != 'o' && m->code != 'O' && m->code != 'l'));
}

// A glyph read as 'I' or 'l' that stands no higher than the small letters:
// too short for a capital or an ascender, it is an 'i' whose dot was lost.
bool BelowCapitals(const PageRegion& region, const GlyphMatch& g) {
  if (!g.model || region.fontSize <= 0) return false;
  const GlyphModel* m = g.model;
  if (region.fontModel) {
    const GlyphModel& slot = region.fontModel->Slot(StyleOf(m->bold != 0, m->italic != 0), m->glyphClass);
    if (slot.present == kSlotOwnModel) m = &slot;
  }
  return m->sizeFactor > 0 && Height(g) * m->sizeFactor < 0.8 * region.fontSize;
}

// Whether the glyph of a one-glyph reading may stand for `code`: the shapes
// the words trade ('1', 'l', 'I', '0', 'o', '8', 'S') are one shape in many
// faces, and there the word must decide; in a face that draws them apart (a
// typewriter 'l' against its 'I' or '1') the element's own reading as `code`
// falls a grade behind the chosen one, and the shape settles it ("lp", "s11"
// in code stay as read). A reading not among the element's is no evidence.
bool ShapeAllows(const WordGlyph& w, int32_t code) {
  if (!w.record || !w.reading || w.reading->glyphMatches.size() != 1) return true;
  double best = kNoFigure;
  for (const CharHypothesis& other : w.record->hypotheses)
    if (other.glyphMatches.size() == 1 && other.glyphMatches.front().model &&
        other.glyphMatches.front().model->code == code)
      best = std::min(best, other.shapeFit);
  return best == kNoFigure || best <= w.reading->shapeFit + (kFairMatchDistance - kGoodMatchDistance);
}

// Points the glyph at `code` unless its shape speaks against it.
void SwitchTo(const ModelSwitcher& to, WordGlyph& w, int32_t code) {
  if (ShapeAllows(w, code)) to.To(*w.match, code);
}

// A small letter read well, other than the 'l' that shares the '1' shape.
bool WellReadSmallLetter(const WordGlyph& w) {
  const GlyphModel* m = w.match->model;
  return w.good && m && m->isLetter && m->isLower && m->code != 'l';
}

// The digit a glyph stands for when its token is a number: digits as they
// are, the letter shapes digits share as those digits; 0 for any other.
int32_t DigitShape(int32_t c) {
  if (c >= '0' && c <= '9') return c;
  if (c == 'O' || c == 'o') return '0';
  if (c == 'l' || c == 'I') return '1';
  return 0;
}

// Whether `codes` spell a number once the shared shapes are read as digits:
// digits grouped by points or commas, with an exponent ("0.5e+00") and a
// sign at either end.
bool SpellsNumber(const std::vector<int32_t>& codes) {
  size_t i = 0;
  auto digits = [&] {
    const size_t from = i;
    while (i < codes.size() && DigitShape(codes[i])) ++i;
    return i > from;
  };
  if (i < codes.size() && (codes[i] == '+' || codes[i] == '-')) ++i;
  if (!digits()) return false;
  while (i + 1 < codes.size() && (codes[i] == '.' || codes[i] == ',') && DigitShape(codes[i + 1])) {
    ++i;
    digits();
  }
  if (i + 1 < codes.size() && (codes[i] == 'e' || codes[i] == 'E')) {
    ++i;
    if (i < codes.size() && (codes[i] == '+' || codes[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == codes.size();
}

// A token between spaces that spells a number with a well-read digit in it
// is one: the point of "100.0" and the exponent of "0.000e+00" cut it into
// words too short to tell their shared shapes by their own company.
void ResolveNumberTokens(PageRegion& region, const ModelSwitcher& to) {
  auto judge = [&](Word& token) {
    size_t first = 0, end = token.size();
    auto code = [&](size_t k) { return token[k].match->model ? token[k].match->model->code : 0; };
    while (first < end && std::u16string_view(u"([{\"'").find(static_cast<char16_t>(code(first))) !=
                              std::u16string_view::npos)
      ++first;
    while (end > first && std::u16string_view(u")]},;:.\"'").find(static_cast<char16_t>(code(end - 1))) !=
                              std::u16string_view::npos)
      --end;
    std::vector<int32_t> codes;
    bool wellReadDigit = false, capitalOs = true;
    for (size_t k = first; k < end; ++k) {
      codes.push_back(code(k));
      wellReadDigit = wellReadDigit || (token[k].good && code(k) >= '0' && code(k) <= '9');
      capitalOs = capitalOs && DigitShape(code(k)) != '1' && code(k) != 'o' && !(code(k) >= '0' && code(k) <= '9');
    }
    // A number spelt with capital O's alone ("O", "O.O", "(O)") is no word
    // of the language but the interjection: it is the zero it looks like.
    if (!(wellReadDigit || capitalOs) || !SpellsNumber(codes)) return;
    for (size_t k = first; k < end; ++k) {
      const int32_t digit = DigitShape(code(k));
      if (digit && digit != code(k)) SwitchTo(to, token[k], digit);
    }
  };
  // A bracket ends a token too: an index or an argument in code ("x[O]",
  // "f(O)") is a token of its own.
  auto isBracket = [](const GlyphMatch& g) {
    return g.model && (g.model->code == '[' || g.model->code == ']' || g.model->code == '(' || g.model->code == ')');
  };
  for (TextLine& line : region.lines) {
    Word token;
    auto flush = [&] {
      if (!token.empty()) judge(token);
      token.clear();
    };
    for (CharRecord& record : line.characters) {
      CharHypothesis* h = const_cast<CharHypothesis*>(ChosenHypothesis(record));
      if (record.kind != kCharRecognised || !h) {
        flush();
        continue;
      }
      const bool good = h->shapeFit < kGoodMatchDistance;
      for (GlyphMatch& match : h->glyphMatches) {
        if (isBracket(match)) {
          flush();
          continue;
        }
        token.push_back({&match, good, &record, h});
      }
    }
    flush();
  }
}

// Whether the word, its '1's read as 'l', is a word of the page's language
// while it is none as read ("1ong", "optiona1"): the language then outweighs
// a shape the face draws apart. A word of a single letter beside its digits
// ("x1", "1p") is a name, not a word to look up.
bool SpelledWithL(const PageRegion& region, const Word& word, int32_t goodLower) {
  constexpr int32_t kLetters = 2;  // well-read small letters
  OLanguageBase* language =
      goodLower >= kLetters && region.page && region.page->document ? CurrentLanguage(*region.page->document) : nullptr;
  if (!language) return false;
  std::vector<int32_t> read, withL;
  for (const WordGlyph& w : word) {
    const int32_t c = w.match->model ? w.match->model->code : 0;
    read.push_back(c);
    withL.push_back(c == '1' ? 'l' : c);
  }
  return language->CheckWordPlausibility(withL, nullptr) == kWordPlausible &&
         language->CheckWordPlausibility(read, nullptr) != kWordPlausible;
}

}  // namespace

int32_t ResolveDigitsAndLetters(PageRegion& region) {
  const ModelSwitcher to(region);
  ForEachWord(region, false, [&](Word& word) {
    bool anyGood = false;
    for (const WordGlyph& w : word) anyGood = anyGood || LeadsTheCount(w);
    int32_t letters = 0, digits = 0, goodLower = 0, goodZeroOne = 0;
    for (const WordGlyph& w : word) {
      if (!Counted(w) || (anyGood && !w.good)) continue;
      const GlyphModel& m = *w.match->model;
      const double h = Height(*w.match);
      if (m.isLetter && m.code != 'I' && m.code != 'O' && m.code != 'l' && m.code != 'o' && !(m.code == 'S' && h <= 18))
        ++letters;
      if (m.isDigit && m.code != '0' && m.code != '1' && !(m.code == '8' && h <= 18)) ++digits;
      if (w.good && m.isLetter && m.isLower && !m.shapeFlag) ++goodLower;
      if (w.good && (m.code == '0' || m.code == '1')) ++goodZeroOne;
    }
    // A word of nothing but shared shapes ("l0", "1l") counts neither side;
    // a well-read '0' or '1' in it then decides: it is a number.
    const bool number = letters < digits || (letters == 0 && digits == 0 && goodZeroOne > 0);
    std::vector<bool> wellReadLower(word.size());
    for (size_t j = 0; j < word.size(); ++j) wellReadLower[j] = WellReadSmallLetter(word[j]);
    for (size_t j = 0; j < word.size(); ++j) {
      WordGlyph& w = word[j];
      const int32_t c = w.match->model ? w.match->model->code : -1;
      if (c == '0' && letters > digits)
        SwitchTo(to, w, 'o');
      else if ((c == 'O' || c == 'o') && number)
        SwitchTo(to, w, '0');
      else if (c == '1' && letters > digits && (goodLower > 0 || digits == 0)) {
        // Held between two well-read small letters in a word with no other
        // digit ("samp1e", "g1pk"), a '1' is an 'l' even where the face draws
        // the two apart: the word outweighs the shape.
        const bool inside = digits == 0 && j > 0 && j + 1 < word.size() && wellReadLower[j - 1] && wellReadLower[j + 1];
        if (inside || (digits == 0 && SpelledWithL(region, word, goodLower)))
          to.To(*w.match, 'l');
        else
          SwitchTo(to, w, 'l');
      }
      else if (c == 'l' && (number || (digits > 0 && goodLower == 0)))
        SwitchTo(to, w, '1');
      else if (c == 'I' && number)  // a serif '1' reads as 'I' too: "I00"
        SwitchTo(to, w, '1');
      else if (c == '8' && letters > digits && digits == 0)
        SwitchTo(to, w, 'S');
    }
  });
  ResolveNumberTokens(region, to);
  return 0;
}

int32_t ResolveIAndL(PageRegion& region) {
  const ModelSwitcher to(region);
  ForEachWord(region, true, [&](Word& word) {
    int32_t gl = 0, gu = 0, al = 0, au = 0, goodDigits = 0, allDigits = 0;
    bool anyGood = false;
    for (const WordGlyph& w : word) {
      if (!Counted(w)) continue;
      const GlyphModel& m = *w.match->model;
      const bool lower = m.isLetter && m.isLower, upper = m.isLetter && m.isUpper;
      al += lower;
      au += upper;
      if (w.good) {
        gl += lower && m.code != 'l';
        gu += upper && m.code != 'I';
        anyGood = anyGood || (m.isLetter && m.code != 'o' && m.code != 'O' && m.code != 'l') || m.isDigit;
      }
      if (m.isDigit && m.code != '0' && m.code != '1') {
        ++allDigits;
        goodDigits += w.good;
      }
    }
    const int32_t dg = anyGood ? goodDigits : allDigits;

    std::string text;
    bool narrow = true;
    for (const WordGlyph& w : word) {
      if (text.size() >= 99) break;
      const int32_t c = w.match->model ? w.match->model->code : 0;
      narrow = narrow && c > 0 && c < 256;
      text += static_cast<char>(c == 'l' ? 'I' : c);
    }
    int32_t consumed = 0;
    if (narrow && RomanNumeralValue(consumed, text, true, '\0') > 0 && static_cast<size_t>(consumed) == text.size()) {
      for (WordGlyph& w : word)
        if (w.match->model->code == 'l') SwitchTo(to, w, 'I');
      return;
    }

    for (size_t j = 0; j < word.size(); ++j) {
      GlyphMatch& g = *word[j].match;
      if (!g.model) continue;
      const int32_t c = g.model->code;
      if (j == 0) {
        // "it" and "is" whose 'i' lost its dot; a capital "It" stands taller.
        const GlyphModel* second = word.size() > 1 ? word[1].match->model : nullptr;
        if ((c == 'l' || c == 'I') && second && second->isLetter && second->isLower && BelowCapitals(region, g)) {
          to.To(g, 'i');
          continue;
        }
        if (c == 'l' && gu > 0 && gl == 0) {
          SwitchTo(to, word[j], 'I');
          continue;
        }
        const GlyphModel* next = word.size() > 1 ? word[1].match->model : nullptr;
        if (next && gu == 0 && al > 0 && dg == 0) {
          if (c == 'l' && next->isConsonant) SwitchTo(to, word[j], 'I');
          if (c == 'I' && next->isVowel) SwitchTo(to, word[j], 'l');
        }
      } else if (c == 'I' && gl > au) {
        SwitchTo(to, word[j], 'l');
      } else if (c == 'l' && gu > al) {
        SwitchTo(to, word[j], 'I');
      }
    }
  });
  return 0;
}

namespace {

// The pack has no class for the registered sign; its circled letter reads
// as '@'. An at sign sits on the base line or hangs below it, while the
// registered sign is set raised like a superscript: a glyph read as '@'
// whose bottom stands above the base line by more than a third of its own
// height is the registered sign.
bool IsRaisedAt(const TextLine& line, const GlyphMatch& match) {
  constexpr double kRaised = 1.0 / 3;  // of the glyph's height; an '@' stands at or below 0
  if (!match.model || match.model->code != '@' || line.baseLine < 0 || !ORectD::IsValid(match.box)) return false;
  const double height = match.box.bottom - match.box.top;
  return height > 0 && line.baseLine - match.box.bottom > kRaised * height;
}

}  // namespace

int32_t AssignElementCodes(PageRegion& region) {
  if (!region.page || !region.page->document) return -1;
  const ODocument& doc = *region.page->document;
  const OLanguageBase* current = CurrentLanguage(doc);
  if (!current) return -1;
  const OLanguageBase& language = *current;
  for (TextLine& line : region.lines) {
    for (CharRecord& record : line.characters) {
      if (record.kind != kCharRecognised) continue;
      const CharHypothesis* h = ChosenHypothesis(record);
      if (!h || h->glyphMatches.empty() || !h->glyphMatches.front().model) continue;
      if (h->glyphMatches.size() == 1 && IsRaisedAt(line, h->glyphMatches.front())) {
        record.code = u'\u00AE';
        continue;
      }
      const char16_t c = language.MapChar(h->glyphMatches.front().model->code);
      record.code = c == 0xFFFF ? static_cast<char16_t>(doc.replacementCode) : c;
    }
  }
  return 0;
}

}  // namespace ocr
