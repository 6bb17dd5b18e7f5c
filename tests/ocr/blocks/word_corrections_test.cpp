// Digits against letters and I against l by the company they keep in a
// word.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ascii_language.h"
#include "block_kit.h"
#include "ocr/blocks/word_corrections.h"
#include "ocr/language/language.h"

namespace {

using ocr_test::BlockKit;

class WordKit : public BlockKit {
 public:
  WordKit() {
    AddModelFonts();
    for (int c = 33; c < 127; ++c) document().classMap[c] = static_cast<uint16_t>(c - 33);
    for (char c = 33; c < 127; ++c) {
      ocr::GlyphModel& m = Model(0, c);
      m.isLower = std::islower(static_cast<unsigned char>(c)) ? 255 : 0;
      m.isUpper = std::isupper(static_cast<unsigned char>(c)) ? 255 : 0;
      m.isVowel = m.isLetter && std::string("AEIOUYaeiouy").find(c) != std::string::npos ? 255 : 0;
      m.isConsonant = m.isLetter && !m.isVowel ? 255 : 0;
    }
    region().fontModel = &Font(0);
  }
  // One element per glyph, 20 px high; in `marks` an 's' marks a glyph 16 px
  // high, an 'x' one 12 px high, a 'p' one read poorly (just short of a good
  // fit).
  void AddWord(const std::string& text, double shapeFit = 0.05, const std::string& marks = "") {
    region().lines.emplace_back();
    double x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char mark = i < marks.size() ? marks[i] : ' ';
      const double h = mark == 's' ? 16 : mark == 'x' ? 12 : 20;
      Add({&Model(0, text[i]), ocr::ORectD{100 - h, x, x + 8, 100}, mark == 'p' ? 0.11 : shapeFit});
      x += 10;
    }
  }
  std::string Read() {
    std::string out;
    for (const ocr::CharRecord& r : region().lines.back().characters)
      out += static_cast<char>(r.hypotheses[0].glyphMatches[0].model->code);
    return out;
  }
};

TEST(WordCorrections, DigitsAndLettersFollowTheWord) {
  const struct {
    const char* word;
    double shapeFit;
    const char* marks;
    const char* expected;
  } cases[] = {
      {"c0de", 0.05, "", "code"}, {"2O5", 0.05, "", "205"},  {"1ike", 0.05, "", "like"},
      {"l23", 0.05, "", "123"},   {"8ay", 0.05, "s", "Say"}, {"8ay", 0.05, "", "8ay"},  // a tall 8 is a digit
      {"0O1l", 0.3, "", "0O1l"},  // no good glyph, no counted letter or digit: nothing moves
      {"4x0", 0.3, "", "4x0"},    // one letter, one digit: a tie leaves the shared shapes
      // Only shared shapes: a well-read 0 or 1 makes it a number.
      {"l0", 0.05, "", "10"},     {"1l", 0.05, "", "11"},   {"1O", 0.05, "", "10"},
      {"lo", 0.05, "", "lo"},     {"lOl", 0.05, "", "lOl"},  // no digit at all: nothing moves
      // A well-read letter shape of a digit does not leave out a poorer digit;
      // a well-read digit still does leave out a poorer letter.
      {"l3", 0.05, " p", "13"},   {"O5", 0.05, " p", "05"},  {"x1", 0.05, "p", "x1"},
      // A serif '1' read as 'I' in a number; alone or among letters it stays.
      {"I00", 0.05, "", "100"},   {"2I", 0.05, "", "21"},    {"I", 0.05, "", "I"},    {"Ix", 0.05, "", "Ix"},
      {"XIV", 0.05, "", "XIV"},
      // A token that spells a number with a well-read digit is one, across
      // its points, exponent and brackets.
      {"100.O", 0.05, "", "100.0"}, {"O.OOe+00", 0.05, "", "0.00e+00"}, {"(lO,5);", 0.05, "", "(10,5);"},
      {"lO.O", 0.05, "", "lO.O"},     // no digit proper
      {"100.O", 0.05, "ppp", "100.O"},  // no well-read one
      {"1.Oe", 0.05, "", "1.Oe"},   {"2.5x", 0.05, "", "2.5x"},   // not numbers
      // Brackets end a token: an index or an argument in code is one.
      {"x[O],", 0.05, "", "x[0],"}, {"f(2.O)", 0.05, "", "f(2.0)"}, {"x[Ox]", 0.05, "", "x[Ox]"},
      // Capital O's alone spell no word but the interjection: zeros.
      {"O", 0.05, "p", "0"},        {"O.O;", 0.05, "ppp", "0.0;"},  {"(O)", 0.05, "", "(0)"},
      {"o", 0.05, "", "o"},         {"Oo", 0.05, "", "Oo"},         {"Ol", 0.05, "", "Ol"},
  };
  for (const auto& c : cases) {
    WordKit kit;
    kit.AddWord(c.word, c.shapeFit, c.marks);
    EXPECT_EQ(ocr::ResolveDigitsAndLetters(kit.region()), 0);
    EXPECT_EQ(kit.Read(), c.expected) << c.word;
  }
}

// The word decides between shapes a face draws alike; where the element's
// own reading as the other character fits a grade worse, as a typewriter
// 'l' against 'I' or '1', the shape decides. `other` is that reading's fit
// for every glyph of the word.
TEST(WordCorrections, ShapeDrawnApartKeepsItsReading) {
  const struct {
    const char* word;
    const char* other;  // the alternative character of each glyph, ' ' for none
    double otherFit;
    const char* expected;
  } cases[] = {
      {"lp", "I ", 0.15, "lp"},       {"lp", "I ", 0.07, "Ip"},  // a serif 'l' and 'I' are one shape
      {"s11", " ll", 0.16, "s11"},    {"s11", " ll", 0.06, "sll"},    {"lll", "III", 0.16, "lll"},
      {"c0de", " o  ", 0.16, "c0de"}, {"c0de", " o  ", 0.07, "code"},
      // Between two well-read small letters the word outweighs the shape,
      // unless another digit is in the word.
      {"samp1e", "    l ", 0.16, "sample"}, {"g1pk3", " l   ", 0.16, "g1pk3"},
  };
  for (const auto& c : cases) {
    WordKit kit;
    kit.AddWord(c.word);
    auto& chars = kit.region().lines.back().characters;
    for (size_t i = 0; i < chars.size(); ++i) {
      if (c.other[i] == ' ') continue;
      ocr::CharHypothesis alternative = chars[i].hypotheses[0];
      alternative.glyphMatches[0].model = &kit.Model(0, c.other[i]);
      alternative.shapeFit = c.otherFit;
      chars[i].hypotheses.push_back(alternative);
    }
    ocr::ResolveDigitsAndLetters(kit.region());
    ocr::ResolveIAndL(kit.region());
    EXPECT_EQ(kit.Read(), c.expected) << c.word << " " << c.otherFit;
  }
}

// A language that knows a few words.
class FewWords : public ocr::test_support::AsciiLanguage {
 public:
  FewWords(ocr::ODocument* d, std::set<std::string> words) : AsciiLanguage(d), words_(std::move(words)) {}
  int32_t CheckWordPlausibility(const std::vector<int32_t>& word, std::vector<int32_t>*) override {
    return words_.count(std::string(word.begin(), word.end())) ? ocr::kWordPlausible : ocr::kWordImplausible;
  }

 private:
  std::set<std::string> words_;
};

// A '1' the face draws apart from 'l' (the element's 'l' reading a grade
// behind) still becomes 'l' at a word's edge when the language knows the
// word so spelt and not as read; a name of one letter and its digit stays.
TEST(WordCorrections, ALanguageWordOutweighsTheShape) {
  const struct {
    const char* word;
    const char* expected;
  } cases[] = {
      {"1ong", "long"}, {"optiona1", "optional"},
      {"1ib", "1ib"},    // not a word of the language
      {"x1", "x1"},      // a name, though "xl" were a word
      {"lo1g2", "lo1g2"},  // another digit: a name with digits
      {"he11", "hell"},  // every '1'
  };
  for (const bool withLanguage : {true, false}) {
    for (const auto& c : cases) {
      WordKit kit;
      if (withLanguage) {
        kit.document().languages.push_back(std::make_shared<FewWords>(
            &kit.document(), std::set<std::string>{"long", "optional", "xl", "lolg2", "hell"}));
        kit.document().currentLanguage = 0;
      }
      kit.AddWord(c.word);
      for (ocr::CharRecord& e : kit.region().lines.back().characters) {
        if (e.hypotheses[0].glyphMatches[0].model->code != '1') continue;
        ocr::CharHypothesis alternative = e.hypotheses[0];
        alternative.glyphMatches[0].model = &kit.Model(0, 'l');
        alternative.shapeFit = 0.16;
        e.hypotheses.push_back(alternative);
      }
      ocr::ResolveDigitsAndLetters(kit.region());
      EXPECT_EQ(kit.Read(), withLanguage ? c.expected : c.word) << c.word;
    }
  }
}

TEST(WordCorrections, CapitalIAndSmallL) {
  const struct {
    const char* word;
    const char* expected;
  } cases[] = {
      {"lll", "III"},        // reads as a roman numeral
      {"lNTEL", "INTEL"},    // among capitals
      {"Iike", "like"},      // before a vowel among small letters
      {"lsland", "Island"},  // before a consonant
      {"heIIo", "hello"},   {"ALl", "ALI"},
  };
  for (const auto& c : cases) {
    WordKit kit;
    kit.AddWord(c.word);
    EXPECT_EQ(ocr::ResolveIAndL(kit.region()), 0);
    EXPECT_EQ(kit.Read(), c.expected) << c.word;
  }
}

// In a block of size 20 a glyph read as 'I' or 'l' only 12 px high stands
// no higher than the small letters: an 'i' whose dot was lost. Capitals and
// ascenders of full height keep their readings.
TEST(WordCorrections, ShortCapitalIBeforeSmallLettersIsAnI) {
  const struct {
    const char* word;
    const char* marks;
    const char* expected;
  } cases[] = {
      {"lt", "x", "it"}, {"Is", "x", "is"}, {"ln", "xx", "in"},  // the 'n' as short as the 'i'
      {"It", "", "It"},  {"lf", "", "If"},  {"lsland", "", "Island"},
      {"IT", "x", "IT"},  // before a capital it is no small letter
  };
  for (const auto& c : cases) {
    WordKit kit;
    kit.region().fontSize = 20;
    kit.AddWord(c.word, 0.05, c.marks);
    ocr::ResolveIAndL(kit.region());
    EXPECT_EQ(kit.Read(), c.expected) << c.word << " " << c.marks;
  }
}

TEST(WordCorrections, ElementCodesNeedALanguage) {
  WordKit kit;
  kit.AddWord("ab");
  kit.region().lines[0].characters[0].code = u'x';
  EXPECT_EQ(ocr::AssignElementCodes(kit.region()), -1);
  EXPECT_EQ(kit.region().lines[0].characters[0].code, u'x');

  ocr::AddEnglishLanguage(kit.document());
  kit.Model(0, 'b').code = 0x263A;  // outside the alphabet
  EXPECT_EQ(ocr::AssignElementCodes(kit.region()), 0);
  EXPECT_EQ(kit.region().lines[0].characters[0].code, u'a');
  EXPECT_EQ(kit.region().lines[0].characters[1].code, 126);
}

// The registered sign, which the pack has no class for, reads as '@'; set
// raised above the base line (100) it is written as the sign, while an '@'
// on the line or hanging below it, and other raised glyphs, keep their codes.
TEST(WordCorrections, RaisedAtSignIsTheRegisteredSign) {
  const struct {
    char glyph;
    double top, bottom;
    char16_t expected;
  } cases[] = {
      {'@', 62, 82, u'\u00AE'},  // a superscript after a word
      {'@', 80, 104, u'@'},       // hangs below the line
      {'@', 82, 100, u'@'},       // on the line
      {'@', 78, 96, u'@'},        // raised by less than a third of its height
      {'o', 62, 82, u'o'},        // a raised letter is no sign
  };
  for (const auto& c : cases) {
    WordKit kit;
    ocr::AddEnglishLanguage(kit.document());
    kit.Add({&kit.Model(0, c.glyph), ocr::ORectD{c.top, 0, 20, c.bottom}}, true);
    kit.region().lines.back().baseLine = 100;
    EXPECT_EQ(ocr::AssignElementCodes(kit.region()), 0);
    EXPECT_EQ(kit.region().lines[0].characters[0].code, c.expected) << c.glyph << " " << c.top << "-" << c.bottom;
  }
}

}  // namespace
